# What `cmake --install` lays out for the library's users: the public header, the shared library
# (on Windows the DLL in bin/ and its two import libraries, GNU and MSVC, in lib/), a CMake
# package giving the imported target bk_trans_video_framerate::bk_trans_video_framerate, and a
# pkg-config file.
# Both package files locate the tree relative to themselves, so an installed tree can be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(FRC_PACKAGE bk_trans_video_framerate)
set(FRC_PACKAGE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${FRC_PACKAGE})
set(FRC_PACKAGE_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The six functions never change shape within a major version; on Windows VERSION becomes the
# DLL's image version.
set_target_properties(bk_trans_video_framerate PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
target_sources(bk_trans_video_framerate PUBLIC
  FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}/include
  FILES ${PROJECT_SOURCE_DIR}/include/bk_trans_video_framerate.h)

install(TARGETS bk_trans_video_framerate EXPORT ${FRC_PACKAGE}-targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# Windows: the MSVC import library beside the GNU one.
if(FRC_MSVC_IMPORT_LIBRARY)
  install(FILES ${FRC_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

install(EXPORT ${FRC_PACKAGE}-targets NAMESPACE ${FRC_PACKAGE}::
  DESTINATION ${FRC_PACKAGE_CMAKE_DIR})
configure_package_config_file(cmake/${FRC_PACKAGE}-config.cmake.in
  ${PROJECT_BINARY_DIR}/${FRC_PACKAGE}-config.cmake
  INSTALL_DESTINATION ${FRC_PACKAGE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${FRC_PACKAGE}-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/${FRC_PACKAGE}-config.cmake
  ${PROJECT_BINARY_DIR}/${FRC_PACKAGE}-config-version.cmake
  DESTINATION ${FRC_PACKAGE_CMAKE_DIR})

# pkg-config: the prefix is found from the .pc file's own place, ${pcfiledir}.
function(frc_pkgconfig_path variable dir)
  if(IS_ABSOLUTE "${dir}")
    set(${variable} "${dir}" PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
file(RELATIVE_PATH FRC_PKGCONFIG_TO_PREFIX
  /prefix/${FRC_PACKAGE_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" FRC_PKGCONFIG_TO_PREFIX "${FRC_PKGCONFIG_TO_PREFIX}")
frc_pkgconfig_path(FRC_PKGCONFIG_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
frc_pkgconfig_path(FRC_PKGCONFIG_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
configure_file(cmake/${FRC_PACKAGE}.pc.in ${PROJECT_BINARY_DIR}/${FRC_PACKAGE}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${FRC_PACKAGE}.pc DESTINATION ${FRC_PACKAGE_PKGCONFIG_DIR})
