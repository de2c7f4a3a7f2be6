#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace frc::frontend {

// A frame rate as the library takes it: num / den frames per second, never reduced, since the
// library tells 30/1 and 60/2 apart.
struct Rate {
    std::int32_t num = 0;
    std::int32_t den = 0;
    friend bool operator==(const Rate&, const Rate&) = default;
};

// Reads a rate the way people write one: "30000/1001", "25", a decimal ("12.5"; with two or
// more decimals the usual /1001 rates are recognised, so "23.976", "29.97" and "59.94" are
// 24000/1001, 30000/1001 and 60000/1001), or a name: ntsc, pal, film, ntsc-film. Throws an
// error naming the text otherwise; both members of the result are positive.
Rate parse_rate(std::string_view text);

// "30000/1001".
std::string format_rate(Rate rate);

// The exact length of one frame in 100 ns ticks.
double ticks_per_frame(Rate rate);

// The rate of field doubling: two pictures per input frame. Throws when the doubled rate does
// not fit the 32-bit members.
Rate doubled(Rate rate);

}  // namespace frc::frontend
