"""Converters on several threads at once: the library runs without the interpreter's lock, each
converter on its own, and every thread gets the frames it would get alone."""

import threading

import numpy

import frc
from conftest import convert_all, tagged_picture

W, H = 64, 32
THREADS = 6
FRAMES = 48


def convert(rates, first):
    converter = frc.Converter(W, H, "I420", *rates)
    size = converter.frame_size
    return [(f.start, f.tobytes()) for f in
            convert_all(converter, [tagged_picture(first + i, size, W) for i in range(FRAMES)])]


def test_separate_converters_at_once():
    rates = [("24000/1001", "30000/1001"), ("30000/1001", 25), (50, 25)]
    jobs = [(rates[i % len(rates)], 10 * i) for i in range(THREADS)]
    alone = [convert(*job) for job in jobs]
    results = [None] * THREADS
    start = threading.Barrier(THREADS)

    def work(slot):
        start.wait()
        results[slot] = convert(*jobs[slot])

    threads = [threading.Thread(target=work, args=(slot,)) for slot in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == alone


def test_one_converter_shared_by_threads_takes_turns():
    # Pushes from several threads into one converter are not interleaved inside the library:
    # every frame goes in whole, and the stream stays consistent.
    converter = frc.Converter(W, H, "GRAY", 25, 25)
    picture = tagged_picture(0, converter.frame_size, W)
    outputs = []
    lock = threading.Lock()

    def work():
        for _ in range(50):
            frames = converter.push(picture)
            with lock:
                outputs.extend(frames)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    outputs += converter.flush()
    assert converter.frames_in == 200
    assert sorted(f.start for f in outputs) == [i * 400_000 for i in range(200)]
    assert all(numpy.array_equal(f, picture) for f in outputs)
