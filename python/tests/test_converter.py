"""The converter's own behaviour: what it takes, what it gives back, and its stream controls."""

import gc
from fractions import Fraction

import numpy
import pytest

import frc
from conftest import convert_all, tagged_picture

W, H = 16, 8
I420_SIZE = W * H * 3 // 2


def film_to_ntsc(**arguments):
    return frc.Converter(W, H, "I420", "24000/1001", "30000/1001", **arguments)


def test_module_metadata():
    assert frc.__version__.count(".") == 3
    assert all(part.isdigit() for part in frc.__version__.split("."))
    assert frc.Converter.__doc__ and frc.Converter.push.__doc__ and frc.cadence.__doc__
    assert frc.TICKS_PER_SECOND == 10_000_000


@pytest.mark.parametrize("make", [
    pytest.param(lambda p: p, id="flat uint8 array"),
    pytest.param(lambda p: p.reshape(H * 3 // 2, W), id="2-D array as PyAV gives I420"),
    pytest.param(lambda p: p.tobytes(), id="bytes"),
    pytest.param(lambda p: bytearray(p.tobytes()), id="bytearray"),
    pytest.param(lambda p: memoryview(p.tobytes()), id="memoryview"),
    pytest.param(lambda p: p.view(numpy.uint16).reshape(H * 3 // 2, W // 2), id="uint16 array"),
    pytest.param(lambda p: numpy.concatenate([p, numpy.zeros(5, numpy.uint8)]),
                 id="longer than a picture"),
    pytest.param(lambda p: numpy.frombuffer(p.tobytes(), numpy.uint8)[::1], id="read-only"),
])
def test_buffers_of_every_kind_give_the_same_frames(make):
    pictures = [tagged_picture(i, I420_SIZE, W) for i in range(8)]
    reference = [f.tobytes() for f in convert_all(film_to_ntsc(), pictures)]
    frames = convert_all(film_to_ntsc(), [make(p) for p in pictures])
    assert [f.tobytes() for f in frames] == reference
    assert len(frames) == 10


@pytest.mark.parametrize("shape, dtype, expected_shape, expected_dtype", [
    ((H * 3 // 2, W), numpy.uint8, (H * 3 // 2, W), numpy.uint8),
    ((I420_SIZE,), numpy.uint8, (I420_SIZE,), numpy.uint8),
    ((H * 3 // 2, W // 2), numpy.uint16, (H * 3 // 2, W // 2), numpy.uint16),
    ((3, H // 2, W), numpy.uint8, (3, H // 2, W), numpy.uint8),
    ((I420_SIZE + 16,), numpy.uint8, (I420_SIZE,), numpy.uint8),  # the shape is not the output's
])
def test_output_arrays_are_shaped_as_the_input(shape, dtype, expected_shape, expected_dtype):
    converter = film_to_ntsc()
    frame = numpy.zeros(shape, dtype)
    frames = converter.push(frame) + converter.flush()
    assert frames
    for out in frames:
        assert isinstance(out, frc.Frame) and isinstance(out, numpy.ndarray)
        assert out.shape == expected_shape
        assert out.dtype == expected_dtype
        assert out.flags.c_contiguous and out.flags.writeable


def test_a_wider_output_stride_gives_flat_bytes_of_the_output_picture():
    converter = frc.Converter(W, H, "YUY2", 25, 25, out_stride=2 * W + 8)
    picture = tagged_picture(3, 2 * W * H, 2 * W).reshape(H, 2 * W)
    (out,) = converter.push(picture)
    assert out.shape == ((2 * W + 8) * H,)
    lines = out.reshape(H, 2 * W + 8)
    assert (lines[:, :2 * W] == picture).all()
    assert (lines[:, 2 * W:] == 0).all()  # bytes the library leaves are zero, as frc writes them


def test_padded_input_lines_through_in_stride():
    stride = 2 * W + 12
    padded = numpy.full((H, stride), 0xEE, numpy.uint8)
    picture = tagged_picture(1, 2 * W * H, 2 * W).reshape(H, 2 * W)
    padded[:, :2 * W] = picture
    converter = frc.Converter(W, H, "YUY2", 25, 25, in_stride=stride)
    (out,) = converter.push(padded)
    assert out.shape == (2 * W * H,)
    assert (out.reshape(H, 2 * W) == picture).all()


def test_bottom_up_output_reverses_the_lines():
    converter = frc.Converter(W, H, "GRAY", 25, 25, out_bottom_up=True)
    picture = tagged_picture(2, W * H, W).reshape(H, W)
    (out,) = converter.push(picture)
    assert (out == picture[::-1]).all()


def test_frames_carry_their_times_and_origin():
    frames = convert_all(film_to_ntsc(), [tagged_picture(i, I420_SIZE, W) for i in range(4)])
    assert [f.index for f in frames] == [0, 1, 2, 3, 4]
    # Exact times of the 29.97 grid: i × 1001000 / 3 ticks, to the nearest tick.
    assert [f.start for f in frames] == [0, 333667, 667333, 1001000, 1334667]
    assert [f.stop for f in frames][:2] == [333667, 667333]
    assert frames[1].time == pytest.approx(0.0333667)
    assert frames[1].duration == 333666
    assert [str(f.even) for f in frames] == ["F0 even", "F1 even", "F1 odd", "F2 odd", "F3 even"]
    assert [str(f.odd) for f in frames] == ["F0 odd", "F1 even", "F2 even", "F3 even", "F3 odd"]
    assert [f.whole for f in frames] == [True, False, False, False, True]
    assert [f.kind for f in frames] == ["whole", "field", "woven", "woven", "whole"]
    assert frames[2].even.frame == 1 and frames[2].even.parity == "odd"
    assert repr(frames[2].even) == "Field(frame=1, parity='odd')"
    assert {frames[1].even, frames[1].odd} == {frames[1].even}


def test_woven_frames_hold_the_lines_their_origin_names():
    pictures = [tagged_picture(i, W * H, W).reshape(H, W) for i in range(5)]
    converter = frc.Converter(W, H, "GRAY", "24000/1001", "30000/1001")
    for out in convert_all(converter, pictures):
        assert (out[0::2] == pictures[out.even.frame][out.even.parity == "odd"::2]).all()
        assert (out[1::2] == pictures[out.odd.frame][out.odd.parity == "odd"::2]).all()


def test_views_keep_the_attributes_and_arrays_own_their_memory():
    converter = frc.Converter(W, H, "GRAY", 25, 25)
    picture = tagged_picture(0, W * H, W).reshape(H, W)
    (out,) = converter.push(picture, 400_000, 800_000)
    line = out[3]
    assert isinstance(line, frc.Frame) and line.start == 400_000
    del converter, out
    gc.collect()
    assert (line == picture[3]).all()
    picture[:] = 0
    assert line[0] == 0 and (line[3:] != 0).any()  # a copy, not a view of the input


def test_no_copy_between_the_library_and_the_array():
    converter = frc.Converter(W, H, "GRAY", 25, 25)
    (out,) = converter.push(tagged_picture(0, W * H, W))
    # One array over the library's picture memory (its base the capsule that frees it), and the
    # frame a view of that array.
    assert out.base is not None and out.base.base is not None
    assert type(out.base.base).__name__ == "PyCapsule"


def test_own_times_with_start_only():
    converter = frc.Converter(W, H, "GRAY", 25, 50, progressive=True)
    frames = []
    for i, start in enumerate([0, 400_000, 800_000]):
        frames += converter.push(tagged_picture(i, W * H, W), start)
    frames += converter.flush()
    assert [f.start for f in frames] == [i * 200_000 for i in range(6)]


def test_rates_in_every_form_are_the_same_conversion():
    reference = [f.start for f in frc.cadence("30000/1001", "25", 12)]
    for in_rate in ["29.97", "ntsc", Fraction(30000, 1001)]:
        for out_rate in [25, "pal", Fraction(25), "25.0"]:
            assert [f.start for f in frc.cadence(in_rate, out_rate, 12)] == reference


def test_formats_by_code_hex_name_and_int():
    sizes = {frc.Converter(48, 8, f).frame_size for f in ["v210", "V210", "0x30313276"]}
    assert len(sizes) == 1
    table = {row.code: row for row in frc.formats()}
    assert table["I420"].fourcc == 0x30323449 and table["I420"].chroma == "4:2:0"
    assert frc.Converter(W, H, 0x30323449).frame_size == I420_SIZE
    assert frc.Converter(W, H, "RGB32").frame_size == W * H * 4
    odd = [row for row in frc.formats() if row.code.startswith("0x")]
    assert odd, "codes with an unprintable byte are given in hex"
    assert frc.Converter(16, 16, odd[0].code).frame_size == frc.Converter(16, 16, odd[0].name).frame_size


def test_reset_starts_a_new_stream():
    pictures = [tagged_picture(i, I420_SIZE, W) for i in range(6)]
    fresh = [(f.start, f.tobytes()) for f in convert_all(film_to_ntsc(), pictures)]
    converter = film_to_ntsc()
    convert_all(converter, [tagged_picture(100 + i, I420_SIZE, W) for i in range(9)][:7])
    converter.reset()
    assert (converter.frames_in, converter.frames_out) == (0, 0)
    assert [(f.start, f.tobytes()) for f in convert_all(converter, pictures)] == fresh
    assert (converter.frames_in, converter.frames_out) == (6, len(fresh))


def test_update_takes_new_settings_mid_stream():
    converter = frc.Converter(W, H, "GRAY", 25, 25)
    frames = []
    for i in range(2):
        frames += converter.push(tagged_picture(i, W * H, W))
    converter.update(out_rate=50, progressive=True)
    for i in range(2, 4):
        frames += converter.push(tagged_picture(i, W * H, W))
    converter.update(width=2 * W, field_doubling=True)
    assert converter.frame_size == 2 * W * H
    frames += converter.push(tagged_picture(4, 2 * W * H, 2 * W)) + converter.flush()
    assert [f.start for f in frames] == [0, 400_000, 800_000, 1_000_000, 1_200_000, 1_400_000,
                                         1_600_000, 1_800_000]
    assert [f.even.frame for f in frames] == [0, 1, 2, 2, 3, 3, 4, 4]
    assert frames[-1].shape == (2 * W * H,)
    assert converter.frames_in == 5


def test_counters():
    converter = frc.Converter(W, H, "GRAY", 50, 25)
    convert_all(converter, [tagged_picture(i, W * H, W) for i in range(10)])
    assert (converter.frames_in, converter.frames_out) == (10, 5)
    assert (converter.whole, converter.woven, converter.duplicate, converter.dropped) == (0, 5, 0, 0)
    converter = frc.Converter(W, H, "GRAY", 25, 50)
    frames = convert_all(converter, [tagged_picture(i, W * H, W) for i in range(5)])
    # Each frame gives its two fields, each line-doubled: one field of one frame, never woven,
    # and its second field shows that frame again.
    assert (converter.frames_out, converter.whole, converter.woven) == (10, 0, 0)
    assert {f.kind for f in frames} == {"field"}
    assert (converter.duplicate, converter.dropped) == (5, 0)
    converter = frc.Converter(W, H, "GRAY", 50, 25, progressive=True, whole_frames=True)
    convert_all(converter, [tagged_picture(i, W * H, W) for i in range(10)])
    assert (converter.whole, converter.woven, converter.duplicate, converter.dropped) == (5, 0, 0, 5)
    converter = frc.Converter(W, H, "GRAY", 25, 50, progressive=True, whole_frames=True)
    convert_all(converter, [tagged_picture(i, W * H, W) for i in range(5)])
    assert (converter.whole, converter.duplicate, converter.dropped) == (10, 5, 0)
    converter.reset()
    assert (converter.frames_out, converter.duplicate) == (0, 0)


def test_context_manager_closes():
    picture = tagged_picture(0, W * H, W)
    with frc.Converter(W, H, "GRAY", 25, 25) as converter:
        assert len(converter.push(picture)) == 1
    with pytest.raises(frc.Error, match="closed"):
        converter.push(picture)
    assert converter.frames_out == 1
    assert repr(converter) == "Converter(16x8 GRAY, 25/1 -> 25/1)"


def test_flush_on_an_empty_stream_and_field_doubling():
    assert film_to_ntsc().flush() == []
    converter = frc.Converter(W, H, "GRAY", 25, field_doubling=True)
    out = converter.push(tagged_picture(0, W * H, W))
    assert [(f.start, str(f.even)) for f in out] == [(0, "F0 even"), (200_000, "F0 odd")]
    assert converter.flush() == []


def test_cadence_rows():
    rows = frc.cadence("23.976", "29.97")
    assert len(rows) == 13 and rows[0].whole and not rows[1].whole
    assert (rows[1].index, rows[1].start, rows[1].stop) == (1, 333667, 667333)
    assert repr(rows[1]) == ("CadenceRow(index=1, start=333667, stop=667333, "
                             "even=Field(frame=1, parity='even'), odd=Field(frame=1, parity='even'), "
                             "kind='field')")
    assert [row.kind for row in rows[:5]] == ["whole", "field", "woven", "woven", "whole"]
    assert [row.whole for row in frc.cadence(25, 50, 4, progressive=True, whole_frames=True)] == [True] * 8


def test_memory_of_freed_frames_is_reused_and_held_frames_are_left_alone():
    converter = frc.Converter(W, H, "GRAY", 25, 25)
    pictures = [tagged_picture(i, W * H, W) for i in range(4)]
    address = lambda frame: frame.__array_interface__["data"][0]
    (held,) = converter.push(pictures[0])
    (dropped,) = converter.push(pictures[1])
    freed = address(dropped)
    del dropped
    gc.collect()
    (again,) = converter.push(pictures[2])
    assert address(again) == freed
    assert (again == pictures[2]).all()
    (last,) = converter.push(pictures[3])
    assert len({address(held), address(again), address(last)}) == 3
    assert (held == pictures[0]).all() and (last == pictures[3]).all()
