"""What convert_file asks of PyAV: the input's video stream described, its pictures in the layout
the converter takes, the output's video encoder set up so that players see how its frames are
interlaced, and packets of every stream copied with their times."""

from __future__ import annotations

import io
import warnings
from dataclasses import dataclass
from fractions import Fraction
from typing import Any, Iterator, Optional

import av  # type: ignore[import]  # PyAV ships no types
import av.deprecation  # type: ignore[import]
import av.filter  # type: ignore[import]
import numpy

from . import Error

# PyAV's pixel formats that reach the converter as they are, and the library's code for each; a
# clip of any other format is converted to 4:2:0 first.
_PASSED_FORMATS = {"yuv420p": "I420", "yuvj420p": "I420", "yuyv422": "YUY2", "gray": "GRAY"}
_DEFAULT_FORMAT = "yuv420p"

# The codec of the output when neither the caller nor the input names one that PyAV can encode.
DEFAULT_CODEC = "h264"

# The encoder options that signal woven output as interlaced, beyond the frames' own flags and the
# stream's field order, which every encoder is given: the interlaced coding tools, and for
# libx264, which codes fields only when told so, its own option (which also sets the field order
# of its pictures' timing).
_INTERLACED_OPTIONS = {"flags": "+ildct+ilme"}
_ENCODER_INTERLACED_OPTIONS = {
    "libx264": {"tff": {"x264-params": "tff=1", "weightp": "none"},
                "bff": {"x264-params": "bff=1", "weightp": "none"}},
}
# The field order as the encoders' option field_order names it.
_FIELD_ORDER_OPTION = {"progressive": "progressive", "tff": "tt", "bff": "bb"}


@dataclass(frozen=True)
class Clip:
    """The input's video as a conversion needs it: the stream, its rate and size, the layout of
    its pictures, where its time 0 lies and how long it is."""

    video_index: int  # among the container's video streams
    rate: Fraction
    width: int
    height: int
    pix_fmt: str  # the pictures as they go through the converter
    fourcc: str
    codec: str  # the input's codec
    origin_pts: int  # the first frame's time, in the stream's time base
    time_base: Fraction
    duration: Optional[Fraction]  # seconds, where the container knows it
    frames: int  # as the container counts them, 0 where it does not


def describe_clip(source: Any, in_rate: Optional[Fraction]) -> Clip:
    """Describes the first video stream of `source`, an open input container. Raises Error for a
    file without video or without a rate; decodes the first frame for where the clip starts."""
    if not source.streams.video:
        raise Error("it has no video stream")
    video = source.streams.video[0]
    rate = in_rate or video.guessed_rate or video.average_rate
    if not rate:
        raise Error("its video has no frame rate: give the input rate")
    context = video.codec_context
    pix_fmt = context.pix_fmt if context.pix_fmt in _PASSED_FORMATS else _DEFAULT_FORMAT
    first = next(source.decode(video), None)
    if first is None:
        raise Error("its video has no frames")
    origin = first.pts if first.pts is not None else (video.start_time or 0)
    duration = None
    if video.duration is not None:
        duration = Fraction(video.duration - (origin - (video.start_time or 0))) * video.time_base
    elif source.duration is not None:
        duration = Fraction(source.duration, av.time_base)
    return Clip(video_index=0, rate=Fraction(rate), width=context.width, height=context.height,
                pix_fmt=pix_fmt, fourcc=_PASSED_FORMATS[pix_fmt], codec=context.name,
                origin_pts=origin, time_base=Fraction(video.time_base), duration=duration,
                frames=video.frames)


def picture(frame: Any, clip: Clip) -> numpy.ndarray:
    """The decoded `frame` as one contiguous picture of the clip's converter format."""
    return frame.to_ndarray(format=clip.pix_fmt)


def encoders(codec: Optional[str], clip_codec: str) -> list[Any]:
    """The encoders to try, in order: the one asked for, or else the input's codec where PyAV can
    encode it and H.264. Raises Error for a codec that PyAV does not know."""
    if codec is not None:
        try:
            return [av.codec.Codec(codec, "w")]
        except (ValueError, RuntimeError):
            raise Error(f"unknown codec '{codec}': `ffmpeg -encoders` lists those at hand") from None
    found = []
    for name in (clip_codec, DEFAULT_CODEC):
        try:
            found.append(av.codec.Codec(name, "w"))
        except (ValueError, RuntimeError):
            pass
    return found


def encoder_options(codec: av.codec.Codec, interlace: str) -> dict[str, str]:
    """The options that signal how the output is interlaced: `interlace` is the converter's
    out_field_order, "progressive", "tff" or "bff"."""
    options = {"field_order": _FIELD_ORDER_OPTION[interlace]}
    if interlace != "progressive":
        options.update(_INTERLACED_OPTIONS)
        options.update(_ENCODER_INTERLACED_OPTIONS.get(codec.name, {}).get(interlace, {}))
    return options


@dataclass(frozen=True)
class VideoSettings:
    """Everything the video encoder of the output is made from, the same for every stretch."""

    codec: str
    rate: Fraction
    width: int
    height: int
    pix_fmt: str
    bit_rate: int  # 0: the encoder's own default
    interlace: str  # "progressive", "tff" or "bff"
    global_header: bool  # the output's format keeps the stream's headers apart

    @property
    def time_base(self) -> Fraction:
        return 1 / self.rate


def video_settings(codec: av.codec.Codec, clip: Clip, rate: Fraction, interlace: str,
                   bit_rate: int, global_header: bool) -> VideoSettings:
    formats = [f.name for f in codec.video_formats or []]
    pix_fmt = clip.pix_fmt if not formats or clip.pix_fmt in formats else formats[0]
    return VideoSettings(codec=codec.name, rate=rate, width=clip.width, height=clip.height,
                         pix_fmt=pix_fmt, bit_rate=bit_rate, interlace=interlace,
                         global_header=global_header)


def add_video_stream(container: Any, settings: VideoSettings) -> Any:
    """Adds the output's video encoder to `container`. Raises Error where the container's format
    cannot hold the codec."""
    try:
        stream = container.add_stream(settings.codec, rate=settings.rate,
                                      options=encoder_options(av.codec.Codec(settings.codec, "w"),
                                                              settings.interlace))
    except ValueError as error:
        raise Error(f"the {container.format.name} format cannot hold {settings.codec} video "
                    f"({error}): name another codec") from None
    stream.width = settings.width
    stream.height = settings.height
    stream.pix_fmt = settings.pix_fmt
    stream.time_base = settings.time_base  # the encoder's and the stream's
    if settings.bit_rate:
        stream.bit_rate = settings.bit_rate
    stream.codec_context.global_header = settings.global_header
    return stream


def copy_stream(container: Any, stream: Any) -> Any:
    """Adds to `container` a copy of the input's `stream`, to be given its packets as they are.
    Raises Error where the container's format cannot hold the stream's codec."""
    try:
        copy = container.add_stream(template=stream)
    except ValueError as error:
        raise Error(f"the {container.format.name} format cannot hold the input's {stream.type} "
                    f"stream {stream.index} ({error})") from None
    copy.metadata.update(stream.metadata)
    return copy


def check_output(format_name: str, settings: VideoSettings, copied: list[Any]) -> None:
    """Raises Error, before any work, where an output of the format cannot hold the video or a
    copied stream: the streams are added to an output in memory that is never written."""
    with av.open(io.BytesIO(), "w", format=format_name) as container:
        add_video_stream(container, settings)
        for stream in copied:
            copy_stream(container, stream)


def output_video(candidates: list[Any], clip: Clip, rate: Fraction, interlace: str,
                 bit_rate: int, target: Any, copied: list[Any]) -> VideoSettings:
    """The output's video settings with the first of the candidate encoders that the target's
    format holds (with the copied streams); raises the last one's Error where it holds none."""
    for index, codec in enumerate(candidates):
        settings = video_settings(codec, clip, rate, interlace, bit_rate,
                                  target.format.global_header)
        try:
            check_output(target.format.name, settings, copied)
            return settings
        except Error:
            if index == len(candidates) - 1:
                raise
    raise Error("no encoder at hand")


def add_joined_video_stream(container: Any, box: bytes, settings: VideoSettings) -> Any:
    """Adds to `container` the video stream of encoded stretches joined, made from the stream of
    one stretch's box: the encoder's headers as the box holds them, and the stream's time base
    and field order, which the box does not keep."""
    with av.open(io.BytesIO(box), format="nut") as template:
        stream = container.add_stream(template=template.streams.video[0])
    # The stream's codec context is a decoder's, which takes the field order as an option when
    # the container opens it, and which PyAV warns of when it is given a time base.
    stream.codec_context.options = {"field_order": _FIELD_ORDER_OPTION[settings.interlace]}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", av.deprecation.AVDeprecationWarning)
        stream.time_base = settings.time_base
    return stream


class FrameMaker:
    """Output pictures as the encoder takes them: numpy arrays of the converter become PyAV frames
    timed on the output grid, marked interlaced with their field order where the output is woven
    (a setfield filter: PyAV gives no other way to set it)."""

    def __init__(self, clip: Clip, settings: VideoSettings, first_pts: int) -> None:
        self._clip = clip
        self._settings = settings
        self._first_pts = first_pts  # of output frame 0, in the output's time base
        self._graph: Optional[Any] = None

    def make(self, picture: Any) -> Any:
        frame = av.VideoFrame.from_ndarray(numpy.asarray(picture), format=self._clip.pix_fmt)
        if frame.format.name != self._settings.pix_fmt:
            frame = frame.reformat(format=self._settings.pix_fmt)
        frame.pts = self._first_pts + picture.index
        frame.time_base = self._settings.time_base
        if self._settings.interlace == "progressive":
            return frame
        if self._graph is None:
            self._graph = av.filter.Graph()
            source = self._graph.add_buffer(template=frame)
            marker = self._graph.add("setfield", self._settings.interlace)
            sink = self._graph.add("buffersink")
            source.link_to(marker)
            marker.link_to(sink)
            self._graph.configure()
        self._graph.push(frame)
        return self._graph.pull()


def first_output_pts(clip: Clip, rate: Fraction) -> int:
    """Where output frame 0 lies in the output's time base (1 / rate): at the input's first frame,
    to the nearest output frame."""
    return round(clip.origin_pts * clip.time_base * rate)


def copied_streams(source: Any) -> list[Any]:
    """The streams of `source` that are copied as they are: every audio and subtitle stream."""
    return [s for s in source.streams if s.type in ("audio", "subtitle")]


def packet_time(packet: Any) -> Fraction:
    """When a packet is due, in seconds, for interleaving the streams."""
    stamp = packet.dts if packet.dts is not None else packet.pts
    return Fraction(stamp or 0) * packet.time_base


def copied_packets(path: str, targets: dict[int, Any]) -> Iterator[Any]:
    """The packets of the copied streams of the file at `path`, in file order, each given the
    output stream that `targets` names for its input stream's index."""
    with av.open(path) as source:
        streams = [s for s in source.streams if s.index in targets]
        if not streams:
            return
        for packet in source.demux(*streams):
            if packet.size == 0 and packet.dts is None:
                continue  # the demuxer's end-of-stream marker
            packet.stream = targets[packet.stream_index]
            yield packet


def box_packets(box: bytes) -> Iterator[Any]:
    """The video packets of an encoded stretch's box (see StretchBox), as the box holds them."""
    with av.open(io.BytesIO(box), format="nut") as container:
        for packet in container.demux(container.streams.video[0]):
            if packet.size:
                yield packet
