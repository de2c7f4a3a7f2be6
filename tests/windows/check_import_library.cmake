# Reads the MSVC import library with nm from the cross binutils: it names exactly the six
# functions of the public header, each as a call thunk and as its __imp_ pointer, all imported
# from bk_trans_video_framerate.dll.
#   cmake -DNM=<nm> -DLIBRARY=<bk_trans_video_framerate.lib> -P check_import_library.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/exported_functions.cmake)
set(expected ${FRC_EXPORTED_FUNCTIONS})

execute_process(COMMAND "${NM}" "${LIBRARY}"
  OUTPUT_VARIABLE table RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${errors}")
endif()

# Every member defines one function's thunk (T) and pointer (I); the import descriptor's own
# members define the head and the DLL name's symbol, which are no function.
set(thunks)
set(pointers)
set(others)
string(REPLACE "\n" ";" lines "${table}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ T (.+)$")
    list(APPEND thunks "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[0-9a-fA-F]+ I __imp_(.+)$")
    list(APPEND pointers "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[0-9a-fA-F]+ [A-Z] (.+)$")
    list(APPEND others "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(FILTER others EXCLUDE REGEX
  "^(_head_bk_trans_video_framerate_lib|__bk_trans_video_framerate_lib_iname)$")
foreach(list thunks pointers)
  list(SORT ${list})
  if(NOT ${list} STREQUAL expected)
    string(REPLACE ";" " " names "${${list}}")
    message(FATAL_ERROR "the import library's ${list}: ${names}")
  endif()
endforeach()
if(others)
  string(REPLACE ";" " " others "${others}")
  message(FATAL_ERROR "the import library also defines: ${others}")
endif()

file(STRINGS "${LIBRARY}" dll_names REGEX "\\.[dD][lL][lL]$")
list(REMOVE_DUPLICATES dll_names)
if(NOT dll_names STREQUAL "bk_trans_video_framerate.dll")
  message(FATAL_ERROR "the import library names the DLLs: ${dll_names}")
endif()
message(STATUS "the import library names exactly the six functions of bk_trans_video_framerate.dll")
