# The six functions of the public header, the whole of what the library exports: the checks of
# the shared library, the DLL and the MSVC import library all compare against this one list.
set(FRC_EXPORTED_FUNCTIONS
  FRCOutVideoDone
  FRCOutVideoFree
  FRCOutVideoInit
  FRCOutVideoNew
  FRCOutVideoPutFrame
  FRCOutVideoUpdateSettings)
