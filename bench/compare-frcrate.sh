#!/usr/bin/env bash
# Times the frcrate element against what it adds to a pipeline and against frc's conversion, at
# 720x480, 1080p and 2160p, for 23.976 to 29.97, 29.97 to 25 and field doubling. Each row pairs,
# run by run, the time the element adds to an identity pipeline (filesrc ! rawvideoparse !
# identity ! fakesink, with frcrate in identity's place) with the time frc's conversion takes
# (frc on the same raw clip to /dev/null, less cat reading the clip), and gives the median of the
# ratios of the runs with their spread (first to third quartile). Times are CPU times (user and
# system) of the whole process: every command does its work on one thread, and a CPU time leaves
# out what a machine shared with other work spends running something else. The goal, where there
# is one, is the element's added time within 1.1 times frc's conversion time. Run by hand, never
# by CI; bench/compare-tools.sh runs it at its end:
#
#   bench/compare-frcrate.sh [path/to/frc]    (default build/bench/tools/frc)
#
# RUNS (default 11) sets the repetitions, WORK (default /var/tmp/frc-compare) where the clips are
# made and kept, FRCRATE_PATH the plugin's folder (default build/bench/gst).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
frc=${1:-$root/build/bench/tools/frc}
runs=${RUNS:-11}
work=${WORK:-/var/tmp/frc-compare}
plugin=${FRCRATE_PATH:-$root/build/bench/gst}

for tool in gst-launch-1.0 ffmpeg; do
  command -v "$tool" >/dev/null || { echo "compare-frcrate: $tool is not installed" >&2; exit 1; }
done
[ -x "$frc" ] || { echo "compare-frcrate: no frc at $frc" >&2; exit 1; }
[ -e "$plugin/libgstfrcrate.so" ] || { echo "compare-frcrate: no frcrate plugin in $plugin" >&2; exit 1; }
export GST_PLUGIN_PATH="$plugin${GST_PLUGIN_PATH:+:$GST_PLUGIN_PATH}"

# The clips: raw I420, 240 frames (120 at 2160p, 1.5 GB), read from the page cache.
sizes=(720x480 1920x1080 3840x2160)
mkdir -p "$work"
for size in "${sizes[@]}"; do
  clip=$work/frcrate-$size.yuv
  frames=240
  [ "$size" = 3840x2160 ] && frames=120
  if [ ! -s "$clip" ]; then
    echo "compare-frcrate: making $clip"
    ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=$size:rate=24000/1001" -frames:v $frames \
      -pix_fmt yuv420p -f rawvideo -y "$clip"
  fi
  cat "$clip" >/dev/null
done

# One conversion per line: name | input rate | frcrate and what follows it | frc's flags.
conversions=(
  "23.976 to 29.97|24000/1001|frcrate ! video/x-raw,framerate=30000/1001|--rate 30000/1001"
  "29.97 to 25|30000/1001|frcrate progressive=true ! video/x-raw,framerate=25/1|--progressive --rate 25"
  "field doubling 29.97|30000/1001|frcrate field-doubling=true|--field-doubling"
)

cpu_ms() {  # runs the command given as one string, prints its CPU time in milliseconds
  local TIMEFORMAT='%3U %3S' times
  times=$({ time eval "$1" >/dev/null 2>&1; } 2>&1)
  awk '{ printf "%d\n", ($1 + $2) * 1000 + 0.5 }' <<<"$times"
}

# The value at fraction p (0 to 1) of the sorted numbers on standard input, between neighbours.
quantile() {
  sort -g | awk -v p="$1" '{ v[NR] = $1 } END {
    x = 1 + (NR - 1) * p; i = int(x); f = x - i
    printf "%.4f\n", (i < NR) ? v[i] + f * (v[i + 1] - v[i]) : v[NR] }'
}

echo "compare-frcrate: $runs runs of each row, CPU times; ratio = frcrate's added time / frc's conversion"
printf '%-34s %9s %9s %7s %13s %5s %4s\n' "frcrate over identity / frc" "added ms" "frc ms" \
  "ratio" "spread" "goal" "met"
for size in "${sizes[@]}"; do
  clip=$(printf %q "$work/frcrate-$size.yuv")
  width=${size%x*}
  height=${size#*x}
  for line in "${conversions[@]}"; do
    IFS='|' read -r name rate element flags <<<"$line"
    source_part="gst-launch-1.0 -q filesrc location=$clip ! rawvideoparse width=$width height=$height format=i420 framerate=$rate"
    identity="$source_part ! identity ! fakesink"
    with_frcrate="$source_part ! $element ! fakesink"
    reading="cat $clip"
    converting="$(printf %q "$frc") --quiet --raw --fourcc I420 --size $size --in-rate $rate $flags $clip /dev/null"
    added=()
    converted=()
    ratios=()
    for ((r = 0; r < runs; r++)); do
      a=$(cpu_ms "$identity")
      b=$(cpu_ms "$with_frcrate")
      c=$(cpu_ms "$reading")
      d=$(cpu_ms "$converting")
      added+=($((b - a)))
      converted+=($((d - c)))
      ratios+=("$(awk -v x=$((b - a)) -v y=$((d - c)) 'BEGIN { printf "%.4f\n", (y > 0) ? x / y : 99 }')")
    done
    added_median=$(printf '%s\n' "${added[@]}" | quantile 0.5)
    converted_median=$(printf '%s\n' "${converted[@]}" | quantile 0.5)
    ratio=$(printf '%s\n' "${ratios[@]}" | quantile 0.5)
    low=$(printf '%s\n' "${ratios[@]}" | quantile 0.25)
    high=$(printf '%s\n' "${ratios[@]}" | quantile 0.75)
    goal=1.1
    [ "$size" = 720x480 ] && goal=-
    awk -v name="$size $name" -v a="$added_median" -v c="$converted_median" -v r="$ratio" \
      -v lo="$low" -v hi="$high" -v goal="$goal" 'BEGIN {
      met = goal == "-" ? "" : (r <= goal ? "yes" : "NO")
      printf "%-34s %9.1f %9.1f %7.2f %6.2f-%-6.2f %5s %4s\n", name, a, c, r, lo, hi, goal, met
    }'
  done
done
