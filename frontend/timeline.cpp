#include "frontend/timeline.h"

#include "bk_trans_video_framerate.h"

namespace frc::frontend {

namespace {

// Products of a 64-bit index and a 55-bit tick count need more than 64 bits.
__extension__ typedef __int128 Wide;

// Floor division for a positive divisor, whatever the sign of the dividend.
Wide floor_divide(Wide dividend, Wide divisor) {
    const Wide quotient = dividend / divisor;
    return quotient * divisor > dividend ? quotient - 1 : quotient;
}

// Index × ticks per frame as the fraction numerator / rate.num.
Wide grid_numerator(std::int64_t index, Rate rate) {
    return Wide{index} * FRC_TICKS_PER_SECOND * rate.den;
}

}  // namespace

std::int64_t grid_time(std::int64_t index, Rate rate) {
    // Nearest tick, halves up: floor(x + 1/2) = floor((2n + num) / 2num).
    return static_cast<std::int64_t>(
        floor_divide(2 * grid_numerator(index, rate) + rate.num, Wide{2} * rate.num));
}

std::int64_t grid_index_at(std::int64_t time, Rate rate) {
    // Frame i holds t when grid_time(i) <= t < grid_time(i + 1). The rounded starts never go
    // back, so the exact index below t is right or one too low or too high.
    std::int64_t index = static_cast<std::int64_t>(
        floor_divide(Wide{time} * rate.num, Wide{FRC_TICKS_PER_SECOND} * rate.den));
    while (grid_time(index, rate) > time) --index;
    while (grid_time(index + 1, rate) <= time) ++index;
    return index;
}

std::int64_t nearest_grid_index(std::int64_t time, Rate rate) {
    return static_cast<std::int64_t>(
        floor_divide(2 * Wide{time} * rate.num + Wide{FRC_TICKS_PER_SECOND} * rate.den,
                     Wide{2} * FRC_TICKS_PER_SECOND * rate.den));
}

std::int64_t first_grid_index_from(std::int64_t time, Rate rate) {
    const std::int64_t index = grid_index_at(time, rate);
    return grid_time(index, rate) == time ? index : index + 1;
}

}  // namespace frc::frontend
