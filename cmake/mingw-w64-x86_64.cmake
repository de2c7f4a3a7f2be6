# Cross build for Windows x86-64 with Debian's mingw-w64 compilers (g++-mingw-w64-x86-64):
#   cmake -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# or the "windows" preset.
#
# The posix thread model, whose C++ runtime has std::thread and std::mutex (GoogleTest needs
# them); its threading library winpthread is linked statically like the rest of the runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(FRC_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FRC_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FRC_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${FRC_MINGW_TRIPLE}-windres)

# Headers, libraries and packages come from the cross sysroot only (and from any root given with
# -DCMAKE_FIND_ROOT_PATH, such as an installed tree of this library); programs from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${FRC_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program built here carries its own C++ runtime (libgcc, libstdc++, winpthread), so it
# runs on a bare Windows, or Wine, without the compiler's DLLs beside it. Windows' own libraries
# come only as import libraries, so they stay DLL imports. The DLL says the same on its target.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
