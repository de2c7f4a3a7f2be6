#!/usr/bin/env bash
# The README's film-to-NTSC pipeline: woven output from frcrate, told to the encoder as
# interleaved with its field order, is an interlaced H.264 stream that ffprobe reads as such,
# at 29.97 frames per second with every frame of the whole pass.
#   interlaced_encode_test.sh WORK_DIR ORDER
# ORDER: tff or bff. GST_PLUGIN_PATH must name the plugin's folder.
set -euo pipefail
work=$1
order=$2
mkdir -p "$work"
cd "$work"

case "$order" in
  tff) caps_order=top-field-first expected=tt ;;
  bff) caps_order=bottom-field-first expected=bb ;;
  *) echo "unknown field order $order" >&2; exit 2 ;;
esac
for element in x264enc matroskamux capssetter; do
  gst-inspect-1.0 "$element" >/dev/null 2>&1 ||
    { echo "GStreamer has no $element (tools/install-deps.sh installs it)" >&2; exit 1; }
done

# 48 frames of 23.976 make 60 of 29.97.
gst-launch-1.0 -q videotestsrc num-buffers=48 pattern=ball \
  ! "video/x-raw,format=I420,width=320,height=240,framerate=24000/1001" \
  ! frcrate keep-field-parity=true field-order=$order ! video/x-raw,framerate=30000/1001 \
  ! capssetter caps="video/x-raw,interlace-mode=interleaved,field-order=$caps_order" \
  ! x264enc interlaced=true ! matroskamux ! filesink location=ntsc.mkv

probe() { ffprobe -v error -select_streams v -count_frames -show_entries "stream=$1" -of csv=p=0 ntsc.mkv; }
field_order=$(probe field_order)
rate=$(probe r_frame_rate)
frames=$(probe nb_read_frames)
echo "field order $field_order, rate $rate, $frames frames"
[ "$field_order" = "$expected" ] && [ "$rate" = 30000/1001 ] && [ "$frames" -eq 60 ]
