#include "frc/converter.h"

#include <cmath>
#include <cstring>

#include "frc/errors.h"
#include "frc/rate.h"

namespace frc::tool {

PictureWriter::PictureWriter(ByteOutput& output, std::string frame_header, bool clear)
    : output_(output), frame_header_(std::move(frame_header)), clear_(clear) {}

std::uint8_t* PictureWriter::acquire(std::uint32_t size) noexcept {
    if (failure_) return nullptr;
    try {
        reserved_ = frame_header_.size() + size;
        std::uint8_t* room = output_.reserve(reserved_);
        std::memcpy(room, frame_header_.data(), frame_header_.size());
        if (clear_) std::memset(room + frame_header_.size(), 0, size);
        return room + frame_header_.size();
    } catch (...) {
        failure_ = std::current_exception();
        return nullptr;
    }
}

void PictureWriter::keep() {
    output_.commit(reserved_);
}

void PictureWriter::rethrow_failure() {
    if (failure_) std::rethrow_exception(failure_);
}

bool starts_before_end(std::int64_t start, std::int64_t end) {
    return start < end - kClockSlack;
}

namespace {

// The library aligns its output clock to the first frame with a start other than 0, and a frame
// at 0 leaves the clock unaligned: a conversion whose first frame completes no output frame
// (50 to 25 frames per second) would be aligned to its second frame, and that frame lost. So
// the library sees the stream begin at this time rather than at 0, and every time that comes
// back is taken back by it.
constexpr std::int64_t kStreamOrigin = FRC_TICKS_PER_SECOND;

frc_frame_times from_origin(frc_frame_times times) {
    times.start -= kStreamOrigin;
    times.stop -= kStreamOrigin;
    return times;
}

}  // namespace

Conversion::Conversion(const frc_v_settings& settings, std::int32_t frame_size,
                       PictureWriter* writer, FrameHandler on_frame)
    : settings_(settings),
      frame_size_(frame_size),
      writer_(writer),
      on_frame_(std::move(on_frame)),
      tracer_(settings) {
    if (writer_) real_ = std::make_unique<Instance>(settings, real_sink_);
}

std::uint8_t* Conversion::RealSink::acquire(std::uint32_t size) noexcept {
    return owner_.writer_->acquire(size);
}

void Conversion::RealSink::deliver(std::int64_t start, std::int64_t stop) {
    Conversion& owner = owner_;
    if (!owner.traced_ || owner.delivered_ >= owner.traced_->size()) owner.out_of_step();
    const TracedFrame& traced = (*owner.traced_)[owner.delivered_++];
    if (traced.start != start || traced.stop != stop) owner.out_of_step();
    if (!owner.finishing_ || starts_before_end(start, *owner.end_)) owner.writer_->keep();
    owner.accept(traced);
}

void Conversion::accept(const TracedFrame& traced) {
    if (finishing_ && !starts_before_end(traced.start, *end_)) return;
    on_frame_(
        {frames_out_++, traced.start - kStreamOrigin, traced.stop - kStreamOrigin, traced.origin});
}

void Conversion::out_of_step() const {
    throw ToolError("internal error: the tracing instance fell out of step with the conversion");
}

frc_frame_times Conversion::offer(const std::uint8_t* data, frc_frame_times times,
                                  std::int64_t tag) {
    frc_frame_times traced_times = times;
    traced_ = &tracer_.put(tag, &traced_times);
    if (!real_) {
        for (const TracedFrame& traced : *traced_) accept(traced);
    } else {
        delivered_ = 0;
        if (!real_->put(data, frame_size_, &times)) {
            writer_->rethrow_failure();
            throw ToolError("the library refused input frame " + std::to_string(frames_in_) +
                            (real_->buffer_refused() ? ": no memory for an output picture"
                                                     : ": its times are out of range"));
        }
        writer_->rethrow_failure();
        if (delivered_ != traced_->size() || times.start != traced_times.start ||
            times.stop != traced_times.stop) {
            out_of_step();
        }
    }
    traced_ = nullptr;
    if (!finishing_) end_ = traced_times.stop;
    return traced_times;
}

frc_frame_times Conversion::put(const std::uint8_t* data, frc_frame_times times) {
    if (times.time_mode == FRC_TIME_MODE_NONE && frames_in_ == 0) {
        // The first frame of a stream the library times: it starts at the origin, the frames
        // after it follow on the library's running time.
        times.time_mode = FRC_TIME_MODE_START;
        times.start = 0;
    }
    if (times.time_mode != FRC_TIME_MODE_NONE) {
        times.start += kStreamOrigin;
        times.stop += kStreamOrigin;
    }
    const frc_frame_times completed = from_origin(offer(data, times, frames_in_));
    ++frames_in_;
    return completed;
}

void Conversion::finish(const std::uint8_t* last_frame) {
    // Field doubling holds nothing back: every frame is out as soon as it went in.
    if (settings_.field_doubling || !end_) return;
    finishing_ = true;
    // Two output frames past the end: far enough for the stretched frame to cover the output
    // frame that straddles the end, whatever the two rates.
    const Rate output{settings_.out_rate_num, settings_.out_rate_den};
    const auto output_frame = static_cast<std::int64_t>(std::ceil(ticks_per_frame(output)));
    frc_frame_times times{};
    times.start = *end_ + 2 * output_frame;
    times.time_mode = FRC_TIME_MODE_START;
    offer(last_frame, times, frames_in_ - 1);
}

}  // namespace frc::tool
