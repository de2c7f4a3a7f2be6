"""Every way a converter can be given what it cannot take ends in frc.Error (a ValueError) or a
TypeError that says why, and leaves the converter as it was."""

from fractions import Fraction

import numpy
import pytest

import frc
from conftest import tagged_picture


def converter(**arguments):
    settings = dict(width=16, height=8, format="I420", in_rate=25, out_rate=25)
    settings.update(arguments)
    return frc.Converter(**settings)


def test_error_is_a_value_error():
    assert issubclass(frc.Error, ValueError)
    assert f"{frc.Error.__module__}.{frc.Error.__name__}" == "frc.Error"


@pytest.mark.parametrize("arguments, message", [
    (dict(in_rate="0"), "bad rate '0': a rate must be above zero"),
    (dict(out_rate="fast"), "bad rate 'fast': not a number"),
    (dict(in_rate=Fraction(0)), "a rate must be above zero"),
    (dict(in_rate=-25), "a rate must be above zero"),
    (dict(out_rate=2**31), "too large"),
    (dict(out_rate=Fraction(1, 2**40)), "too large"),
    (dict(in_rate=1, out_rate=2**31 - 1), "the library refused these settings: Incorrect frame rate."),
    (dict(out_rate="1/2000000000"), "Incorrect frame rate."),
    (dict(format="ABCD"), "unknown colour format 'ABCD'"),
    (dict(format=0x12345678), "unknown colour format 305419896"),
    (dict(field_order="top"), "bad field_order 'top'"),
    (dict(width=15), "a 15x8 picture is not possible in I420: the width must be a multiple of 2"),
    (dict(width=0), "the picture size must be above zero"),
    (dict(height=-8), "the picture size must be above zero"),
    (dict(width=2**40), "bad width 1099511627776: too large"),
    (dict(in_stride=-1), "the input stride must be above zero"),
    (dict(out_stride=-1), "the output stride must be above zero"),
    (dict(width=65536, height=32768), "below 2 GiB"),
])
def test_bad_settings(arguments, message):
    with pytest.raises(frc.Error, match=message.replace(".", r"\.").replace("(", r"\(")):
        converter(**arguments)


WRONG_TYPES = [
    (dict(in_rate=29.97), "in_rate is a str such as '30000/1001' or '29.97', a fractions.Fraction "
                          "or an int, not float"),
    (dict(out_rate=True), "out_rate is a str .* not bool"),
    (dict(format=4.0), "format is a str"),
    (dict(format=True), "format is a str .* not bool"),
    (dict(width="16"), "width is an int, not str"),
    (dict(width=True), "width is an int, not bool"),
    (dict(width=numpy.bool_(True)), "width is an int, not bool"),
    (dict(height=16.0), "height is an int, not float"),
    (dict(in_stride=8.0), "in_stride is an int, not float"),
    (dict(progressive="yes"), "progressive is a bool, not str"),
    (dict(progressive=1), "progressive is a bool, not int"),
    (dict(field_order=1), "field_order is 'tff' or 'bff', not int"),
]


@pytest.mark.parametrize("arguments, message", WRONG_TYPES + [
    # None is no value of Converter()'s arguments but of the strides
    (dict(out_rate=None), "out_rate is a str .* not NoneType"),
    (dict(height=None), "height is an int, not NoneType"),
])
def test_wrong_types(arguments, message):
    with pytest.raises(TypeError, match=message):
        converter(**arguments)


@pytest.mark.parametrize("arguments, message", WRONG_TYPES)
def test_wrong_types_in_update(arguments, message):
    c = converter(out_rate=50)
    frames = c.push(tagged_picture(0, c.frame_size, 16))
    with pytest.raises(TypeError, match=message):
        c.update(**arguments)
    frames += c.push(tagged_picture(1, c.frame_size, 16)) + c.flush()
    assert [f.start for f in frames] == [0, 200_000, 400_000, 600_000]


def test_integers_and_bools_of_numpy_are_taken():
    c = converter(width=numpy.int64(32), height=numpy.uint16(8), progressive=numpy.bool_(True),
                  in_stride=numpy.int32(32))
    assert c.frame_size == 32 * 8 * 3 // 2
    c.update(width=numpy.int8(16), in_stride=numpy.int64(16), field_doubling=numpy.bool_(False))
    assert c.frame_size == 16 * 8 * 3 // 2
    assert len(frc.cadence(25, 50, numpy.int64(3), whole_frames=numpy.bool_(True),
                           progressive=True)) == 6


def test_frame_smaller_than_a_picture():
    c = converter()
    picture = tagged_picture(0, c.frame_size, 16)
    with pytest.raises(frc.Error, match=f"the frame holds {c.frame_size - 1} bytes, less than one "
                                        f"picture of {c.frame_size}"):
        c.push(picture[:-1])
    with pytest.raises(frc.Error, match="the frame holds 0 bytes"):
        c.push(b"")
    assert c.frames_in == 0
    assert len(c.push(picture)) == 1


@pytest.mark.parametrize("start, stop", [
    (2**62, None),
    (-(2**63), None),
    (0, 2**62),
    (2**63 - 1, None),
    (2**63, None),
    (-(2**70), None),
])
def test_times_out_of_range(start, stop):
    c = converter()
    frames = c.push(tagged_picture(0, c.frame_size, 16), 0, 400_000)
    with pytest.raises(frc.Error, match="out of range"):
        c.push(tagged_picture(1, c.frame_size, 16), start, stop)
    assert c.frames_in == 1
    frames += c.push(tagged_picture(1, c.frame_size, 16), 400_000, 800_000) + c.flush()
    assert [f.start for f in frames] == [0, 400_000]
    assert [f.even.frame for f in frames] == [0, 1]


def test_wrong_time_arguments():
    c = converter()
    picture = tagged_picture(0, c.frame_size, 16)
    with pytest.raises(TypeError, match="start is a time in 100 ns ticks, an int, not float"):
        c.push(picture, 0.5)
    with pytest.raises(TypeError, match="stop is a time"):
        c.push(picture, 0, "1")
    with pytest.raises(frc.Error, match="a stop time needs a start time"):
        c.push(picture, stop=400_000)
    assert c.push(picture, numpy.int64(0), numpy.int32(400_000))[0].stop == 400_000


def test_not_a_buffer():
    c = converter()
    with pytest.raises(TypeError):
        c.push([0] * c.frame_size)
    with pytest.raises(TypeError):
        c.push("x" * c.frame_size)


def test_non_contiguous_array_is_refused():
    c = converter()
    padded = numpy.zeros((12, 32), numpy.uint8)
    with pytest.raises(frc.Error, match="not C-contiguous.*numpy.ascontiguousarray"):
        c.push(padded[:, :16])
    with pytest.raises(frc.Error, match="not C-contiguous"):
        c.push(numpy.zeros((16, 12), numpy.uint8).T)
    assert c.frames_in == 0


def test_refused_update_keeps_the_old_settings():
    c = converter(out_rate=50)
    frames = c.push(tagged_picture(0, c.frame_size, 16))
    with pytest.raises(frc.Error, match="bad rate"):
        c.update(out_rate="-3")
    with pytest.raises(frc.Error, match="not possible in I420"):
        c.update(width=15)
    with pytest.raises(TypeError):
        c.update(speed=2)
    assert c.frame_size == 16 * 8 * 3 // 2
    frames += c.push(tagged_picture(1, c.frame_size, 16)) + c.flush()
    assert [f.start for f in frames] == [0, 200_000, 400_000, 600_000]


@pytest.mark.parametrize("arguments, error", [
    (dict(field_doubling=True, in_rate="1/2000000000"), frc.Error),
    (dict(out_rate="1/2000000000"), frc.Error),
    (dict(width=15), frc.Error),
    (dict(format="NV12", height=7), frc.Error),
    (dict(width=32, in_stride=-1), frc.Error),
    (dict(width=32, progressive="yes"), TypeError),
    (dict(width=32, speed=2), TypeError),
])
def test_a_refused_update_leaves_the_conversion_as_it_was(arguments, error):
    # 23.976 to 29.97 weaves fields of neighbouring frames, so the library holds frames of the
    # stream: a refused update that disturbed them, or the stream's time, shows in what follows,
    # also after a valid update.
    pictures = [tagged_picture(i, 16 * 8 * 3 // 2, 16) for i in range(10)]

    def convert(refused):
        c = converter(in_rate="24000/1001", out_rate="30000/1001")
        frames = []
        for index, picture in enumerate(pictures):
            frames += c.push(picture)
            if index == 3 and refused:
                with pytest.raises(error):
                    c.update(**arguments)
            if index == 6:
                c.update(out_rate=25)
        frames += c.flush()
        seen = [(f.index, f.start, f.stop, str(f.even), str(f.odd), f.shape, f.tobytes())
                for f in frames]
        return seen, (c.frames_in, c.frames_out, c.woven, c.dropped), repr(c), c.frame_size

    assert convert(refused=True) == convert(refused=False)


def test_push_after_flush_and_after_close():
    c = converter()
    picture = tagged_picture(0, c.frame_size, 16)
    c.push(picture)
    c.flush()
    assert c.flush() == []
    with pytest.raises(frc.Error, match=r"the stream has ended with flush\(\): reset\(\) starts"):
        c.push(picture)
    c.reset()
    assert len(c.push(picture)) == 1
    c.close()
    with pytest.raises(frc.Error, match="the converter is closed"):
        c.push(picture)
    with pytest.raises(frc.Error, match="the converter is closed"):
        c.flush()
    assert c.frames_in == 1


def test_cadence_errors():
    with pytest.raises(frc.Error, match="bad rate"):
        frc.cadence("x", 25)
    with pytest.raises(frc.Error, match="frames must be above zero"):
        frc.cadence(25, 30, frames=0)
    with pytest.raises(frc.Error, match="Incorrect frame rate"):
        frc.cadence(1, 2**31 - 1)
