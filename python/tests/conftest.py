"""What the module's tests share: pictures whose bytes name their frame and line, and the frc
program and ffmpeg run as users run them."""

import os
import shutil
import subprocess
from fractions import Fraction

import numpy
import pytest


def tagged_picture(frame, size, line_length):
    """A picture of `size` bytes whose every line (of `line_length` bytes) says which frame and
    which line it is: bytes 0 to 2 are the frame, the line's low and high byte, the rest mix the
    two, so a wrong line or a line of the wrong frame shows at once in a diff."""
    lines = -(-size // line_length)
    picture = numpy.empty((lines, line_length), numpy.uint8)
    line_numbers = numpy.arange(lines)
    picture[:] = ((frame * 31 + line_numbers * 7) % 251)[:, None]
    picture[:, 0] = frame
    if line_length > 2:
        picture[:, 1] = line_numbers & 0xFF
        picture[:, 2] = line_numbers >> 8
    return picture.reshape(-1)[:size].copy()


def describe(data):
    """Which frame and line the first tagged line of `data` names, for assertion messages."""
    raw = numpy.frombuffer(bytes(data), numpy.uint8)
    return f"frame {raw[0]}, line {int(raw[1]) + 256 * int(raw[2])}" if raw.size > 2 else "?"


@pytest.fixture
def frc_tool():
    path = os.environ.get("FRC_TOOL") or shutil.which("frc")
    if not path:
        pytest.skip("the frc program is not built")
    return path


@pytest.fixture
def ffmpeg():
    if not (shutil.which("ffmpeg") and shutil.which("ffprobe")):
        pytest.skip("ffmpeg is not installed")
    return "ffmpeg"


def run(command):
    """Runs a program; its standard error is the message when it fails."""
    result = subprocess.run(command, capture_output=True, text=True, check=False)
    assert result.returncode == 0, f"{' '.join(map(str, command))}: {result.stderr}"
    return result.stdout


def convert_all(converter, frames, times=None):
    """Every output frame of `frames` (with their (start, stop) times, if given) and the end."""
    out = []
    for index, frame in enumerate(frames):
        if times is None:
            out += converter.push(frame)
        else:
            out += converter.push(frame, *times[index])
    return out + converter.flush()


def make_clip(path, rate, frames, *, video=("-c:v", "libx264", "-g", "12"), audio=True,
              subtitles=None, metadata=None):
    """A clip made by ffmpeg: `frames` frames of testsrc2 at 320x240 and `rate`, with a sine tone
    and, where given, a subtitle file and container metadata."""
    command = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
               f"testsrc2=size=320x240:rate={rate}"]
    maps = ["-map", "0:v"]
    if audio:
        command += ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"]
        maps += ["-map", "1:a"]
    if subtitles:
        command += ["-i", str(subtitles)]
        maps += ["-map", f"{len(maps) // 2}:s"]
    # The sound lasts a little longer than the video, so that no stream cuts the other short.
    seconds = frames / Fraction(rate) + Fraction(1, 100)
    command += maps + ["-frames:v", str(frames), "-t", f"{float(seconds):.3f}", *video,
                       "-pix_fmt", "yuv420p"]
    if audio:
        command += ["-c:a", "aac"]
    for key, value in (metadata or {}).items():
        command += ["-metadata", f"{key}={value}"]
    run(command + [str(path)])
    return path


def probe(path, stream="v:0"):
    """What ffprobe reads of one stream, frames counted."""
    import json

    output = run(["ffprobe", "-v", "error", "-select_streams", stream, "-count_frames",
                  "-show_entries", "stream=codec_name,r_frame_rate,nb_read_frames,field_order,"
                  "width,height", "-of", "json", str(path)])
    return json.loads(output)["streams"][0]


def decoded_frames(path):
    """Every video frame of a file, decoded: its time in seconds and its bytes."""
    import av

    with av.open(str(path)) as container:
        return [(frame.time, frame.to_ndarray(format="yuv420p").tobytes())
                for frame in container.decode(video=0)]


def stream_packets(path, kind):
    """The packets of every stream of a kind ("audio", "subtitle"): times and bytes."""
    import av

    with av.open(str(path)) as container:
        streams = [s for s in container.streams if s.type == kind]
        order = [s.index for s in streams]  # the stream's place among those of its kind
        return [(order.index(p.stream.index), p.pts * p.time_base, p.dts * p.time_base, bytes(p))
                for p in container.demux(*streams) if p.size]
