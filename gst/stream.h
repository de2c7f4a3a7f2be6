#pragma once

#include <gst/video/video.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "clip_time.h"
#include "frontend/conversion.h"
#include "frontend/settings.h"
#include "picture/picture_layout.h"
#include "pool_output.h"

namespace frc::gst {

// What one pair of negotiated caps asks of the library.
struct StreamFormat {
    frc_v_settings settings{};
    GstVideoInfo in_info{};
    GstVideoInfo out_info{};
    PictureLayout in_layout{};   // where the library reads an input picture
    PictureLayout out_layout{};  // where it writes an output picture
    bool woven = false;          // output frames may be woven from two input frames
};

// The conversion's settings for input and output caps. The library's line stride is GStreamer's
// plane-0 stride, so that the two layouts agree wherever the other planes follow from it.
// `element_flags` are the element's; an unset field order comes from the input caps. Throws an
// Error saying what cannot be converted: a colour format the library does not have, fields in
// separate buffers, no input rate, a size the format cannot hold, or output caps whose rate field
// doubling cannot give.
StreamFormat stream_format(const GstVideoInfo& in, const GstVideoInfo& out,
                           const frontend::ConversionFlags& element_flags);

// One negotiated stream through the library: the conversion with its time base, the input
// pictures (read in place where GStreamer's layout is the library's, repacked otherwise) and
// the output buffers. Methods throw an Error for a failure of the stream and a FlowFailure for
// a flow return to pass upstream.
class Stream {
  public:
    explicit Stream(const StreamFormat& format);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // New caps in the middle of the stream; the stream's time goes on.
    void update(const StreamFormat& format);

    const StreamFormat& format() const { return format_; }
    PoolOutput& output() { return output_; }

    // The segment whose start is time 0 of the stream.
    void set_segment_start(GstClockTime start);

    // Converts one input buffer; its output buffers are then ready in output().
    void put(GstBuffer* buffer);
    // Ends the stream with the end rule: the last output frames are then ready in output().
    void finish();
    // A new stream on the same instances (after a flush); nothing of the old one is kept.
    void restart();

    const frontend::Counters& counters() const { return conversion_->counters(); }

  private:
    // The library's view of a mapped input frame: the frame itself, or its copy.
    const std::uint8_t* library_picture(const GstVideoFrame& frame);
    void set_format(const StreamFormat& format);

    StreamFormat format_;
    PoolOutput output_;
    std::unique_ptr<frontend::Conversion> conversion_;
    GstClockTime segment_start_ = 0;
    std::vector<std::uint8_t> repack_;  // one input picture in the library's layout
};

}  // namespace frc::gst
