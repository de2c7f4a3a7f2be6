#!/usr/bin/env python3
"""Times python3 -m frc's conversion of a file in one process against a local Dask cluster of 2, 4
and 8 worker processes: a 1080p H.264 clip of two minutes at 23.976 with a sine tone, made by
ffmpeg (testsrc2, a keyframe every two seconds), converted to 29.97 into H.264 (libx264 with its
own defaults, at the input's bit rate). Each run writes a file of its own; the table gives the
wall time of the conversion (the cluster's start not counted), the speed-up against one process,
and the shares of the stretches' working time spent decoding, converting the frame rate and
encoding (with writing), summed over the stretches. Every output is checked to hold the frames of one pass (count, rate, field
order). Run by hand, never by CI:

    /usr/bin/python3 bench/python-cluster.py [BUILD]      (default build/release)

WORKERS (default "2 4 8") names the cluster sizes, SECONDS (default 120) the clip's length,
WORK (default /var/tmp/frc-cluster) where the clip is made and kept for the next run.
"""

import json
import logging
import math
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_clip(path, seconds):
    frames = math.ceil(seconds * 24000 / 1001)  # at least `seconds` long
    print(f"python-cluster: making {path} ({frames} frames)", flush=True)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=1920x1080:rate=24000/1001", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=48000", "-frames:v", str(frames), "-t",
                    str(seconds + 0.05), "-c:v", "libx264", "-preset", "veryfast", "-g", "48",
                    "-pix_fmt", "yuv420p", "-c:a", "aac", path], check=True)
    return frames


def probed(path):
    output = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                             "-show_entries", "stream=r_frame_rate,nb_read_packets,field_order",
                             "-of", "json", path], capture_output=True, text=True, check=True)
    return json.loads(output.stdout)["streams"][0]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
    sys.path.insert(0, os.path.join(build, "python"))
    os.environ["PYTHONPATH"] = os.pathsep.join(
        [os.path.join(build, "python")] + os.environ.get("PYTHONPATH", "").split(os.pathsep))
    import frc
    from distributed import Client, LocalCluster

    sizes = [int(n) for n in os.environ.get("WORKERS", "2 4 8").split()]
    seconds = float(os.environ.get("SECONDS", "120"))
    work = os.environ.get("WORK", "/var/tmp/frc-cluster")
    os.makedirs(work, exist_ok=True)
    clip = os.path.join(work, f"film-{seconds:g}s.mp4")
    if not os.path.exists(clip):
        make_clip(clip, seconds)
    expected = None
    rows = []
    for workers in [1] + sizes:
        output = os.path.join(work, f"ntsc-{workers}.mp4")
        load = os.getloadavg()[0]
        if workers == 1:
            result = frc.convert_file(clip, output, "30000/1001", codec="h264")
        else:
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                              host="127.0.0.1", dashboard_address="127.0.0.1:0",
                              silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
                result = frc.convert_file(clip, output, "30000/1001", codec="h264",
                                          client=client)
        stream = probed(output)
        expected = expected or result.frames_out
        assert int(stream["nb_read_packets"]) == result.frames_out == expected, stream
        assert stream["r_frame_rate"] == "30000/1001" and stream["field_order"] == "tt", stream
        working = result.decode_seconds + result.convert_seconds + result.encode_seconds
        shares = [part / working for part in (result.decode_seconds, result.convert_seconds,
                                              result.encode_seconds)]
        rows.append((workers, result.stretches, result.seconds, shares, load,
                     os.getloadavg()[0]))
        print(f"python-cluster: {workers} workers: {result.summary()}", flush=True)
    print(f"\n{expected} output frames of {clip}")
    print("workers           stretches  wall time  speed-up   decoding  converting  encoding"
          "  load before/after")
    single = rows[0][2]
    for workers, stretches, wall, shares, before, after in rows:
        name = "1 (one process)" if workers == 1 else str(workers)
        decoding, converting, encoding = (f"{100 * share:.1f} %" for share in shares)
        print(f"{name:<17} {stretches:>9}  {wall:7.1f} s  {single / wall:6.2f} x  {decoding:>9}  "
              f"{converting:>10}  {encoding:>8}  {before:7.1f} / {after:.1f}")


if __name__ == "__main__":
    main()
