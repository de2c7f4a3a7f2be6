#!/usr/bin/env bash
# Cross-builds bk_trans_video_framerate.dll, frc.exe and their tests with mingw-w64 (the "windows"
# preset), runs them under Wine without a display, in the Wine prefix of the build directory (made
# by the build when it is missing, so a clean clone gets a fresh one), and prints ctest's summary
# line.
set -uo pipefail
cd "$(dirname "$0")/.."

build=build/windows
started=$SECONDS
echo "== windows"
# frc.exe is tested against the frc program of the release build (the windows preset's
# FRC_HOST_FRC), which is built first, or brought up to date.
if { [ -f build/release/CMakeCache.txt ] || cmake --preset release >/dev/null; } &&
  cmake --build --preset release --target frc; then
  :
else
  echo "== windows: the reference program build/release/tools/frc failed to build"
  exit 1
fi
if ! cmake --preset windows >/dev/null || ! cmake --build --preset windows; then
  echo "== windows: the build failed"
  exit 1
fi

log=$(mktemp)
ctest --preset windows 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

# The tests keep one Wine server for the run; stop it rather than leave it lingering.
wineserver=$(sed -n 's/^FRC_WINESERVER:FILEPATH=//p' "$build/CMakeCache.txt")
if [ -n "$wineserver" ]; then
  WINEPREFIX="$PWD/$build/wine-prefix" "$wineserver" -k 2>/dev/null || true
fi

summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
rm -f "$log"
echo "== windows: ${summary:-no test summary} ($((SECONDS - started)) s)"
exit "$status"
