"""One clip, one answer: a stretch of a clip, a no-op update, overlapping input times and a long
run all give the frames and times of one conversion of the whole clip."""

import random
from fractions import Fraction

import pytest

import frc
from conftest import convert_all, tagged_picture

W, H = 16, 8
CLIP_FRAMES = 150


def clip(frames=CLIP_FRAMES):
    return [tagged_picture(i, W * H, W) for i in range(frames)]


def described(frames):
    """What a frame is, everything the comparison of two conversions looks at."""
    return [(f.index, f.start, f.stop, str(f.even), str(f.odd), f.kind, f.tobytes())
            for f in frames]


def exact_start(index, rate):
    """index × 10^7 / rate ticks, to the nearest tick, halves up."""
    ticks = Fraction(index * frc.TICKS_PER_SECOND) / rate
    return (2 * ticks.numerator + ticks.denominator) // (2 * ticks.denominator)


RATE_PAIRS = [
    pytest.param("24000/1001", "30000/1001", {}, id="23.976 to 29.97"),
    pytest.param("24000/1001", "30000/1001", dict(keep_field_parity=True),
                 id="23.976 to 29.97 keeping field parity"),
    pytest.param("30000/1001", "25", {}, id="29.97 to 25"),
    pytest.param("25", "30000/1001", {}, id="25 to 29.97"),
    pytest.param("60000/1001", "24000/1001", dict(progressive=True, whole_frames=True),
                 id="59.94 to 23.976 whole frames"),
    pytest.param("30000/1001", "30000/1001", dict(field_doubling=True),
                 id="field doubling at 29.97"),
    pytest.param("25", "25", dict(field_doubling=True), id="field doubling at 25"),
]


def convert_stretch(settings, pictures, start, end, warm_up=0):
    """The frames of the stretch [start, end), pushed from the first frame it needs (or
    `warm_up` frames before it) until the converter says it is complete."""
    converter = frc.Converter(W, H, "GRAY", **settings, start=start, end=end)
    first, stop = converter.frames_needed(len(pictures))
    assert first <= stop <= len(pictures)
    pushed_from = max(0, first - warm_up)
    converter.reset(first_frame=pushed_from)
    assert (converter.first_frame, converter.start, converter.end) == (pushed_from, start, end)
    frames = []
    for index in range(pushed_from, len(pictures)):
        assert not converter.complete
        frames += converter.push(pictures[index])
        if converter.complete:
            assert index == stop - 1, "complete after the last frame that frames_needed named"
            break
    return frames + converter.flush()


@pytest.mark.parametrize("in_rate, out_rate, flags", RATE_PAIRS)
def test_stretches_joined_give_the_whole_pass(in_rate, out_rate, flags):
    settings = dict(in_rate=in_rate, out_rate=out_rate, **flags)
    pictures = clip()
    whole = convert_all(frc.Converter(W, H, "GRAY", **settings), pictures)
    clip_ticks = int(CLIP_FRAMES * frc.TICKS_PER_SECOND / Fraction(in_rate))
    randomly = random.Random(f"{in_rate} {out_rate} {flags}")
    for attempt in range(3):
        cuts = sorted(randomly.sample(range(1, clip_ticks), 4))
        bounds = [0, *cuts, None]
        joined = []
        for start, end in zip(bounds, bounds[1:]):
            joined += convert_stretch(settings, pictures, start, end, warm_up=attempt * 5)
        assert described(joined) == described(whole), f"cut at {cuts}"


def test_a_stretch_gives_nothing_before_its_start_and_numbers_frames_as_the_clip():
    pictures = clip(60)
    converter = frc.Converter(W, H, "GRAY", "30000/1001", "25", start=10_000_000, end=12_000_000)
    first, stop = converter.frames_needed()
    # Output frames 25 to 29 at 25/s, from 1.0 s to 1.2 s; input frame 29 holds 1.0 s.
    assert (first, stop) == (29, 36)
    converter.reset(first_frame=first)
    frames = []
    for index in range(first, stop):
        frames += converter.push(pictures[index])
    assert converter.complete
    assert [(f.index, f.start, str(f.even), str(f.odd)) for f in frames] == [
        (25, 10_000_000, "F30 even", "F30 odd"), (26, 10_400_000, "F31 even", "F32 even"),
        (27, 10_800_000, "F32 odd", "F33 even"), (28, 11_200_000, "F33 odd", "F34 even"),
        (29, 11_600_000, "F35 even", "F35 odd")]
    # The input frame numbers are the clip's, and so are the lines.
    assert frames[0].reshape(H, W)[0, 0] == 30 and frames[1].reshape(H, W)[1, 0] == 32
    assert converter.push(pictures[stop]) == [] and converter.flush() == []


@pytest.mark.parametrize("arguments, message", [
    (dict(start=-1), "start must not be negative"),
    (dict(first_frame=-1), "first_frame must not be negative"),
    (dict(start=500, end=400), "the stretch ends before it starts"),
])
def test_stretches_that_no_clip_has(arguments, message):
    with pytest.raises(frc.Error, match=message):
        frc.Converter(W, H, "GRAY", 25, 25, **arguments)
    converter = frc.Converter(W, H, "GRAY", 25, 25, start=1000)
    with pytest.raises(frc.Error, match=message):
        converter.reset(**arguments)
    assert (converter.first_frame, converter.start, converter.end) == (0, 1000, None)
    with pytest.raises(TypeError, match="start is a time in 100 ns ticks, an int, not float"):
        converter.reset(start=0.5)


@pytest.mark.parametrize("change", [
    pytest.param(dict(width=W), id="the same width"),
    pytest.param(dict(in_rate=30, out_rate=Fraction(25)), id="the same rates in other forms"),
    pytest.param(dict(progressive=True, whole_frames=True), id="the flags in force"),
])
def test_an_update_that_changes_nothing_changes_no_frame(change):
    pictures = clip()
    settings = dict(in_rate="30", out_rate="25", progressive=True, whole_frames=True)
    whole = convert_all(frc.Converter(W, H, "GRAY", **settings), pictures)
    converter = frc.Converter(W, H, "GRAY", **settings)
    frames = []
    for index, picture in enumerate(pictures):
        if index == 31:
            converter.update(**change)
        frames += converter.push(picture)
    frames += converter.flush()
    assert described(frames) == described(whole)
    assert len(frames) == 125


def test_overlapping_input_times_are_trimmed_or_dropped():
    pictures = clip(6)
    times = [(0, 400_000), (300_000, 700_000), (500_000, 600_000), (650_000, 1_100_000),
             (1_100_000, 1_500_000), (1_500_000, 1_900_000)]
    converter = frc.Converter(W, H, "GRAY", 25, 50, progressive=True)
    frames = convert_all(converter, pictures, times)
    assert converter.frames_in == 6
    for before, after in zip(frames, frames[1:]):
        assert before.start < after.start and before.stop <= after.start
    assert all(2 not in (f.even.frame, f.odd.frame) for f in frames), "frame 2 has no time left"
    # The same as the frames given the times they were converted with: frame 1 from the end of
    # frame 0, frame 3 from the end of frame 1, and frame 2 not at all.
    kept = [0, 1, 3, 4, 5]
    trimmed = [(0, 400_000), (400_000, 700_000), (700_000, 1_100_000), (1_100_000, 1_500_000),
               (1_500_000, 1_900_000)]
    expected = convert_all(frc.Converter(W, H, "GRAY", 25, 50, progressive=True),
                           [pictures[i] for i in kept], trimmed)
    assert [(f.start, f.stop, f.tobytes()) for f in frames] == \
        [(f.start, f.stop, f.tobytes()) for f in expected]


def test_field_doubling_of_frames_whose_durations_overlap_never_goes_back():
    # A variable-rate clip whose demuxer gives every frame the same default duration: frames
    # start closer together than they last.
    converter = frc.Converter(W, H, "GRAY", 25, field_doubling=True)
    starts = [0, 300_000, 500_000, 900_000, 1_000_000, 1_400_000, 1_500_000, 1_600_000]
    frames = []
    for index, start in enumerate(starts):
        frames += converter.push(tagged_picture(index, W * H, W), start, start + 400_000)
    frames += converter.flush()
    assert len(frames) >= len(starts)
    for before, after in zip(frames, frames[1:]):
        assert before.start < after.start and before.stop <= after.start


@pytest.mark.parametrize("rate", ["30000/1001", "24000/1001", "60000/1001"])
def test_field_doubling_times_are_exact_after_36000_frames(rate):
    rows = frc.cadence(rate, rate, 36_000, field_doubling=True)
    field_rate = 2 * Fraction(rate)
    assert len(rows) == 72_000
    assert all(row.index == i and row.start == exact_start(i, field_rate) and
               row.stop == exact_start(i + 1, field_rate) for i, row in enumerate(rows))
    # Field 71,999 at 59.94: 1201.1833167 s, where adding the rounded field time gives 2.4 ms less.
    if rate == "30000/1001":
        assert rows[-1].start == 12_011_833_167


def test_converted_field_doubling_times_are_exact_after_36000_frames():
    converter = frc.Converter(2, 2, "GRAY", "30000/1001", field_doubling=True)
    picture = bytes(4)
    last = None
    for _ in range(36_000):
        for frame in converter.push(picture):
            last = frame
    assert converter.frames_out == 72_000
    assert (last.index, last.start, last.stop) == \
        (71_999, 12_011_833_167, exact_start(72_000, Fraction(60000, 1001)))
