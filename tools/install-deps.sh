#!/usr/bin/env bash
# Installs, from Debian's packages, everything that building, testing and benchmarking need.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  ffmpeg pkgconf
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 googletest wine64
  # the Python module, its tests and its example
  python3-dev pybind11-dev python3-numpy python3-pytest python3-av python3-tqdm
  # python3 -m frc on a cluster, and its tests (a scheduler and workers on the loopback address)
  python3-distributed
  # mypy's stubtest (python3 -m mypy.stubtest), which checks the stub against the module
  python3-mypy
  # the frcrate GStreamer element, and the elements and tools its tests run
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  # x264enc, which the README's interlaced pipeline encodes with
  gstreamer1.0-plugins-ugly
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends \
    "${missing[@]}"
fi
