#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frc::frontend {

// Resolves a colour format as users name it: the four characters of the code (with its leading
// space where it has one, " Y10"), its 0x hex value, or the format's name or second name from
// the colour format table ("RGB32", "V210", "Y10"). Throws an Error listing every code when
// nothing matches.
std::uint32_t parse_fourcc(std::string_view text);

// The code as parse_fourcc takes it back: its four characters ("I420", " Y10"), or 0x hex where
// one of them is not printable (0x10594150).
std::string fourcc_code(std::uint32_t code);

// The code as people read it: "I420", " Y10" in quotes when it has a blank, and codes with an
// unprintable byte in hex with their name: 0x10594150 (PLAYUV16).
std::string fourcc_text(std::uint32_t code);

// Every code of the table in stored order, wrapped into lines of at most `width` characters.
std::string fourcc_list(std::size_t width = 100);

// One colour format of the table as people read it: what a line of frc formats shows and what
// the module's frc.Format holds.
struct FormatDescription {
    std::uint32_t fourcc = 0;
    std::string code;                        // as parse_fourcc takes it back: fourcc_code
    std::string name;                        // "I420"
    std::optional<std::string> second_name;  // "IYUV"; none for most formats
    std::uint32_t bits = 0;                  // bits per sample
    std::string chroma;  // "grey", "4:2:0", "4:2:2", "4:4:4", "2:1:1", "4:1:0", "4:1:1" or "4x4"
    std::uint32_t width_multiple = 1;  // the picture width is a multiple of this
};

// Every format of the table, in stored order.
std::vector<FormatDescription> format_descriptions();

}  // namespace frc::frontend
