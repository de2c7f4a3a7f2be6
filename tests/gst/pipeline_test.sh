#!/usr/bin/env bash
# Converts one clip with gst-launch-1.0 through frcrate and with the frc program, and compares
# the frames of the two YUV4MPEG2 files byte for byte (the stream headers differ: each front end
# names the interlacing in its own words).
#   pipeline_test.sh FRC WORK_DIR CASE
# CASE: ntsc (23.976 to 29.97), whole (23.976 to 25 with whole frames), doubling (25 to 50).
# GST_PLUGIN_PATH must name the plugin's folder.
set -euo pipefail
frc=$1
work=$2
case_name=$3
mkdir -p "$work"
cd "$work"

case "$case_name" in
  ntsc) rate=24000/1001 frc_args=(--rate 30000/1001) element="frcrate" expected=50
        caps="video/x-raw,framerate=30000/1001" ;;
  whole) rate=24000/1001 frc_args=(--rate 25 --progressive --whole-frames) expected=42
         element="frcrate progressive=true whole-frames=true" caps="video/x-raw,framerate=25/1" ;;
  doubling) rate=25/1 frc_args=(--field-doubling) element="frcrate field-doubling=true" expected=80
            caps="video/x-raw,framerate=50/1" ;;
  *) echo "unknown case $case_name" >&2; exit 2 ;;
esac

# Noise changes every frame, so a frame taken from the wrong input frame cannot go unseen.
gst-launch-1.0 -q videotestsrc num-buffers=40 pattern=snow \
  ! "video/x-raw,format=I420,width=320,height=240,framerate=$rate" \
  ! y4menc ! filesink location=clip.y4m
"$frc" -q "${frc_args[@]}" clip.y4m frc.y4m
# shellcheck disable=SC2086 # the element and its properties are words of the pipeline
gst-launch-1.0 -q filesrc location=clip.y4m ! y4mdec ! $element ! "$caps" \
  ! y4menc ! filesink location=gst.y4m

frames() { tail -n +2 "$1"; }
# Each frame is its "FRAME" line and one 320x240 I420 picture.
frame_count() { echo $((($(stat -c %s "$1") - $(head -n 1 "$1" | wc -c)) / (6 + 320 * 240 * 3 / 2))); }
frc_frames=$(frame_count frc.y4m)
gst_frames=$(frame_count gst.y4m)
echo "frc: $frc_frames frames, frcrate: $gst_frames frames"
if ! cmp <(frames frc.y4m) <(frames gst.y4m); then
  echo "the frames of frcrate differ from those of frc" >&2
  exit 1
fi
# Both ran the whole clip of 40 frames, by the same end rule.
[ "$frc_frames" -eq "$expected" ]
