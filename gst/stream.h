#pragma once

#include <gst/video/video.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "clip_time.h"
#include "frontend/conversion.h"
#include "frontend/settings.h"
#include "output_path.h"
#include "picture/picture_layout.h"

namespace frc::gst {

// What one pair of negotiated caps asks of the library.
struct StreamFormat {
    frc_v_settings settings{};
    GstVideoInfo in_info{};
    GstVideoInfo out_info{};
    PictureLayout in_layout{};   // where the library reads an input picture
    PictureLayout out_layout{};  // where it writes an output picture
    bool woven = false;          // output frames may be woven from two input frames
    // The input has no constant rate (framerate=0/1): every buffer brings its times, and the
    // settings' input rate is the nominal one, which only times a last frame without a stop.
    bool variable_rate = false;
    // The field order follows each interlaced buffer's flags (field-order=auto on input that
    // does not tell it in its caps).
    bool field_order_per_buffer = false;
};

// The conversion's settings for input and output caps. The library's line stride is GStreamer's
// plane-0 stride, so that the two layouts agree wherever the other planes follow from it.
// `element_flags` are the element's; an unset field order comes from the input caps. A variable
// input rate (framerate=0/1) has as its nominal rate the caps' max-framerate, or else the output
// rate. Throws an Error saying what cannot be converted: a
// colour format the library does not have, fields in separate buffers, a variable output rate,
// a size the format cannot hold, or output caps whose rate field doubling cannot give.
StreamFormat stream_format(const GstVideoInfo& in, const GstVideoInfo& out,
                           const frontend::ConversionFlags& element_flags);

// One negotiated stream through the library: the conversion on the clip's timeline, the input
// pictures (read in place where GStreamer's layout is the library's, repacked otherwise), and
// the output through an OutputPath. Methods throw an Error for a failure of the stream and a
// FlowFailure for a flow return to pass upstream.
class Stream {
  public:
    // A stream of `format` whose output goes to `output` and starts at `stretch`.
    Stream(const StreamFormat& format, OutputPath& output, const frontend::Stretch& stretch);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // New caps in the middle of the stream; the stream's time goes on.
    void update(const StreamFormat& format);

    const StreamFormat& format() const { return format_; }

    // Converts one input buffer timed on `timeline`; its output buffers are then ready in the
    // output. A variable-rate buffer without a duration lasts until the next one starts, so the
    // stream holds it (a reference) until then.
    void put(GstBuffer* buffer, const ClipTimeline& timeline);
    // Ends the stream with the end rule: the last output frames are then ready in the output. A
    // held buffer lasts one frame at the nominal rate.
    void finish();
    // A new stream at `stretch` (after a flush or a seek); nothing of the old one is kept.
    void restart(const frontend::Stretch& stretch);
    // Drops a held buffer unconverted (a flush).
    void drop_held();

    const frontend::Counters& counters() const { return conversion_->counters(); }
    // True once the stream has taken a buffer, until a restart.
    bool begun() const { return counters().in > 0 || held_.has_value(); }

    // What the stream may hold back: how long after an output frame's start the input frame that
    // completes it may arrive, at most.
    GstClockTime latency() const;

  private:
    // An input buffer of a variable-rate stream that waits for the next one's start.
    struct HeldBuffer {
        GstBuffer* buffer;
        std::int64_t start;  // clip time, nanoseconds
    };

    void set_format(const StreamFormat& format);
    // Converts `buffer` with `times` (clip ticks).
    void convert(GstBuffer* buffer, frc_frame_times times);
    // Follows the field order of an interlaced buffer where the caps leave it to the buffers.
    void follow_field_order(GstBuffer* buffer);
    // The library's view of a mapped input frame: the frame itself, or its copy.
    const std::uint8_t* library_picture(const GstVideoFrame& frame);

    StreamFormat format_;
    OutputPath& output_;
    std::unique_ptr<frontend::Conversion> conversion_;
    std::optional<HeldBuffer> held_;
    std::vector<std::uint8_t> repack_;  // one input picture in the library's layout
};

}  // namespace frc::gst
