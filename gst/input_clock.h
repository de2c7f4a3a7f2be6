#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <optional>

#include "bk_trans_video_framerate.h"

namespace frc::gst {

// GStreamer counts nanoseconds, the library 100 ns ticks.
inline constexpr std::int64_t kNanosecondsPerTick = GST_SECOND / FRC_TICKS_PER_SECOND;
static_assert(kNanosecondsPerTick * FRC_TICKS_PER_SECOND == GST_SECOND);

// Nanoseconds to the nearest tick, and ticks back to nanoseconds (exact).
std::int64_t ticks_from_nanoseconds(std::int64_t nanoseconds);
std::int64_t nanoseconds_from_ticks(std::int64_t ticks);

// A buffer whose time lies within this many ticks of the library's own clock is taken as the
// library's own frame: the library times it, exactly as the frc program times a clip read from a
// file, so that both make the same frames.
inline constexpr std::int64_t kClockTolerance = 1;

// Chooses how each input frame is timed. Frames whose timestamps follow the library's running
// time, lasting one frame at the nominal rate, are timed by the library (a constant-rate
// stream, as decoders and parsers stamp it); a frame that departs from it (variable rate, a gap)
// comes with its own start, and its own stop when the buffer has a duration. Times are relative
// to the segment start.
class InputClock {
  public:
    // The nominal length of one input frame, in ticks.
    void set_frame_length(double ticks) { frame_length_ = ticks; }

    // The times to give the library for a frame starting `start` nanoseconds into the segment
    // (nullopt: the buffer has no usable timestamp) and lasting `duration` (nullopt: unknown).
    // Returns nullopt when the frame starts before the frame before it.
    std::optional<frc_frame_times> times_for(std::optional<std::int64_t> start,
                                             std::optional<std::int64_t> duration) const;

    // The times the library gave the frame just converted.
    void took(const frc_frame_times& completed) { last_ = completed; }
    // A new stream: its first frame starts at 0 on the library's clock.
    void restart() { last_.reset(); }

    // Where the library's running time stands: the stop of the last frame, 0 before the first.
    std::int64_t library_time() const { return last_ ? last_->stop : 0; }

  private:
    std::optional<frc_frame_times> last_;
    double frame_length_ = 0;
};

}  // namespace frc::gst
