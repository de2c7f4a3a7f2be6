#include "format_map.h"

#include <array>

#include "picture/fourcc.h"

namespace frc::gst {

namespace {

// GStreamer names a format by its samples in memory order, the library by its FourCC; where the
// names differ the pair is the same bytes under two names (BGRx is the library's "RGB32",
// Y42B its planar "I422", the 10- and 12-bit little-endian planar formats its "W" series with
// the samples in the low bits).
constexpr std::array kPairs{
    FormatPair{GST_VIDEO_FORMAT_I420, fourcc("I420")},
    FormatPair{GST_VIDEO_FORMAT_YV12, fourcc("YV12")},
    FormatPair{GST_VIDEO_FORMAT_NV12, fourcc("NV12")},
    FormatPair{GST_VIDEO_FORMAT_NV21, fourcc("NV21")},
    FormatPair{GST_VIDEO_FORMAT_YUY2, fourcc("YUY2")},
    FormatPair{GST_VIDEO_FORMAT_UYVY, fourcc("UYVY")},
    FormatPair{GST_VIDEO_FORMAT_YVYU, fourcc("YVYU")},
    FormatPair{GST_VIDEO_FORMAT_VYUY, fourcc("VYUY")},
    FormatPair{GST_VIDEO_FORMAT_Y42B, fourcc("I422")},
    FormatPair{GST_VIDEO_FORMAT_Y444, fourcc("I444")},
    FormatPair{GST_VIDEO_FORMAT_NV24, fourcc("NV24")},
    FormatPair{GST_VIDEO_FORMAT_Y41B, fourcc("411P")},
    FormatPair{GST_VIDEO_FORMAT_YUV9, fourcc("YUV9")},
    FormatPair{GST_VIDEO_FORMAT_YVU9, fourcc("YVU9")},
    FormatPair{GST_VIDEO_FORMAT_AYUV, fourcc("AYUV")},
    FormatPair{GST_VIDEO_FORMAT_VUYA, fourcc("VUYA")},
    FormatPair{GST_VIDEO_FORMAT_v210, fourcc("v210")},
    FormatPair{GST_VIDEO_FORMAT_v216, fourcc("v216")},
    FormatPair{GST_VIDEO_FORMAT_Y210, fourcc("Y210")},
    FormatPair{GST_VIDEO_FORMAT_Y410, fourcc("Y410")},
    FormatPair{GST_VIDEO_FORMAT_P010_10LE, fourcc("P010")},
    FormatPair{GST_VIDEO_FORMAT_P016_LE, fourcc("P016")},
    FormatPair{GST_VIDEO_FORMAT_I420_10LE, fourcc("W010")},
    FormatPair{GST_VIDEO_FORMAT_I420_12LE, fourcc("W012")},
    FormatPair{GST_VIDEO_FORMAT_I422_10LE, fourcc("W210")},
    FormatPair{GST_VIDEO_FORMAT_I422_12LE, fourcc("W212")},
    FormatPair{GST_VIDEO_FORMAT_Y444_10LE, fourcc("W410")},
    FormatPair{GST_VIDEO_FORMAT_Y444_12LE, fourcc("W412")},
    FormatPair{GST_VIDEO_FORMAT_Y444_16LE, fourcc("W416")},
    FormatPair{GST_VIDEO_FORMAT_GRAY8, fourcc("GRAY")},
    FormatPair{GST_VIDEO_FORMAT_GRAY16_LE, fourcc(" Y16")},
    FormatPair{GST_VIDEO_FORMAT_RGB, fourcc("RGB3")},
    FormatPair{GST_VIDEO_FORMAT_BGR, fourcc("BGR3")},
    FormatPair{GST_VIDEO_FORMAT_BGRA, fourcc("BGRA")},
    FormatPair{GST_VIDEO_FORMAT_RGBA, fourcc("RGBA")},
    FormatPair{GST_VIDEO_FORMAT_ARGB, fourcc("ARGB")},
    FormatPair{GST_VIDEO_FORMAT_BGRx, fourcc("BGR4")},
    FormatPair{GST_VIDEO_FORMAT_RGB16, fourcc("R565")},
    FormatPair{GST_VIDEO_FORMAT_RGB15, fourcc("R555")},
    FormatPair{GST_VIDEO_FORMAT_RGBP, fourcc("R24P")},
    FormatPair{GST_VIDEO_FORMAT_ARGB64_BE, fourcc("b64a")},
    FormatPair{GST_VIDEO_FORMAT_BGR10A2_LE, fourcc("AR10")},
    FormatPair{GST_VIDEO_FORMAT_RGB10A2_LE, fourcc("AB10")},
};

}  // namespace

std::span<const FormatPair> format_pairs() {
    return kPairs;
}

std::uint32_t fourcc_of(GstVideoFormat format) {
    for (const FormatPair& pair : kPairs) {
        if (pair.format == format) return pair.fourcc;
    }
    return 0;
}

std::string format_list() {
    std::string list = "{ ";
    for (const FormatPair& pair : kPairs) {
        if (list.size() > 2) list += ", ";
        list += gst_video_format_to_string(pair.format);
    }
    return list + " }";
}

}  // namespace frc::gst
