/*
 * Turns the text of a frame rate into a num/den pair and does small arithmetic on such pairs.
 * Parsing tries the names first, then a slash, then a decimal point, then a plain integer. Every
 * numeric form ends in one range check, so both members come out positive and within 32 bits, and
 * a failure throws an error that quotes the whole text. A pair written N/D keeps its terms, while
 * a decimal is brought to lowest terms or to a /1001 rate.
 */
#include "frontend/rate.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "bk_trans_video_framerate.h"
#include "frontend/error.h"

namespace frc::frontend {

namespace {

constexpr std::int64_t kMaxMember = std::numeric_limits<std::int32_t>::max();

struct NamedRate {
    std::string_view name;
    Rate rate;
};

// The names ffmpeg users know for these rates.
constexpr NamedRate kNamedRates[] = {
    {"ntsc", {30000, 1001}},
    {"pal", {25, 1}},
    {"film", {24, 1}},
    {"ntsc-film", {24000, 1001}},
};

// Decimals of at most this many digits after the point; more say nothing a rate needs.
constexpr int kMaxDecimals = 6;
// Keeps the products in names_ntsc_rate far inside 64 bits: a million with six decimals scales to
// about 10^12, and times 1001 to about 10^15.
constexpr std::int64_t kMaxWholeFps = 1000000;

Error bad_rate(std::string_view text, std::string_view why) {
    return Error("bad rate '" + std::string(text) + "': " + std::string(why) +
                 " (use N/D such as 30000/1001, an integer, a decimal such as 29.97, or "
                 "ntsc, pal, film, ntsc-film)");
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// Takes digits only, so a sign or a space is refused; from_chars reports a value past 64 bits, and
// the last comparison catches those past 32.
std::int64_t parse_count(std::string_view text, std::string_view whole) {
    std::int64_t value = 0;
    if (!all_digits(text)) throw bad_rate(whole, "not a number");
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > kMaxMember) {
        throw bad_rate(whole, "too large");
    }
    return value;
}

Rate checked_rate(std::int64_t num, std::int64_t den, std::string_view text) {
    if (num <= 0 || den <= 0) throw bad_rate(text, "a rate must be above zero");
    if (num > kMaxMember || den > kMaxMember) throw bad_rate(text, "too large");
    return {static_cast<std::int32_t>(num), static_cast<std::int32_t>(den)};
}

// A decimal whose digits are those of n × 1000 / 1001 rounded to its number of decimals names
// that /1001 rate: 23.976 and 23.98 both name 24000/1001.
bool names_ntsc_rate(std::int64_t scaled, std::int64_t scale, std::int64_t* thousands) {
    // The nearest n: 23.98 gives scaled 2398 and scale 100, so (2400398 + 50000) / 100000 = 24.
    const std::int64_t n = (scaled * 1001 + 500 * scale) / (1000 * scale);
    if (n <= 0) return false;
    const std::int64_t distance = n * 1000 * scale - scaled * 1001;  // in units of 1 / (1001 scale)
    // Half a unit of the last decimal is 1001 / 2 here, doubled to stay in integers. 23.98 is 398
    // away and passes; 23.97 is 603 away and does not.
    if (2 * std::abs(distance) > 1001) return false;
    *thousands = n;
    return true;
}

Rate parse_decimal(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals = text.substr(point + 1);
    if (!all_digits(whole) || !all_digits(decimals)) throw bad_rate(text, "not a number");
    if (decimals.size() > static_cast<std::size_t>(kMaxDecimals)) {
        throw bad_rate(text, "too many decimals");
    }
    const std::int64_t whole_value = parse_count(whole, text);
    if (whole_value > kMaxWholeFps) throw bad_rate(text, "too large");
    std::int64_t scale = 1;
    for (std::size_t i = 0; i < decimals.size(); ++i) scale *= 10;
    const std::int64_t scaled = whole_value * scale + parse_count(decimals, text);
    // Must come before the /1001 test, which would otherwise turn "1.00" into 1000/1001.
    if (scaled % scale == 0) return checked_rate(scaled / scale, 1, text);
    std::int64_t thousands = 0;
    // One decimal is too coarse: "59.9" would pass as 60000/1001, but stays 599/10.
    if (decimals.size() >= 2 && names_ntsc_rate(scaled, scale, &thousands)) {
        return checked_rate(thousands * 1000, 1001, text);
    }
    // 12.5 arrives as 125/10 and becomes 25/2.
    const std::int64_t common = std::gcd(scaled, scale);
    return checked_rate(scaled / common, scale / common, text);
}

}  // namespace

Rate parse_rate(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const NamedRate& named : kNamedRates) {
        if (lower == named.name) return named.rate;
    }
    if (text.empty()) throw bad_rate(text, "empty");
    // The slash is looked for before the point, so "12.5/1" fails as not a number instead of being
    // read as a decimal.
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        return checked_rate(parse_count(text.substr(0, slash), text),
                            parse_count(text.substr(slash + 1), text), text);
    }
    if (text.find('.') != std::string_view::npos) return parse_decimal(text);
    return checked_rate(parse_count(text, text), 1, text);
}

std::string format_rate(Rate rate) {
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

double ticks_per_frame(Rate rate) {
    return static_cast<double>(rate.den) * FRC_TICKS_PER_SECOND / rate.num;
}

Rate doubled(Rate rate) {
    if (rate.num <= kMaxMember / 2) return {rate.num * 2, rate.den};
    // Halving the denominator doubles the rate too: 2000000000/2 becomes 2000000000/1. An odd one
    // cannot be halved, so it throws.
    if (rate.den % 2 == 0) return {rate.num, rate.den / 2};
    throw Error("the rate " + format_rate(rate) + " cannot be doubled in 32-bit numbers");
}

}  // namespace frc::frontend
