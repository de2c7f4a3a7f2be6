# Builds the consumer program with the compiler and the flags that pkg-config gives for the
# installed tree, the way a Makefile user would, and runs it (through RUNNER when given).
# Run as: cmake -DPKG_CONFIG=<pkg-config> -DPC_DIR=<dir of the .pc> -DCC=<compiler>
#   -DFLAGS=<extra flags> -DRUNNER=<command list or empty> -DSOURCE=<consumer.c>
#   -DPROGRAM=<program to make> -P pkg_config_consumer.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{PKG_CONFIG_LIBDIR} "${PC_DIR}") # this tree only, never an installed copy elsewhere
unset(ENV{PKG_CONFIG_PATH})

function(pkg_config variable)
  execute_process(COMMAND "${PKG_CONFIG}" ${ARGN} bk_trans_video_framerate
    OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "pkg-config ${ARGN} failed")
  endif()
  separate_arguments(output UNIX_COMMAND "${output}")
  set(${variable} "${output}" PARENT_SCOPE)
endfunction()
pkg_config(version --modversion)
pkg_config(cflags --cflags)
pkg_config(libs --libs)
pkg_config(libdir --variable=libdir)

separate_arguments(extra_flags UNIX_COMMAND "${FLAGS}")
get_filename_component(binary_dir "${PROGRAM}" DIRECTORY)
file(REMOVE_RECURSE "${binary_dir}")
file(MAKE_DIRECTORY "${binary_dir}")
execute_process(COMMAND "${CC}" ${extra_flags} "-DFRC_PACKAGE_VERSION=\"${version}\"" ${cflags}
    "${SOURCE}" -o "${PROGRAM}" ${libs}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the consumer did not build with: ${cflags} ${libs}")
endif()

set(ENV{LD_LIBRARY_PATH} "${libdir}")
execute_process(COMMAND ${RUNNER} "${PROGRAM}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the consumer failed: ${failed}")
endif()
