# The release archives, made by CPack from what `cmake --install` lays out: a ZIP of the Windows
# build (cpack --preset windows), a .tar.gz of the Linux build (cpack --preset release). Every
# installed component goes in, so whatever front ends a build makes and installs (the frc
# program, a GStreamer plugin, a Python module) is in its archive too. The archive holds one
# folder named like the archive itself.
if(WIN32)
  set(FRC_ARCHIVE_GENERATOR ZIP)
  set(FRC_ARCHIVE_SYSTEM windows-x86_64)
  # What a Windows developer opens first lies at the top of the archive.
  set(FRC_DOC_DIR .)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/using-the-dll.txt DESTINATION ${FRC_DOC_DIR})
else()
  set(FRC_ARCHIVE_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" FRC_ARCHIVE_SYSTEM)
  set(FRC_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${FRC_DOC_DIR})

set(CPACK_GENERATOR ${FRC_ARCHIVE_GENERATOR})
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${FRC_ARCHIVE_SYSTEM})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Video frame-rate conversion behind a C interface")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
