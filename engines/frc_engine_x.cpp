#include "engines/frc_engine_x.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "picture/picture_copy.h"

namespace frc {
namespace {

// a - b, held at the limits of 64 bits. Times stay near the hosts' range of +-2^62 ticks (a
// completed stop adds less than 2^31 to its start), so only an interval reaching from one end of
// that range to the other has a length or an overlap beyond 64 bits; held at the limit, it
// still compares as longer, or further apart, than any threshold of the coverage tests.
std::int64_t held_difference(std::int64_t a, std::int64_t b) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    if (b < 0 && a > kMax + b) return kMax;
    if (b > 0 && a < kMin + b) return kMin;
    return a - b;
}

// Negative when the two intervals lie apart.
std::int64_t overlap(std::int64_t a_start, std::int64_t a_stop, std::int64_t b_start,
                     std::int64_t b_stop) {
    return held_difference(std::min(a_stop, b_stop), std::max(a_start, b_start));
}

// The threshold of a frame shorter than the usual one: its length less one tick.
std::int64_t length_less_one(std::int64_t start, std::int64_t stop) {
    return held_difference(stop, start + 1);
}

}  // namespace

FRC_EngineX::~FRC_EngineX() {
    release_history();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

bool FRC_EngineX::Configure(const frc_v_settings& settings) {
    // The history is made here and only here; BeginUpdate has released the earlier one, so no
    // pick can designate a slot that is about to go.
    assert(!has_history() && first_pick == nullptr && second_pick == nullptr);
    load_pictures(settings);
    const std::uint32_t size = input_size();
    if (size == 0 || size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    std::unique_ptr<FrameSlot> first = FrameSlot::create(static_cast<std::int32_t>(size));
    std::unique_ptr<FrameSlot> second = FrameSlot::create(static_cast<std::int32_t>(size));
    if (!first || !second) return false;
    newest = std::move(first);
    previous = std::move(second);
    fill = 0;

    input_rate = {settings.in_rate_num, settings.in_rate_den};
    progressive_input = settings.progressive_input != 0;
    input_duration = frame_duration(input_rate);
    input_fraction = duration_remainder(input_rate, input_duration);

    output_rate = {settings.out_rate_num, settings.out_rate_den};
    whole_frames = settings.whole_frames != 0 && settings.progressive_input != 0;
    bottom_field_first = settings.bottom_field_first != 0;
    keep_field_parity = settings.keep_field_parity != 0;
    output_duration = frame_duration(output_rate);
    // The output clock advances by clock_advance, not by output_duration: its remainder is
    // measured against what it really adds.
    output_fraction = duration_remainder(output_rate, clock_advance(output_rate));
    return true;
}

void FRC_EngineX::Reset() {
    clock = 1;
    last_time = 0;
    first_pick = nullptr;
    second_pick = nullptr;
    output_retry_pending = false;
    output_error = 0.0;
    input_error = 0.0;
}

void FRC_EngineX::BeginUpdate() {
    first_pick = nullptr;
    second_pick = nullptr;
    output_retry_pending = false;
    release_history();
    output_error = 0.0;
    // The output clock runs on across the update; input is taken in again from where the
    // pending output frame starts.
    last_time = clock - 1;
    input_error = 0.0;
}

void FRC_EngineX::release_history() {
    newest.reset();
    previous.reset();
}

// ---------------------------------------------------------------------------------------------
// Intake

std::int32_t FRC_EngineX::PutFrame(const std::uint8_t* data, std::int32_t /*size*/,
                                   frc_frame_times* times) {
    // The caller hands over at least one whole input picture and has attached a stream.
    assert(data != nullptr && times != nullptr && has_stream());
    if (!has_history()) return 1;
    if (passes_through(*times)) {
        pass_through(data, *times);
        return 0;
    }
    if (!deliver_refused_output()) return 1;
    complete_times(*times);
    take_frame(data, *times);
    drain();
    return 0;
}

bool FRC_EngineX::passes_through(const frc_frame_times& times) const {
    return input_rate == output_rate && times.time_mode == FRC_TIME_MODE_BOTH;
}

void FRC_EngineX::pass_through(const std::uint8_t* data, const frc_frame_times& times) {
    if (emit_whole(data) != 0) return;
    announce_times(times.start, times.stop);
    announce_frame_end();
}

bool FRC_EngineX::deliver_refused_output() {
    // An output frame whose buffer was refused still holds both picks. Offered to the history
    // first, the new frame would find no open half and be dropped, and the clock alignment
    // could move past the frame still due; so that frame goes out first, and while the host
    // keeps refusing it the new frame is not taken at all.
    if (!output_retry_pending) return true;
    drain();
    return !output_retry_pending;
}

void FRC_EngineX::complete_times(frc_frame_times& times) {
    if (times.time_mode == FRC_TIME_MODE_NONE) times.start = last_time;
    if (times.time_mode == FRC_TIME_MODE_NONE || times.time_mode == FRC_TIME_MODE_START) {
        // The remainders of the rounded duration are collected so that computed stops follow
        // the exact rate, one tick of correction at a time.
        times.stop = times.start + input_duration + error_step(input_error, input_fraction);
    }
    align_clock(times.start);
}

void FRC_EngineX::align_clock(std::int64_t start) {
    // A clock of 1 has taken no output position yet: the output follows the first frame that
    // starts anywhere but 0.
    if (start != 0 && clock == 1) clock = start + 1;
}

void FRC_EngineX::take_frame(const std::uint8_t* data, const frc_frame_times& times) {
    const std::int64_t s = times.start;
    const std::int64_t e = times.stop;
    bool drained = false;
    if (s > last_time && fill > 0) {
        // A jump ahead: the newest stored frame stands in for the gap, and every output frame
        // it can make is made before the new frame enters the history.
        last_time = s;
        newest->stop = s;
        drain();
        drained = true;
    }
    if (e <= last_time) return;  // adds no time beyond what was taken in
    const Interval f{stand_in_start({s, e}), e};
    last_time = e;
    if (!drained && !covers_second_half(f) && !covers_first_half(f)) return;
    store(data, {f.start, f.stop, times.time_mode, times.padding});
}

std::int64_t FRC_EngineX::stand_in_start(Interval f) const {
    // Only an update empties a running history, and with it go the frames that covered the
    // start of the pending output frame. A frame after a gap that leaves that first half open
    // would leave it open for good, since every later frame starts later still: no output
    // frame would ever come again. There being no stored frame to stretch over the gap, the new
    // frame stands in for it and is taken in from the time taken in so far.
    if (fill == 0 && f.start > last_time && !covers_first_half(f)) return last_time;
    return f.start;
}

void FRC_EngineX::store(const std::uint8_t* data, const frc_frame_times& times) {
    // Exchanging the objects, not their contents, is what lets a pick on the older frame's slot
    // follow it to the frame stored into it now.
    std::swap(newest, previous);
    newest->store(data, static_cast<std::int32_t>(input_size()), times);
    if (fill < 2) ++fill;
}

// ---------------------------------------------------------------------------------------------
// Output

void FRC_EngineX::drain() {
    while (compose_output()) {
        announce_frame_end();
        first_pick = nullptr;
        second_pick = nullptr;
        clock += clock_advance(output_rate);
    }
}

bool FRC_EngineX::compose_output() {
    output_retry_pending = false;
    pick_frames();
    if (first_pick == nullptr || second_pick == nullptr) return false;
    const bool written = is_whole_frame() ? emit_whole(first_pick->bytes()) == 0 : emit_woven();
    if (!written) {
        // Picks, clock and output_error stay: the same output frame is tried again.
        output_retry_pending = true;
        return false;
    }
    announce_output_times();
    first_pick = nullptr;
    second_pick = nullptr;
    return true;
}

void FRC_EngineX::pick_frames() {
    if (first_pick != nullptr && second_pick != nullptr) return;
    // The older frame first: without whole_frames a pick, once set, closes its test, so the
    // older fitting frame keeps it; with whole_frames the newer fitting frame overwrites it.
    for (std::int32_t position = fill; position >= 1; --position) {
        FrameSlot* slot = position == 2 ? previous.get() : newest.get();
        const Interval f{slot->start, slot->stop};
        if (covers_first_half(f)) first_pick = slot;
        if (covers_second_half(f)) second_pick = slot;
    }
}

bool FRC_EngineX::is_whole_frame() const {
    if (first_pick != second_pick) return false;
    const Interval f{first_pick->start, first_pick->stop};
    return !first_half_odd(f) && second_half_odd(f);
}

int FRC_EngineX::emit_whole(const std::uint8_t* source) {
    std::uint8_t* buffer = request_output();
    if (buffer == nullptr) return 1;
    copy_planes(buffer, output_geometry.map, source, input_geometry.map);
    commit_output();
    return 0;
}

bool FRC_EngineX::emit_woven() {
    // The frame picked for the first half goes to the even lines, unless the odd lines are the
    // earlier field. The field tests stay with the line parity, not with the half.
    const FrameSlot& a = bottom_field_first ? *second_pick : *first_pick;
    const FrameSlot& b = bottom_field_first ? *first_pick : *second_pick;
    const std::uint32_t first_line_a = first_half_odd({a.start, a.stop}) ? 1 : 0;
    const std::uint32_t first_line_b = second_half_odd({b.start, b.stop}) ? 1 : 0;
    std::uint8_t* buffer = request_output();
    if (buffer == nullptr) return false;
    copy_field_planes(buffer, output_geometry.map, a.bytes(), b.bytes(), input_geometry.map,
                      first_line_a, first_line_b);
    commit_output();
    return true;
}

void FRC_EngineX::announce_output_times() {
    const std::int64_t start = clock - 1;
    // An output run that starts at 0 collects its remainders afresh.
    if (start == 0) output_error = 0.0;
    const int step = error_step(output_error, output_fraction);
    const std::int64_t stop = clock_advance(output_rate) + start + step;
    clock += step;
    announce_times(start, stop);
}

// ---------------------------------------------------------------------------------------------
// Coverage tests. Every shift is arithmetic (toward minus infinity), also for frames of negative
// length.

FRC_EngineX::OutputSpan FRC_EngineX::pending_output() const {
    const std::int64_t d = output_duration;
    return {clock, clock + ((d + 1) >> 1), clock + d, d >> 2, d};
}

bool FRC_EngineX::covers_whole_output(Interval f) const {
    const OutputSpan out = pending_output();
    return overlap(f.start, f.stop, out.begin, out.end) >=
           std::min(out.duration >> 1, length_less_one(f.start, f.stop));
}

bool FRC_EngineX::covers_first_half(Interval f) const {
    if (whole_frames) return covers_whole_output(f);
    if (first_pick != nullptr) return false;
    const OutputSpan out = pending_output();
    return overlap(f.start, f.stop, out.begin, out.middle) >=
           std::min(out.quarter, length_less_one(f.start, f.stop));
}

bool FRC_EngineX::covers_second_half(Interval f) const {
    if (whole_frames) return covers_whole_output(f);
    if (second_pick != nullptr) return false;
    const OutputSpan out = pending_output();
    return overlap(f.start, f.stop, out.middle, out.end) >=
           std::min(out.quarter, length_less_one(f.start, f.stop));
}

bool FRC_EngineX::first_half_odd(Interval f) const {
    if (progressive_input || keep_field_parity) return false;
    const OutputSpan out = pending_output();
    const std::int64_t h = held_difference(f.stop, f.start) >> 1;
    const std::int64_t fm = f.start + h;
    // The even field keeps the first half unless it falls short there while the odd field
    // covers it.
    if (overlap(f.start, fm, out.begin, out.middle) >= std::min(out.quarter, h - 1)) return false;
    if (overlap(fm, f.stop, out.begin, out.middle) <
        std::min(out.quarter, length_less_one(fm, f.stop))) {
        return false;
    }
    return true;
}

bool FRC_EngineX::second_half_odd(Interval f) const {
    if (progressive_input || keep_field_parity) return true;
    const OutputSpan out = pending_output();
    const std::int64_t h = held_difference(f.stop, f.start) >> 1;
    const std::int64_t fm = f.start + h;
    // The odd field keeps the second half unless it falls short there while the even field
    // covers it.
    if (overlap(fm, f.stop, out.middle, out.end) >=
        std::min(out.quarter, length_less_one(fm, f.stop))) {
        return true;
    }
    if (overlap(f.start, fm, out.middle, out.end) < std::min(out.quarter, h - 1)) return true;
    return false;
}

}  // namespace frc
