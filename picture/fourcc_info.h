#pragma once

#include <cstdint>
#include <span>

namespace frc {

enum ColorModel : std::uint32_t { kYuv = 1, kRgb = 2, kXyz = 3 };

// Chroma subsampling classes; the layout computation derives its height rules from them.
enum Subsampling : std::uint32_t {
    kNoChroma = 0,     // grey
    kChroma420 = 1,    // one chroma sample per 2 x 2 pixels
    kChroma422 = 2,    // one per 2 pixels of a line
    kChroma444 = 3,    // full resolution, RGB, XYZ
    kChroma211 = 4,    // "Y211", "211P"
    kChroma410 = 5,    // one per 4 pixels of a line and per 2 lines
    kChroma411 = 6,    // one per 4 pixels of a line
    kChromaQuarter = 7 // one per 4 x 4 pixels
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

// The whole table, in stored order (140 rows).
std::span<const FourccInfo> fourcc_table();

// The row of the given code, or null when the code is not a supported format.
const FourccInfo* find_fourcc_info(std::uint32_t fourcc);

}  // namespace frc
