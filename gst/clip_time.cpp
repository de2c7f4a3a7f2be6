/*
 * Converts between nanoseconds and ticks and places buffer timestamps on one continuous clip
 * timeline. A ClipTimeline pairs a segment with a shift, and clip time is the segment's stream
 * time plus that shift. starting() leaves the shift at 0, and followed_by() computes a new one
 * from the old timeline when the segment changes. clip_time() and position() go the two ways
 * through the same pair, and buffer_times() turns the resulting clip times into the library's
 * frame times.
 */
#include "clip_time.h"

namespace frc::gst {

std::int64_t ticks_from_nanoseconds(std::int64_t nanoseconds) {
    // Integer division cuts towards zero, so negative values are rounded as positive ones and
    // negated: 149 gives 1, 150 gives 2 and -150 gives -2.
    const std::int64_t half = kNanosecondsPerTick / 2;
    return nanoseconds >= 0 ? (nanoseconds + half) / kNanosecondsPerTick
                            : -((-nanoseconds + half) / kNanosecondsPerTick);
}

std::int64_t ticks_at_or_after(std::int64_t nanoseconds) {
    // For negative values cutting towards zero already rounds up: -150 gives -1. Above 0 the
    // addition does it: 100 gives 1 and 101 gives 2.
    if (nanoseconds <= 0) return -(-nanoseconds / kNanosecondsPerTick);
    return (nanoseconds + kNanosecondsPerTick - 1) / kNanosecondsPerTick;
}

std::int64_t nanoseconds_from_ticks(std::int64_t ticks) {
    return ticks * kNanosecondsPerTick;
}

namespace {

// GStreamer's full conversions return a magnitude and, separately, its sign.
std::int64_t signed_value(int sign, guint64 value) {
    return sign < 0 ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

// GStreamer's conversions take positions that may not be negative; before 0 the segment's own
// rule goes on backwards.
std::int64_t stream_time_of(const GstSegment& segment, std::int64_t position) {
    // With start 1000, time 0 and an applied rate of 1, position -50 gives 0 - 1050 = -1050.
    if (position < 0) {
        return static_cast<std::int64_t>(segment.time) -
               static_cast<std::int64_t>((static_cast<double>(segment.start) - position) *
                                         segment.applied_rate);
    }
    guint64 stream_time = 0;
    const int sign = gst_segment_to_stream_time_full(&segment, GST_FORMAT_TIME,
                                                     static_cast<guint64>(position), &stream_time);
    return signed_value(sign, stream_time);
}

std::int64_t position_of_running_time(const GstSegment& segment, std::int64_t running_time) {
    guint64 position = 0;
    // The argument is unsigned, so a negative running time is taken as 0 instead of wrapping to a
    // huge one.
    const int sign = gst_segment_position_from_running_time_full(
        &segment, GST_FORMAT_TIME, static_cast<guint64>(running_time < 0 ? 0 : running_time),
        &position);
    return signed_value(sign, position);
}

std::int64_t running_time_of(const GstSegment& segment, GstClockTime position) {
    guint64 running_time = 0;
    const int sign =
        gst_segment_to_running_time_full(&segment, GST_FORMAT_TIME, position, &running_time);
    return signed_value(sign, running_time);
}

}  // namespace

ClipTimeline::ClipTimeline() {
    gst_segment_init(&segment_, GST_FORMAT_TIME);
}

ClipTimeline ClipTimeline::starting(const GstSegment& segment) {
    ClipTimeline timeline;
    timeline.segment_ = segment;
    return timeline;
}

ClipTimeline ClipTimeline::followed_by(const GstSegment& segment) const {
    // The clip time that the old segment gives the running time where the new one starts is
    // where the new one starts on the clip.
    const std::int64_t running_time = running_time_of(segment, segment.start);
    const std::int64_t clip_at_switch =
        stream_time_of(segment_, position_of_running_time(segment_, running_time)) + shift_;
    ClipTimeline next;
    next.segment_ = segment;
    // If the clip stands at 5 s at the switch and the new segment's start has stream time 2 s, the
    // shift becomes 3 s.
    next.shift_ =
        clip_at_switch - stream_time_of(segment, static_cast<std::int64_t>(segment.start));
    return next;
}

std::int64_t ClipTimeline::clip_time(GstClockTime position) const {
    return stream_time_of(segment_, static_cast<std::int64_t>(position)) + shift_;
}

std::optional<GstClockTime> ClipTimeline::position(std::int64_t clip_time) const {
    const std::int64_t stream_time = clip_time - shift_;
    // Checked before the cast below, which would turn a negative time into a huge position.
    if (stream_time < 0) return std::nullopt;
    guint64 position = 0;
    const int sign = gst_segment_position_from_stream_time_full(
        &segment_, GST_FORMAT_TIME, static_cast<guint64>(stream_time), &position);
    // 0 means that there is no conversion, -1 a position below 0, which a GstClockTime can't hold.
    if (sign <= 0) return std::nullopt;
    return position;
}

bool ClipTimeline::times_alike(const ClipTimeline& other) const {
    const GstSegment& x = segment_;
    const GstSegment& y = other.segment_;
    return shift_ == other.shift_ && x.format == y.format && x.rate == y.rate &&
           x.applied_rate == y.applied_rate && x.base == y.base && x.offset == y.offset &&
           x.start == y.start && x.time == y.time;
}

frc_frame_times buffer_times(std::optional<std::int64_t> start, std::optional<std::int64_t> stop) {
    frc_frame_times times{};
    // Without a start, a given stop is ignored and both times stay 0.
    if (!start) {
        times.time_mode = FRC_TIME_MODE_NONE;
        return times;
    }
    times.start = ticks_from_nanoseconds(*start);
    if (stop) {
        times.time_mode = FRC_TIME_MODE_BOTH;
        times.stop = ticks_from_nanoseconds(*stop);
    } else {
        times.time_mode = FRC_TIME_MODE_START;
    }
    return times;
}

}  // namespace frc::gst
