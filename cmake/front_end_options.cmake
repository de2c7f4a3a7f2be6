# The GStreamer plugin and the Python module, as packagers expect such options to work: AUTO
# builds a front end where what it needs is found and says which way it went, ON fails the
# configure when something is missing, OFF leaves it out.
function(frc_front_end_option name description)
  set(${name} AUTO CACHE STRING "${description}: AUTO (where found), ON (required) or OFF")
  set_property(CACHE ${name} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "${${name}}" value)
  if(NOT value MATCHES "^(AUTO|ON|OFF)$")
    message(FATAL_ERROR "${name} is AUTO, ON or OFF, not '${${name}}'")
  endif()
  set(${name} ${value} PARENT_SCOPE)
endfunction()

# Called by a front end that cannot be built: an error where it was required, a line saying
# why otherwise. `option` is the front end's option, `front_end` its name in the message.
function(frc_front_end_missing option front_end reason)
  if(${option} STREQUAL "ON")
    message(FATAL_ERROR "${front_end}: ${reason} (${option}=ON); "
      "install what is missing or configure with -D${option}=OFF")
  endif()
  message(STATUS "${front_end}: not built, ${reason}")
endfunction()
