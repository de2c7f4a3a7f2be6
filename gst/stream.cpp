#include "stream.h"

#include <string>

#include "format_map.h"
#include "frontend/error.h"
#include "frontend/rate.h"
#include "frontend/timeline.h"
#include "picture_match.h"

namespace frc::gst {

namespace {

using frontend::Error;

std::string format_name(const GstVideoInfo& info) {
    return gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info));
}

// The field order the input's caps announce: bottom first only where they say so.
std::optional<bool> input_bottom_field_first(const GstVideoInfo& info) {
    if (!GST_VIDEO_INFO_IS_INTERLACED(&info)) return std::nullopt;
    if (GST_VIDEO_INFO_FIELD_ORDER(&info) == GST_VIDEO_FIELD_ORDER_BOTTOM_FIELD_FIRST) return true;
    return std::nullopt;
}

// Caps that leave the field order to each buffer's flags: mixed content, or interleaved content
// whose caps do not say.
bool field_order_in_buffers(const GstVideoInfo& info) {
    const GstVideoInterlaceMode mode = GST_VIDEO_INFO_INTERLACE_MODE(&info);
    return mode == GST_VIDEO_INTERLACE_MODE_MIXED ||
           (mode == GST_VIDEO_INTERLACE_MODE_INTERLEAVED &&
            GST_VIDEO_INFO_FIELD_ORDER(&info) == GST_VIDEO_FIELD_ORDER_UNKNOWN);
}

frontend::Rate rate_of(const GstVideoInfo& info) {
    return {GST_VIDEO_INFO_FPS_N(&info), GST_VIDEO_INFO_FPS_D(&info)};
}

// Unmaps a GstVideoFrame whatever way the conversion of it ends.
class MappedFrame {
  public:
    MappedFrame(const GstVideoInfo& info, GstBuffer* buffer) {
        if (!gst_video_frame_map(&frame_, &info, buffer, GST_MAP_READ))
            throw Error("an input buffer could not be mapped for reading");
    }
    ~MappedFrame() { gst_video_frame_unmap(&frame_); }
    MappedFrame(const MappedFrame&) = delete;
    MappedFrame& operator=(const MappedFrame&) = delete;
    const GstVideoFrame& frame() const { return frame_; }

  private:
    GstVideoFrame frame_{};
};

// Drops a buffer reference whatever way its conversion ends.
struct BufferUnref {
    void operator()(GstBuffer* buffer) const { gst_buffer_unref(buffer); }
};
using BufferReference = std::unique_ptr<GstBuffer, BufferUnref>;

}  // namespace

StreamFormat stream_format(const GstVideoInfo& in, const GstVideoInfo& out,
                           const frontend::ConversionFlags& element_flags) {
    StreamFormat format;
    format.in_info = in;
    format.out_info = out;
    const std::uint32_t code = fourcc_of(GST_VIDEO_INFO_FORMAT(&in));
    if (code == 0) {
        throw Error("frcrate cannot convert the format " + format_name(in) + ": " +
                    refusal_reason(GST_VIDEO_INFO_FORMAT(&in)));
    }
    if (GST_VIDEO_INFO_INTERLACE_MODE(&in) == GST_VIDEO_INTERLACE_MODE_ALTERNATE) {
        throw Error("frcrate takes both fields of a frame in one buffer, not " +
                    std::string("interlace-mode=alternate"));
    }
    const frontend::Rate output = rate_of(out);
    if (output.num <= 0 || output.den <= 0) {
        throw Error("frcrate makes frames at a constant rate, and downstream asks for " +
                    frontend::format_rate(output) + " (a variable rate)");
    }
    frontend::Rate input = rate_of(in);
    // GStreamer gives variable-rate input (framerate=0/1) its max-framerate, where the caps have
    // one, as the rate, and a flag.
    if (input.num == 0 || GST_VIDEO_INFO_FLAG_IS_SET(&in, GST_VIDEO_FLAG_VARIABLE_FPS)) {
        if (element_flags.field_doubling) {
            throw Error(
                "field doubling makes twice the input's frame rate, and variable-rate input "
                "(framerate=0/1) has none");
        }
        format.variable_rate = true;
        if (input.num <= 0) input = output;
    }
    if (input.num <= 0 || input.den <= 0) {
        throw Error("frcrate cannot take the input rate " + frontend::format_rate(input));
    }
    if (element_flags.field_doubling) {
        const frontend::Rate doubled = frontend::doubled(input);
        if (output.num * static_cast<std::int64_t>(doubled.den) !=
            doubled.num * static_cast<std::int64_t>(output.den)) {
            throw Error("field doubling makes " + frontend::format_rate(doubled) +
                        " frames per second of " + frontend::format_rate(input) + ", not " +
                        frontend::format_rate(output));
        }
    }

    frontend::ConversionFlags flags = element_flags;
    if (!flags.bottom_field_first) {
        flags.bottom_field_first = input_bottom_field_first(in);
        format.field_order_per_buffer = field_order_in_buffers(in);
    }

    frontend::PictureFormat picture;
    picture.fourcc = code;
    picture.width = GST_VIDEO_INFO_WIDTH(&in);
    picture.height = GST_VIDEO_INFO_HEIGHT(&in);
    picture.in_stride = GST_VIDEO_INFO_PLANE_STRIDE(&in, 0);
    picture.out_stride = GST_VIDEO_INFO_PLANE_STRIDE(&out, 0);
    format.settings = frontend::make_settings(
        input, element_flags.field_doubling ? std::nullopt : std::optional(output), flags, picture);
    format.in_layout = frontend::input_layout(picture);
    format.out_layout = frontend::output_layout(picture);
    format.woven = frontend::output_interlace(format.settings) != 'p';
    return format;
}

Stream::Stream(const StreamFormat& format, OutputPath& output, const frontend::Stretch& stretch)
    : format_(format), output_(output) {
    conversion_ = std::make_unique<frontend::Conversion>(
        format.settings, output_, [](const frontend::ConvertedFrame&) {}, stretch);
    set_format(format);
}

Stream::~Stream() {
    drop_held();
}

void Stream::set_format(const StreamFormat& format) {
    format_ = format;
    // The repacked picture is made when a frame first needs it: most never do.
    repack_.clear();
    output_.set_interlacing(format.woven, format.settings.bottom_field_first != 0);
}

void Stream::update(const StreamFormat& format) {
    // A held buffer belongs to the old caps: it goes in under them, lasting one frame.
    if (held_) {
        const BufferReference held(held_->buffer);
        const std::int64_t start = held_->start;
        held_.reset();
        convert(held.get(), buffer_times(start, std::nullopt));
    }
    conversion_->update(format.settings);
    set_format(format);
}

const std::uint8_t* Stream::library_picture(const GstVideoFrame& frame) {
    if (planes_match(frame, format_.in_layout))
        return static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    repack_.resize(static_cast<std::size_t>(format_.in_layout.frame_size));
    copy_to_layout(frame, repack_.data(), format_.in_layout);
    return repack_.data();
}

void Stream::follow_field_order(GstBuffer* buffer) {
    if (!format_.field_order_per_buffer ||
        !GST_BUFFER_FLAG_IS_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED)) {
        return;
    }
    const bool bottom_first = !GST_BUFFER_FLAG_IS_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF);
    if (bottom_first == (format_.settings.bottom_field_first != 0)) return;
    frc_v_settings settings = format_.settings;
    settings.bottom_field_first = bottom_first ? 1 : 0;
    conversion_->update(settings);
    format_.settings = settings;
    output_.set_interlacing(format_.woven, bottom_first);
}

void Stream::convert(GstBuffer* buffer, frc_frame_times times) {
    if (times.time_mode != FRC_TIME_MODE_NONE && times.start < 0) {
        // Before the clip's time 0 (a frame before the segment's start, say): what lies before is
        // no part of the clip.
        if (times.time_mode != FRC_TIME_MODE_BOTH || times.stop <= 0) return;
        times.start = 0;
    }
    follow_field_order(buffer);
    const MappedFrame mapped(format_.in_info, buffer);
    conversion_->put(library_picture(mapped.frame()), times);
}

void Stream::put(GstBuffer* buffer, const ClipTimeline& timeline) {
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> stop;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (GST_CLOCK_TIME_IS_VALID(pts)) {
        start = timeline.clip_time(pts);
        if (GST_BUFFER_DURATION_IS_VALID(buffer) && GST_BUFFER_DURATION(buffer) > 0)
            stop = timeline.clip_time(pts + GST_BUFFER_DURATION(buffer));
    }
    if (held_) {
        // The held buffer lasts until this one starts.
        const BufferReference held(held_->buffer);
        const std::int64_t held_start = held_->start;
        held_.reset();
        convert(held.get(), buffer_times(held_start, start));
    }
    if (format_.variable_rate && start && !stop) {
        held_ = HeldBuffer{gst_buffer_ref(buffer), *start};
        return;
    }
    convert(buffer, buffer_times(start, stop));
}

void Stream::finish() {
    if (held_) {
        const BufferReference held(held_->buffer);
        const std::int64_t start = held_->start;
        held_.reset();
        convert(held.get(), buffer_times(start, std::nullopt));
    }
    conversion_->finish();
}

void Stream::drop_held() {
    if (held_) gst_buffer_unref(held_->buffer);
    held_.reset();
}

void Stream::restart(const frontend::Stretch& stretch) {
    drop_held();
    conversion_->restart(stretch);
}

GstClockTime Stream::latency() const {
    const frc_v_settings& settings = format_.settings;
    GstClockTime latency = 0;
    // Field doubling sends both fields of a frame as it arrives. Otherwise an output frame goes
    // out, at the latest, with the input frame that covers its end.
    if (!settings.field_doubling) {
        latency += static_cast<GstClockTime>(
            nanoseconds_from_ticks(frontend::grid_time(1, frontend::output_rate(settings))));
    }
    // A variable-rate buffer without a duration waits for the next one; the element counts one
    // frame of the nominal rate for it.
    if (format_.variable_rate) {
        latency += static_cast<GstClockTime>(nanoseconds_from_ticks(
            frontend::grid_time(1, {settings.in_rate_num, settings.in_rate_den})));
    }
    return latency;
}

}  // namespace frc::gst
