"""Video frame-rate conversion for numpy arrays."""

from fractions import Fraction
from typing import Any, Optional, SupportsIndex, Union

import numpy

# Converting files: typed in the package's own Python, re-exported here.
from ._files import ConversionError as ConversionError
from ._files import FileConversion as FileConversion
from ._files import convert_file as convert_file

__version__: str
TICKS_PER_SECOND: int

_Rate = Union[str, Fraction, int]
_ColourFormat = Union[str, int]
_Buffer = Any  # a C-contiguous object of the buffer protocol: numpy array, bytes, memoryview

# pybind11 makes the module's classes with a metaclass of its own, pybind11_builtins.pybind11_type,
# which no module exports.
class _pybind11_type(type): ...

class Error(ValueError):
    """Settings, a frame or times that the converter cannot take; the message says why."""

class Field(metaclass=_pybind11_type):
    """One field of an input frame; frame is -1 for lines of no input frame."""
    @property
    def frame(self) -> int: ...
    @property
    def parity(self) -> str: ...  # "even" or "odd"
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class Frame(numpy.ndarray[Any, numpy.dtype[Any]]):
    """One output frame: the picture, and where and when it belongs."""
    index: int
    start: int
    stop: int
    even: Field
    odd: Field
    whole: bool
    kind: str  # "whole", "woven" or "field"
    @property
    def time(self) -> float: ...
    @property
    def duration(self) -> int: ...

class CadenceRow(metaclass=_pybind11_type):
    """One output frame of cadence(): what frc cadence prints."""
    @property
    def index(self) -> int: ...
    @property
    def start(self) -> int: ...
    @property
    def stop(self) -> int: ...
    @property
    def even(self) -> Field: ...
    @property
    def odd(self) -> Field: ...
    @property
    def whole(self) -> bool: ...
    @property
    def kind(self) -> str: ...  # "whole", "woven" or "field"

class Format(metaclass=_pybind11_type):
    """One row of the colour format table."""
    @property
    def code(self) -> str: ...
    @property
    def fourcc(self) -> int: ...
    @property
    def name(self) -> str: ...
    @property
    def second_name(self) -> Optional[str]: ...
    @property
    def bits(self) -> int: ...
    @property
    def chroma(self) -> str: ...
    @property
    def width_multiple(self) -> int: ...

class Converter(metaclass=_pybind11_type):
    """A frame-rate conversion of one stream of raw pictures."""
    def __init__(
        self,
        width: int,
        height: int,
        format: _ColourFormat = "I420",
        in_rate: _Rate = "24000/1001",
        out_rate: _Rate = "30000/1001",
        *,
        progressive: bool = False,
        whole_frames: bool = False,
        keep_field_parity: bool = False,
        field_order: str = "tff",
        field_doubling: bool = False,
        in_stride: Optional[int] = None,
        out_stride: Optional[int] = None,
        in_bottom_up: bool = False,
        out_bottom_up: bool = False,
        first_frame: int = 0,
        start: int = 0,
        end: Optional[int] = None,
    ) -> None: ...
    def push(
        self,
        frame: _Buffer,
        start: Optional[SupportsIndex] = None,
        stop: Optional[SupportsIndex] = None,
    ) -> list[Frame]: ...
    def flush(self) -> list[Frame]: ...
    def reset(
        self,
        *,
        first_frame: Optional[int] = None,
        start: Optional[int] = None,
        end: Optional[int] = None,
    ) -> None: ...
    def update(
        self,
        *,
        width: Optional[int] = None,
        height: Optional[int] = None,
        format: Optional[_ColourFormat] = None,
        in_rate: Optional[_Rate] = None,
        out_rate: Optional[_Rate] = None,
        progressive: Optional[bool] = None,
        whole_frames: Optional[bool] = None,
        keep_field_parity: Optional[bool] = None,
        field_order: Optional[str] = None,
        field_doubling: Optional[bool] = None,
        in_stride: Optional[int] = None,
        out_stride: Optional[int] = None,
        in_bottom_up: Optional[bool] = None,
        out_bottom_up: Optional[bool] = None,
    ) -> None: ...
    def frames_needed(self, clip_frames: Optional[int] = None) -> tuple[int, Optional[int]]: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Converter": ...
    def __exit__(self, exc_type: object, exc_value: object, traceback: object) -> None: ...
    @property
    def frame_size(self) -> int: ...
    @property
    def in_rate(self) -> Fraction: ...
    @property
    def out_rate(self) -> Fraction: ...
    @property
    def out_field_order(self) -> str: ...  # "progressive", "tff" or "bff"
    @property
    def first_frame(self) -> int: ...
    @property
    def start(self) -> int: ...
    @property
    def end(self) -> Optional[int]: ...
    @property
    def complete(self) -> bool: ...
    @property
    def frames_in(self) -> int: ...
    @property
    def frames_out(self) -> int: ...
    @property
    def whole(self) -> int: ...
    @property
    def woven(self) -> int: ...
    @property
    def duplicate(self) -> int: ...
    @property
    def dropped(self) -> int: ...

def formats() -> list[Format]: ...
def cadence(
    in_rate: _Rate,
    out_rate: _Rate,
    frames: int = 10,
    *,
    progressive: bool = False,
    whole_frames: bool = False,
    keep_field_parity: bool = False,
    field_order: str = "tff",
    field_doubling: bool = False,
) -> list[CadenceRow]: ...
