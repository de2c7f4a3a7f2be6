/*
 * Translates colour format codes to text and back, accepting only codes that the format table
 * holds. A text is read as hex or as four raw characters, depending on its shape, and falls
 * through to the table's names when that finds no row. The list, the descriptions and the error
 * message all build on one code writer, so they spell a code alike.
 */
#include "frontend/fourcc_names.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "frontend/error.h"
#include "picture/fourcc_info.h"

namespace frc::frontend {

namespace {

constexpr int kCodeLetters = 4;

char code_letter(std::uint32_t code, int index) {
    return static_cast<char>((code >> (8 * index)) & 0xFFu);
}

bool printable(std::uint32_t code) {
    for (int i = 0; i < kCodeLetters; ++i) {
        const char c = code_letter(code, i);
        // Bytes from 0x80 up fail here whether char is signed (negative) or unsigned (above '~').
        if (c < ' ' || c > '~') return false;
    }
    return true;
}

std::uint32_t code_of(std::string_view letters) {
    std::uint32_t code = 0;
    for (int i = 0; i < kCodeLetters; ++i) {
        // The first letter goes into the lowest byte, as code_letter reads it back. The unsigned
        // char step stops a high byte from sign-extending over the others. Needs four letters, so
        // the caller checks the size first.
        code |= static_cast<std::uint32_t>(static_cast<unsigned char>(letters[i])) << (8 * i);
    }
    return code;
}

bool is_hex(std::string_view text) {
    // Ten characters are the prefix and eight digits, the most that 32 bits hold; a bare "0x" is
    // not hex.
    return text.size() > 2 && text.size() <= 10 &&
           (text.starts_with("0x") || text.starts_with("0X"));
}

// A name of the table, without the zero padding of its 12-byte field.
std::string_view name_text(const char (&field)[12]) {
    return std::string_view(field, std::find(field, field + sizeof field, '\0'));
}

const char* subsampling_text(std::uint32_t subsampling) {
    static constexpr const char* kTexts[] = {"grey",  "4:2:0", "4:2:2", "4:4:4",
                                             "2:1:1", "4:1:0", "4:1:1", "4x4"};
    return subsampling < std::size(kTexts) ? kTexts[subsampling] : "?";
}

}  // namespace

std::uint32_t parse_fourcc(std::string_view text) {
    if (is_hex(text)) {
        std::uint32_t code = 0;
        const auto [end, error] =
            std::from_chars(text.data() + 2, text.data() + text.size(), code, 16);
        // Trailing characters that are not hex digits make the match fail, as does a code outside
        // the table.
        if (error == std::errc() && end == text.data() + text.size() && find_fourcc_info(code)) {
            return code;
        }
    } else if (text.size() == kCodeLetters && find_fourcc_info(code_of(text))) {
        return code_of(text);
    }
    for (const FourccInfo& row : fourcc_table()) {
        // Without the check for a second name, an empty text would match a row that has none.
        if (text == name_text(row.name) || (row.alt_name[0] && text == name_text(row.alt_name))) {
            return row.fourcc;
        }
    }
    throw Error("unknown colour format '" + std::string(text) +
                "'; the codes are (a format's name or second name works too):\n" + fourcc_list());
}

std::string fourcc_code(std::uint32_t code) {
    if (printable(code)) {
        std::string letters;
        for (int i = 0; i < kCodeLetters; ++i) letters += code_letter(code, i);
        return letters;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    return hex;
}

std::string fourcc_text(std::uint32_t code) {
    const std::string text = fourcc_code(code);
    if (printable(code)) return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
    const FourccInfo* row = find_fourcc_info(code);
    return row ? text + " (" + std::string(name_text(row->name)) + ")" : text;
}

std::string fourcc_list(std::size_t width) {
    std::string list;
    std::size_t line_length = 0;
    for (const FourccInfo& row : fourcc_table()) {
        const std::string entry = fourcc_text(row.fourcc);
        // The 1 is the blank between entries. At width 100, twenty four-letter codes fill 99
        // characters and the next would make 104, so it wraps. An entry wider than the limit still
        // gets a line of its own.
        if (line_length > 0 && line_length + 1 + entry.size() > width) {
            list += '\n';
            line_length = 0;
        }
        if (line_length > 0) {
            list += ' ';
            ++line_length;
        }
        list += entry;
        line_length += entry.size();
    }
    return list;
}

std::vector<FormatDescription> format_descriptions() {
    std::vector<FormatDescription> formats;
    for (const FourccInfo& row : fourcc_table()) {
        FormatDescription format;
        format.fourcc = row.fourcc;
        format.code = fourcc_code(row.fourcc);
        format.name = name_text(row.name);
        if (row.alt_name[0]) format.second_name = std::string(name_text(row.alt_name));
        format.bits = row.bit_depth;
        format.chroma = subsampling_text(row.subsampling);
        format.width_multiple = row.width_align;
        formats.push_back(std::move(format));
    }
    return formats;
}

}  // namespace frc::frontend
