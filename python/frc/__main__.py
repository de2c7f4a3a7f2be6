"""python3 -m frc INPUT OUTPUT --rate R: converts the frame rate of a video file, with its sound,
on this machine or on a Dask cluster. The options are frc's."""

from __future__ import annotations

import argparse
import contextlib
import logging
import signal
import sys
from typing import Any, Iterator, NoReturn, Optional, Sequence

from ._files import ConversionError, convert_file
from . import Error

_EXIT_FAILED = 1  # a file it cannot read or write, a clip it could not convert
_EXIT_BAD_ARGUMENTS = 2


def _positive(kind: type) -> Any:
    def parse(text: str) -> Any:
        value = kind(text)
        if not value > 0:
            raise argparse.ArgumentTypeError(f"must be above 0, not {text}")
        return value
    parse.__name__ = kind.__name__
    return parse


class _Parser(argparse.ArgumentParser):
    """Reports bad arguments as every other failure is reported: in one line."""

    def error(self, message: str) -> NoReturn:
        self.exit(_EXIT_BAD_ARGUMENTS, f"frc: {message} (python3 -m frc --help tells more)\n")


def _parser() -> argparse.ArgumentParser:
    parser = _Parser(
        prog="python3 -m frc", description=__doc__.splitlines()[0],
        epilog="Every audio and subtitle stream is copied as it is. Exit status: 0 done, 1 "
               "failed (a file it cannot read or write), 2 bad arguments.")
    parser.add_argument("input", help="the video file to convert")
    parser.add_argument("output", help="the file to write; its extension names the container")
    parser.add_argument("-r", "--rate", help="output frame rate: 30000/1001, 29.97, ntsc, 25, ...")
    parser.add_argument("--in-rate", help="input frame rate (default: the stream's)")
    parser.add_argument("--codec", help="the output's video codec (default: the input's where "
                                        "it can be encoded, else h264)")
    parser.add_argument("--progressive", action="store_true",
                        help="input frames are whole pictures: fields always keep their line "
                             "parity")
    parser.add_argument("--whole-frames", action="store_true",
                        help="every output frame is one whole input frame (repeated or dropped, "
                             "never woven); needs --progressive")
    parser.add_argument("--keep-field-parity", action="store_true",
                        help="fields keep their line parity, frames may still be woven")
    order = parser.add_mutually_exclusive_group()
    order.add_argument("--bff", dest="field_order", action="store_const", const="bff",
                       default="tff", help="bottom field first: the odd lines are the earlier "
                                           "field")
    order.add_argument("--tff", dest="field_order", action="store_const", const="tff",
                       help="top field first (the default)")
    parser.add_argument("--field-doubling", action="store_true",
                        help="each frame becomes two line-doubled field pictures at twice the "
                             "rate (no --rate)")
    cluster = parser.add_mutually_exclusive_group()
    cluster.add_argument("--scheduler", metavar="ADDRESS",
                         help="convert in stretches on the Dask cluster of this scheduler "
                              "(tcp://host:port)")
    cluster.add_argument("--workers", metavar="N", type=_positive(int),
                         help="convert in stretches on a cluster of N worker processes here")
    parser.add_argument("--chunk-seconds", metavar="S", type=_positive(float),
                        help="the length of a stretch (default: about three per worker)")
    parser.add_argument("-q", "--quiet", action="store_true",
                        help="no progress bar and no summary")
    return parser


@contextlib.contextmanager
def _client(arguments: argparse.Namespace) -> Iterator[Optional[Any]]:
    """The Dask client that the arguments ask for, or None."""
    if arguments.scheduler is None and arguments.workers is None:
        yield None
        return
    from distributed import Client, LocalCluster

    if arguments.scheduler is not None:
        with Client(arguments.scheduler, timeout=30) as client:
            yield client
        return
    with LocalCluster(n_workers=arguments.workers, threads_per_worker=1, processes=True,
                      host="127.0.0.1", dashboard_address="127.0.0.1:0",
                      silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
        yield client


def _stop(signal_number: int, frame: Any) -> NoReturn:
    # Ends the run as an interrupt does, so that the output's temporary file is removed.
    raise SystemExit(128 + signal_number)


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = _parser()
    arguments = parser.parse_args(argv)
    signal.signal(signal.SIGTERM, _stop)
    if arguments.rate is None and not arguments.field_doubling:
        parser.error("--rate is needed (or --field-doubling)")
    if arguments.whole_frames and not arguments.progressive:
        parser.error("--whole-frames needs --progressive")
    try:
        with _client(arguments) as client:
            result = convert_file(
                arguments.input, arguments.output, arguments.rate, codec=arguments.codec,
                client=client, chunk_seconds=arguments.chunk_seconds, in_rate=arguments.in_rate,
                progressive=arguments.progressive, whole_frames=arguments.whole_frames,
                keep_field_parity=arguments.keep_field_parity,
                field_order=arguments.field_order, field_doubling=arguments.field_doubling,
                progress=not arguments.quiet and sys.stderr.isatty())
    except Error as error:
        print(f"frc: {error}", file=sys.stderr)
        return _EXIT_BAD_ARGUMENTS
    except (OSError, ConversionError) as error:
        print(f"frc: {error}", file=sys.stderr)
        return _EXIT_FAILED
    if not arguments.quiet:
        print(f"frc: {result.summary()}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
