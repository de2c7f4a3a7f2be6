"""Video frame-rate conversion for numpy arrays.

Converter takes raw pictures (numpy arrays, bytes, memoryview) at one rate and gives back the
output frames at another, as numpy arrays with their times in 100 ns ticks. A clip converted
here gives the same frames, byte for byte, as the frc program.
"""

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

__all__ = [
    "TICKS_PER_SECOND",
    "CadenceRow",
    "Converter",
    "Error",
    "Field",
    "Format",
    "Frame",
    "__version__",
    "cadence",
    "formats",
]
