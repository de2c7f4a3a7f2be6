"""Files in, files out: `python3 -m frc` and frc.convert_file on clips made by ffmpeg, read back
with ffprobe and PyAV as a player would read them."""

import os
import signal
import subprocess
import sys
from fractions import Fraction

import pytest

import frc
from conftest import convert_all, decoded_frames, make_clip, probe, stream_packets

FILM_FRAMES = 48  # two seconds of 23.976
NTSC_FRAMES = 60


@pytest.fixture
def film(ffmpeg, tmp_path):
    return make_clip(tmp_path / "film.mp4", "24000/1001", FILM_FRAMES,
                     metadata={"title": "A film"})


@pytest.fixture
def ntsc(ffmpeg, tmp_path):
    subtitles = tmp_path / "words.srt"
    subtitles.write_text("1\n00:00:00,200 --> 00:00:01,000\nOne\n\n"
                         "2\n00:00:01,100 --> 00:00:01,800\nTwo\n")
    return make_clip(tmp_path / "ntsc.mkv", "30000/1001", NTSC_FRAMES, subtitles=subtitles)


def frc_module(*arguments):
    """Runs `python3 -m frc` as a user does: its exit status and what it wrote on standard
    error."""
    result = subprocess.run([sys.executable, "-m", "frc", *map(str, arguments)],
                            capture_output=True, text=True, check=False)
    assert result.stdout == ""
    return result.returncode, result.stderr


def frames_of_one_pass(in_rate, out_rate, frames, **flags):
    return len(frc.cadence(in_rate, out_rate, frames, **flags))


def test_film_to_ntsc_keeping_field_parity(film, tmp_path):
    output = tmp_path / "out.mp4"
    status, messages = frc_module(film, output, "--rate", "29.97", "--keep-field-parity")
    assert status == 0, messages
    expected = frames_of_one_pass("24000/1001", "30000/1001", FILM_FRAMES, keep_field_parity=True)
    assert messages.startswith(f"frc: {FILM_FRAMES} input frames at 24000/1001, {expected} output "
                               "frames at 30000/1001 (")
    video = probe(output)
    assert (video["codec_name"], video["r_frame_rate"]) == ("h264", "30000/1001")
    assert int(video["nb_read_frames"]) == expected
    assert video["field_order"] == "tt"
    assert stream_packets(output, "audio") == stream_packets(film, "audio")
    import av

    with av.open(str(output)) as container:
        assert container.metadata.get("title") == "A film"
        times = [frame.pts * frame.time_base for frame in container.decode(video=0)]
    assert times == [Fraction(1001, 30000) * i for i in range(expected)]


def test_ntsc_to_pal_bottom_field_first_with_subtitles(ntsc, tmp_path):
    output = tmp_path / "out.mkv"
    status, messages = frc_module(ntsc, output, "--rate", "25", "--bff", "--quiet")
    assert (status, messages) == (0, "")
    video = probe(output)
    assert (video["codec_name"], video["r_frame_rate"]) == ("h264", "25/1")
    assert int(video["nb_read_frames"]) == frames_of_one_pass("30000/1001", "25", NTSC_FRAMES,
                                                              field_order="bff")
    assert video["field_order"] == "bb"
    assert stream_packets(output, "audio") == stream_packets(ntsc, "audio")
    subtitles = stream_packets(output, "subtitle")
    assert subtitles == stream_packets(ntsc, "subtitle") and len(subtitles) == 2


@pytest.mark.parametrize("arguments, codec, rate", [
    pytest.param(["--rate", "29.97", "--progressive", "--whole-frames", "--codec", "mpeg2video"],
                 "mpeg2video", "30000/1001", id="whole frames"),
    pytest.param(["--field-doubling"], "h264", "48000/1001", id="field doubling"),
])
def test_whole_frames_and_field_doubling_stay_progressive(film, tmp_path, arguments, codec,
                                                          rate):
    output = tmp_path / "out.mp4"  # whose times are exact: Matroska's are whole milliseconds
    status, messages = frc_module(film, output, *arguments, "-q")
    assert status == 0, messages
    video = probe(output)
    assert (video["codec_name"], video["r_frame_rate"]) == (codec, rate)
    assert video["field_order"] == "progressive"


def test_lossless_output_holds_the_converters_frames(ntsc, tmp_path):
    output = tmp_path / "out.mkv"
    result = frc.convert_file(ntsc, output, "25", codec="ffv1")
    assert (result.frames_in, result.stretches, result.copied_streams) == (NTSC_FRAMES, 1, 2)
    assert (result.in_rate, result.out_rate, result.field_order) == (
        Fraction(30000, 1001), 25, "tff")
    import av

    with av.open(str(ntsc)) as source:
        pictures = [f.to_ndarray(format="yuv420p") for f in source.decode(video=0)]
    expected = convert_all(frc.Converter(320, 240, "I420", "30000/1001", "25"), pictures)
    written = decoded_frames(output)
    assert result.frames_out == len(written) == len(expected)
    assert [picture for _, picture in written] == [f.tobytes() for f in expected]
    assert probe(output)["field_order"] == "tt"


def test_stretches_converted_one_after_another_give_the_one_pass(ntsc, tmp_path):
    whole, stretched = tmp_path / "whole.mkv", tmp_path / "stretched.mkv"
    frc.convert_file(ntsc, whole, "25", codec="ffv1")
    result = frc.convert_file(ntsc, stretched, "25", codec="ffv1", chunk_seconds=0.3)
    assert result.stretches == 7
    assert decoded_frames(stretched) == decoded_frames(whole)
    assert stream_packets(stretched, "audio") == stream_packets(whole, "audio")


def folder_listing(path):
    return sorted(os.listdir(path))


@pytest.mark.parametrize("arguments, status, message", [
    pytest.param(["{missing}", "{out}", "--rate", "25"], 1,
                 "frc: cannot read {missing}: No such file or directory", id="missing input"),
    pytest.param(["{not_video}", "{out}", "--rate", "25"], 1, "frc: cannot read {not_video}: ",
                 id="not a video"),
    pytest.param(["{film}", "{tmp}/no/such/folder/out.mp4", "--rate", "25"], 1,
                 "frc: cannot write {tmp}/no/such/folder/out.mp4: No such file or directory",
                 id="unwritable output"),
    pytest.param(["{film}", "{out}", "--rate", "25", "--codec", "nosuch"], 2,
                 "frc: unknown codec 'nosuch'", id="unknown codec"),
    pytest.param(["{film}", "{out}", "--rate", "25", "--codec", "ffv1"], 2,
                 "frc: the mp4 format cannot hold ffv1 video", id="codec the format cannot hold"),
    pytest.param(["{film}", "{out}", "--rate", "fast"], 2, "frc: bad rate 'fast'", id="bad rate"),
    pytest.param(["{film}", "{out}"], 2, "frc: --rate is needed", id="no rate"),
    pytest.param(["{film}", "{out}", "--rate", "25", "--workers", "0"], 2,
                 "frc: argument --workers: must be above 0", id="no workers"),
])
def test_failures_say_why_in_one_line_and_write_nothing(film, tmp_path, arguments, status,
                                                       message):
    (tmp_path / "notes.txt").write_text("not a video\n")
    names = dict(missing=tmp_path / "missing.mp4", out=tmp_path / "out.mp4", film=film,
                 not_video=tmp_path / "notes.txt", tmp=tmp_path)
    before = folder_listing(tmp_path)
    got_status, messages = frc_module(*[a.format(**names) for a in arguments])
    assert got_status == status
    assert messages.startswith(message.format(**names))
    assert messages.count("\n") == 1, messages
    assert folder_listing(tmp_path) == before, "nothing written, nothing half-written"


def test_the_api_raises_what_the_command_line_reports(film, tmp_path):
    with pytest.raises(FileNotFoundError, match="cannot read"):
        frc.convert_file(tmp_path / "missing.mp4", tmp_path / "out.mp4", "25")
    with pytest.raises(frc.Error, match="unknown codec"):
        frc.convert_file(film, tmp_path / "out.mp4", "25", codec="nosuch")
    with pytest.raises(frc.Error, match="an output rate is needed"):
        frc.convert_file(film, tmp_path / "out.mp4")
    with pytest.raises(frc.Error, match="in_rate is a str"):
        frc.convert_file(film, tmp_path / "out.mp4", "25", in_rate=23.976)
    assert not (tmp_path / "out.mp4").exists()


# Runs `python3 -m frc` with its first encoded frames held back until a signal comes, so that
# the signal lands in the middle of the conversion however fast or loaded the machine is.
_HELD_IN_THE_MIDDLE = """
import runpy, signal, sys
import frc._files as files

convert_stretch = files.convert_stretch

def held(job, start, end, stream, deliver, on_frames):
    def first_frames(count):
        on_frames(count)
        print("converting", flush=True)
        signal.pause()
    return convert_stretch(job, start, end, stream, deliver, first_frames)

files.convert_stretch = held
sys.argv = ["frc", *sys.argv[1:]]
runpy.run_module("frc", run_name="__main__")
"""


def test_a_run_stopped_in_the_middle_leaves_nothing(tmp_path, ffmpeg):
    film = make_clip(tmp_path / "long.mp4", "24000/1001", 48, audio=False)
    output = tmp_path / "out.mkv"
    before = folder_listing(tmp_path)
    process = subprocess.Popen([sys.executable, "-c", _HELD_IN_THE_MIDDLE, film, output,
                                "--rate", "25", "-q", "--codec", "ffv1"],
                               stdout=subprocess.PIPE, text=True)
    assert process.stdout.readline() == "converting\n"
    assert f".out.partial-{process.pid}.mkv" in os.listdir(tmp_path)
    process.send_signal(signal.SIGTERM)
    assert process.wait(timeout=30) == 128 + signal.SIGTERM
    process.stdout.close()
    assert folder_listing(tmp_path) == before
