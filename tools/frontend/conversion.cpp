#include "frontend/conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "frontend/errors.h"
#include "frontend/rate.h"
#include "frontend/settings.h"

namespace frc::tool {

bool starts_before_end(std::int64_t start, std::int64_t end) {
    return start < end - kClockSlack;
}

namespace {

// The library aligns its output clock to the first frame with a start other than 0, and a frame
// at 0 leaves the clock unaligned: a conversion whose first frame completes no output frame
// (50 to 25 frames per second) would be aligned to its second frame, and that frame lost. So
// the library sees the stream begin at least this long after 0, and every time that comes back
// is taken back by it.
constexpr std::int64_t kStreamOrigin = FRC_TICKS_PER_SECOND;

// The library's time for a stream time. A time so late that the shift would leave 64 bits is far
// outside the library's range too, and is refused as the library refuses such times.
std::int64_t library_time(std::int64_t time, std::int64_t origin, std::int64_t frame) {
    if (time > std::numeric_limits<std::int64_t>::max() - origin) {
        throw ToolError("the library refused input frame " + std::to_string(frame) +
                        ": its times are out of range");
    }
    return time + origin;
}

}  // namespace

Conversion::Conversion(const frc_v_settings& settings, std::int32_t frame_size,
                       PictureOutput* output, FrameHandler on_frame)
    : frame_size_(frame_size),
      output_(output),
      on_frame_(std::move(on_frame)),
      origin_(kStreamOrigin),
      reach_(kStreamOrigin) {
    take_settings(settings);
    make_instances();
}

void Conversion::take_settings(const frc_v_settings& settings) {
    settings_ = settings;
    clear_output_ = some_output_bytes_unwritten(settings);
}

void Conversion::make_instances() {
    tracer_.emplace(settings_);
    if (output_) real_ = std::make_unique<Instance>(settings_, real_sink_);
}

void Conversion::restart() {
    // The library keeps its history across a restart, and frames of it that overlap the new
    // stream's times could be shown in it. Past everything it has seen, the first frame of the
    // new stream finds them all before itself, and the conversion goes on as from a new
    // instance.
    origin_ = reach_ + kStreamOrigin;
    reach_ = origin_;
    tracer_->restart();
    if (real_) real_->restart();
    resume_at_ = 0;
    end_.reset();
    finishing_ = false;
    frames_in_ = 0;
    frames_out_ = 0;
}

void Conversion::update(const frc_v_settings& settings, std::int32_t frame_size) {
    if (static_cast<bool>(settings.field_doubling) != static_cast<bool>(settings_.field_doubling)) {
        // The engine kind is chosen at creation, so another kind takes new instances; the
        // stream's time goes on from the end of the last frame.
        take_settings(settings);
        real_.reset();
        make_instances();
        resume_at_ = end_ ? *end_ - origin_ : 0;
    } else {
        if (real_ && !real_->update(settings))
            throw ToolError("the library refused the new settings");
        tracer_->update(settings);
        take_settings(settings);
    }
    frame_size_ = frame_size;
}

std::uint8_t* Conversion::RealSink::acquire(std::uint32_t size) noexcept {
    std::uint8_t* room = owner_.output_->acquire(size);
    if (room && owner_.clear_output_) std::memset(room, 0, size);
    return room;
}

void Conversion::RealSink::deliver(std::int64_t start, std::int64_t stop) {
    Conversion& owner = owner_;
    if (!owner.traced_ || owner.delivered_ >= owner.traced_->size()) owner.out_of_step();
    const TracedFrame& traced = (*owner.traced_)[owner.delivered_++];
    if (traced.start != start || traced.stop != stop) owner.out_of_step();
    owner.accept(traced, owner.output_);
}

void Conversion::accept(const TracedFrame& traced, PictureOutput* output) {
    if (finishing_ && !starts_before_end(traced.start, *end_)) return;
    const ConvertedFrame frame{frames_out_++, traced.start - origin_, traced.stop - origin_,
                               traced.origin};
    if (output) output->keep(frame);
    on_frame_(frame);
}

void Conversion::out_of_step() const {
    throw ToolError("internal error: the tracing instance fell out of step with the conversion");
}

frc_frame_times Conversion::offer(const std::uint8_t* data, frc_frame_times times,
                                  std::int64_t tag) {
    frc_frame_times traced_times = times;
    traced_ = &tracer_->put(tag, &traced_times);
    reach_ = std::max(reach_, traced_times.stop);
    for (const TracedFrame& traced : *traced_) reach_ = std::max(reach_, traced.stop);
    if (!real_) {
        for (const TracedFrame& traced : *traced_) accept(traced, nullptr);
    } else {
        delivered_ = 0;
        if (!real_->put(data, frame_size_, &times)) {
            output_->rethrow_failure();
            throw ToolError("the library refused input frame " + std::to_string(frames_in_) +
                            (real_->buffer_refused() ? ": no memory for an output picture"
                                                     : ": its times are out of range"));
        }
        output_->rethrow_failure();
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
    if (times.time_mode == FRC_TIME_MODE_NONE && resume_at_) {
        // The first frame the library times in a stream, or in an instance made anew: it
        // starts where the stream stands, the frames after it follow on the library's running
        // time.
        times.time_mode = FRC_TIME_MODE_START;
        times.start = *resume_at_;
    }
    if (times.time_mode != FRC_TIME_MODE_NONE) {
        times.start = library_time(times.start, origin_, frames_in_);
        // In FRC_TIME_MODE_START the library computes the stop; whatever the record held is not
        // a time.
        if (times.time_mode != FRC_TIME_MODE_START)
            times.stop = library_time(times.stop, origin_, frames_in_);
    }
    frc_frame_times completed = offer(data, times, frames_in_);
    resume_at_.reset();
    ++frames_in_;
    completed.start -= origin_;
    completed.stop -= origin_;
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
