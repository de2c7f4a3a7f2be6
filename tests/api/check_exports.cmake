# Checks that a shared library's dynamic symbol table defines exactly the six functions of the
# public header. Run as: cmake -DNM=<nm> -DLIBRARY=<file> -P check_exports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/exported_functions.cmake)
set(expected ${FRC_EXPORTED_FUNCTIONS})

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE table RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${errors}")
endif()

set(defined)
string(REPLACE "\n" ";" lines "${table}")
foreach(line IN LISTS lines)
  # "address type name", the name possibly with a version suffix
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] +([^ @]+)")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT defined)

if(NOT defined STREQUAL expected)
  string(REPLACE ";" " " defined_text "${defined}")
  message(FATAL_ERROR "exported: ${defined_text}")
endif()
message(STATUS "exactly the six functions are exported")
