# Finds GStreamer for the frcrate plugin and its tests: FRC_HAVE_GSTREAMER is set when the
# development files are there (Debian's libgstreamer1.0-dev and libgstreamer-plugins-base1.0-dev),
# with the imported targets PkgConfig::GSTREAMER and, for the tests, PkgConfig::GSTREAMER_CHECK.
set(FRC_HAVE_GSTREAMER OFF)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GSTREAMER QUIET IMPORTED_TARGET GLOBAL gstreamer-1.0 gstreamer-base-1.0
    gstreamer-video-1.0)
  pkg_check_modules(GSTREAMER_CHECK QUIET IMPORTED_TARGET GLOBAL gstreamer-check-1.0)
endif()
if(GSTREAMER_FOUND)
  set(FRC_HAVE_GSTREAMER ON)
else()
  message(STATUS "GStreamer development files not found: the frcrate plugin is not built")
endif()
