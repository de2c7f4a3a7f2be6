# Warning flags for the project's own targets; link frc_warnings privately.
add_library(frc_warnings INTERFACE)
if(MSVC)
  target_compile_options(frc_warnings INTERFACE /W4 $<$<BOOL:${FRC_WARNINGS_AS_ERRORS}>:/WX>)
else()
  target_compile_options(frc_warnings INTERFACE -Wall -Wextra -Wpedantic
    $<$<BOOL:${FRC_WARNINGS_AS_ERRORS}>:-Werror>)
endif()
