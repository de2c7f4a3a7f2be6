# Installs the build into a fresh tree and checks that the files a user needs are in place.
# Run as: cmake -DBUILD_DIR=<build> -DROOT=<tree> -DFILES=<header;library;link library>
#   -DLIBDIR=<lib> -P install_tree.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${ROOT}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${ROOT}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(package bk_trans_video_framerate)
foreach(file IN LISTS FILES ITEMS
    ${LIBDIR}/cmake/${package}/${package}-config.cmake
    ${LIBDIR}/cmake/${package}/${package}-config-version.cmake
    ${LIBDIR}/cmake/${package}/${package}-targets.cmake
    ${LIBDIR}/pkgconfig/${package}.pc)
  if(NOT EXISTS "${ROOT}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
