#include "frontend/conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "frontend/error.h"
#include "frontend/rate.h"
#include "frontend/settings.h"
#include "picture/picture_copy.h"

namespace frc::frontend {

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
        throw Error("the library refused input frame " + std::to_string(frame) +
                    ": its times are out of range");
    }
    return time + origin;
}

}  // namespace

Conversion::Conversion(const frc_v_settings& settings, PictureOutput& output, FrameHandler on_frame)
    : output_(&output),
      on_frame_(std::move(on_frame)),
      origin_(kStreamOrigin),
      reach_(kStreamOrigin),
      next_output_(kStreamOrigin) {
    take_settings(settings, make_instances(settings));
}

Conversion::Conversion(TracerOnly, const frc_v_settings& settings, FrameHandler on_frame)
    : output_(nullptr),
      on_frame_(std::move(on_frame)),
      origin_(kStreamOrigin),
      reach_(kStreamOrigin),
      next_output_(kStreamOrigin) {
    take_settings(settings, make_instances(settings));
}

Conversion::~Conversion() = default;

Conversion::Instances Conversion::make_instances(const frc_v_settings& settings) {
    Instances instances;
    instances.tracer = std::make_unique<Tracer>(settings);
    if (output_) instances.real = std::make_unique<Instance>(settings, real_sink_);
    return instances;
}

void Conversion::take_settings(const frc_v_settings& settings, Instances instances) {
    settings_ = settings;
    frame_size_ = input_layout(settings).frame_size;
    clear_output_ =
        copies_may_leave_bytes_unwritten(input_layout(settings), output_layout(settings));
    instances_ = std::move(instances);
}

void Conversion::restart() {
    // The library keeps its history across a restart, and frames of it that overlap the new
    // stream's times could be shown in it. Past everything it has seen, the first frame of the
    // new stream finds them all before itself, and the conversion goes on as from a new
    // instance.
    origin_ = reach_ + kStreamOrigin;
    reach_ = origin_;
    next_output_ = origin_;
    instances_.tracer->restart();
    if (instances_.real) instances_.real->restart();
    phase_ = Phase::starting;
    resume_at_ = 0;
    end_.reset();
    counter_ = {};
}

void Conversion::update(const frc_v_settings& settings) {
    // Made before anything is replaced: a refusal throws here and changes nothing.
    Instances instances = make_instances(settings);
    take_settings(settings, std::move(instances));
    // The new instances start where the library's own update would go on: the next frame they
    // time starts with the next output frame, whose clock they take from it.
    if (phase_ != Phase::ended) {
        phase_ = Phase::starting;
        resume_at_ = next_output_ - origin_;
    }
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
    owner.accept(traced);
}

void Conversion::accept(const TracedFrame& traced) {
    next_output_ = std::max(next_output_, traced.stop);
    if (phase_ == Phase::ended && !starts_before_end(traced.start, *end_)) return;
    const ConvertedFrame frame{counter_.counters().out, traced.start - origin_,
                               traced.stop - origin_, traced.origin};
    if (output_) output_->keep(frame);
    counter_.add_output(frame.origin);
    if (on_frame_) on_frame_(frame);
}

void Conversion::out_of_step() const {
    throw Error("internal error: the tracing instance fell out of step with the conversion");
}

frc_frame_times Conversion::offer(const std::uint8_t* data, frc_frame_times times,
                                  std::int64_t tag) {
    frc_frame_times traced_times = times;
    traced_ = &instances_.tracer->put(tag, &traced_times);
    reach_ = std::max(reach_, traced_times.stop);
    for (const TracedFrame& traced : *traced_) reach_ = std::max(reach_, traced.stop);
    if (!instances_.real) {
        for (const TracedFrame& traced : *traced_) accept(traced);
    } else {
        delivered_ = 0;
        Instance& real = *instances_.real;
        if (!real.put(data, frame_size_, &times)) {
            output_->rethrow_failure();
            throw Error("the library refused input frame " +
                        std::to_string(counter_.counters().in) +
                        (real.buffer_refused() ? ": no memory for an output picture"
                                               : ": its times are out of range"));
        }
        output_->rethrow_failure();
        if (delivered_ != traced_->size() || times.start != traced_times.start ||
            times.stop != traced_times.stop) {
            out_of_step();
        }
    }
    traced_ = nullptr;
    return traced_times;
}

frc_frame_times Conversion::put(const std::uint8_t* data, frc_frame_times times) {
    const std::int64_t frame = counter_.counters().in;
    if (phase_ == Phase::ended)
        throw Error("the stream has ended: a new one starts after a restart");
    if (times.time_mode == FRC_TIME_MODE_NONE && phase_ == Phase::starting) {
        // The first frame the library times in a stream, or in instances made anew: it starts
        // where the stream stands, the frames after it follow on the library's running time.
        times.time_mode = FRC_TIME_MODE_START;
        times.start = resume_at_;
    }
    if (times.time_mode != FRC_TIME_MODE_NONE) {
        times.start = library_time(times.start, origin_, frame);
        // In FRC_TIME_MODE_START the library computes the stop; whatever the record held is not
        // a time.
        if (times.time_mode != FRC_TIME_MODE_START)
            times.stop = library_time(times.stop, origin_, frame);
    }
    frc_frame_times completed = offer(data, times, frame);
    phase_ = Phase::running;
    end_ = completed.stop;
    counter_.add_input();
    completed.start -= origin_;
    completed.stop -= origin_;
    return completed;
}

void Conversion::finish() {
    if (phase_ == Phase::ended) return;
    phase_ = Phase::ended;
    // Field doubling holds nothing back: every frame is out as soon as it went in.
    if (!settings_.field_doubling && end_) offer_end();
    counter_.finish();
}

void Conversion::offer_end() {
    // Two output frames past the end: far enough for the stretched frame to cover the output
    // frame that straddles the end, whatever the two rates.
    const Rate output{settings_.out_rate_num, settings_.out_rate_den};
    const auto output_frame = static_cast<std::int64_t>(std::ceil(ticks_per_frame(output)));
    frc_frame_times times{};
    times.start = *end_ + 2 * output_frame;
    times.time_mode = FRC_TIME_MODE_START;
    const std::vector<std::uint8_t> blank(instances_.real ? static_cast<std::size_t>(frame_size_)
                                                          : 0);
    offer(blank.data(), times, counter_.counters().in - 1);
}

}  // namespace frc::frontend
