#include "engines/frame_rate.h"

#include <cmath>
#include <limits>

namespace frc {
namespace {

constexpr double kTicks = static_cast<double>(kTicksPerSecond);
constexpr double kInt32Limit = 2147483648.0;  // 2^31: first value a 32-bit count cannot hold

// den / num * 10^7 + 0.5 in this order: the division first, as the coverage tests expect.
double rounded_division_first(RatePair rate) {
    return static_cast<double>(rate.den) / static_cast<double>(rate.num) * kTicks + 0.5;
}

// den * 10^7 / num + 0.5: the multiplication first, as the output clock expects.
double rounded_multiplication_first(RatePair rate) {
    return static_cast<double>(rate.den) * kTicks / static_cast<double>(rate.num) + 0.5;
}

bool positive(RatePair rate) {
    return rate.num > 0 && rate.den > 0;
}

}  // namespace

std::int64_t frame_duration(RatePair rate) {
    if (!positive(rate)) return 0;
    const double ticks = rounded_division_first(rate);
    if (!(ticks < kInt32Limit)) return 0;
    return static_cast<std::int32_t>(ticks);
}

double duration_remainder(RatePair rate, std::int64_t rounded) {
    if (!positive(rate)) return 0.0;
    const double exact = static_cast<double>(rate.den) * kTicks / static_cast<double>(rate.num);
    // The two lie within a tick of each other, so the difference is exact (Sterbenz): the same
    // bits as the fraction left by a truncation, less 1.0 when the duration was rounded up.
    return exact - static_cast<double>(rounded);
}

std::int64_t clock_advance(RatePair rate) {
    if (!positive(rate)) return 0;
    return static_cast<std::int64_t>(rounded_multiplication_first(rate));
}

int error_step(double& accumulator, double remainder) {
    accumulator += remainder;
    int step = 0;
    if (accumulator <= -1.0) {
        step = -1;
    } else if (accumulator >= 1.0) {
        step = 1;
    }
    accumulator -= step;
    return step;
}

std::int64_t half_frame_duration(RatePair rate) {
    if (!positive(rate) || rate.num > std::numeric_limits<std::int32_t>::max() / 2) return 0;
    const std::int32_t twice_num = 2 * rate.num;
    return static_cast<std::int64_t>(
        static_cast<double>(rate.den) * kTicks / static_cast<double>(twice_num) + 0.5);
}

bool usable_conversion_rate(RatePair rate) {
    if (!positive(rate)) return false;
    const double coverage = rounded_division_first(rate);
    const double clock = rounded_multiplication_first(rate);
    return coverage >= 1.0 && coverage < kInt32Limit && clock >= 1.0 && clock < kInt32Limit;
}

bool usable_field_doubling_rate(RatePair rate) {
    const std::int64_t half = half_frame_duration(rate);
    return half >= 1 && 2 * half < static_cast<std::int64_t>(kInt32Limit);
}

}  // namespace frc
