#!/usr/bin/env python3
"""Converts the frame rate of a video file: PyAV decodes it, frc converts, PyAV encodes.

    python3 convert.py in.mp4 out.mp4 --rate 30000/1001

The pictures go through the converter as 4:2:0 (I420) arrays; the output has the input's size
and the rate given, and as many frames as frc gives for the clip: every output frame that starts
before the end of the last input frame. A progress bar shows on a terminal (with tqdm).

This is the converter's loop at its plainest: the video alone, encoded as the codec does by
default. `python3 -m frc` (frc.convert_file) converts files for use: it copies the sound and
subtitles, signals woven output as interlaced, and converts on a Dask cluster too.
"""

import argparse
import sys
import av

import frc

try:
    from tqdm import tqdm
except ImportError:  # the bar is a convenience
    tqdm = None


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input", help="the video file to convert")
    parser.add_argument("output", help="the file to write; its name's extension picks the container")
    parser.add_argument("--rate", default="30000/1001",
                        help="output frame rate, as frc reads it: 30000/1001, 29.97, ntsc, 25, ...")
    parser.add_argument("--in-rate", help="input frame rate (default: the stream's own)")
    parser.add_argument("--codec", default="mpeg4", help="the output's codec (default: mpeg4)")
    parser.add_argument("--progressive", action="store_true",
                        help="fields always from their own line parity")
    parser.add_argument("--whole-frames", action="store_true",
                        help="with --progressive: every output frame is one whole input frame")
    parser.add_argument("--bff", action="store_true", help="the input is bottom field first")
    parser.add_argument("--own-times", action="store_true",
                        help="give the converter each frame's own time (variable-rate input)")
    parser.add_argument("-q", "--quiet", action="store_true", help="no progress bar, no summary")
    return parser.parse_args(argv)


def frame_starts(video):
    """Each decoded frame's start in 100 ns ticks from the first, for --own-times."""
    first = None

    def start_of(frame):
        nonlocal first
        seconds = frame.pts * frame.time_base
        if first is None:
            first = seconds
        return round((seconds - first) * frc.TICKS_PER_SECOND)

    return start_of


def convert_file(arguments):
    with av.open(arguments.input) as source, av.open(arguments.output, "w") as target:
        video = source.streams.video[0]
        in_rate = arguments.in_rate or video.average_rate or video.guessed_rate
        if not in_rate:
            raise SystemExit(f"{arguments.input}: the stream has no frame rate; give --in-rate")
        converter = frc.Converter(
            video.codec_context.width, video.codec_context.height, "I420", in_rate,
            arguments.rate, progressive=arguments.progressive,
            whole_frames=arguments.whole_frames, field_order="bff" if arguments.bff else "tff")

        encoder = target.add_stream(arguments.codec, rate=converter.out_rate)
        encoder.width = video.codec_context.width
        encoder.height = video.codec_context.height
        encoder.pix_fmt = "yuv420p"
        time_base = 1 / converter.out_rate

        def write(frames):
            for out in frames:
                picture = av.VideoFrame.from_ndarray(out, format="yuv420p")
                picture.pts = out.index
                picture.time_base = time_base
                target.mux(encoder.encode(picture))

        start_of = frame_starts(video)
        bar = None
        if tqdm is not None and not arguments.quiet and sys.stderr.isatty():
            bar = tqdm(total=video.frames or None, unit="frame", file=sys.stderr)
        with converter:
            for frame in source.decode(video):
                picture = frame.to_ndarray(format="yuv420p")
                if arguments.own_times:
                    write(converter.push(picture, start_of(frame)))
                else:
                    write(converter.push(picture))
                if bar is not None:
                    bar.update()
            write(converter.flush())
            if bar is not None:
                bar.close()
            target.mux(encoder.encode(None))
            if not arguments.quiet:
                print(f"convert.py: {converter.frames_in} input frames, {converter.frames_out} "
                      f"output frames ({converter.whole} whole copies, {converter.woven} woven), "
                      f"{converter.dropped} input frames dropped", file=sys.stderr)


def main(argv=None):
    arguments = parse_arguments(argv)
    try:
        convert_file(arguments)
    except frc.Error as error:
        raise SystemExit(f"convert.py: {error}") from None


if __name__ == "__main__":
    main()
