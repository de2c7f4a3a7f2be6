#!/usr/bin/env bash
# Times frc against the programs people would use instead, on synthetic clips of 240 frames at
# 1080p and 120 frames at 2160p: ffmpeg's fps, telecine and separatefields filters (one thread,
# for a fair pair with frc, and with ffmpeg's defaults), and GStreamer's videorate where
# gst-launch-1.0 is installed, which is also set against the frcrate element of the bench build.
# Against the floor too: bench/io_floor.cpp, a host that makes exactly the library's copies and
# reads with plain reads into one reused buffer, from a file and from a pipe. Commands write Y4M
# to /dev/null, except in the rows "to a file on disk", where both sides pay for their writes
# into WORK. The commands of one comparison run alternately, each RUNS times; a row gives each
# side's median and spread, and the median of the paired ratios (the other's time over frc's in
# the same round) with their middle half. The limit, what one thread's memcpy moves from the
# cache and from main memory (bench/memcpy_limit.cpp), is measured at the start and at the end
# of the same run. Run by hand, never by CI:
#
#   bench/compare-tools.sh [path/to/frc]      (default build/bench/tools/frc)
#
# RUNS (default 15) sets the repetitions, WORK (default /var/tmp/frc-compare) where the clips are
# made; they are kept for the next run, and read from the page cache, never from the disk. WORK
# is on an ordinary disk file system on purpose: the rows "to a file on disk" measure writing
# into its page cache, as users write files. Each output file is removed before every run
# (untimed): ext4 starts writing back a file that was truncated and written again as soon as it
# is closed, and the next run's truncation would wait for the disk. PIN (a CPU list, such as 5)
# pins every command to those CPUs with taskset; the default-threads rows then share them.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
frc=${1:-$root/build/bench/tools/frc}
runs=${RUNS:-15}
work=${WORK:-/var/tmp/frc-compare}
frames=240
frames_2160=120

if [ ! -x "$frc" ]; then
  echo "compare-tools: no frc at $frc; build it with: cmake --preset bench && cmake --build --preset bench" >&2
  exit 1
fi
command -v ffmpeg >/dev/null || { echo "compare-tools: ffmpeg is not installed" >&2; exit 1; }
gst=$(command -v gst-launch-1.0 || true)
if [ -z "$gst" ]; then
  echo "compare-tools: gst-launch-1.0 not installed (Debian: gstreamer1.0-tools); skipping videorate"
elif ! gst-inspect-1.0 rawvideoparse >/dev/null 2>&1 || ! gst-inspect-1.0 y4menc >/dev/null 2>&1; then
  echo "compare-tools: GStreamer lacks rawvideoparse or y4menc; skipping videorate"
  gst=
fi

# The clips: the same 240 frames of 1920x1080 4:2:0 as Y4M at 23.976 and at 29.97 (only the
# header differs), and headerless for GStreamer, whose Y4M reader is not in Debian's base set;
# and 120 frames of 3840x2160 at 23.976.
mkdir -p "$work"
clip24=$work/clip-23.976.y4m
clip30=$work/clip-29.97.y4m
raw=$work/clip.yuv
clip2160=$work/clip-2160-23.976.y4m
if [ ! -s "$clip24" ] || [ ! -s "$clip30" ] || [ ! -s "$raw" ]; then
  echo "compare-tools: making the clips in $work"
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1920x1080:rate=24000/1001 \
    -frames:v $frames -pix_fmt yuv420p -f yuv4mpegpipe -y "$clip24"
  # Same length of header, so the frames keep their offsets.
  sed '1s/F24000:1001/F30000:1001/' "$clip24" >"$clip30"
  ffmpeg -nostdin -v error -i "$clip24" -f rawvideo -y "$raw"
fi
if [ ! -s "$clip2160" ]; then
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=3840x2160:rate=24000/1001 \
    -frames:v $frames_2160 -pix_fmt yuv420p -f yuv4mpegpipe -y "$clip2160"
fi
# The floor and the limit, built from their sources as their headers say, whenever the source is
# newer.
floor=$work/io_floor
if [ ! -x "$floor" ] || [ "$root/bench/io_floor.cpp" -nt "$floor" ]; then
  g++ -O2 -std=c++17 -o "$floor" "$root/bench/io_floor.cpp"
fi
limit=$work/memcpy_limit
if [ ! -x "$limit" ] || [ "$root/bench/memcpy_limit.cpp" -nt "$limit" ]; then
  g++ -O2 -std=c++17 -o "$limit" "$root/bench/memcpy_limit.cpp"
fi
if [ -n "${PIN:-}" ]; then
  taskset -pc "$PIN" $$ >/dev/null
fi
# Warm the page cache, so every command reads from memory.
cat "$clip24" "$clip30" "$raw" "$clip2160" >/dev/null

# The commands are kept as strings and run by eval, so the paths are quoted for it.
q_frc=$(printf %q "$frc")
clip24=$(printf %q "$clip24")
clip30=$(printf %q "$clip30")
raw=$(printf %q "$raw")
clip2160=$(printf %q "$clip2160")
ff_one=(ffmpeg -nostdin -v error -threads 1 -filter_threads 1)
ff_default=(ffmpeg -nostdin -v error)
y4m_null=(-f yuv4mpegpipe -y /dev/null)
gst_raw() {  # the raw clip, its rate, then the rest of the pipeline
  "$gst" -q filesrc location="$1" ! rawvideoparse width=1920 height=1080 format=i420 \
    framerate="$2" ! "${@:3}" ! y4menc ! filesink location=/dev/null
}

# One comparison per line: name | goal (frc at least this many times as fast, - for none) |
# the other command | the frc command it is set against.
comparisons=(
  "fps 23.976 to 29.97, 1 thread|1.4|${ff_one[*]} -i $clip24 -vf fps=30000/1001 ${y4m_null[*]}|$q_frc --quiet --rate 30000/1001 $clip24 /dev/null"
  "fps 23.976 to 29.97, default threads|-|${ff_default[*]} -i $clip24 -vf fps=30000/1001 ${y4m_null[*]}|$q_frc --quiet --rate 30000/1001 $clip24 /dev/null"
  "telecine 23.976 to 29.97, 1 thread|2|${ff_one[*]} -i $clip24 -vf telecine ${y4m_null[*]}|$q_frc --quiet --rate 30000/1001 $clip24 /dev/null"
  "telecine 23.976 to 29.97, default threads|-|${ff_default[*]} -i $clip24 -vf telecine ${y4m_null[*]}|$q_frc --quiet --rate 30000/1001 $clip24 /dev/null"
  "fps 29.97 to 25, 1 thread|1.4|${ff_one[*]} -i $clip30 -vf fps=25 ${y4m_null[*]}|$q_frc --quiet --progressive --rate 25 $clip30 /dev/null"
  "fps 29.97 to 25, default threads|-|${ff_default[*]} -i $clip30 -vf fps=25 ${y4m_null[*]}|$q_frc --quiet --progressive --rate 25 $clip30 /dev/null"
  "separatefields,scale 29.97i, 1 thread|5|${ff_one[*]} -i $clip30 -vf 'separatefields,scale=iw:ih*2:flags=neighbor' ${y4m_null[*]}|$q_frc --quiet --field-doubling $clip30 /dev/null"
  "separatefields,scale 29.97i, default threads|-|${ff_default[*]} -i $clip30 -vf 'separatefields,scale=iw:ih*2:flags=neighbor' ${y4m_null[*]}|$q_frc --quiet --field-doubling $clip30 /dev/null"
)
if [ -n "$gst" ]; then
  comparisons+=(
    "videorate 23.976 to 29.97|1|gst_raw $raw 24000/1001 videorate ! video/x-raw,framerate=30000/1001|$q_frc --quiet --rate 30000/1001 $clip24 /dev/null"
    "videorate 29.97 to 25|1|gst_raw $raw 30000/1001 videorate ! video/x-raw,framerate=25/1|$q_frc --quiet --progressive --rate 25 $clip30 /dev/null"
  )
fi
# The floor: the same copies, no more, from a file and from a pipe (the floor reads /dev/stdin);
# its count of frames on standard error is not wanted. Goal 0.91: frc within 1.1 times its time.
# The pipes are in functions, since a comparison's fields are separated by the pipe sign.
q_floor=$(printf %q "$floor")
floor_piped() { cat "$1" | "$floor" /dev/stdin /dev/null "${@:2}" 2>/dev/null; }
frc_piped() { cat "$1" | "$frc" "${@:2}" - /dev/null; }
comparisons+=(
  "floor 23.976 to 29.97, from a file|0.91|$q_floor $clip24 /dev/null frc 30000 1001 2>/dev/null|$q_frc --quiet --rate 30000/1001 $clip24 /dev/null"
  "floor 29.97 to 25, from a file|0.91|$q_floor $clip30 /dev/null frc 25 1 2>/dev/null|$q_frc --quiet --progressive --rate 25 $clip30 /dev/null"
  "floor 23.976 to 29.97, from a pipe|0.91|floor_piped $clip24 frc 30000 1001|frc_piped $clip24 --quiet --rate 30000/1001"
  "floor 29.97 to 25, from a pipe|0.91|floor_piped $clip30 frc 25 1|frc_piped $clip30 --quiet --progressive --rate 25"
)
# Writing to a file on disk (WORK's file system), each side to a file of its own, overwritten
# by every run.
out_frc=$(printf %q "$work/out-frc.y4m")
out_other=$(printf %q "$work/out-other.y4m")
comparisons+=(
  "floor 23.976 to 29.97, to a file on disk|0.91|$q_floor $clip24 $out_other frc 30000 1001 2>/dev/null|$q_frc --quiet --rate 30000/1001 $clip24 $out_frc"
  "fps 23.976 to 29.97, 1 thread, to a file|1|${ff_one[*]} -i $clip24 -vf fps=30000/1001 -f yuv4mpegpipe -y $out_other|$q_frc --quiet --rate 30000/1001 $clip24 $out_frc"
  "2160p fps 23.976 to 29.97, 1 thread|1|${ff_one[*]} -i $clip2160 -vf fps=30000/1001 ${y4m_null[*]}|$q_frc --quiet --rate 30000/1001 $clip2160 /dev/null"
  "2160p fps 23.976 to 29.97, 1 thread, to a file|1|${ff_one[*]} -i $clip2160 -vf fps=30000/1001 -f yuv4mpegpipe -y $out_other|$q_frc --quiet --rate 30000/1001 $clip2160 $out_frc"
)
if [ -n "$gst" ]; then
  gst_raw_to_file() {  # as gst_raw, into the file given first
    "$gst" -q filesrc location="$2" ! rawvideoparse width=1920 height=1080 format=i420 \
      framerate="$3" ! "${@:4}" ! y4menc ! filesink location="$1"
  }
  comparisons+=(
    "videorate 23.976 to 29.97, to a file on disk|1|gst_raw_to_file $out_other $raw 24000/1001 videorate ! video/x-raw,framerate=30000/1001|$q_frc --quiet --rate 30000/1001 $clip24 $out_frc"
  )
fi
# frcrate, the GStreamer element, in videorate's pipeline (same source, same sink). In these rows
# the "frc s" column holds frcrate's time. videorate repeats and drops whole frames by reference,
# without a copy; frcrate writes every output picture. The plugin comes from the bench build, or
# from the folder FRCRATE_PATH names; bench/compare-frcrate.sh, run at the end, sets the element
# against what it adds to a pipeline and against frc's conversion.
frcrate_dir=${FRCRATE_PATH:-$root/build/bench/gst}
if [ -n "$gst" ] && [ -e "$frcrate_dir/libgstfrcrate.so" ]; then
  export GST_PLUGIN_PATH="$frcrate_dir${GST_PLUGIN_PATH:+:$GST_PLUGIN_PATH}"
  frcrate_24to30="gst_raw $raw 24000/1001 frcrate ! video/x-raw,framerate=30000/1001"
  comparisons+=(
    "frcrate/videorate 23.976 to 29.97|-|gst_raw $raw 24000/1001 videorate ! video/x-raw,framerate=30000/1001|$frcrate_24to30"
    "frcrate/videorate 29.97 to 25|-|gst_raw $raw 30000/1001 videorate ! video/x-raw,framerate=25/1|gst_raw $raw 30000/1001 frcrate progressive=true ! video/x-raw,framerate=25/1"
  )
elif [ -n "$gst" ]; then
  echo "compare-tools: no frcrate plugin in $frcrate_dir; skipping frcrate"
fi
# For scale: reading the clip once, with nothing else done.
comparisons+=("cat (read the clip, no work)|-|cat $clip24|$q_frc --quiet --rate 30000/1001 $clip24 /dev/null")

seconds() {  # runs the command given as one string, prints its wall time in seconds
  local start end
  rm -f "$work/out-frc.y4m" "$work/out-other.y4m"
  start=$(date +%s%N)
  eval "$1" >/dev/null
  end=$(date +%s%N)
  echo "$(((end - start) / 1000))" | awk '{ printf "%.4f\n", $1 / 1e6 }'
}

# The summary of one comparison, from frc's and the other's times of the same rounds, in order:
# the medians, each side's spread (highest less lowest, over the median), and the paired ratios
# (other over frc, round by round): their median, and their middle half (first to third quartile).
summary() {  # NAME GOAL "frc times" "other times"
  awk -v name="$1" -v goal="$2" -v mine="$3" -v other="$4" '
    function sorted(text, v,   n, i, j, t) {
      n = split(text, v, " ")
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return n
    }
    function quantile(v, n, q,   at, low) {
      at = 1 + (n - 1) * q
      low = int(at)
      return low >= n ? v[n] : v[low] + (at - low) * (v[low + 1] - v[low])
    }
    BEGIN {
      n = split(mine, a, " ")
      split(other, b, " ")
      ratios = ""
      for (i = 1; i <= n; ++i) ratios = ratios " " b[i] / a[i]
      sorted(mine, sa); sorted(other, sb); sorted(ratios, r)
      ma = quantile(sa, n, 0.5); mb = quantile(sb, n, 0.5); mr = quantile(r, n, 0.5)
      met = goal == "-" ? "" : (mr >= goal ? "yes" : "NO")
      printf "%-46s %7.3f %5.0f%% %7.3f %5.0f%% %6.2f %5.2f-%-5.2f %5s %4s\n", name, ma,
        100 * (sa[n] - sa[1]) / ma, mb, 100 * (sb[n] - sb[1]) / mb, mr, quantile(r, n, 0.25),
        quantile(r, n, 0.75), goal, met
    }'
}

limit_line() {  # prints what memcpy moves now
  "$limit" | awk -v when="$1" '{ printf "limit (%s): memcpy of one thread, %.1f GB/s from the cache, %.1f GB/s from main memory\n", when, $2, $4 }'
}

echo "compare-tools: $runs alternating runs of each pair; ratio = other / frc, paired by round"
echo "(spread: highest less lowest time over the median; q1-q3: the middle half of the ratios)"
limit_line start
printf '%-46s %7s %6s %7s %6s %6s %11s %5s %4s\n' "comparison" "frc s" "spread" "other s" \
  "spread" "ratio" "q1-q3" "goal" "met"
for line in "${comparisons[@]}"; do
  IFS='|' read -r name goal other mine <<<"$line"
  frc_times=""
  other_times=""
  for ((r = 0; r < runs; r++)); do
    frc_times+=" $(seconds "$mine")"
    other_times+=" $(seconds "$other")"
  done
  summary "$name" "$goal" "$frc_times" "$other_times"
done
limit_line end
rm -f "$work/out-frc.y4m" "$work/out-other.y4m"

# The element against what it adds to a pipeline and against frc's conversion, at three sizes.
if [ -n "$gst" ] && [ -e "$frcrate_dir/libgstfrcrate.so" ]; then
  echo
  RUNS=$runs WORK=$work FRCRATE_PATH=$frcrate_dir "$root/bench/compare-frcrate.sh" "$frc"
fi
