#include "frontend/conversion.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "frontend/cadence.h"
#include "frontend/error.h"
#include "frontend/settings.h"
#include "frontend/timeline.h"
#include "picture/picture_copy.h"

namespace frc::frontend {

bool starts_before_end(std::int64_t start, std::int64_t end) {
    return start < end - kClockSlack;
}

namespace {

// The library time of the clip's time 0. The library aligns its output clock to the first frame
// with a start other than 0, so no frame of a clip may reach it at 0; and a clock started mid-clip
// begins with a frame of its own a little before the first one.
constexpr std::int64_t kClipOrigin = FRC_TICKS_PER_SECOND;
// The library refuses times beyond this (and so does the conversion, before any frame reaches
// it, so that a refusal leaves both instances as they were).
constexpr std::int64_t kTimeLimit = std::int64_t{1} << 62;
// How many output frames after a clock started mid-clip must follow the whole pass's clock when
// the stretch has no end: about 36 minutes at 29.97. The usual rates repeat their corrections
// every three frames, and the rarer ones within a few thousand, for far longer than any clip.
constexpr std::int64_t kOpenHorizon = std::int64_t{1} << 16;
// The tag of the frame that starts a clock mid-clip: its lines name no frame.
constexpr std::int64_t kClockFrameTag = -1;

[[noreturn]] void times_out_of_range(std::int64_t frame) {
    throw Error("the library refused input frame " + std::to_string(frame) +
                ": its times are out of range");
}

// The library's time for a clip time, refused as the library refuses such times.
std::int64_t library_time(std::int64_t time, std::int64_t frame) {
    if (time > kTimeLimit - kClipOrigin || time < -kTimeLimit) times_out_of_range(frame);
    return time + kClipOrigin;
}

}  // namespace

std::int64_t Conversion::Grid::start_of(std::int64_t index) const {
    return origin + grid_time(index - base, rate);
}

Conversion::Conversion(const frc_v_settings& settings, PictureOutput& output, FrameHandler on_frame,
                       const Stretch& stretch)
    : output_(&output), on_frame_(std::move(on_frame)) {
    const frc_v_settings library = library_settings(settings);
    take_settings(settings, library, make_instances(library));
    start_run(stretch);
}

Conversion::Conversion(TracerOnly, const frc_v_settings& settings, FrameHandler on_frame,
                       const Stretch& stretch)
    : output_(nullptr), on_frame_(std::move(on_frame)) {
    const frc_v_settings library = library_settings(settings);
    take_settings(settings, library, make_instances(library));
    start_run(stretch);
}

Conversion::~Conversion() = default;

Conversion::Instances Conversion::make_instances(const frc_v_settings& library) {
    Instances instances;
    instances.tracer = std::make_unique<Tracer>(library);
    if (output_) instances.real = std::make_unique<Instance>(library, real_sink_);
    return instances;
}

void Conversion::take_settings(const frc_v_settings& settings, const frc_v_settings& library,
                               Instances instances) {
    // The output clock's pattern is that of the library's output rate pair.
    if (library.out_rate_num != library_settings_.out_rate_num ||
        library.out_rate_den != library_settings_.out_rate_den) {
        clock_.reset();
    }
    settings_ = settings;
    library_settings_ = library;
    frame_size_ = input_layout(settings).frame_size;
    input_rate_ = {settings.in_rate_num, settings.in_rate_den};
    clear_output_ =
        copies_may_leave_bytes_unwritten(input_layout(settings), output_layout(settings));
    instances_ = std::move(instances);
}

void Conversion::start_run(const Stretch& stretch) {
    stretch_ = stretch;
    grid_ = {output_rate(settings_), 0, 0};
    phase_ = Phase::starting;
    next_frame_ = stretch.first_frame;
    end_.reset();
    next_output_.reset();
    resume_at_.reset();
    next_index_ = 0;
    keep_from_ = 0;
    counter_ = FrameCounter(stretch.first_frame);
}

void Conversion::restart(const Stretch& stretch) {
    // New instances: the library keeps its history across FRCOutVideoInit, and frames of the old
    // stream must not show in the new one, wherever its times lie.
    instances_ = make_instances(library_settings_);
    start_run(stretch);
}

void Conversion::update(const frc_v_settings& settings) {
    if (std::memcmp(&settings, &settings_, sizeof settings) == 0) return;
    const frc_v_settings library = library_settings(settings);
    // Made before anything is replaced: a refusal throws here and changes nothing.
    Instances instances = make_instances(library);
    const Rate output = output_rate(settings);
    if (end_ && phase_ != Phase::ended) {
        // The new instances take up the stream at the next output frame, as the library's own
        // update has it; the frames given from now on keep their times.
        const std::int64_t resume = next_output_.value_or(*end_);
        if (output != grid_.rate) grid_ = {output, resume, next_index_};
        resume_at_ = resume;
        phase_ = Phase::starting;
    } else if (phase_ == Phase::starting) {
        grid_.rate = output;
    }
    take_settings(settings, library, std::move(instances));
}

bool Conversion::complete() const {
    return stretch_.to && next_output_ && *next_output_ >= *stretch_.to;
}

std::int64_t Conversion::frame_number() const {
    return stretch_.first_frame + counter_.counters().in;
}

std::optional<frc_frame_times> Conversion::clip_times(frc_frame_times times) const {
    const std::int64_t frame = frame_number();
    if (times.time_mode == FRC_TIME_MODE_NONE) {
        times.start = grid_time(next_frame_, input_rate_);
        times.stop = grid_time(next_frame_ + 1, input_rate_);
    } else if (times.time_mode == FRC_TIME_MODE_START) {
        if (times.start > kTimeLimit || times.start < -kTimeLimit) times_out_of_range(frame);
        // A start on the input's grid lasts to the next grid time; any other one frame's length.
        const std::int64_t index = nearest_grid_index(times.start, input_rate_);
        times.stop = grid_time(index, input_rate_) == times.start
                         ? grid_time(index + 1, input_rate_)
                         : times.start + grid_time(1, input_rate_);
    }
    times.time_mode = FRC_TIME_MODE_BOTH;
    library_time(times.start, frame);
    library_time(times.stop, frame);
    if (times.start < 0) {
        throw Error("input frame " + std::to_string(frame) +
                    " starts before the clip's time 0; times count from the start of the clip");
    }
    // Frames follow on: a frame that starts before the end of the frame before starts at that
    // end, and after an update at the output frame where the new instances take up the stream.
    if (end_) times.start = std::max(times.start, *end_);
    if (resume_at_) times.start = std::max(times.start, *resume_at_);
    if (times.stop <= times.start) return std::nullopt;
    return times;
}

void Conversion::start_clock(const frc_frame_times& first) {
    const std::int64_t first_start = first.start - kClipOrigin;
    keep_from_ = next_index_;
    // Field doubling keeps no clock: each frame's two fields take its own time.
    if (settings_.field_doubling) return;
    // The library's clock starts at this frame, which is where the whole pass's clock of the
    // grid starts (or where the new instances of an update take the stream up).
    if (resume_at_ || (first_start == grid_.origin && next_index_ == grid_.base)) {
        next_output_ = first_start;
        return;
    }
    if (!clock_) clock_ = std::make_unique<OutputClock>(library_settings_);
    OutputClock& clock = *clock_;
    // The library times of the grid's output frames in the whole pass, and the first of them
    // that starts at or after the first frame: the first output frame this run can make.
    const std::int64_t grid_origin = kClipOrigin + grid_.origin;
    const auto whole_pass = [&](std::int64_t k) { return grid_origin + clock.start(k); };
    std::int64_t first_output = std::max<std::int64_t>(
        1, first_grid_index_from(first_start - grid_.origin, grid_.rate) - 1);
    while (whole_pass(first_output) < first.start) ++first_output;
    // A clock started at output frame `anchor` by a frame of one tick goes on as the whole
    // pass's from frame anchor + 1 on; that frame must lie before the first frame, whose
    // jump ahead then stretches it up to the first frame's start.
    const std::int64_t horizon =
        stretch_.to ? std::max<std::int64_t>(
                          2, first_grid_index_from(*stretch_.to - grid_.origin, grid_.rate) -
                                 first_output + 2)
                    : kOpenHorizon;
    std::int64_t anchor = first_output - 1;
    std::int64_t clock_start = 0;
    for (;;) {
        anchor = clock.anchor_at_or_before(anchor, horizon);
        clock_start = whole_pass(anchor + 1) - clock.start(1);
        if (clock_start + 1 < first.start || anchor == 0) break;
        --anchor;
    }
    keep_from_ = grid_.base + first_output;
    next_output_ = grid_.start_of(keep_from_);
    const std::vector<std::uint8_t> blank(instances_.real ? static_cast<std::size_t>(frame_size_)
                                                          : 0);
    offer(blank.data(), {clock_start, clock_start + 1, FRC_TIME_MODE_BOTH, 0}, kClockFrameTag);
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

ConvertedFrame Conversion::converted(const TracedFrame& traced) const {
    const std::int64_t start = traced.start - kClipOrigin;
    const std::int64_t stop = traced.stop - kClipOrigin;
    if (!settings_.field_doubling) {
        // The library's clock lies within a tick of the grid: its frame is the nearest one, at
        // the grid's exact times.
        const std::int64_t index =
            grid_.base + nearest_grid_index(start - grid_.origin, grid_.rate);
        return {index, grid_.start_of(index), grid_.start_of(index + 1), traced.origin};
    }
    // Field doubling halves each frame's time: fields of frames on the input's grid lie on the
    // grid of twice the rate from the clip's time 0; fields of frames with times of their own
    // keep the times the library gave them.
    const Rate fields = output_rate(settings_);
    const std::int64_t nearest = nearest_grid_index(start, fields);
    if (std::abs(grid_time(nearest, fields) - start) <= 1 &&
        std::abs(grid_time(nearest + 1, fields) - stop) <= 1) {
        return {std::max(nearest, next_index_), grid_time(nearest, fields),
                grid_time(nearest + 1, fields), traced.origin};
    }
    return {next_index_, start, stop, traced.origin};
}

void Conversion::accept(const TracedFrame& traced) {
    const ConvertedFrame frame = converted(traced);
    next_index_ = frame.index + 1;
    next_output_ = frame.stop;
    // Frames of the clock's warm-up, before the stretch, after it and past the end of the
    // stream are made by the library but are no frames of this conversion.
    if (frame.index < keep_from_ || frame.start < stretch_.from) return;
    if (stretch_.to && frame.start >= *stretch_.to) return;
    if (phase_ == Phase::ended && !starts_before_end(frame.start, *end_)) return;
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
    if (!instances_.real) {
        for (const TracedFrame& traced : *traced_) accept(traced);
    } else {
        delivered_ = 0;
        Instance& real = *instances_.real;
        if (!real.put(data, frame_size_, &times)) {
            output_->rethrow_failure();
            throw Error("the library refused input frame " + std::to_string(frame_number()) +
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
    if (phase_ == Phase::ended)
        throw Error("the stream has ended: a new one starts after a restart");
    const bool on_grid = times.time_mode == FRC_TIME_MODE_NONE;
    const std::optional<frc_frame_times> clip = clip_times(times);
    if (clip) {
        frc_frame_times library = *clip;
        library.start += kClipOrigin;
        library.stop += kClipOrigin;
        if (phase_ == Phase::starting) start_clock(library);
        offer(data, library, frame_number());
        phase_ = Phase::running;
        end_ = clip->stop;
        resume_at_.reset();
    }
    counter_.add_input();
    if (on_grid) ++next_frame_;
    if (clip) return *clip;
    // A frame that adds no time: it is taken, and shows in no output frame.
    frc_frame_times empty = times;
    empty.time_mode = FRC_TIME_MODE_BOTH;
    empty.start = empty.stop = end_.value_or(0);
    return empty;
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
    const std::int64_t two_frames = grid_time(2, grid_.rate) + 2;
    frc_frame_times times{};
    times.start = library_time(*end_ + two_frames, frame_number());
    times.stop = times.start + 1;
    times.time_mode = FRC_TIME_MODE_BOTH;
    const std::vector<std::uint8_t> blank(instances_.real ? static_cast<std::size_t>(frame_size_)
                                                          : 0);
    offer(blank.data(), times, frame_number() - 1);
}

std::int64_t first_time_needed(const frc_v_settings& settings, const Stretch& stretch) {
    if (settings.field_doubling) return stretch.from;
    OutputClock clock(library_settings(settings));
    return clock.start(first_grid_index_from(stretch.from, output_rate(settings)));
}

FrameRange frames_needed(const frc_v_settings& settings, const Stretch& stretch,
                         std::optional<std::int64_t> clip_frames) {
    const Rate input{settings.in_rate_num, settings.in_rate_den};
    FrameRange range;
    range.first = grid_index_at(first_time_needed(settings, stretch), input);
    range.first = std::max(range.first, stretch.first_frame);
    if (clip_frames) range.first = std::min(range.first, *clip_frames);
    if (!stretch.to) return range;
    // Where the stretch is complete, as a conversion without pictures finds it.
    Stretch from_first = stretch;
    from_first.first_frame = range.first;
    Cadence cadence(settings, {}, from_first);
    frc_frame_times times{};
    times.time_mode = FRC_TIME_MODE_NONE;
    for (std::int64_t frame = range.first; !clip_frames || frame < *clip_frames; ++frame) {
        cadence.put(times);
        if (cadence.complete()) {
            range.last = frame;
            break;
        }
    }
    return range;
}

}  // namespace frc::frontend
