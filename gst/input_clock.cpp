/*
 * Decides whether the library times an input frame itself or receives explicit times, by comparing
 * the buffer's timestamps with the stop of the last converted frame. The caller must report each
 * conversion through took, or that comparison goes stale.
 */
#include "input_clock.h"

#include <cmath>
#include <cstdlib>

namespace frc::gst {

std::int64_t ticks_from_nanoseconds(std::int64_t nanoseconds) {
    // Rounds half away from zero on both sides: 149 ns gives 1 tick, 150 gives 2 and -150 gives
    // -2.
    const std::int64_t half = kNanosecondsPerTick / 2;
    return nanoseconds >= 0 ? (nanoseconds + half) / kNanosecondsPerTick
                            : -((-nanoseconds + half) / kNanosecondsPerTick);
}

std::int64_t nanoseconds_from_ticks(std::int64_t ticks) {
    return ticks * kNanosecondsPerTick;
}

std::optional<frc_frame_times> InputClock::times_for(std::optional<std::int64_t> start,
                                                     std::optional<std::int64_t> duration) const {
    frc_frame_times times{};
    times.time_mode = FRC_TIME_MODE_NONE;
    if (!start) return times;
    const std::int64_t ticks = ticks_from_nanoseconds(*start);
    const bool nominal_length =
        !duration || std::abs(static_cast<double>(ticks_from_nanoseconds(*duration)) -
                              frame_length_) <= kClockTolerance + 0.5;
    if (std::abs(ticks - library_time()) <= kClockTolerance && nominal_length) return times;
    // Only an earlier start is refused; an equal or overlapping one passes.
    if (last_ && ticks < last_->start) return std::nullopt;
    times.start = ticks;
    if (duration && *duration > 0) {
        times.time_mode = FRC_TIME_MODE_BOTH;
        times.stop = ticks + ticks_from_nanoseconds(*duration);
    } else {
        times.time_mode = FRC_TIME_MODE_START;
    }
    return times;
}

}  // namespace frc::gst
