#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <optional>

#include "bk_trans_video_framerate.h"

namespace frc::gst {

// GStreamer counts nanoseconds, the library 100 ns ticks.
inline constexpr std::int64_t kNanosecondsPerTick = GST_SECOND / FRC_TICKS_PER_SECOND;
static_assert(kNanosecondsPerTick * FRC_TICKS_PER_SECOND == GST_SECOND);

// Nanoseconds to the nearest tick (halves away from zero), to the first tick at or after them,
// and ticks back to nanoseconds.
std::int64_t ticks_from_nanoseconds(std::int64_t nanoseconds);
std::int64_t ticks_at_or_after(std::int64_t nanoseconds);
std::int64_t nanoseconds_from_ticks(std::int64_t ticks);

// The clip's timeline as the element sees it through GStreamer's segments, in nanoseconds. A
// stream (the element's start, or what follows a flush) begins at its first segment with the
// clip time equal to the stream time of the buffers, so that a stream played from the start and
// one that a seek started at T number and time their frames alike. A later segment of the same
// stream (an update, a re-sent segment, input-selector or concat moving on to another input)
// keeps the clip going with the running time: the clip time at the running time where the new
// segment starts is what it was under the old one, so the clip's grid goes on without a step.
// Only forward segments in time are taken; the element refuses the others before.
class ClipTimeline {
  public:
    ClipTimeline();
    // The timeline of a stream whose first segment is `segment`.
    static ClipTimeline starting(const GstSegment& segment);
    // The timeline once `segment` takes over from this one in the middle of the stream.
    ClipTimeline followed_by(const GstSegment& segment) const;

    const GstSegment& segment() const { return segment_; }

    // The clip time of a timestamp of the segment; before the segment's start too, where the
    // frames a seek needs as warm-up lie.
    std::int64_t clip_time(GstClockTime position) const;
    // The timestamp in the segment of a clip time, or none before the segment's start.
    std::optional<GstClockTime> position(std::int64_t clip_time) const;
    // The stream time of a clip time: what a position query answers.
    std::int64_t stream_time(std::int64_t clip_time) const { return clip_time - shift_; }
    // The clip time where the segment starts.
    std::int64_t start() const { return clip_time(segment_.start); }

    // True when both time every frame alike: they differ at most in the segment's position or
    // stop.
    bool times_alike(const ClipTimeline& other) const;

  private:
    GstSegment segment_;
    std::int64_t shift_ = 0;  // clip time minus stream time
};

// The times of a buffer on the clip's timeline, in ticks: its own start and stop where it has a
// timestamp and a duration, its start alone where it has no duration (FRC_TIME_MODE_START), and
// the next frame of the input's grid where it has no timestamp (FRC_TIME_MODE_NONE). `start` and
// `stop` are clip times in nanoseconds.
frc_frame_times buffer_times(std::optional<std::int64_t> start, std::optional<std::int64_t> stop);

}  // namespace frc::gst
