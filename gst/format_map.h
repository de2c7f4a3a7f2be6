#pragma once

#include <gst/video/video.h>

#include <cstdint>
#include <span>
#include <string>

namespace frc::gst {

// One raw format that GStreamer and the library describe alike: the same planes in the same
// order, the same samples in the same bytes.
struct FormatPair {
    GstVideoFormat format;
    std::uint32_t fourcc;
};

// Every pair, in the order the pad templates list them (the most common formats first).
std::span<const FormatPair> format_pairs();

// The library's code for a GStreamer format, or 0 when the library has no such format.
std::uint32_t fourcc_of(GstVideoFormat format);

// "{ I420, YV12, ... }": the formats of the pad templates.
std::string format_list();

}  // namespace frc::gst
