# Finds GStreamer for the frcrate plugin and its tests, as FRC_BUILD_GSTREAMER asks: sets
# FRC_HAVE_GSTREAMER when the development files are there (Debian's libgstreamer1.0-dev and
# libgstreamer-plugins-base1.0-dev), with the imported targets PkgConfig::GSTREAMER and, for the
# tests, PkgConfig::GSTREAMER_CHECK.
set(FRC_HAVE_GSTREAMER OFF)
if(FRC_BUILD_GSTREAMER STREQUAL "OFF")
  message(STATUS "frcrate GStreamer plugin: not built (FRC_BUILD_GSTREAMER=OFF)")
  return()
endif()
if(WIN32)
  frc_front_end_missing(FRC_BUILD_GSTREAMER "frcrate GStreamer plugin"
    "the plugin is built for Linux only")
  return()
endif()
# clang links the sanitizer runtimes into executables only, so a sanitized plugin module cannot
# link on its own; g++ links them into the module.
if(FRC_SANITIZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  frc_front_end_missing(FRC_BUILD_GSTREAMER "frcrate GStreamer plugin"
    "a clang sanitizer build cannot link a plugin module")
  return()
endif()
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GSTREAMER QUIET IMPORTED_TARGET GLOBAL gstreamer-1.0 gstreamer-base-1.0
    gstreamer-video-1.0)
  pkg_check_modules(GSTREAMER_CHECK QUIET IMPORTED_TARGET GLOBAL gstreamer-check-1.0)
endif()
if(NOT GSTREAMER_FOUND)
  frc_front_end_missing(FRC_BUILD_GSTREAMER "frcrate GStreamer plugin"
    "GStreamer's development files were not found (Debian: libgstreamer1.0-dev, "
    "libgstreamer-plugins-base1.0-dev)")
  return()
endif()
set(FRC_HAVE_GSTREAMER ON)
message(STATUS "frcrate GStreamer plugin: for GStreamer ${GSTREAMER_gstreamer-1.0_VERSION}")
