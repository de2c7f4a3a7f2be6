#pragma once

#include <cstdint>

namespace frc {

inline constexpr std::int64_t kTicksPerSecond = 10'000'000;

// A frame rate as the host gives it: num / den frames per second, never reduced, so 30/1 and
// 60/2 are different pairs.
struct RatePair {
    std::int32_t num;
    std::int32_t den;
    friend bool operator==(const RatePair&, const RatePair&) = default;
};

// Ticks per frame rounded to whole ticks: den / num first, then times 10^7, plus one half,
// truncated to 32 bits. The coverage tests use this value.
std::int64_t frame_duration(RatePair rate);

// The exact duration (multiplication first) minus `rounded`, the whole-tick duration that the
// times in question advance by: what the error accumulators collect. For every rate whose exact
// duration is not a whole tick and a half, both roundings agree and this is the fraction folded
// into (-0.5, 0.5]. At an exact half the roundings may round up while the fraction folds down;
// measuring against the duration really used keeps the corrections from doubling the rounding
// (a tick of drift every other frame) instead of cancelling it.
double duration_remainder(RatePair rate, std::int64_t rounded);

// Ticks per frame with the multiplication first and a 64-bit truncation: what the output clock
// advances by. Equal to frame_duration for every usual rate.
std::int64_t clock_advance(RatePair rate);

// Adds `remainder` to `accumulator` and answers the one-tick correction that keeps computed
// times on the exact rate: -1, 0 or +1, already taken out of the accumulator.
int error_step(double& accumulator, double remainder);

// Half of one frame for the field-doubling engine, rounded before it is doubled.
std::int64_t half_frame_duration(RatePair rate);

// Whether a rate yields durations that the conversion engine can run with: both members
// positive and every rounded duration between 1 and 2^31 - 1 ticks.
bool usable_conversion_rate(RatePair rate);

// Whether an input rate suits the field-doubling engine: positive members, 2 x num within 32
// bits, a half-frame of at least one tick and a whole frame below 2^31 ticks.
bool usable_field_doubling_rate(RatePair rate);

}  // namespace frc
