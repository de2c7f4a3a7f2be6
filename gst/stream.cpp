#include "stream.h"

#include <algorithm>
#include <string>

#include "format_map.h"
#include "frontend/error.h"
#include "frontend/rate.h"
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

}  // namespace

StreamFormat stream_format(const GstVideoInfo& in, const GstVideoInfo& out,
                           const frontend::ConversionFlags& element_flags) {
    StreamFormat format;
    format.in_info = in;
    format.out_info = out;
    const std::uint32_t code = fourcc_of(GST_VIDEO_INFO_FORMAT(&in));
    if (code == 0) throw Error("frcrate cannot convert the format " + format_name(in));
    if (GST_VIDEO_INFO_INTERLACE_MODE(&in) == GST_VIDEO_INTERLACE_MODE_ALTERNATE) {
        throw Error("frcrate takes both fields of a frame in one buffer, not " +
                    std::string("interlace-mode=alternate"));
    }
    if (GST_VIDEO_INFO_FPS_N(&in) <= 0 || GST_VIDEO_INFO_FPS_D(&in) <= 0) {
        throw Error("frcrate needs the input's frame rate; the caps give " +
                    std::to_string(GST_VIDEO_INFO_FPS_N(&in)) + "/" +
                    std::to_string(GST_VIDEO_INFO_FPS_D(&in)));
    }
    const frontend::Rate input{GST_VIDEO_INFO_FPS_N(&in), GST_VIDEO_INFO_FPS_D(&in)};
    const frontend::Rate output{GST_VIDEO_INFO_FPS_N(&out), GST_VIDEO_INFO_FPS_D(&out)};
    if (element_flags.field_doubling) {
        const frontend::Rate doubled = frontend::doubled(input);
        if (output.num * static_cast<std::int64_t>(doubled.den) !=
            doubled.num * static_cast<std::int64_t>(output.den)) {
            throw Error("field doubling makes " + frontend::format_rate(doubled) +
                        " frames per second of " + frontend::format_rate(input) + ", not " +
                        frontend::format_rate(output));
        }
    } else if (output.num <= 0 || output.den <= 0) {
        throw Error("frcrate cannot make the output rate " + frontend::format_rate(output));
    }

    frontend::ConversionFlags flags = element_flags;
    if (!flags.bottom_field_first) flags.bottom_field_first = input_bottom_field_first(in);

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

Stream::Stream(const StreamFormat& format) : format_(format) {
    conversion_ = std::make_unique<frontend::Conversion>(format.settings, output_,
                                                         [](const frontend::ConvertedFrame&) {});
    set_format(format);
}

Stream::~Stream() = default;

void Stream::set_format(const StreamFormat& format) {
    format_ = format;
    repack_.assign(static_cast<std::size_t>(format.in_layout.frame_size), 0);
    output_.set_interlacing(format.woven, format.settings.bottom_field_first != 0);
}

void Stream::update(const StreamFormat& format) {
    conversion_->update(format.settings);
    set_format(format);
}

void Stream::set_segment_start(GstClockTime start) {
    segment_start_ = start;
    output_.set_base_time(start);
}

const std::uint8_t* Stream::library_picture(const GstVideoFrame& frame) {
    if (planes_match(frame, format_.in_layout))
        return static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    copy_to_layout(frame, repack_.data(), format_.in_layout);
    return repack_.data();
}

void Stream::put(GstBuffer* buffer) {
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> duration;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (GST_CLOCK_TIME_IS_VALID(pts) && pts >= segment_start_)
        start = static_cast<std::int64_t>(pts - segment_start_);
    if (GST_BUFFER_DURATION_IS_VALID(buffer))
        duration = static_cast<std::int64_t>(GST_BUFFER_DURATION(buffer));
    const MappedFrame mapped(format_.in_info, buffer);
    conversion_->put(library_picture(mapped.frame()), buffer_times(start, duration));
}

void Stream::finish() {
    conversion_->finish();
}

void Stream::restart() {
    output_.reset();
    conversion_->restart();
}

}  // namespace frc::gst
