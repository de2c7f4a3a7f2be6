#pragma once

#include <gst/video/video.h>

#include <cstdint>
#include <span>

namespace frc::gst {

// One raw format of GStreamer and the library's format that carries it exactly: the same planes
// in the same order, each with the same lines of the same bytes. The library only moves lines of
// bytes, whole or by field, so what the bytes mean (which component, which endianness) does not
// matter; where the library has the format under its own name, that is the one.
struct FormatPair {
    GstVideoFormat format;
    std::uint32_t fourcc;
};

// A raw format of GStreamer that no format of the library carries, and why.
struct FormatRefusal {
    GstVideoFormat format;
    const char* reason;
};

// Every pair, in the order the pad templates list them (the most common formats first).
std::span<const FormatPair> format_pairs();
// Every other raw format of GStreamer 1.22.
std::span<const FormatRefusal> format_refusals();

// The library's code for a GStreamer format, or 0 when the library carries no such format.
std::uint32_t fourcc_of(GstVideoFormat format);
// Why the library cannot carry a format, or "" when it can.
const char* refusal_reason(GstVideoFormat format);

// Appends "{ I420, YV12, ... }": the formats of the pad templates.
void append_format_list(GString* text);

}  // namespace frc::gst
