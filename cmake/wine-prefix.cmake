# Creates a fresh Wine prefix, headless, and waits until Wine has written it out.
# Run as: cmake -DWINE=<wine64> -DWINESERVER=<wineserver> -DPREFIX=<dir>
#   -DOVERRIDES=<WINEDLLOVERRIDES> -P wine-prefix.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
set(ENV{WINEDLLOVERRIDES} "${OVERRIDES}")
unset(ENV{DISPLAY})
execute_process(COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/wine-launch.sh" "${WINE}" wineboot --init
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT failed)
  execute_process(COMMAND "${WINESERVER}" --wait RESULT_VARIABLE failed)
endif()
if(failed OR NOT EXISTS "${PREFIX}/system.reg")
  message(FATAL_ERROR "wineboot could not create ${PREFIX}:\n${output}")
endif()
