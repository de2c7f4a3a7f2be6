# Fails when a source of a front end includes a header of engines/ or api/, by whatever path
# ("engines/x.h", "../engines/x.h").
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/frontend/*.h ${SOURCE_DIR}/frontend/*.cpp
  ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp
  ${SOURCE_DIR}/gst/*.h ${SOURCE_DIR}/gst/*.cpp
  ${SOURCE_DIR}/python/*.h ${SOURCE_DIR}/python/*.cpp)
set(offending "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?(engines|api)/")
  foreach(line ${lines})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    string(APPEND offending "\n  ${name}: ${line}")
  endforeach()
endforeach()
if(offending)
  message(FATAL_ERROR "front-end sources include the library's insides:${offending}")
endif()
list(LENGTH sources count)
message(STATUS "${count} front-end sources include only the public header and the picture interface")
