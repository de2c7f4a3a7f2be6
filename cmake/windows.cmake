# The Windows build of the shared library: bk_trans_video_framerate.dll with its import library
# libbk_trans_video_framerate.dll.a, a version resource, and a C++ runtime linked in so that the
# DLL depends on Windows' own DLLs only. When cross-building with tests, GoogleTest is built
# from Debian's sources with the cross compiler and every test program runs under Wine.

# The file's properties on Windows show the version of the library's information line.
enable_language(RC)
configure_file(${PROJECT_SOURCE_DIR}/api/version.rc.in ${PROJECT_BINARY_DIR}/api/version.rc @ONLY)
target_sources(bk_trans_video_framerate PRIVATE ${PROJECT_BINARY_DIR}/api/version.rc)

# libgcc, libstdc++ and winpthread from their static archives: the DLL then imports nothing but
# Windows' own DLLs, whose libraries here are import libraries only.
if(MINGW)
  target_link_options(bk_trans_video_framerate PRIVATE -static)
endif()

# Visual Studio links a DLL through an import library of its own format, so the DLL comes with
# bk_trans_video_framerate.lib too, made by dlltool from the module-definition file that lists
# the six exports: a Visual Studio project needs neither the GNU import library nor a tool to
# make one. It is written in the build folder under its plain name, which dlltool also gives
# its members.
set(FRC_MSVC_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/bk_trans_video_framerate.lib)
set(FRC_MODULE_DEFINITION ${PROJECT_SOURCE_DIR}/api/bk_trans_video_framerate.def)
add_custom_command(OUTPUT ${FRC_MSVC_IMPORT_LIBRARY}
  COMMAND ${CMAKE_DLLTOOL} --machine i386:x86-64 --input-def ${FRC_MODULE_DEFINITION}
    --dllname $<TARGET_FILE_NAME:bk_trans_video_framerate> --output-lib bk_trans_video_framerate.lib
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  DEPENDS ${FRC_MODULE_DEFINITION}
  COMMENT "Making the MSVC import library bk_trans_video_framerate.lib"
  VERBATIM)
add_custom_target(bk_trans_video_framerate_msvc_import_library ALL
  DEPENDS ${FRC_MSVC_IMPORT_LIBRARY})

if(NOT CMAKE_CROSSCOMPILING OR NOT BUILD_TESTING)
  return()
endif()

# GoogleTest from source; find_package(GTest) in tests/ then finds these targets.
set(FRC_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${FRC_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(library gtest gtest_main gmock gmock_main)
  if(TARGET ${library} AND NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
  "# GoogleTest is part of this build (cmake/windows.cmake).\n")

# Wine runs the test programs, in a prefix of this build's own that the build creates once.
find_program(FRC_WINE NAMES wine64 wine HINTS /usr/lib/wine DOC "Wine loader for the tests")
find_program(FRC_WINESERVER NAMES wineserver HINTS /usr/lib/wine DOC "Wine server")
if(NOT FRC_WINE OR NOT FRC_WINESERVER)
  message(FATAL_ERROR "Wine (wine64) is needed to run the cross-built tests; "
    "install it or configure with -DBUILD_TESTING=OFF to build only the DLL")
endif()
set(FRC_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
# Headless and quiet: no display, no debug channels, no .NET or HTML engine to install, no
# desktop menu entries or media framework touching the user's home, and no debugger: a crashing
# program must end with a failure code (winedbg would let it end with 0).
set(FRC_WINE_DLL_OVERRIDES mscoree,mshtml,winegstreamer,winemenubuilder.exe,winedbg.exe=d)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env
  WINEPREFIX=${FRC_WINE_PREFIX} WINEDLLOVERRIDES=${FRC_WINE_DLL_OVERRIDES}
  FRC_WINE=${FRC_WINE} FRC_WINESERVER=${FRC_WINESERVER}
  sh ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh)
add_custom_command(OUTPUT ${FRC_WINE_PREFIX}.stamp
  COMMAND ${CMAKE_COMMAND} -DWINE=${FRC_WINE} -DWINESERVER=${FRC_WINESERVER}
    -DPREFIX=${FRC_WINE_PREFIX} -DOVERRIDES=${FRC_WINE_DLL_OVERRIDES}
    -P ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${FRC_WINE_PREFIX}.stamp
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.cmake
  COMMENT "Creating the Wine prefix for the tests")
add_custom_target(frc_wine_prefix ALL DEPENDS ${FRC_WINE_PREFIX}.stamp)

# frc.exe must write what the frc of a host build writes; the tests compare the two programs.
set(FRC_HOST_FRC ${PROJECT_SOURCE_DIR}/build/release/tools/frc CACHE FILEPATH
  "The frc program of a Linux build, the reference for the tests of frc.exe")

# The test lists are read when ctest starts, after the build has made the prefix.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
