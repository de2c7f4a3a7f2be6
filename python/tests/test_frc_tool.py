"""The module gives the frc program's frames, byte for byte and with the same times, on the same
clip; frc.cadence() gives the rows that frc cadence prints."""

import csv
from fractions import Fraction

import pytest

import frc
from conftest import convert_all, describe, run, tagged_picture

# (name, module arguments, frc arguments, input frames)
CASES = [
    ("film_to_ntsc_i420", dict(width=64, height=48, format="I420", in_rate="23.976",
                               out_rate="29.97"), [], 24),
    ("ntsc_to_pal_progressive", dict(width=64, height=48, format="I420", in_rate="ntsc",
                                     out_rate=25, progressive=True), ["--progressive"], 30),
    ("fifty_to_25_nv12", dict(width=32, height=16, format="NV12", in_rate=50, out_rate=25),
     [], 20),
    ("pal_to_fifty_whole_yuy2_padded", dict(width=32, height=16, format="YUY2", in_rate="pal",
                                             out_rate="50", progressive=True, whole_frames=True,
                                             in_stride=80, out_bottom_up=True),
     ["--progressive", "--whole-frames", "--in-stride", "80", "--out-bottom-up"], 10),
    ("film_to_ntsc_p010_bff_parity", dict(width=32, height=16, format="P010",
                                          in_rate=Fraction(24000, 1001),
                                          out_rate=Fraction(30000, 1001), field_order="bff",
                                          keep_field_parity=True),
     ["--bff", "--keep-field-parity"], 12),
    ("field_doubling_v210", dict(width=48, height=8, format="V210", in_rate="25",
                                 field_doubling=True), ["--field-doubling"], 6),
    ("equal_rates_wider_output", dict(width=16, height=8, format="YUY2", in_rate=25,
                                      out_rate=25, out_stride=48, in_bottom_up=True),
     ["--out-stride", "48", "--in-bottom-up"], 8),
]


def frc_rate(value):
    return str(value) if not isinstance(value, Fraction) else f"{value.numerator}/{value.denominator}"


def read_timings(path):
    with open(path, newline="") as file:
        return list(csv.DictReader(file))


def frc_convert(frc_tool, tmp_path, arguments, frc_flags, pictures, timestamps=None):
    """Runs frc --raw on the pictures; returns its output pictures and its timings rows."""
    converter = frc.Converter(**arguments)
    source = tmp_path / "in.raw"
    source.write_bytes(b"".join(picture.tobytes() for picture in pictures))
    command = [frc_tool, "--raw", "--quiet", "--fourcc", str(arguments["format"]), "--size",
               f"{arguments['width']}x{arguments['height']}", "--in-rate",
               frc_rate(arguments["in_rate"]), "--timings", tmp_path / "timings.csv"]
    if not arguments.get("field_doubling"):
        command += ["--rate", frc_rate(arguments["out_rate"])]
    if timestamps is not None:
        timecodes = tmp_path / "times.txt"
        timecodes.write_text("# timecode format v2\n" + "".join(f"{t}\n" for t in timestamps))
        command += ["--timestamps", timecodes]
    run(command + frc_flags + [source, tmp_path / "out.raw"])
    timings = read_timings(tmp_path / "timings.csv")
    output = (tmp_path / "out.raw").read_bytes()
    size = len(output) // max(len(timings), 1)
    assert size * len(timings) == len(output)
    converter.close()
    return [output[i * size:(i + 1) * size] for i in range(len(timings))], timings


def expect_same_frames(frames, pictures, timings):
    assert len(frames) == len(timings)
    for frame, picture, row in zip(frames, pictures, timings):
        where = f"output frame {row['index']}"
        assert frame.index == int(row["index"]), where
        assert (frame.start, frame.stop) == (int(row["start"]), int(row["stop"])), where
        assert frame.time == pytest.approx(float(row["start_seconds"])), where
        assert (frame.even.frame, frame.even.parity) == (int(row["even_frame"]),
                                                         row["even_field"]), where
        assert (frame.odd.frame, frame.odd.parity) == (int(row["odd_frame"]),
                                                       row["odd_field"]), where
        assert frame.kind == row["kind"], where
        assert frame.whole == (row["kind"] == "whole"), where
        assert frame.tobytes() == picture, f"{where}: {describe(frame)} against {describe(picture)}"


@pytest.mark.parametrize("name, arguments, frc_flags, count", CASES, ids=[c[0] for c in CASES])
def test_frames_equal_frc(frc_tool, tmp_path, name, arguments, frc_flags, count):
    converter = frc.Converter(**arguments)
    line = max(converter.frame_size // arguments["height"], 1)
    pictures = [tagged_picture(i, converter.frame_size, line) for i in range(count)]
    frames = convert_all(converter, pictures)
    expected, timings = frc_convert(frc_tool, tmp_path, arguments, frc_flags, pictures)
    expect_same_frames(frames, expected, timings)
    assert converter.frames_in == count
    assert converter.frames_out == len(timings)
    kinds = [row["kind"] for row in timings]
    assert (converter.whole, converter.woven) == (kinds.count("whole"), kinds.count("woven"))
    assert converter.duplicate == duplicates(timings)


def duplicates(timings):
    """Output frames that show no input frame after those shown before, counted from the rows."""
    count, shown = 0, -1
    for row in timings:
        latest = max(int(row["even_frame"]), int(row["odd_frame"]))
        count += latest <= shown
        shown = max(shown, latest)
    return count


def test_240_film_frames_give_300_ntsc_frames_as_frc(frc_tool, tmp_path):
    arguments = dict(width=16, height=8, format="I420", in_rate="24000/1001",
                     out_rate="30000/1001")
    converter = frc.Converter(**arguments)
    pictures = [tagged_picture(i, converter.frame_size, 16) for i in range(240)]
    frames = convert_all(converter, pictures)
    expected, timings = frc_convert(frc_tool, tmp_path, arguments, [], pictures)
    assert len(frames) == 300
    expect_same_frames(frames, expected, timings)
    assert (converter.whole, converter.woven, converter.dropped) == (120, 120, 0)


def test_own_times_equal_frc_timestamps(frc_tool, tmp_path):
    # A variable-rate capture at a nominal 25: gaps and crowded frames, at equal rates, come out
    # at the constant rate, as with frc --timestamps.
    milliseconds = [0, 40, 80, 160, 170, 180, 200, 240, 330, 360, 400, 440]
    arguments = dict(width=16, height=8, format="I420", in_rate=25, out_rate=25)
    converter = frc.Converter(**arguments)
    pictures = [tagged_picture(i, converter.frame_size, 16) for i in range(len(milliseconds))]
    starts = [ms * 10_000 for ms in milliseconds]
    times = [(start, stop) for start, stop in zip(starts, starts[1:] + [starts[-1] + 400_000])]
    frames = convert_all(converter, pictures, times)
    expected, timings = frc_convert(frc_tool, tmp_path, arguments, [], pictures, milliseconds)
    expect_same_frames(frames, expected, timings)
    assert all(frame.stop - frame.start == 400_000 for frame in frames)
    assert converter.dropped > 0
    shown = [frame.even.frame for frame in frames]
    assert len(shown) != len(set(shown)), "the gap is filled by showing a frame again"
    assert converter.duplicate == duplicates(timings) > 0


def frc_cadence_rows(frc_tool, arguments):
    rows = []
    for line in run([frc_tool, "cadence"] + arguments).splitlines():
        fields = line.split()
        if len(fields) == 8 and fields[0].isdigit() and fields[1].isdigit():
            rows.append((int(fields[0]), int(fields[1]), int(fields[2]),
                         f"{fields[3]} {fields[4]}", f"{fields[5]} {fields[6]}", fields[7]))
    return rows


@pytest.mark.parametrize("module_arguments, frc_arguments", [
    (dict(in_rate="23.976", out_rate="29.97"), ["--in-rate", "23.976", "--rate", "29.97"]),
    (dict(in_rate="30000/1001", out_rate="pal", frames=12, field_order="bff"),
     ["--in-rate", "30000/1001", "--rate", "pal", "--frames", "12", "--bff"]),
    (dict(in_rate=25, out_rate=50, frames=5, progressive=True, whole_frames=True),
     ["--in-rate", "25", "--rate", "50", "--frames", "5", "--progressive", "--whole-frames"]),
    (dict(in_rate=25, out_rate=25, frames=4, field_doubling=True),
     ["--in-rate", "25", "--frames", "4", "--field-doubling"]),
])
def test_cadence_rows_equal_frc_cadence(frc_tool, module_arguments, frc_arguments):
    if "frames" not in module_arguments:
        frc_arguments = frc_arguments + ["--frames", "10"]
    rows = frc.cadence(**module_arguments)
    got = [(r.index, r.start, r.stop, str(r.even), str(r.odd), r.kind) for r in rows]
    assert got == frc_cadence_rows(frc_tool, frc_arguments)
    assert all(r.whole == (r.kind == "whole") for r in rows)


def test_formats_are_the_table_frc_prints(frc_tool):
    lines = run([frc_tool, "formats"]).splitlines()[1:]
    formats = frc.formats()
    assert len(formats) == len(lines) == 140
    for row, line in zip(formats, lines):
        assert row.name in line
        assert f" {row.bits} " in f" {line} "
        assert row.chroma in line
        assert frc.Converter(row.width_multiple * 4, 16, format=row.code).frame_size > 0
