#include "api/frame_check.h"

namespace frc {
namespace {

bool within_time_limit(std::int64_t time) {
    return time > -kTimeLimit && time < kTimeLimit;
}

}  // namespace

bool frame_times_in_range(const frc_frame_times& times) {
    const bool reads_start = times.time_mode != FRC_TIME_MODE_NONE;
    const bool reads_stop = reads_start && times.time_mode != FRC_TIME_MODE_START;
    return (!reads_start || within_time_limit(times.start)) &&
           (!reads_stop || within_time_limit(times.stop));
}

bool frame_acceptable(const BaseEngine& engine, std::int32_t size, const frc_frame_times& times) {
    return engine.has_stream() && size >= 0 &&
           static_cast<std::uint32_t>(size) >= engine.input_size() && frame_times_in_range(times);
}

}  // namespace frc
