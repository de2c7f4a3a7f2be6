"""What the module's tests share: pictures whose bytes name their frame and line, and the frc
program and ffmpeg run as users run them."""

import os
import shutil
import subprocess

import numpy
import pytest

import frc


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
