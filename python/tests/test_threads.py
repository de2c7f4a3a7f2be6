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


def test_threads_sharing_a_converter_get_their_own_arrays_back():
    # At equal rates each push gives back the frame it put in. Every thread pushes arrays of
    # its own element type and shape, marked with its own number, and each output frame must
    # come back as that thread's array, whatever the other threads pushed meanwhile.
    converter = frc.Converter(W, H, "GRAY", 25, 25)
    size = converter.frame_size
    shapes = [(numpy.uint8, (H, W)), (numpy.uint16, (H, W // 2)), (numpy.uint8, (size,)),
              (numpy.uint32, (H // 2, W // 2))]
    pictures = [tagged_picture(slot, size, W).view(dtype).reshape(shape)
                for slot, (dtype, shape) in enumerate(shapes)]
    pushes = 300
    wrong = [[] for _ in shapes]
    start = threading.Barrier(len(shapes))

    def work(slot):
        picture = pictures[slot]
        start.wait()
        for push in range(pushes):
            for frame in converter.push(picture):
                if (frame.dtype, frame.shape) != (picture.dtype, picture.shape) or \
                        frame.tobytes() != picture.tobytes():
                    wrong[slot].append((push, frame.dtype, frame.shape))

    threads = [threading.Thread(target=work, args=(slot,)) for slot in range(len(shapes))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert [len(frames) for frames in wrong] == [0] * len(shapes), [w[:3] for w in wrong]
    assert converter.frames_out == converter.frames_in == pushes * len(shapes)


def test_getters_answer_while_other_threads_push():
    # The getters read a copy of the counters and settings, never waiting for a push: what they
    # read is always a state the stream was in, and the counters never go back.
    converter = frc.Converter(W, H, "I420", "24000/1001", "30000/1001")
    picture = tagged_picture(0, converter.frame_size, W)
    done = threading.Event()
    readings = []

    def push():
        for _ in range(100):
            converter.push(picture)

    def read():
        while not done.is_set():
            readings.append((converter.frames_in, converter.frames_out, converter.woven,
                             converter.frame_size, converter.out_rate))

    pushers = [threading.Thread(target=push) for _ in range(2)]
    reader = threading.Thread(target=read)
    reader.start()
    for thread in pushers:
        thread.start()
    for thread in pushers:
        thread.join()
    done.set()
    reader.join()
    readings.append((converter.frames_in, converter.frames_out, converter.woven,
                     converter.frame_size, converter.out_rate))
    assert readings[-1][:2] == (200, 250)
    assert all(x <= y for a, b in zip(readings, readings[1:]) for x, y in zip(a[:3], b[:3]))
    assert {r[3:] for r in readings} == {(converter.frame_size, converter.out_rate)}
