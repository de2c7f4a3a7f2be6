/*
 * Runs a stream of pictures from Python through the frontend's Conversion and hands the results
 * back as numpy arrays. The conversion leaves its output in the PictureStore; push() and flush()
 * take it out under the converter's lock, then, holding the interpreter's lock again, wrap it in
 * arrays that return their memory to the pool when freed. Changed options are tried on a copy,
 * which is published for the getters only once the stream has accepted it. cadence_rows() stands
 * apart and runs the cadence without pictures.
 */
#include "converter.h"

#include <pybind11/numpy.h>

#include <string>
#include <utility>

#include "frontend/cadence.h"
#include "frontend/error.h"
#include "frontend/tracer.h"

namespace frc::python {

namespace {

// What the capsule of an output array owns: the picture's memory, which goes back to the pool
// when the array is freed.
struct ArrayMemory {
    // Shared, because an array may outlive the converter and still needs its pool when it is
    // freed.
    std::shared_ptr<PicturePool> pool;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size;
};

// A start of 0 counts as given: the optional is tested, not its value.
frc_frame_times frame_times(std::optional<std::int64_t> start, std::optional<std::int64_t> stop) {
    if (stop && !start) throw frontend::Error("a stop time needs a start time");
    frc_frame_times times{};
    times.time_mode = !start ? FRC_TIME_MODE_NONE : stop ? FRC_TIME_MODE_BOTH : FRC_TIME_MODE_START;
    times.start = start.value_or(0);
    times.stop = stop.value_or(0);
    return times;
}

// A stretch as a clip has one: from its first frame on, ending no earlier than it starts.
void check_stretch(const frontend::Stretch& stretch) {
    if (stretch.first_frame < 0) throw frontend::Error("first_frame must not be negative");
    if (stretch.from < 0) throw frontend::Error("start must not be negative: a clip starts at 0");
    if (stretch.to && *stretch.to < stretch.from)
        throw frontend::Error("the stretch ends before it starts: end is below start");
}

}  // namespace

frc_v_settings converter_settings(const ConverterOptions& options) {
    frc_v_settings settings = frontend::make_settings(
        options.in_rate,
        options.flags.field_doubling ? std::nullopt : std::optional(options.out_rate),
        options.flags, options.format);
    return settings;
}

Converter::Converter(const ConverterOptions& options)
    : store_(std::make_shared<PicturePool>()),
      frame_type_(py::module_::import("frc._frame").attr("Frame")) {
    check_stretch(options.stretch);
    // Built here rather than in the initialiser list, so that a bad stretch is refused first. The
    // frame handler is empty because the output is collected through store_.
    conversion_.emplace(converter_settings(options), store_, frontend::Conversion::FrameHandler{},
                        options.stretch);
    publish(options);
}

// Walks from the last axis outwards, tracking the stride that packed data would have. A uint8
// array of shape (720, 640) must show 1 and then 640; its slice [:, ::2] has a last stride of 2
// and is refused.
Converter::ArrayShape Converter::shape_of(const py::buffer_info& info) {
    // A buffer must be C-contiguous to be one picture without a copy.
    py::ssize_t step = info.itemsize;
    for (py::ssize_t axis = info.ndim - 1; axis >= 0; --axis) {
        const auto index = static_cast<std::size_t>(axis);
        // The stride of an axis of length 1 is not needed to reach any element, so its value is
        // ignored.
        if (info.shape[index] != 1 && info.strides[index] != step) {
            throw frontend::Error(
                "the frame is not C-contiguous (a slice or a transposed array): pass "
                "numpy.ascontiguousarray(frame), or give the line length as in_stride");
        }
        step *= info.shape[index];
    }
    return {info.format, info.itemsize, info.shape,
            static_cast<std::size_t>(info.size * info.itemsize)};
}

frontend::Conversion& Converter::conversion() {
    if (!conversion_) throw frontend::Error("the converter is closed");
    return *conversion_;
}

const frontend::Conversion& Converter::conversion() const {
    if (!conversion_) throw frontend::Error("the converter is closed");
    return *conversion_;
}

void Converter::publish(const ConverterOptions& options) {
    const frontend::Conversion& stream = *conversion_;
    const std::lock_guard lock(state_mutex_);
    state_.options = options;
    state_.frame_size = stream.frame_size();
    state_.output_rate = frontend::output_rate(stream.settings());
    state_.interlace = frontend::output_interlace(stream.settings());
    state_.counters = stream.counters();
    state_.complete = stream.complete();
}

void Converter::publish_progress() {
    const std::lock_guard lock(state_mutex_);
    state_.counters = conversion_->counters();
    state_.complete = conversion_->complete();
}

Converter::State Converter::state() const {
    const std::lock_guard lock(state_mutex_);
    return state_;
}

py::list Converter::push(const py::buffer& frame, std::optional<std::int64_t> start,
                         std::optional<std::int64_t> stop) {
    const frc_frame_times times = frame_times(start, stop);
    // The view is held until push() returns, which keeps info.ptr valid while the interpreter's
    // lock is released.
    const py::buffer_info info = frame.request();
    // Made before the conversion: nothing may fail between the library's work and the frames.
    const ArrayShape shape = shape_of(info);
    // Copied here, where a failed allocation costs nothing, so that only a swap is left after
    // put(). A frame that put() refuses leaves last_shape_ as it was.
    ArrayShape kept = shape;
    const auto* data = static_cast<const std::uint8_t*>(info.ptr);
    std::vector<StoredPicture> pictures;
    {
        // The interpreter's lock is given up before mutex_ is awaited. A thread waiting for mutex_
        // while keeping it would hang together with a holder of mutex_ that needs the interpreter.
        // Leaving the block frees mutex_ first, for the same reason.
        py::gil_scoped_release unlocked;
        const std::lock_guard lock(mutex_);
        frontend::Conversion& stream = conversion();
        if (stream.ended())
            throw frontend::Error("the stream has ended with flush(): reset() starts another");
        // put() is given no length, so the size has to be checked before it. A buffer larger than
        // one picture is accepted.
        if (shape.bytes < static_cast<std::size_t>(stream.frame_size())) {
            throw frontend::Error("the frame holds " + std::to_string(shape.bytes) +
                                  " bytes, less than one picture of " +
                                  std::to_string(stream.frame_size()));
        }
        stream.put(data, times);
        std::swap(last_shape_, kept);
        pictures = store_.take();
        publish_progress();
    }
    // The pictures of this push are shaped by this push's array, whatever other threads have
    // pushed since.
    return frames_of(std::move(pictures), shape);
}

py::list Converter::flush() {
    std::vector<StoredPicture> pictures;
    ArrayShape shape;
    {
        py::gil_scoped_release unlocked;
        const std::lock_guard lock(mutex_);
        frontend::Conversion& stream = conversion();
        // Before any push this is the default shape of 0 bytes, which matches no real picture, so
        // frames would come out flat.
        shape = last_shape_;
        stream.finish();
        pictures = store_.take();
        publish_progress();
    }
    return frames_of(std::move(pictures), shape);
}

void Converter::reset(const Change& change) {
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(mutex_);
    frontend::Conversion& stream = conversion();
    ConverterOptions options = state().options;
    change(options);
    check_stretch(options.stretch);
    // Only the stretch reaches the stream here. A change that touched other options would show in
    // the getters without taking effect.
    stream.restart(options.stretch);
    store_.take();  // pictures held back by a failure belong to the old stream
    publish(options);
}

std::pair<std::int64_t, std::optional<std::int64_t>> Converter::frames_needed(
    std::optional<std::int64_t> clip_frames) const {
    if (clip_frames && *clip_frames < 0) throw frontend::Error("clip_frames must not be negative");
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(mutex_);
    const frontend::FrameRange range =
        frontend::frames_needed(conversion().settings(), state().options.stretch, clip_frames);
    // range.last is inclusive and the returned stop is not: a last frame of 239 gives 240. With no
    // last frame known, stop is clip_frames, which may itself be empty.
    return {range.first, range.last ? std::optional(*range.last + 1) : clip_frames};
}

void Converter::update(const Change& change) {
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(mutex_);
    frontend::Conversion& stream = conversion();
    ConverterOptions options = state().options;
    change(options);
    // A refusal throws before anything is replaced: the conversion and its options stand.
    stream.update(converter_settings(options));
    publish(options);
}

// Waits for a call in progress. Arrays already returned keep their memory, since each owns its
// bytes through its capsule.
void Converter::close() {
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(mutex_);
    conversion_.reset();
    store_.take();
}

py::list Converter::frames_of(std::vector<StoredPicture> pictures, const ArrayShape& shape) const {
    py::list frames;
    if (pictures.empty()) return frames;
    const py::dtype dtype(py::buffer_info(nullptr, shape.itemsize, shape.format, 0, {}, {}));
    for (StoredPicture& picture : pictures) {
        std::uint8_t* bytes = picture.bytes.get();
        auto memory = std::make_unique<ArrayMemory>(
            ArrayMemory{store_.pool(), std::move(picture.bytes), picture.size});
        // Until the capsule exists, `memory` still owns the record, so a throw here frees it.
        // release() must follow directly, or both would free the record.
        const py::capsule owner(memory.get(), [](void* record) {
            const std::unique_ptr<ArrayMemory> freed(static_cast<ArrayMemory*>(record));
            freed->pool->give_back(std::move(freed->bytes), freed->size);
        });
        memory.release();
        // Naming an owner makes py::array refer to the bytes instead of copying them. A uint8
        // input of shape (720, 640) holds 460800 bytes: a picture of that size takes its shape,
        // one of 506880 bytes comes out flat.
        const py::array array =
            picture.size == shape.bytes
                ? py::array(dtype, shape.shape, {}, bytes, owner)
                : py::array(py::dtype::of<std::uint8_t>(), {static_cast<py::ssize_t>(picture.size)},
                            {}, bytes, owner);
        // A plain ndarray accepts no new attributes, so the view as Frame has to come before they
        // are set. It shares the array's memory.
        py::object frame = array.attr("view")(frame_type_);
        const frontend::ConvertedFrame& converted = picture.frame;
        frame.attr("index") = converted.index;
        frame.attr("start") = converted.start;
        frame.attr("stop") = converted.stop;
        frame.attr("even") = converted.origin.even;
        frame.attr("odd") = converted.origin.odd;
        frame.attr("whole") = converted.origin.whole();
        frame.attr("kind") = frontend::origin_kind(converted.origin);
        frames.append(std::move(frame));
    }
    return frames;
}

std::vector<frontend::ConvertedFrame> cadence_rows(frontend::Rate in_rate, frontend::Rate out_rate,
                                                   const frontend::ConversionFlags& flags,
                                                   std::int64_t frames) {
    if (frames <= 0) throw frontend::Error("frames must be above zero");
    std::vector<frontend::ConvertedFrame> rows;
    frontend::Cadence cadence(
        frontend::cadence_settings(
            in_rate, flags.field_doubling ? std::nullopt : std::optional(out_rate), flags),
        [&rows](const frontend::ConvertedFrame& frame) { rows.push_back(frame); });
    frc_frame_times times{};
    times.time_mode = FRC_TIME_MODE_NONE;
    for (std::int64_t frame = 0; frame < frames; ++frame) cadence.put(times);
    // The rows are complete only after finish(), which hands over the frames still due.
    cadence.finish();
    return rows;
}

}  // namespace frc::python
