/*
 * Turns a timecode file into frame start times in whole ticks. read_timecodes_v2 loads the file
 * and hands its text to parse_timecodes_v2, which checks the header and converts the remaining
 * lines through milliseconds_to_ticks. The arithmetic stays in integers, so decimals pick up no
 * binary rounding error. The converters report bad text by returning false, and the parser turns
 * that into a Failure naming the line.
 */
#include "frc/timestamps.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "frc/errors.h"

namespace frc::tool {

namespace {

constexpr std::string_view kTimecodeHeader = "# timecode format v2";
constexpr std::int64_t kTicksPerMillisecond = 10000;
// Times of up to 2^40 milliseconds (about 35 years) stay far from overflow in ticks.
constexpr std::int64_t kMaxTicks = (std::int64_t{1} << 40) * kTicksPerMillisecond;

// This also drops the CR of a CR LF line end. The casts matter because isspace is undefined for
// negative char values.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// With a unit of 10,000, "41.708" gives 410,000 for the whole part, then 7,000, 0 and 80: 417,080
// ticks. "0.00005" uses up its places on four zeros, and the 5 rounds it up to 1 tick.
bool decimal_to_ticks(std::string_view text, std::int64_t unit, std::int64_t* ticks) {
    const std::size_t point = std::min(text.find('.'), text.size());
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point < text.size() ? text.substr(point + 1) : std::string_view();
    // "5." and ".5" pass; an empty text and a lone "." do not. A sign is refused later as a
    // non-digit.
    if (whole.empty() && decimals.empty()) return false;
    std::int64_t value = 0;
    for (const char c : whole) {
        if (!is_digit(c)) return false;
        value = value * 10 + (c - '0');
        // Tested after each digit, so a long run of digits is refused before the product can
        // overflow.
        if (value > kMaxTicks / unit) return false;
    }
    value *= unit;
    // Each decimal is worth a tenth of the one before, down to one tick; the one after decides
    // the rounding, and the rest are only checked.
    std::int64_t place = unit;
    bool round_up = false;
    for (const char c : decimals) {
        if (!is_digit(c)) return false;
        if (place > 1) {
            place /= 10;
            value += (c - '0') * place;
        } else if (place == 1) {
            round_up = c >= '5';
            place = 0;
        }
    }
    *ticks = value + (round_up ? 1 : 0);
    return true;
}

bool milliseconds_to_ticks(std::string_view text, std::int64_t* ticks) {
    return decimal_to_ticks(text, kTicksPerMillisecond, ticks);
}

Timestamps parse_timecodes_v2(std::string_view text, const std::string& source) {
    Timestamps timestamps;
    timestamps.source = source;
    std::size_t line_number = 0;
    bool header_seen = false;
    while (!text.empty()) {
        // A last line without a newline ends at the end of the text, and the second min below
        // keeps the removal within it.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        ++line_number;
        const std::string where = source + " line " + std::to_string(line_number);
        if (!header_seen) {
            // The header must be the very first line: not even a blank line or comment may precede
            // it.
            if (line != kTimecodeHeader) {
                throw Failure(where + ": a timestamps file begins with \"" +
                              std::string(kTimecodeHeader) + "\"");
            }
            header_seen = true;
            continue;
        }
        // Skipped lines have already been counted, so messages give the line number an editor
        // shows.
        if (line.empty() || line.front() == '#') continue;
        std::int64_t ticks = 0;
        if (!milliseconds_to_ticks(line, &ticks)) {
            throw Failure(where + ": '" + std::string(line) + "' is not a time in milliseconds");
        }
        // Equal times pass; only a step back is refused.
        if (!timestamps.starts.empty() && ticks < timestamps.starts.back()) {
            throw Failure(where + ": the time goes back");
        }
        timestamps.starts.push_back(ticks);
    }
    // Reached only for an empty text, since a first line either matches or throws.
    if (!header_seen)
        throw Failure(source + " is empty: a timestamps file begins with \"" +
                      std::string(kTimecodeHeader) + "\"");
    return timestamps;
}

Timestamps read_timecodes_v2(const std::string& path) {
    // The name is UTF-8, which a path of char8_t is on every system (on Windows a plain string
    // would be read in the ANSI code page).
    const std::u8string name(path.begin(), path.end());
    std::ifstream file(std::filesystem::path(name), std::ios::binary);
    if (!file) throw Failure("cannot open timestamps file '" + path + "'");
    std::ostringstream text;
    // An empty file inserts nothing, leaving an empty text that the parser reports as such.
    text << file.rdbuf();
    return parse_timecodes_v2(text.str(), "'" + path + "'");
}

}  // namespace frc::tool
