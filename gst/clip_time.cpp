#include "clip_time.h"

namespace frc::gst {

std::int64_t ticks_from_nanoseconds(std::int64_t nanoseconds) {
    const std::int64_t half = kNanosecondsPerTick / 2;
    return nanoseconds >= 0 ? (nanoseconds + half) / kNanosecondsPerTick
                            : -((-nanoseconds + half) / kNanosecondsPerTick);
}

std::int64_t nanoseconds_from_ticks(std::int64_t ticks) {
    return ticks * kNanosecondsPerTick;
}

frc_frame_times buffer_times(std::optional<std::int64_t> start,
                             std::optional<std::int64_t> duration) {
    frc_frame_times times{};
    if (!start) {
        times.time_mode = FRC_TIME_MODE_NONE;
        return times;
    }
    times.start = ticks_from_nanoseconds(*start);
    if (duration && *duration > 0) {
        times.time_mode = FRC_TIME_MODE_BOTH;
        times.stop = ticks_from_nanoseconds(*start + *duration);
    } else {
        times.time_mode = FRC_TIME_MODE_START;
    }
    return times;
}

}  // namespace frc::gst
