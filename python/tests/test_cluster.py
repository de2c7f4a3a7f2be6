"""A clip converted in stretches on a Dask cluster: a scheduler and workers started by the tests as
separate processes on the loopback address, and stopped after them, whatever happens."""

import os
import shutil
import signal
import subprocess
import sys
import threading
import time

import cloudpickle
import pytest

import frc
from conftest import decoded_frames, make_clip, probe, stream_packets

distributed = pytest.importorskip("distributed",
                                  reason="Dask is not installed (Debian: python3-distributed)")

CLIP_FRAMES = 60  # two seconds of 29.97
PAL_FRAMES = len(frc.cadence("30000/1001", "25", CLIP_FRAMES))
STARTUP_SECONDS = 60

# The functions the tests run on the scheduler and the workers travel by value: those processes
# cannot import this file.
cloudpickle.register_pickle_by_value(sys.modules[__name__])


class Cluster:
    """A scheduler on 127.0.0.1 (on a port it picks free, told through its scheduler file) and
    workers of one thread each, without nannies, so that killing a worker's process kills the
    worker. stop() ends every process it started."""

    def __init__(self, folder):
        self.folder = folder
        self.processes = []
        self.scheduler_file = folder / "scheduler.json"
        self._start([sys.executable, "-m", "distributed.cli.dask_scheduler", "--host",
                     "127.0.0.1", "--port", "0", "--no-dashboard", "--dashboard-address",
                     "127.0.0.1:0", "--scheduler-file", str(self.scheduler_file)], "scheduler")
        deadline = time.monotonic() + STARTUP_SECONDS
        while not self.scheduler_file.exists():
            assert time.monotonic() < deadline, "the scheduler did not start"
            assert self.processes[0].poll() is None, "the scheduler ended"
            time.sleep(0.05)
        self.client = None

    def _start(self, command, name):
        log = open(self.folder / f"{name}.log", "w")
        self.processes.append(subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                                               stdin=subprocess.DEVNULL))
        log.close()

    def add_workers(self, count, prefix=()):
        for _ in range(count):
            self._start([*prefix, sys.executable, "-m", "distributed.cli.dask_worker",
                         "--scheduler-file", str(self.scheduler_file), "--no-nanny",
                         "--nthreads", "1", "--no-dashboard", "--host", "127.0.0.1"],
                        f"worker{len(self.processes)}")

    def connect(self, workers):
        self.client = distributed.Client(scheduler_file=str(self.scheduler_file), timeout=30)
        self.client.wait_for_workers(workers, timeout=STARTUP_SECONDS)
        return self.client

    @property
    def address(self):
        return self.client.scheduler.address

    def stop(self):
        if self.client is not None:
            self.client.close()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


@pytest.fixture
def start_cluster(tmp_path_factory):
    """Starts clusters for a test, and stops them after it, passed or failed."""
    clusters = []

    def start(workers, prefix=()):
        cluster = Cluster(tmp_path_factory.mktemp("cluster"))
        clusters.append(cluster)
        cluster.add_workers(workers, prefix)
        cluster.connect(workers)
        return cluster

    yield start
    for cluster in clusters:
        cluster.stop()


@pytest.fixture(scope="module")
def three_workers(tmp_path_factory):
    cluster = Cluster(tmp_path_factory.mktemp("cluster"))
    try:
        cluster.add_workers(3)
        cluster.connect(3)
        yield cluster
    finally:
        cluster.stop()


@pytest.fixture(scope="module")
def clip(tmp_path_factory):
    if not (shutil.which("ffmpeg") and shutil.which("ffprobe")):
        pytest.skip("ffmpeg is not installed")
    folder = tmp_path_factory.mktemp("clip")
    return make_clip(folder / "ntsc.mkv", "30000/1001", CLIP_FRAMES)


@pytest.fixture(scope="module")
def one_pass(clip, tmp_path_factory):
    """The clip converted to 25 in one pass, losslessly."""
    output = tmp_path_factory.mktemp("one-pass") / "pal.mkv"
    frc.convert_file(clip, output, "25", codec="ffv1")
    return output


def frc_module(*arguments):
    result = subprocess.run([sys.executable, "-m", "frc", *map(str, arguments)],
                            capture_output=True, text=True, check=False)
    return result.returncode, result.stderr


def test_stretches_on_three_workers_give_the_frames_of_one_pass(three_workers, clip, one_pass,
                                                                tmp_path):
    output = tmp_path / "pal.mkv"
    status, messages = frc_module(clip, output, "--rate", "25", "--codec", "ffv1",
                                  "--scheduler", three_workers.address, "--chunk-seconds", "0.3")
    assert status == 0, messages
    assert "output frames at 25/1" in messages and "in 7 stretches" in messages
    frames = decoded_frames(output)
    assert len(frames) == int(probe(output)["nb_read_frames"]) == PAL_FRAMES
    assert frames == decoded_frames(one_pass), "the same pictures at the same times"
    assert stream_packets(output, "audio") == stream_packets(clip, "audio")
    assert probe(output)["field_order"] == "tt"


def test_a_local_cluster_gives_the_same_frames(clip, one_pass, tmp_path):
    output = tmp_path / "pal.mkv"
    status, messages = frc_module(clip, output, "--rate", "25", "--codec", "ffv1", "--workers",
                                  "2", "--quiet")
    assert (status, messages) == (0, "")
    assert decoded_frames(output) == decoded_frames(one_pass)


def hold_stretches_until(go):
    """Run on a worker: its stretches wait there until the file `go` exists, so that a test can
    act while they are under way, however fast or loaded the machine is."""
    import frc._files as files

    encode_stretch = files.encode_stretch

    def held(*arguments):
        deadline = time.monotonic() + STARTUP_SECONDS
        while not os.path.exists(go) and time.monotonic() < deadline:
            time.sleep(0.005)
        return encode_stretch(*arguments)

    # The client sends the task by reference, so the worker looks it up here.
    files.encode_stretch = held


def test_a_worker_killed_in_mid_run(start_cluster, clip, one_pass, tmp_path):
    cluster = start_cluster(3)
    client = cluster.client
    processes = client.run(os.getpid)
    go = cluster.folder / "go"
    client.run(hold_stretches_until, str(go))
    output = tmp_path / "pal.mkv"
    outcome = {}

    def convert():
        try:
            outcome["result"] = frc.convert_file(clip, output, "25", codec="ffv1", client=client,
                                                 chunk_seconds=0.1)
        except frc.ConversionError as error:
            outcome["error"] = error

    converting = threading.Thread(target=convert)
    converting.start()
    victim = None
    deadline = time.monotonic() + STARTUP_SECONDS
    while victim is None and converting.is_alive() and time.monotonic() < deadline:
        busy = [worker for worker, tasks in client.processing().items()
                if any(str(task).startswith("frc-stretch") for task in tasks)]
        if busy:
            victim = busy[0]
            os.kill(processes[victim], signal.SIGKILL)
        time.sleep(0.005)
    go.touch()
    converting.join(timeout=STARTUP_SECONDS)
    assert not converting.is_alive()
    assert victim is not None, "the conversion ended before a worker had a stretch"
    if "error" in outcome:
        # Dask gave up on the stretch: then the error says so, and there is no output.
        assert "failed on the cluster" in str(outcome["error"])
        assert not output.exists()
    else:
        assert outcome["result"].stretches == 21
        assert decoded_frames(output) == decoded_frames(one_pass)
    assert os.listdir(tmp_path) == (["pal.mkv"] if "result" in outcome else [])


def test_workers_that_cannot_read_the_input_are_named_before_any_work(start_cluster, clip,
                                                                      tmp_path):
    # One worker sees the machine as another would: the clip's folder is empty for it (a
    # mount namespace of its own, with an empty folder mounted over that one).
    hidden = tmp_path / "hidden"
    hidden.mkdir()
    shutil.copy(clip, hidden / "ntsc.mkv")
    unshare = shutil.which("unshare")
    probe_mount = subprocess.run(
        [unshare or "unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
         f"mount -t tmpfs none '{hidden}'"], capture_output=True, check=False)
    if unshare is None or probe_mount.returncode != 0:
        pytest.skip("no mount namespace for a worker here (unshare --user --mount)")
    prefix = (unshare, "--user", "--map-root-user", "--mount", "sh", "-c",
              f"mount -t tmpfs none '{hidden}' && exec \"$@\"", "worker")
    cluster = start_cluster(1, prefix)
    cluster.add_workers(1)
    cluster.client.wait_for_workers(2, timeout=STARTUP_SECONDS)
    blind = [worker for worker, seen in
             cluster.client.run(os.path.exists, str(hidden / "ntsc.mkv")).items() if not seen]
    assert len(blind) == 1
    output = tmp_path / "pal.mkv"
    status, messages = frc_module(hidden / "ntsc.mkv", output, "--rate", "25", "--scheduler",
                                  cluster.address)
    assert status == 1
    assert messages == (f"frc: the cluster's workers cannot read {hidden / 'ntsc.mkv'}: "
                        f"{blind[0]} (No such file or directory); every worker must see the "
                        "input under the same path\n")
    assert not output.exists()
    assert cluster.client.run_on_scheduler(stretches_given_out) == 0


def stretches_given_out(dask_scheduler):
    """How many stretches the scheduler ever saw: its log of transitions names every task."""
    return sum(str(entry.key).startswith("frc-stretch") for entry in dask_scheduler.transition_log)
