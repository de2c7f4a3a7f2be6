"""The output frame: a numpy array of the picture's bytes that also carries its times."""

import numpy

TICKS_PER_SECOND = 10_000_000
"""Times are counted in ticks of 100 ns."""

_ATTRIBUTES = ("index", "start", "stop", "even", "odd", "whole", "kind")


class Frame(numpy.ndarray):
    """One output frame: the picture as a numpy array, and where and when it belongs.

    index: the output frame's number in a conversion of the whole clip. start, stop: its times in
    100 ns ticks on the clip's timeline; time: start in seconds. even, odd: the input Field that its even and
    its odd lines come from. whole: True when it is one whole input frame. kind: "whole", "woven"
    (from the fields of two input frames) or "field" (one field of one input frame, line-doubled
    or moved to the other line parity). Views and slices of a frame keep these attributes.
    """

    index: int
    start: int
    stop: int
    even: object
    odd: object
    whole: bool
    kind: str

    def __array_finalize__(self, obj):
        for name in _ATTRIBUTES:
            setattr(self, name, getattr(obj, name, None))

    @property
    def time(self) -> float:
        """The frame's start in seconds."""
        return self.start / TICKS_PER_SECOND

    @property
    def duration(self) -> int:
        """stop - start, in ticks."""
        return self.stop - self.start
