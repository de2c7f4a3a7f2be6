#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// A name of the colour format table, without the zero padding of its 12-byte field.
std::string_view name_text(const char (&field)[12]);

// Every code of the table in stored order, wrapped into lines of at most `width` characters.
std::string fourcc_list(std::size_t width = 100);

// The chroma subsampling of a table row as people write it: "grey", "4:2:0", "4:2:2", "4:4:4",
// "2:1:1", "4:1:0", "4:1:1" or "4x4"; "?" for a value the table does not use.
const char* subsampling_text(std::uint32_t subsampling);

// One line per format: code, name, second name, bit depth, subsampling, width alignment.
std::string fourcc_table_text();

}  // namespace frc::frontend
