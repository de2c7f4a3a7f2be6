#!/bin/sh
# Runs one Windows program of the cross build under Wine: wine-run.sh PROGRAM [ARGUMENTS...]
# cmake/windows.cmake sets WINEPREFIX, WINEDLLOVERRIDES, FRC_WINE and FRC_WINESERVER.
set -e
unset DISPLAY
export WINEDEBUG=-all
launch=$(dirname "$0")/wine-launch.sh

# Debian's wineserver quits the moment its last client does, so a run of many short programs
# keeps starting servers and now and then meets one that is just going away ("cannot connect").
# One server serves the whole run instead and quits 20 seconds after the last program.
#
# The first program of a server's session starts Wine's service processes, which inherit its
# output and live as long as the server: a test's output pipe would stay open 20 seconds after
# the test. So a program with no output is always that first one, and the lock keeps the test
# programs waiting until it has run. The server and the services must not inherit the lock.
(
  flock 9
  if "$FRC_WINESERVER" -p20 </dev/null >/dev/null 2>&1 9>&-; then
    sh "$launch" "$FRC_WINE" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
exec sh "$launch" "$FRC_WINE" "$@"
