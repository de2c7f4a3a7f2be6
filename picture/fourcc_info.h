#pragma once

#include <cstdint>
#include <span>

namespace frc {

enum ColorModel : std::uint32_t { kYuv = 1, kRgb = 2, kXyz = 3 };

// Chroma subsampling classes; the layout computation derives its height rules from them.
enum Subsampling : std::uint32_t {
    kNoChroma = 0,      // grey
    kChroma420 = 1,     // one chroma sample per 2 x 2 pixels
    kChroma422 = 2,     // one per 2 pixels of a line
    kChroma444 = 3,     // full resolution, RGB, XYZ
    kChroma211 = 4,     // "Y211", "211P"
    kChroma410 = 5,     // one per 4 pixels of a line and per 2 lines
    kChroma411 = 6,     // one per 4 pixels of a line
    kChromaQuarter = 7  // one per 4 x 4 pixels
};

// One row of the colour format table: 48 bytes, as the table is also read as data.
struct FourccInfo {
    std::uint32_t fourcc;
    std::uint32_t color_model;
    std::uint32_t bit_depth;
    std::uint32_t subsampling;
    std::uint32_t bits_per_pixel;
    std::uint32_t width_align;  // the width must be a multiple of this; at least 1
    char name[12];
    char alt_name[12];
};

// How a format lays its bytes out in planes, and its default stride; the layout computation
// holds the rule of each family. Families named by a bit count take that many bits per pixel
// in their default stride of plane 0; "_8" and "_16" families hold samples in one or two bytes.
enum class PictureFamily : std::uint8_t {
    kPacked8,  // one plane
    kPacked16,
    kPacked24,
    kPacked32,
    kPacked48,
    kPacked64,
    kPacked128,
    kPackedY41P,   // one plane of 12 bytes per 8 pixels
    kPackedV210,   // one plane of 128 bytes per 48 pixels
    kPlanar420_8,  // three planes, chroma halved both ways
    kPlanar420_16,
    kPlanar422_8,  // three planes, chroma halved across
    kPlanar422_16,
    kPlanar444_8,  // three full planes
    kPlanar444_16,
    kPlanar4444_16,  // four full planes
    kSemi420_8,      // luma and one interleaved chroma plane of half the lines
    kSemi420_16,
    kSemi422_16,   // luma and one interleaved chroma plane of all lines
    kSemi444_8,    // luma and one interleaved chroma plane of twice the luma stride
    kImcSeparate,  // 4:2:0 with chroma planes at 16-line boundaries, luma stride
    kImcShared,    // 4:2:0 with both chroma planes side by side in the same lines
    kPlanar9,      // three planes, chroma quartered both ways
    kPlanar410,    // three planes, chroma quartered across and halved down
    kPlanar411,    // three planes, chroma quartered across
    kPlanar211,    // three planes, luma halved across, chroma quartered across
};
inline constexpr int kPictureFamilyCount = static_cast<int>(PictureFamily::kPlanar211) + 1;

// The whole table, in stored order (140 rows).
std::span<const FourccInfo> fourcc_table();

// The row of the given code, or null when the code is not a supported format.
const FourccInfo* find_fourcc_info(std::uint32_t fourcc);

// A table row and the family of its format; `info` is null when the code is not in the table.
struct FourccEntry {
    const FourccInfo* info;
    PictureFamily family;
};
FourccEntry find_fourcc_entry(std::uint32_t fourcc);

}  // namespace frc
