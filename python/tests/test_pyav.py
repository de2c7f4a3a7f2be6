"""A round trip through PyAV with the example: a clip made by ffmpeg at 23.976 is decoded,
converted to 29.97 and encoded, and ffprobe reads what was written."""

import json
import os
import subprocess
import sys

import av
import pytest

import frc
from conftest import convert_all, run

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "examples", "convert.py")
FRAMES_IN = 48
FRAMES_OUT = 60  # every 29.97 frame that starts before the end of the 48th 23.976 frame


@pytest.fixture
def film_clip(ffmpeg, tmp_path):
    path = tmp_path / "film.mkv"
    run([ffmpeg, "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=24000/1001",
         "-frames:v", str(FRAMES_IN), "-c:v", "ffv1", "-pix_fmt", "yuv420p", path])
    return path


def probe(path):
    output = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                  "-show_entries", "stream=r_frame_rate,nb_read_frames,width,height", "-of",
                  "json", path])
    return json.loads(output)["streams"][0]


def decoded_pictures(path):
    with av.open(str(path)) as container:
        return [f.to_ndarray(format="yuv420p") for f in container.decode(video=0)]


def convert_with_example(*arguments):
    result = subprocess.run([sys.executable, EXAMPLE, *map(str, arguments)],
                            capture_output=True, text=True, check=False)
    assert result.returncode == 0, result.stderr
    return result.stderr


def test_lossless_round_trip_gives_the_module_frames(film_clip, tmp_path):
    output = tmp_path / "ntsc.mkv"
    summary = convert_with_example(film_clip, output, "--rate", "29.97", "--codec", "ffv1")
    assert f"{FRAMES_IN} input frames, {FRAMES_OUT} output frames" in summary
    stream = probe(output)
    assert stream["r_frame_rate"] == "30000/1001"
    assert int(stream["nb_read_frames"]) == FRAMES_OUT
    assert (stream["width"], stream["height"]) == (64, 48)

    converter = frc.Converter(64, 48, "I420", "24000/1001", "30000/1001")
    expected = convert_all(converter, decoded_pictures(film_clip))
    written = decoded_pictures(output)
    assert len(written) == len(expected) == FRAMES_OUT
    for index, (got, want) in enumerate(zip(written, expected)):
        assert got.shape == want.shape == (72, 64)
        assert (got == want).all(), f"output frame {index}"


def test_encoded_round_trip(film_clip, tmp_path):
    output = tmp_path / "ntsc.mp4"
    convert_with_example(film_clip, output, "--quiet")
    stream = probe(output)
    assert stream["r_frame_rate"] == "30000/1001"
    assert int(stream["nb_read_frames"]) == FRAMES_OUT


def test_the_example_reports_a_bad_rate(film_clip, tmp_path):
    result = subprocess.run([sys.executable, EXAMPLE, str(film_clip), str(tmp_path / "x.mkv"),
                             "--rate", "fast"], capture_output=True, text=True, check=False)
    assert result.returncode != 0
    assert "convert.py: bad rate 'fast'" in result.stderr
