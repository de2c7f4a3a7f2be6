#!/usr/bin/env python3
"""Times the Python module frc against the frc program on one synthetic 1080p I420 clip of 240
frames, converted from 23.976 to 29.97. The module reads the raw clip through numpy.memmap and
writes every output array to /dev/null; frc --raw reads the same file and writes to /dev/null.
Each run is a process of its own, the two alternating RUNS times; the medians are compared, and
for the module also the time of its conversion loop alone (without starting Python). Run by
hand, never by CI:

    /usr/bin/python3 bench/compare-python.py [BUILD]      (default build/release)

RUNS (default 11) sets the repetitions, WORK (default /var/tmp/frc-compare) where the clip is
made and kept for the next run.
"""

import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT, FRAMES = 1920, 1080, 240

# The module's side of one run: prints the seconds of the conversion loop.
MODULE_RUN = """
import sys, time, numpy, frc
clip = numpy.memmap(sys.argv[1], numpy.uint8, "r").reshape(-1, %d * 3 // 2, %d)
began = time.perf_counter()
converter = frc.Converter(%d, %d, "I420", "24000/1001", "30000/1001")
with open("/dev/null", "wb") as sink:
    for picture in clip:
        for out in converter.push(picture):
            sink.write(out)
    for out in converter.flush():
        sink.write(out)
assert converter.frames_out == 300, converter.frames_out
print(time.perf_counter() - began)
""" % (HEIGHT, WIDTH, WIDTH, HEIGHT)


def timed(command, environment=None):
    began = time.perf_counter()
    result = subprocess.run(command, capture_output=True, text=True, env=environment, check=True)
    return time.perf_counter() - began, result.stdout


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
    frc_program = os.path.join(build, "tools", "frc")
    runs = int(os.environ.get("RUNS", "11"))
    work = os.environ.get("WORK", "/var/tmp/frc-compare")
    os.makedirs(work, exist_ok=True)
    clip = os.path.join(work, "clip.yuv")
    if not os.path.exists(clip) or os.path.getsize(clip) != WIDTH * HEIGHT * 3 // 2 * FRAMES:
        print(f"compare-python: making the clip in {work}")
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                        f"testsrc2=size={WIDTH}x{HEIGHT}:rate=24000/1001", "-frames:v",
                        str(FRAMES), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", clip],
                       check=True)
    with open(clip, "rb") as file:  # into the page cache
        while file.read(1 << 24):
            pass

    environment = dict(os.environ, PYTHONPATH=os.path.join(build, "python"))
    frc_command = [frc_program, "--raw", "--quiet", "--fourcc", "I420", "--size",
                   f"{WIDTH}x{HEIGHT}", "--in-rate", "24000/1001", "--rate", "30000/1001", clip,
                   "/dev/null"]
    module_command = [sys.executable, "-c", MODULE_RUN, clip]
    startup_command = [sys.executable, "-c", "import numpy, frc"]
    frc_times, module_times, loop_times, startup_times = [], [], [], []
    for _ in range(runs):
        frc_times.append(timed(frc_command)[0])
        seconds, output = timed(module_command, environment)
        module_times.append(seconds)
        loop_times.append(float(output))
        startup_times.append(timed(startup_command, environment)[0])

    frc_median = statistics.median(frc_times)
    print(f"1080p I420, {FRAMES} frames 23.976 to 29.97, medians of {runs} runs; "
          f"load average {os.getloadavg()[0]:.1f}")
    print(f"  frc program                    {frc_median:6.3f} s")
    for name, values in [("module, whole python3 process", module_times),
                         ("module, conversion loop alone", loop_times),
                         ("python3 start and import alone", startup_times)]:
        median = statistics.median(values)
        print(f"  {name:30} {median:6.3f} s   ({median / frc_median:.2f} x frc)")


if __name__ == "__main__":
    main()
