/*
 * Decides from two constant tables which GStreamer video formats the converter takes and which
 * library code stands for each. One table pairs a format with a code; the other holds formats that
 * are turned down, each with a sentence saying why. Lookups scan the tables row by row, and the
 * list of names for the pad templates is built from the first table too, so a format added there
 * is both advertised and found. A format belongs in one table only, because the two lookups would
 * otherwise contradict each other. Nothing here changes at run time, so the functions need no lock
 * and no order of calls.
 */
#include "format_map.h"

#include <array>

#include "picture/fourcc.h"

namespace frc::gst {

namespace {

// GStreamer names a format by its samples in memory order, the library by its FourCC. Where the
// library has the format, the pair is the same bytes under two names (BGRx is the library's
// "RGB32", Y42B its planar "I422", the 10- and 12-bit little-endian planar formats its "W"
// series with the samples in the low bits). The rest are carried by a format with the same
// planes, lines and bytes per line: big-endian samples by the little-endian format of their
// size, other orders of four 8-bit components by ARGB or RGBA, 12-bit samples in 16 bits by the
// 16-bit format, and so on.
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
    FormatPair{GST_VIDEO_FORMAT_IYU1, fourcc("Y411")},
    FormatPair{GST_VIDEO_FORMAT_YUV9, fourcc("YUV9")},
    FormatPair{GST_VIDEO_FORMAT_YVU9, fourcc("YVU9")},
    FormatPair{GST_VIDEO_FORMAT_AYUV, fourcc("AYUV")},
    FormatPair{GST_VIDEO_FORMAT_VUYA, fourcc("VUYA")},
    FormatPair{GST_VIDEO_FORMAT_v308, fourcc("RGB3")},
    FormatPair{GST_VIDEO_FORMAT_IYU2, fourcc("RGB3")},
    FormatPair{GST_VIDEO_FORMAT_v210, fourcc("v210")},
    FormatPair{GST_VIDEO_FORMAT_v216, fourcc("v216")},
    FormatPair{GST_VIDEO_FORMAT_Y210, fourcc("Y210")},
    FormatPair{GST_VIDEO_FORMAT_Y212_LE, fourcc("Y216")},
    FormatPair{GST_VIDEO_FORMAT_Y212_BE, fourcc("Y216")},
    FormatPair{GST_VIDEO_FORMAT_Y410, fourcc("Y410")},
    FormatPair{GST_VIDEO_FORMAT_Y412_LE, fourcc("Y416")},
    FormatPair{GST_VIDEO_FORMAT_Y412_BE, fourcc("Y416")},
    FormatPair{GST_VIDEO_FORMAT_AYUV64, fourcc("Y416")},
    FormatPair{GST_VIDEO_FORMAT_P010_10LE, fourcc("P010")},
    FormatPair{GST_VIDEO_FORMAT_P010_10BE, fourcc("P010")},
    FormatPair{GST_VIDEO_FORMAT_P012_LE, fourcc("P016")},
    FormatPair{GST_VIDEO_FORMAT_P012_BE, fourcc("P016")},
    FormatPair{GST_VIDEO_FORMAT_P016_LE, fourcc("P016")},
    FormatPair{GST_VIDEO_FORMAT_P016_BE, fourcc("P016")},
    FormatPair{GST_VIDEO_FORMAT_I420_10LE, fourcc("W010")},
    FormatPair{GST_VIDEO_FORMAT_I420_10BE, fourcc("W010")},
    FormatPair{GST_VIDEO_FORMAT_I420_12LE, fourcc("W012")},
    FormatPair{GST_VIDEO_FORMAT_I420_12BE, fourcc("W012")},
    FormatPair{GST_VIDEO_FORMAT_I422_10LE, fourcc("W210")},
    FormatPair{GST_VIDEO_FORMAT_I422_10BE, fourcc("W210")},
    FormatPair{GST_VIDEO_FORMAT_I422_12LE, fourcc("W212")},
    FormatPair{GST_VIDEO_FORMAT_I422_12BE, fourcc("W212")},
    FormatPair{GST_VIDEO_FORMAT_Y444_10LE, fourcc("W410")},
    FormatPair{GST_VIDEO_FORMAT_Y444_10BE, fourcc("W410")},
    FormatPair{GST_VIDEO_FORMAT_Y444_12LE, fourcc("W412")},
    FormatPair{GST_VIDEO_FORMAT_Y444_12BE, fourcc("W412")},
    FormatPair{GST_VIDEO_FORMAT_Y444_16LE, fourcc("W416")},
    FormatPair{GST_VIDEO_FORMAT_Y444_16BE, fourcc("W416")},
    FormatPair{GST_VIDEO_FORMAT_A444_10LE, 0x10594150},  // P, A, Y, 0x10: PLAYUV16
    FormatPair{GST_VIDEO_FORMAT_A444_10BE, 0x10594150},
    FormatPair{GST_VIDEO_FORMAT_GRAY8, fourcc("GRAY")},
    FormatPair{GST_VIDEO_FORMAT_GRAY16_LE, fourcc(" Y16")},
    FormatPair{GST_VIDEO_FORMAT_GRAY16_BE, fourcc(" Y16")},
    FormatPair{GST_VIDEO_FORMAT_RGB, fourcc("RGB3")},
    FormatPair{GST_VIDEO_FORMAT_BGR, fourcc("BGR3")},
    FormatPair{GST_VIDEO_FORMAT_BGRA, fourcc("BGRA")},
    FormatPair{GST_VIDEO_FORMAT_RGBA, fourcc("RGBA")},
    FormatPair{GST_VIDEO_FORMAT_ARGB, fourcc("ARGB")},
    FormatPair{GST_VIDEO_FORMAT_ABGR, fourcc("ARGB")},
    FormatPair{GST_VIDEO_FORMAT_BGRx, fourcc("BGR4")},
    FormatPair{GST_VIDEO_FORMAT_RGBx, fourcc("RGBA")},
    FormatPair{GST_VIDEO_FORMAT_xRGB, fourcc("ARGB")},
    FormatPair{GST_VIDEO_FORMAT_xBGR, fourcc("ARGB")},
    FormatPair{GST_VIDEO_FORMAT_RGB16, fourcc("R565")},
    FormatPair{GST_VIDEO_FORMAT_BGR16, fourcc("R565")},
    FormatPair{GST_VIDEO_FORMAT_RGB15, fourcc("R555")},
    FormatPair{GST_VIDEO_FORMAT_BGR15, fourcc("R555")},
    FormatPair{GST_VIDEO_FORMAT_RGBP, fourcc("R24P")},
    FormatPair{GST_VIDEO_FORMAT_BGRP, fourcc("R24P")},
    FormatPair{GST_VIDEO_FORMAT_GBR, fourcc("R24P")},
    FormatPair{GST_VIDEO_FORMAT_GBR_10LE, fourcc("R30P")},
    FormatPair{GST_VIDEO_FORMAT_GBR_10BE, fourcc("R30P")},
    FormatPair{GST_VIDEO_FORMAT_GBR_12LE, fourcc("R36P")},
    FormatPair{GST_VIDEO_FORMAT_GBR_12BE, fourcc("R36P")},
    FormatPair{GST_VIDEO_FORMAT_GBRA_10LE, 0x10594150},
    FormatPair{GST_VIDEO_FORMAT_GBRA_10BE, 0x10594150},
    FormatPair{GST_VIDEO_FORMAT_GBRA_12LE, 0x10594150},
    FormatPair{GST_VIDEO_FORMAT_GBRA_12BE, 0x10594150},
    FormatPair{GST_VIDEO_FORMAT_BGR10A2_LE, fourcc("AR10")},
    FormatPair{GST_VIDEO_FORMAT_RGB10A2_LE, fourcc("AB10")},
    FormatPair{GST_VIDEO_FORMAT_r210, fourcc("AR10")},
    FormatPair{GST_VIDEO_FORMAT_ARGB64_BE, fourcc("b64a")},
    FormatPair{GST_VIDEO_FORMAT_ARGB64, fourcc("b64a")},
    FormatPair{GST_VIDEO_FORMAT_ARGB64_LE, fourcc("b64a")},
    FormatPair{GST_VIDEO_FORMAT_RGBA64_BE, fourcc("b64a")},
    FormatPair{GST_VIDEO_FORMAT_RGBA64_LE, fourcc("b64a")},
    FormatPair{GST_VIDEO_FORMAT_BGRA64_BE, fourcc("b64a")},
    FormatPair{GST_VIDEO_FORMAT_BGRA64_LE, fourcc("b64a")},
    FormatPair{GST_VIDEO_FORMAT_ABGR64_BE, fourcc("b64a")},
    FormatPair{GST_VIDEO_FORMAT_ABGR64_LE, fourcc("b64a")},
};

// Bytes per line rule these out: at width 1920 an 8-bit plane has lines of 1920 bytes, while a
// plane of 16-bit samples has 3840. A420 gets this reason although its chroma is subsampled as
// well.
constexpr const char* kAlphaPlaneOf8Bits =
    "four planes of 8-bit samples; the library's only four-plane format has 16-bit samples";
// The sample size would fit here, but the plane sizes do not. In 4:2:0 at 1920x1080 the chroma
// planes are 960x540 beside a full-size alpha plane, while 4:4:4 needs four planes of equal size.
// That is why A444_10LE and GBRA_10LE are among the pairs and A420_10LE is not.
constexpr const char* kSubsampledAlphaPlanes =
    "four planes with subsampled chroma; the library's only four-plane format is 4:4:4";
// In a 4x4 tile the first 16 bytes hold four pixels from each of four rows, so one run of bytes
// mixes both fields and copying alternate lines of memory could not separate them.
constexpr const char* kTiles = "tiles, not lines: a field is not every other line of the memory";
// A line of 1920 such samples takes 640 words, or 2560 bytes, which matches neither the 1920 bytes
// of 8-bit samples nor the 3840 bytes of 16-bit ones.
constexpr const char* kThreeInAWord =
    "three 10-bit samples packed in each 32-bit word, which no format of the library packs";

// The reasons are string literals, so a pointer taken from a row stays valid for the whole run and
// is not to be freed. They end up inside a log message after a colon, which is why they are
// phrases without a capital or a full stop.
constexpr std::array kRefusals{
    FormatRefusal{GST_VIDEO_FORMAT_NV16,
                  "8-bit semi-planar 4:2:2; the library has semi-planar 4:2:2 with 16-bit "
                  "samples only (P210, P216)"},
    FormatRefusal{GST_VIDEO_FORMAT_NV61,
                  "8-bit semi-planar 4:2:2; the library has semi-planar 4:2:2 with 16-bit "
                  "samples only (P210, P216)"},
    FormatRefusal{GST_VIDEO_FORMAT_GBRA, kAlphaPlaneOf8Bits},
    FormatRefusal{GST_VIDEO_FORMAT_A420, kAlphaPlaneOf8Bits},
    FormatRefusal{GST_VIDEO_FORMAT_A420_10LE, kSubsampledAlphaPlanes},
    FormatRefusal{GST_VIDEO_FORMAT_A420_10BE, kSubsampledAlphaPlanes},
    FormatRefusal{GST_VIDEO_FORMAT_A422_10LE, kSubsampledAlphaPlanes},
    FormatRefusal{GST_VIDEO_FORMAT_A422_10BE, kSubsampledAlphaPlanes},
    FormatRefusal{GST_VIDEO_FORMAT_AV12,
                  "NV12 with a third plane of alpha, which no format of the library has"},
    FormatRefusal{GST_VIDEO_FORMAT_GRAY10_LE32, kThreeInAWord},
    FormatRefusal{GST_VIDEO_FORMAT_NV12_10LE32, kThreeInAWord},
    FormatRefusal{GST_VIDEO_FORMAT_NV16_10LE32, kThreeInAWord},
    FormatRefusal{GST_VIDEO_FORMAT_NV12_10LE40,
                  "four 10-bit samples packed in each 5 bytes, which no format of the library "
                  "packs"},
    FormatRefusal{GST_VIDEO_FORMAT_UYVP,
                  "10-bit 4:2:2 packed in 5 bytes per two pixels, which no format of the library "
                  "packs"},
    FormatRefusal{GST_VIDEO_FORMAT_RGB8P,
                  "palette indices with the palette in a second plane, which is no picture"},
    FormatRefusal{GST_VIDEO_FORMAT_NV12_4L4, kTiles},
    FormatRefusal{GST_VIDEO_FORMAT_NV12_16L32S, kTiles},
    FormatRefusal{GST_VIDEO_FORMAT_NV12_32L32, kTiles},
    FormatRefusal{GST_VIDEO_FORMAT_NV12_64Z32, kTiles},
    FormatRefusal{GST_VIDEO_FORMAT_NV12_8L128, kTiles},
    FormatRefusal{GST_VIDEO_FORMAT_NV12_10BE_8L128, kTiles},
};

}  // namespace

// The span views a constant array with static storage, so callers may keep it and own nothing. The
// array's length is deduced from its rows, so a new row changes no signature.
std::span<const FormatPair> format_pairs() {
    return kPairs;
}

std::span<const FormatRefusal> format_refusals() {
    return kRefusals;
}

// Several formats can share one code (RGB, v308 and IYU2 all give "RGB3"), so the result cannot be
// turned back into the GStreamer format; a caller that needs the format must keep it.
std::uint32_t fourcc_of(GstVideoFormat format) {
    for (const FormatPair& pair : kPairs) {
        if (pair.format == format) return pair.fourcc;
    }
    // Zero is the mark for "not carried", which both refusal_reason and the element's caps check
    // test for, so no pair may use it as its code.
    return 0;
}

// The result is never null and can go straight into a "%s".
const char* refusal_reason(GstVideoFormat format) {
    for (const FormatRefusal& refusal : kRefusals) {
        if (refusal.format == format) return refusal.reason;
    }
    // Three outcomes meet here: NV16 has already returned its own reason above, I420 has a code
    // and gives "", and a value in neither table, such as GST_VIDEO_FORMAT_UNKNOWN, gets the
    // general message.
    return fourcc_of(format) != 0 ? "" : "not a raw format of GStreamer 1.22";
}

// Adds to whatever the string already holds, and the caller keeps ownership. The element puts
// "format = (string) " before the list and ", width = " after it, so the text must be a complete
// caps list in braces with no comma at its end.
void append_format_list(GString* text) {
    g_string_append(text, "{ ");
    // Table order becomes list order, and GStreamer fixates a list to its first value, so moving
    // rows can change the format chosen when nothing else decides it.
    for (std::size_t index = 0; index < kPairs.size(); ++index) {
        // The separator goes before each name but the first: index 0 adds "I420", index 1 adds ",
        // " and "YV12".
        if (index > 0) g_string_append(text, ", ");
        g_string_append(text, gst_video_format_to_string(kPairs[index].format));
    }
    g_string_append(text, " }");
}

}  // namespace frc::gst
