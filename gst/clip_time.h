#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <optional>

#include "bk_trans_video_framerate.h"

namespace frc::gst {

// GStreamer counts nanoseconds, the library 100 ns ticks.
inline constexpr std::int64_t kNanosecondsPerTick = GST_SECOND / FRC_TICKS_PER_SECOND;
static_assert(kNanosecondsPerTick * FRC_TICKS_PER_SECOND == GST_SECOND);

// Nanoseconds to the nearest tick (halves away from zero), and ticks back to nanoseconds.
std::int64_t ticks_from_nanoseconds(std::int64_t nanoseconds);
std::int64_t nanoseconds_from_ticks(std::int64_t ticks);

// The times of a buffer on the clip's timeline, in ticks: its own start and stop where it has a
// timestamp and a duration, its start alone (one frame at the input rate) where it has no
// duration, and the next frame of the input's grid where it has no timestamp.
frc_frame_times buffer_times(std::optional<std::int64_t> start,
                             std::optional<std::int64_t> duration);

}  // namespace frc::gst
