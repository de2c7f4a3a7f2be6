"""convert_file: a video file converted to another frame rate, with its sound and subtitles, in
one pass or in stretches on a Dask cluster. PyAV decodes, the Converter converts, PyAV encodes."""

from __future__ import annotations

import contextlib
import io
import math
import os
import time
from dataclasses import dataclass, field
from fractions import Fraction
from typing import Any, Callable, Generator, Iterator, Optional, Union

import av  # type: ignore[import]  # PyAV ships no types

from . import _media
from ._frame import TICKS_PER_SECOND
from . import Converter, Error

PathLike = Union[str, "os.PathLike[str]"]

# Where a cluster is given no chunk_seconds, each worker gets about this many stretches (so that
# one slow stretch holds up little), each no shorter than the shortest stretch.
_STRETCHES_PER_WORKER = 3
_SHORTEST_STRETCH_SECONDS = 2


class ConversionError(RuntimeError):
    """A file that could not be converted: its video could not be decoded or encoded, or the
    cluster failed. The message says why, in one sentence."""


@dataclass(frozen=True)
class FileConversion:
    """What convert_file did."""

    input: str
    output: str
    in_rate: Fraction
    out_rate: Fraction
    codec: str
    field_order: str  # of the output: "progressive", "tff" or "bff"
    frames_in: int
    frames_out: int
    whole: int  # output frames that are one whole input frame
    woven: int  # output frames woven from the fields of two input frames
    copied_streams: int  # audio and subtitle streams copied as they are
    stretches: int  # 1 for one pass
    seconds: float  # wall time
    decode_seconds: float  # summed over the stretches: decoding the input
    convert_seconds: float  # converting the frame rate
    encode_seconds: float  # encoding (and writing) the video

    def summary(self) -> str:
        """One line, as frc prints its summary."""
        stretches = f" in {self.stretches} stretches" if self.stretches > 1 else ""
        return (f"{self.frames_in} input frames at {_rate_text(self.in_rate)}, {self.frames_out} "
                f"output frames at {_rate_text(self.out_rate)} ({self.whole} whole copies, "
                f"{self.woven} woven; {self.codec}, {self.field_order}), {self.copied_streams} "
                f"{'stream' if self.copied_streams == 1 else 'streams'} copied{stretches}, "
                f"{self.seconds:.1f} s")


def _rate_text(rate: Fraction) -> str:
    return f"{rate.numerator}/{rate.denominator}"


@dataclass
class StretchReport:
    """What the conversion of one stretch did, for the summary and for the benchmark."""

    end_frame: int = 0  # one past the last input frame converted
    frames_out: int = 0
    whole: int = 0
    woven: int = 0
    decode_seconds: float = 0.0
    convert_seconds: float = 0.0
    encode_seconds: float = 0.0


@dataclass(frozen=True)
class Job:
    """Everything a stretch's conversion needs, the same for every stretch of the clip: it goes
    to the cluster's workers as it is."""

    input: str  # an absolute path, which every worker must be able to read
    clip: _media.Clip
    out_rate: Fraction
    flags: dict[str, Any]
    video: _media.VideoSettings
    first_pts: int  # output frame 0, in the output's time base

    def converter(self, start: int = 0, end: Optional[int] = None) -> Converter:
        return Converter(self.clip.width, self.clip.height, self.clip.fourcc, self.clip.rate,
                         self.out_rate, **self.flags, start=start, end=end)


def _frame_index(frame: Any, clip: _media.Clip) -> int:
    """The clip's index of a decoded frame, from its time."""
    if frame.pts is None:
        raise ConversionError("the video's frames carry no times, so the clip cannot be cut "
                              "into stretches")
    return round((frame.pts - clip.origin_pts) * clip.time_base * clip.rate)


def _clip_frames(source: Any, clip: _media.Clip, first: int) -> Iterator[tuple[int, Any]]:
    """The clip's frames from frame `first` on, with their indices: the decoder starts at the
    keyframe before it (sought further back where the container's index lands after it) and the
    frames before it are decoded and left."""
    video = source.streams.video[clip.video_index]
    video.thread_type = "AUTO"
    back = Fraction(0)
    while True:
        if first > 0:
            seconds = max(first / clip.rate - back, Fraction(0))
            source.seek(clip.origin_pts + math.floor(seconds / clip.time_base), stream=video,
                        backward=True)
        frames = source.decode(video)
        frame = next(frames, None)
        if frame is None:
            return  # the stretch lies past the end of the clip
        index = 0 if first == 0 else _frame_index(frame, clip)
        if index <= first:
            break
        if back * clip.rate > first:
            raise ConversionError(f"seeking to frame {first} of the input lands at frame {index}")
        back = max(2 * back, Fraction(1))
    # Numbered one after the other from there, as one pass over the clip numbers them.
    while frame is not None:
        if index >= first:
            yield index, frame
        index += 1
        frame = next(frames, None)


def convert_stretch(job: Job, start: int, end: Optional[int], stream: Any,
                    deliver: Callable[[Any], None],
                    on_frames: Callable[[int], None] = lambda count: None) -> StretchReport:
    """Converts the stretch [start, end) of the clip (ticks; end None: to the end) as a stretch
    of the whole pass: decodes the input frames it needs, converts them and encodes the output
    frames with `stream`, an encoder from _media.add_video_stream, handing each packet to
    `deliver` and the count of frames encoded to `on_frames`."""
    converter = job.converter(start, end)
    first, _ = converter.frames_needed()
    converter.reset(first_frame=first)
    maker = _media.FrameMaker(job.clip, job.video, job.first_pts)
    report = StretchReport(end_frame=first)
    clock = time.perf_counter

    def encode(frames: list[Any]) -> None:
        began = clock()
        for frame in frames:
            for packet in stream.encode(maker.make(frame)):
                deliver(packet)
        report.encode_seconds += clock() - began
        if frames:
            on_frames(len(frames))

    with av.open(job.input) as source:
        frames = _clip_frames(source, job.clip, first)
        while not converter.complete:
            began = clock()
            item = next(frames, None)
            if item is None:
                break
            index, decoded = item
            picture = _media.picture(decoded, job.clip)
            converting = clock()
            report.decode_seconds += converting - began
            output = converter.push(picture)
            report.convert_seconds += clock() - converting
            report.end_frame = index + 1
            encode(output)
        began = clock()
        output = converter.flush()
        report.convert_seconds += clock() - began
        encode(output)
    began = clock()
    for packet in stream.encode(None):
        deliver(packet)
    report.encode_seconds += clock() - began
    report.frames_out = converter.frames_out
    report.whole = converter.whole
    report.woven = converter.woven
    return report


@dataclass
class EncodedStretch:
    """The video of one stretch, encoded: a box (a NUT stream in memory, which carries the
    packets with their flags and the encoder's headers) and each packet's exact times in the
    output's time base (the box keeps no decoding times before its first presentation time)."""

    box: bytes
    times: list[tuple[Optional[int], Optional[int]]] = field(default_factory=list)  # pts, dts
    report: StretchReport = field(default_factory=StretchReport)


def encode_stretch(job: Job, start: int, end: Optional[int]) -> EncodedStretch:
    """Converts and encodes one stretch into a box: the task of one worker."""
    buffer = io.BytesIO()
    encoded = EncodedStretch(box=b"")
    with av.open(buffer, "w", format="nut") as box:
        stream = _media.add_video_stream(box, job.video)
        box.start_encoding()  # the header, so that even a stretch without frames has one

        def keep(packet: Any) -> None:
            encoded.times.append((packet.pts, packet.dts))
            box.mux(packet)

        encoded.report = convert_stretch(job, start, end, stream, keep)
    encoded.box = buffer.getvalue()
    return encoded


def _stretch_packets(encoded: EncodedStretch, time_base: Fraction) -> Iterator[Any]:
    """The packets of an encoded stretch, with their exact times."""
    packets = list(_media.box_packets(encoded.box))
    if len(packets) != len(encoded.times):
        raise ConversionError(f"an encoded stretch holds {len(packets)} packets instead of "
                              f"{len(encoded.times)}")
    for packet, (pts, dts) in zip(packets, encoded.times):
        scale = time_base / packet.time_base
        packet.pts = None if pts is None else int(pts * scale)
        packet.dts = None if dts is None else int(dts * scale)
        yield packet


class _Interleaver:
    """Writes the video packets and the copied streams' packets into the output in time order:
    before each video packet, the copied packets due before it."""

    def __init__(self, target: Any, copied: Iterator[Any]) -> None:
        self._target = target
        self._copied = copied
        self._next: Optional[Any] = None
        self._started = False

    def video(self, packet: Any) -> None:
        due = _media.packet_time(packet)
        if not self._started:
            self._next = next(self._copied, None)
            self._started = True
        while self._next is not None and _media.packet_time(self._next) <= due:
            self._target.mux(self._next)
            self._next = next(self._copied, None)
        self._target.mux(packet)

    def finish(self) -> None:
        if not self._started:
            self._next = next(self._copied, None)
        while self._next is not None:
            self._target.mux(self._next)
            self._next = next(self._copied, None)


class _PartialOutput:
    """The output file, written under a temporary name beside it and given its name only once
    complete, so that a failure leaves nothing under the output's name."""

    def __init__(self, output: str) -> None:
        folder, name = os.path.split(output)
        stem, extension = os.path.splitext(name)
        self.output = output
        # The extension stays last: it names the container's format.
        self.path = os.path.join(folder, f".{stem}.partial-{os.getpid()}{extension}")

    def __enter__(self) -> "_PartialOutput":
        try:
            with open(self.path, "xb"):
                pass
        except OSError as error:
            raise _file_error(error, f"cannot write {self.output}") from None
        return self

    def __exit__(self, exc_type: object, exc_value: object, traceback: object) -> None:
        if exc_type is None:
            os.replace(self.path, self.output)
        elif os.path.exists(self.path):
            os.unlink(self.path)


def _converter_settings(rate: Any, in_rate: Any, flags: dict[str, Any]) -> tuple[Any, Any]:
    """Checks the rates and flags as the Converter takes them, before any file is opened; returns
    the input rate (None: the stream's) and the output rate as fractions."""
    if rate is None and not flags["field_doubling"]:
        raise Error("an output rate is needed (or field_doubling)")
    try:
        probe = Converter(2, 2, "GRAY", in_rate if in_rate is not None else 25,
                          rate if rate is not None else 25, **flags)
    except TypeError as error:
        raise Error(str(error)) from None
    return (probe.in_rate if in_rate is not None else None), probe.out_rate


def _stretch_bounds(clip: _media.Clip, chunk_seconds: float) -> list[tuple[int, Optional[int]]]:
    """The clip cut into stretches of chunk_seconds, the last one open to the end of the clip."""
    if clip.duration is None:
        return [(0, None)]
    chunk = round(chunk_seconds * TICKS_PER_SECOND)
    count = max(1, math.ceil(clip.duration * TICKS_PER_SECOND / chunk))
    return [(k * chunk, (k + 1) * chunk if k + 1 < count else None) for k in range(count)]


def convert_file(input: PathLike, output: PathLike, rate: Any = None, *,
                 codec: Optional[str] = None, client: Any = None,
                 chunk_seconds: Optional[float] = None, in_rate: Any = None,
                 progressive: bool = False, whole_frames: bool = False,
                 keep_field_parity: bool = False, field_order: str = "tff",
                 field_doubling: bool = False, progress: bool = False) -> FileConversion:
    """Converts the frame rate of a video file into another file.

    rate: the output rate, as Converter takes it (not used with field_doubling). codec: the
    output's video codec (default: the input's where PyAV can encode it, else H.264). in_rate:
    the input rate (default: the stream's). The flags are Converter's. Every audio and subtitle
    stream is copied as it is, with its times, and the container's metadata is kept. Where the
    output is woven, it is signalled as interlaced (the frames, the stream's field order and the
    encoder's interlaced mode); whole-frame output and field doubling stay progressive.

    client: a dask.distributed.Client. The clip is then cut into stretches of chunk_seconds
    (default: about three per worker); each worker converts its stretch as a stretch of the whole
    clip, and the encoded stretches are joined without encoding again: the output has the frames
    of one pass. Without a client, chunk_seconds cuts the clip all the same and converts the
    stretches here, one after the other. The input's path must be readable by every worker.

    progress: show a progress bar (tqdm) on standard error. Returns a FileConversion. Raises
    frc.Error for arguments it cannot take (a rate, a codec that does not exist or that the
    output's format cannot hold), OSError for a file it cannot read or write, ConversionError
    for a clip it could not convert; the output is then not written, and nothing is left under
    its name.
    """
    started = time.perf_counter()
    flags = dict(progressive=progressive, whole_frames=whole_frames,
                 keep_field_parity=keep_field_parity, field_order=field_order,
                 field_doubling=field_doubling)
    given_in_rate, out_rate = _converter_settings(rate, in_rate, flags)
    if codec is not None:
        _media.encoders(codec, _media.DEFAULT_CODEC)
    if chunk_seconds is not None and not chunk_seconds > 0:
        raise Error(f"chunk_seconds must be above 0, not {chunk_seconds}")
    input_path = os.path.abspath(os.fspath(input))
    output_path = os.path.abspath(os.fspath(output))
    try:
        source = av.open(input_path)
    except (OSError, av.FFmpegError) as error:
        raise _file_error(error, f"cannot read {input_path}") from None
    with source:
        try:
            clip = _media.describe_clip(source, given_in_rate)
        except Error as error:
            raise ConversionError(f"cannot convert {input_path}: {error}") from None
        except av.FFmpegError as error:
            raise _file_error(error, f"cannot read {input_path}") from None
        candidates = _media.encoders(codec, clip.codec)
        with _PartialOutput(output_path) as partial:
            try:
                target = av.open(partial.path, "w")
            except ValueError:
                raise Error(f"cannot tell the format of {output_path} from its name") from None
            with target:
                try:
                    result = _convert(source, clip, target, candidates, out_rate, flags, client,
                                      chunk_seconds, progress, input_path)
                except av.FFmpegError as error:
                    raise ConversionError(f"cannot convert {input_path}: {error}") from None
    seconds = time.perf_counter() - started
    return FileConversion(input=input_path, output=output_path, seconds=seconds, **result)


def _file_error(error: BaseException, what: str) -> OSError:
    """An OSError of the kind of `error` (FileNotFoundError, PermissionError, ...) whose message
    says what failed and why, in one line."""
    kind = next((k for k in type(error).__mro__
                 if issubclass(k, OSError) and k.__module__ == "builtins"), OSError)
    return kind(f"{what}: {getattr(error, 'strerror', None) or error}")


def _convert(source: Any, clip: _media.Clip, target: Any, candidates: list[Any],
             out_rate: Fraction, flags: dict[str, Any], client: Any,
             chunk_seconds: Optional[float], progress: bool, input_path: str) -> dict[str, Any]:
    """Converts into the open `target`; returns the FileConversion's counts."""
    try:
        planner = Converter(clip.width, clip.height, clip.fourcc, clip.rate, out_rate, **flags)
    except Error as error:
        raise ConversionError(f"cannot convert {input_path}: {error}") from None
    out_rate = planner.out_rate
    copied = _media.copied_streams(source)
    video = _media.output_video(
        candidates, clip, out_rate, planner.out_field_order,
        source.streams.video[clip.video_index].codec_context.bit_rate or 0, target, copied)
    job = Job(input=input_path, clip=clip, out_rate=out_rate, flags=flags, video=video,
              first_pts=_media.first_output_pts(clip, out_rate))
    target.metadata.update(source.metadata)
    expected = clip.frames or (round(clip.duration * clip.rate) if clip.duration else 0)
    bar = _progress_bar(round(expected * out_rate / clip.rate), progress)

    def copy_streams() -> _Interleaver:
        # After the video stream, which the stretches make where they are joined.
        targets = {stream.index: _media.copy_stream(target, stream) for stream in copied}
        return _Interleaver(target, _media.copied_packets(input_path, targets))

    with bar:
        if client is None and chunk_seconds is None:
            stream = _media.add_video_stream(target, video)
            interleaver = copy_streams()
            reports = [convert_stretch(job, 0, None, stream, interleaver.video, bar.update)]
            interleaver.finish()
        else:
            if chunk_seconds is None:
                workers = max(1, len(client.scheduler_info()["workers"]))
                chunk_seconds = max(_SHORTEST_STRETCH_SECONDS,
                                    float(clip.duration or 0) / (_STRETCHES_PER_WORKER * workers))
            bounds = _stretch_bounds(clip, chunk_seconds)
            if client is None:
                encoded: Generator[EncodedStretch, None, None] = (
                    encode_stretch(job, start, end) for start, end in bounds)
            else:
                from ._cluster import stretches_on_cluster

                encoded = stretches_on_cluster(client, job, bounds)
            # Closed here, so that the cluster's tasks are cancelled while the client still runs
            # where the conversion ends early.
            with contextlib.closing(encoded):
                reports = _join(encoded, target, video, copy_streams, bar.update)
    return dict(
        in_rate=clip.rate, out_rate=out_rate, codec=video.codec,
        field_order=planner.out_field_order, frames_in=max(r.end_frame for r in reports),
        frames_out=sum(r.frames_out for r in reports), whole=sum(r.whole for r in reports),
        woven=sum(r.woven for r in reports), copied_streams=len(copied),
        stretches=len(reports), decode_seconds=sum(r.decode_seconds for r in reports),
        convert_seconds=sum(r.convert_seconds for r in reports),
        encode_seconds=sum(r.encode_seconds for r in reports))


def _join(encoded: Iterator[EncodedStretch], target: Any, video: _media.VideoSettings,
          copy_streams: Callable[[], _Interleaver],
          on_frames: Callable[[int], None]) -> list[StretchReport]:
    """Writes the encoded stretches, in order, as the output's video stream, with the copied
    streams; returns the stretches' reports."""
    reports = []
    interleaver: Optional[_Interleaver] = None
    for stretch in encoded:
        reports.append(stretch.report)
        if not stretch.times:
            continue  # a stretch past the end of the clip
        if interleaver is None:
            stream = _media.add_joined_video_stream(target, stretch.box, video)
            interleaver = copy_streams()
        for packet in _stretch_packets(stretch, video.time_base):
            packet.stream = stream
            interleaver.video(packet)
        on_frames(stretch.report.frames_out)
    if interleaver is None:
        raise ConversionError("no output frame came of the clip")
    interleaver.finish()
    return reports


def _progress_bar(total: int, shown: bool) -> Any:
    from tqdm import tqdm  # type: ignore[import]

    return tqdm(total=total or None, unit="frame", disable=not shown, leave=False)
