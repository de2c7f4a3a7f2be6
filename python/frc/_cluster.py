"""The stretches of a clip converted on a Dask cluster: one task per stretch, each a stretch of the
whole pass, whose encoded video comes back to the client in the clip's order."""

from __future__ import annotations

import os
from typing import Any, Generator, Optional

from ._files import ConversionError, EncodedStretch, Job, encode_stretch


def unreadable_reason(path: str) -> Optional[str]:
    """Why this process cannot read `path`, or None where it can: run on every worker."""
    try:
        with open(path, "rb") as file:
            file.read(1)
    except OSError as error:
        return error.strerror or str(error)
    return None


def check_workers(client: Any, path: str) -> None:
    """Raises, before any work is given out, where the cluster has no worker, a worker cannot run
    the package, or a worker cannot read the input at `path`."""
    if not client.scheduler_info()["workers"]:
        raise ConversionError(f"the cluster at {client.scheduler.address} has no workers")
    try:
        reasons = client.run(unreadable_reason, path)
    except Exception as error:  # what a worker raised: it cannot even import the package
        raise ConversionError(f"the cluster's workers cannot run frc ({type(error).__name__}: "
                              f"{error}): install the frc package and PyAV where they run") \
            from None
    unable = sorted(f"{worker} ({reason})" for worker, reason in reasons.items() if reason)
    if unable:
        raise OSError(f"the cluster's workers cannot read {path}: {', '.join(unable)}; every "
                      f"worker must see the input under the same path")


def stretches_on_cluster(client: Any, job: Job,
                         bounds: list[tuple[int, Optional[int]]]
                         ) -> Generator[EncodedStretch, None, None]:
    """The encoded stretches [start, end) of `bounds`, converted by the cluster's workers, in
    order. A worker lost in mid-run has its stretches converted again by another (Dask's own
    rescheduling); a stretch that fails ends the conversion with a ConversionError."""
    check_workers(client, job.input)
    token = f"{os.getpid()}-{id(job):x}"
    futures = [client.submit(encode_stretch, job, start, end, pure=False,
                             key=f"frc-stretch-{index}-{token}")
               for index, (start, end) in enumerate(bounds)]
    try:
        for index, future in enumerate(futures):
            try:
                yield future.result()
            except Exception as error:
                raise ConversionError(f"stretch {index + 1} of {len(bounds)} failed on the "
                                      f"cluster: {type(error).__name__}: {error}") from None
    finally:
        client.cancel(futures)
