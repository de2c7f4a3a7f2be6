"""Video frame-rate conversion for numpy arrays.

Converter takes raw pictures (numpy arrays, bytes, memoryview) at one rate and gives back the
output frames at another, as numpy arrays with their times in 100 ns ticks. A clip converted
here gives the same frames, byte for byte, as the frc program. convert_file converts a video
file, with its sound, through PyAV, on one machine or on a Dask cluster (also as
`python3 -m frc`).
"""

from typing import Any

from ._frame import TICKS_PER_SECOND, Frame
from ._frc import (
    CadenceRow,
    Converter,
    Error,
    Field,
    Format,
    __version__,
    cadence,
    formats,
)

# The types show as frc.Converter, frc.Error, ... in reprs and tracebacks, where users meet them.
for _type in (CadenceRow, Converter, Error, Field, Format):
    _type.__module__ = __name__
del _type

# What converting files takes, PyAV and tqdm, is imported on first use, so that the converter
# itself needs numpy alone.
_FILE_NAMES = ("ConversionError", "FileConversion", "convert_file")


def __getattr__(name: str) -> Any:
    if name in _FILE_NAMES:
        from . import _files

        return getattr(_files, name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


__all__ = [
    "TICKS_PER_SECOND",
    "CadenceRow",
    "ConversionError",
    "Converter",
    "Error",
    "Field",
    "FileConversion",
    "Format",
    "Frame",
    "__version__",
    "cadence",
    "convert_file",
    "formats",
]
