#include "converter.h"

#include <string>
#include <utility>

#include "arguments.h"
#include "frontend/cadence.h"
#include "frontend/error.h"

namespace frc::python {

namespace {

// The bytes of a buffer, which must be C-contiguous to be one picture without a copy.
std::size_t contiguous_bytes(const py::buffer_info& info) {
    py::ssize_t step = info.itemsize;
    for (py::ssize_t axis = info.ndim - 1; axis >= 0; --axis) {
        const auto index = static_cast<std::size_t>(axis);
        if (info.shape[index] != 1 && info.strides[index] != step) {
            throw frontend::Error(
                "the frame is not C-contiguous (a slice or a transposed array): pass "
                "numpy.ascontiguousarray(frame), or give the line length as in_stride");
        }
        step *= info.shape[index];
    }
    return static_cast<std::size_t>(info.size * info.itemsize);
}

// What the capsule of an output array owns: the picture's memory, which goes back to the pool
// when the array is freed.
struct ArrayMemory {
    std::shared_ptr<PicturePool> pool;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size;
};

frc_frame_times frame_times(std::optional<std::int64_t> start, std::optional<std::int64_t> stop) {
    if (stop && !start) throw frontend::Error("a stop time needs a start time");
    frc_frame_times times{};
    times.time_mode = !start ? FRC_TIME_MODE_NONE : stop ? FRC_TIME_MODE_BOTH : FRC_TIME_MODE_START;
    times.start = start.value_or(0);
    times.stop = stop.value_or(0);
    return times;
}

}  // namespace

frc_v_settings converter_settings(const ConverterOptions& options) {
    frc_v_settings settings = frontend::make_settings(
        options.in_rate,
        options.flags.field_doubling ? std::nullopt : std::optional(options.out_rate),
        options.flags, options.format);
    return settings;
}

std::int32_t input_frame_size(const ConverterOptions& options) {
    return frontend::input_layout(options.format).frame_size;
}

Converter::Converter(const ConverterOptions& options)
    : options_(options),
      frame_size_(input_frame_size(options)),
      store_(std::make_shared<PicturePool>()),
      frame_type_(py::module_::import("frc._frame").attr("Frame")) {
    conversion_.emplace(converter_settings(options), store_);
}

frontend::Conversion& Converter::conversion() {
    if (!conversion_) throw frontend::Error("the converter is closed");
    return *conversion_;
}

py::list Converter::push(const py::buffer& frame, const py::object& start, const py::object& stop) {
    const frc_frame_times times =
        frame_times(time_argument(start, "start"), time_argument(stop, "stop"));
    const py::buffer_info info = frame.request();
    const std::size_t bytes = contiguous_bytes(info);
    const auto* data = static_cast<const std::uint8_t*>(info.ptr);
    // Made before the conversion: nothing may fail between the library's work and the frames.
    ArrayShape shape{py::dtype(info), info.shape, bytes};
    std::vector<StoredPicture> pictures;
    {
        py::gil_scoped_release unlocked;
        const std::lock_guard lock(mutex_);
        frontend::Conversion& stream = conversion();
        if (stream.ended())
            throw frontend::Error("the stream has ended with flush(): reset() starts another");
        if (bytes < static_cast<std::size_t>(frame_size_)) {
            throw frontend::Error("the frame holds " + std::to_string(bytes) +
                                  " bytes, less than one picture of " +
                                  std::to_string(frame_size_));
        }
        stream.put(data, times);
        counters_ = stream.counters();
        pictures = store_.take();
    }
    shape_ = std::move(shape);
    return frames_of(std::move(pictures));
}

py::list Converter::flush() {
    std::vector<StoredPicture> pictures;
    {
        py::gil_scoped_release unlocked;
        const std::lock_guard lock(mutex_);
        frontend::Conversion& stream = conversion();
        stream.finish();
        counters_ = stream.counters();
        pictures = store_.take();
    }
    return frames_of(std::move(pictures));
}

void Converter::reset() {
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(mutex_);
    conversion().restart();
    store_.take();  // pictures held back by a failure belong to the old stream
    counters_ = {};
}

void Converter::update(const ConverterOptions& options) {
    const frc_v_settings settings = converter_settings(options);
    const std::int32_t frame_size = input_frame_size(options);
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(mutex_);
    conversion().update(settings);
    options_ = options;
    frame_size_ = frame_size;
}

void Converter::close() {
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(mutex_);
    conversion_.reset();
    store_.take();
}

ConverterOptions Converter::options() const {
    const std::lock_guard lock(mutex_);
    return options_;
}

std::int32_t Converter::frame_size() const {
    const std::lock_guard lock(mutex_);
    return frame_size_;
}

frontend::Rate Converter::input_rate() const {
    const std::lock_guard lock(mutex_);
    return options_.in_rate;
}

frontend::Rate Converter::output_rate() const {
    const std::lock_guard lock(mutex_);
    return frontend::output_rate(converter_settings(options_));
}

frontend::Counters Converter::counters() const {
    const std::lock_guard lock(mutex_);
    return counters_;
}

py::list Converter::frames_of(std::vector<StoredPicture> pictures) const {
    py::list frames;
    for (StoredPicture& picture : pictures) {
        std::uint8_t* bytes = picture.bytes.get();
        auto memory = std::make_unique<ArrayMemory>(
            ArrayMemory{store_.pool(), std::move(picture.bytes), picture.size});
        const py::capsule owner(memory.get(), [](void* record) {
            const std::unique_ptr<ArrayMemory> freed(static_cast<ArrayMemory*>(record));
            freed->pool->give_back(std::move(freed->bytes), freed->size);
        });
        memory.release();
        const py::array array =
            picture.size == shape_.bytes
                ? py::array(shape_.dtype, shape_.shape, {}, bytes, owner)
                : py::array(py::dtype::of<std::uint8_t>(), {static_cast<py::ssize_t>(picture.size)},
                            {}, bytes, owner);
        py::object frame = array.attr("view")(frame_type_);
        const frontend::ConvertedFrame& converted = picture.frame;
        frame.attr("index") = converted.index;
        frame.attr("start") = converted.start;
        frame.attr("stop") = converted.stop;
        frame.attr("even") = converted.origin.even;
        frame.attr("odd") = converted.origin.odd;
        frame.attr("whole") = converted.origin.whole();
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
    cadence.finish();
    return rows;
}

}  // namespace frc::python
