/*
 * Turns the colour format table and the layouts computed from it into text that can be compared
 * line by line with a stored copy. For each row, layout_report writes the stored fields and then
 * one line per entry of kSizes, holding either the layout that get_picture_layout returns or the
 * word "rejected". Any change in wording, order or sizes here changes the report, so the stored
 * text then has to be regenerated.
 */
#include "tests/picture/layout_golden.h"

#include <cctype>
#include <cstdint>
#include <iomanip>
#include <sstream>

#include "picture/fourcc_info.h"
#include "picture/picture_layout.h"

namespace frc::test {

namespace {

struct Size {
    std::uint32_t width;
    std::uint32_t height;
    // In bytes; 0 asks for the default of the format, and a negative value stores the picture
    // bottom-up.
    std::int32_t stride;
};

// A broadcast picture; a small one; a width that only "v210" accepts among the formats of
// coarse alignment; and a bottom-up stride that no halving or quartering divides.
constexpr Size kSizes[] = {{720, 576, 0}, {64, 16, 0}, {1282, 4, 0}, {96, 8, -1001}};

std::string code_text(std::uint32_t code) {
    // Only the last byte decides the form, since it is where some codes hold a number: 0x30315920
    // prints as " Y10" in quotes, 0x10595850 as hex padded to eight digits.
    const auto last = static_cast<unsigned char>(code >> 24);
    std::ostringstream out;
    if (std::isprint(last)) {
        out << '"';
        for (int i = 0; i < 4; ++i) out << static_cast<char>(code >> (8 * i));
        out << '"';
    } else {
        out << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << code;
    }
    return out.str();
}

// A template because the layout's arrays are passed with their own element types; only the first
// planes entries are printed.
template <typename T>
void put_planes(std::ostream& out, const char* label, const T (&values)[kMaxPlanes],
                std::uint32_t planes) {
    out << " | " << label;
    for (std::uint32_t i = 0; i < planes; ++i) out << ' ' << values[i];
}

}  // namespace

std::string layout_report() {
    std::ostringstream out;
    out << "# Colour format table and picture layouts; see layout_golden.h to regenerate.\n";
    const auto table = fourcc_table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const FourccInfo& row = table[i];
        out << "row " << i << ' ' << code_text(row.fourcc) << " model " << row.color_model
            << " bits " << row.bit_depth << " subsampling " << row.subsampling << " bpp "
            << row.bits_per_pixel << " align " << row.width_align << " name \"" << row.name
            << "\" alt \"" << row.alt_name << "\"\n";
        for (const Size& size : kSizes) {
            out << "  " << size.width << 'x' << size.height << " stride " << size.stride << ':';
            PictureLayout layout;
            if (get_picture_layout(&layout, size.width, size.height, row.fourcc, size.stride) !=
                0) {
                // A rejection is part of the report too, so a format that starts or stops
                // accepting a size shows up as a changed line.
                out << " rejected\n";
                continue;
            }
            out << " planes " << layout.plane_count;
            put_planes(out, "stride", layout.stride, layout.plane_count);
            put_planes(out, "offset", layout.offset, layout.plane_count);
            put_planes(out, "lines", layout.plane_height, layout.plane_count);
            put_planes(out, "width", layout.plane_width, layout.plane_count);
            out << " | size " << layout.frame_size << '\n';
        }
    }
    return out.str();
}

}  // namespace frc::test
