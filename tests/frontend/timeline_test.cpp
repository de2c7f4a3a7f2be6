#include "frontend/timeline.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "frontend/output_clock.h"
#include "frontend/settings.h"

namespace frc::frontend {
namespace {

constexpr Rate kNtsc{30000, 1001};  // 1001000 / 3 ticks a frame

TEST(Timeline, GridTimesAreExactTimesToTheNearestTick) {
    EXPECT_EQ(grid_time(0, kNtsc), 0);
    EXPECT_EQ(grid_time(1, kNtsc), 333667);  // 333666.67
    EXPECT_EQ(grid_time(2, kNtsc), 667333);  // 667333.33
    EXPECT_EQ(grid_time(3, kNtsc), 1001000);
    EXPECT_EQ(grid_time(-1, kNtsc), -333667);
    EXPECT_EQ(grid_time(1, {256, 1}), 39063);  // 39062.5: halves go up
    EXPECT_EQ(grid_time(1, {25, 1}), 400000);
    // Two hours of 59.94, and an index whose product with the ticks needs more than 64 bits.
    EXPECT_EQ(grid_time(431568, {60000, 1001}), 71999928000);
    EXPECT_EQ(grid_time(std::int64_t{1} << 30, {1, 1}), (std::int64_t{1} << 30) * 10000000);
    EXPECT_EQ(grid_time(std::int64_t{1} << 40, {30000, 1001}), 366870379801258667);
}

TEST(Timeline, FramesThatHoldATime) {
    for (const Rate rate : {kNtsc, Rate{24000, 1001}, Rate{25, 1}, Rate{2997, 100}}) {
        for (std::int64_t index = -3; index < 40; ++index) {
            const std::int64_t start = grid_time(index, rate);
            const std::int64_t next = grid_time(index + 1, rate);
            EXPECT_EQ(grid_index_at(start, rate), index);
            EXPECT_EQ(grid_index_at(next - 1, rate), index);
            EXPECT_EQ(first_grid_index_from(start, rate), index);
            EXPECT_EQ(first_grid_index_from(start + 1, rate), index + 1);
            EXPECT_EQ(nearest_grid_index(start + 1, rate), index);
            EXPECT_EQ(nearest_grid_index(next - 1, rate), index + 1);
        }
    }
}

// The library's own clock at 29.97: whole ticks, with a correction of one tick every third frame
// from the fourth on, so it lies within a tick of the grid.
TEST(OutputClock, IsTheLibrarysOwn) {
    OutputClock clock(cadence_settings({24000, 1001}, kNtsc, {}));
    const std::int64_t starts[] = {0, 333667, 667334, 1001001, 1334667, 1668334, 2002001, 2335667};
    for (std::int64_t j = 0; j < 8; ++j) EXPECT_EQ(clock.start(j), starts[j]) << j;
    for (std::int64_t j = 0; j < 100000; j += 997) {
        EXPECT_LE(std::abs(clock.start(j) - grid_time(j, kNtsc)), 1) << j;
    }
}

// A clock started anew at an output frame goes on as the whole pass's only where the pattern of
// corrections repeats: every third frame at 29.97, every frame at 25.
TEST(OutputClock, AnchorsWhereThePatternRepeats) {
    OutputClock ntsc(cadence_settings({24000, 1001}, kNtsc, {}));
    for (std::int64_t latest : {10, 11, 12, 1000, 100001}) {
        const std::int64_t anchor = ntsc.anchor_at_or_before(latest, 5000);
        EXPECT_LE(anchor, latest);
        EXPECT_GT(anchor, latest - 3);
        for (std::int64_t j = 1; j < 5000; j += 7) {
            EXPECT_EQ(ntsc.start(anchor + j) - ntsc.start(anchor + 1),
                      ntsc.start(j) - ntsc.start(1));
        }
    }
    OutputClock pal(cadence_settings({30000, 1001}, Rate{25, 1}, {}));
    EXPECT_EQ(pal.anchor_at_or_before(1234, 5000), 1234);
}

}  // namespace
}  // namespace frc::frontend
