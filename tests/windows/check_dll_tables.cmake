# Reads the export or the import table of a DLL with objdump from the cross binutils.
#   cmake -DOBJDUMP=<objdump> -DDLL=<file> -DTABLE=exports -P check_dll_tables.cmake
#     the DLL is named bk_trans_video_framerate.dll and exports exactly the six functions of the
#     public header, by their plain names
#   cmake -DOBJDUMP=<objdump> -DDLL=<file> -DTABLE=imports -P check_dll_tables.cmake
#     the DLL imports only from DLLs that every Windows x86-64 has: no C++ runtime, no
#     compiler support library, no threading library
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -p "${DLL}"
  OUTPUT_VARIABLE dump RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} failed on ${DLL}: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${dump}")

if(TABLE STREQUAL "exports")
  set(expected
    FRCOutVideoDone
    FRCOutVideoFree
    FRCOutVideoInit
    FRCOutVideoNew
    FRCOutVideoPutFrame
    FRCOutVideoUpdateSettings)
  set(names)
  set(dll_name)
  set(address_count)
  set(in_name_table FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Name[ \t]+[0-9a-fA-F]+ (.+)$")
      set(dll_name "${CMAKE_MATCH_1}")
    elseif(NOT address_count AND line MATCHES "^[ \t]*Export Address Table[ \t]+([0-9a-fA-F]+)$")
      # the first such line gives the number of exported addresses, named or not
      math(EXPR address_count "0x${CMAKE_MATCH_1}")
    elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_name_table TRUE)
    elseif(in_name_table AND line MATCHES "^[ \t]+\\[ *[0-9]+\\] (.+)$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(in_name_table)
      set(in_name_table FALSE)
    endif()
  endforeach()
  list(SORT names)
  if(NOT dll_name STREQUAL "bk_trans_video_framerate.dll")
    message(FATAL_ERROR "the export directory names the DLL \"${dll_name}\"")
  endif()
  if(NOT names STREQUAL expected)
    string(REPLACE ";" " " names "${names}")
    message(FATAL_ERROR "exported: ${names}")
  endif()
  list(LENGTH expected named)
  if(NOT address_count EQUAL named)
    message(FATAL_ERROR "${address_count} addresses exported for ${named} names")
  endif()
  message(STATUS "exactly the six functions are exported, undecorated")

elseif(TABLE STREQUAL "imports")
  # The system DLLs of every Windows x86-64, in lower case: the kernel and the C runtime of the
  # system (msvcrt.dll; ucrtbase.dll and its api-ms-win-crt sets for a UCRT toolchain).
  set(allowed kernel32.dll msvcrt.dll ucrtbase.dll)
  set(imports)
  set(foreign)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*DLL Name: (.+)$")
      string(TOLOWER "${CMAKE_MATCH_1}" name)
      list(APPEND imports "${name}")
      if(NOT name IN_LIST allowed AND NOT name MATCHES "^api-ms-win-crt-[a-z0-9-]+\\.dll$")
        list(APPEND foreign "${name}")
      endif()
    endif()
  endforeach()
  if(NOT "kernel32.dll" IN_LIST imports)
    message(FATAL_ERROR "no import table read from ${DLL}")
  endif()
  if(foreign)
    string(REPLACE ";" " " foreign "${foreign}")
    message(FATAL_ERROR "imports from DLLs that Windows does not have: ${foreign}")
  endif()
  string(REPLACE ";" " " imports "${imports}")
  message(STATUS "imports only from Windows' own DLLs: ${imports}")

else()
  message(FATAL_ERROR "TABLE must be exports or imports")
endif()
