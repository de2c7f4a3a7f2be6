// Times: the completion of the host's records, the alignment of the output clock, and the
// output times over long runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/engines/conversion_harness.h"

namespace frc::test {
namespace {

using Times = std::vector<std::pair<std::int64_t, std::int64_t>>;

struct TimeModeOneCase {
    RatePair rate;
    Times records;
};

void PrintTo(const TimeModeOneCase& c, std::ostream* os) {
    *os << c.rate.num << "/" << c.rate.den;
}

class TimeModeOne : public testing::TestWithParam<TimeModeOneCase> {};

TEST_P(TimeModeOne, RunsOnFromTheTimeTakenInWithOneTickCorrections) {
    const TimeModeOneCase& c = GetParam();
    ConversionRun run(conversion_settings(c.rate, {25, 1}));
    Times records;
    for (std::uint32_t k = 0; k < c.records.size(); ++k) {
        // Whatever the host left in the record is replaced.
        const frc_frame_times times = run.put(k, FRC_TIME_MODE_NONE, -5, 77);
        EXPECT_EQ(times.time_mode, FRC_TIME_MODE_NONE);
        records.push_back({times.start, times.stop});
    }
    EXPECT_EQ(records, c.records);
}

INSTANTIATE_TEST_SUITE_P(Rates, TimeModeOne,
                         testing::Values(
                             // +1 with the fourth and the seventh frame.
                             TimeModeOneCase{{24000, 1001},
                                             {{0, 417083},
                                              {417083, 834166},
                                              {834166, 1251249},
                                              {1251249, 1668333},
                                              {1668333, 2085416},
                                              {2085416, 2502499},
                                              {2502499, 2919583}}},
                             // -1 with the fourth and the seventh frame.
                             TimeModeOneCase{{30000, 1001},
                                             {{0, 333667},
                                              {333667, 667334},
                                              {667334, 1001001},
                                              {1001001, 1334667},
                                              {1334667, 1668334},
                                              {1668334, 2002001},
                                              {2002001, 2335667}}},
                             // +1 with the third and the sixth frame.
                             TimeModeOneCase{{60000, 1001},
                                             {{0, 166833},
                                              {166833, 333666},
                                              {333666, 500500},
                                              {500500, 667333},
                                              {667333, 834166},
                                              {834166, 1001000}}},
                             TimeModeOneCase{{25, 1},
                                             {{0, 400000}, {400000, 800000}, {800000, 1200000}}}));

TEST(TimeModeTwo, CompletesOnlyTheStopAndCarriesTheCorrections) {
    ConversionRun run(conversion_settings({30000, 1001}, {25, 1}));
    Times records;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const frc_frame_times times =
            run.put(k, FRC_TIME_MODE_START, 5'000'000 + 1'000'000 * k, -1);
        records.push_back({times.start, times.stop});
    }
    EXPECT_EQ(records, (Times{{5'000'000, 5'333'667},
                              {6'000'000, 6'333'667},
                              {7'000'000, 7'333'667},
                              {8'000'000, 8'333'666}}));
}

TEST(OtherTimeModes, LeaveTheRecordAsGiven) {
    // Mode 0 at different rates and any unknown mode, even at equal rates, take the conversion
    // branch with the host's times.
    for (const std::int32_t mode : {0, 3, -1}) {
        SCOPED_TRACE(mode);
        ConversionRun run(
            conversion_settings({25, 1}, mode == 0 ? RatePair{50, 1} : RatePair{25, 1}));
        frc_frame_times times{1'000'000, 1'400'000, mode, 0x5A5A5A5A};
        EXPECT_EQ(run.put(0, times), 0);
        EXPECT_EQ(times.start, 1'000'000);
        EXPECT_EQ(times.stop, 1'400'000);
        EXPECT_EQ(times.time_mode, mode);
        EXPECT_EQ(times.padding, 0x5A5A5A5A);
        EXPECT_EQ(run.engine.history_fill(), 1);
        EXPECT_EQ(run.engine.output_clock() > 1, true);
        ASSERT_GE(run.output_count(), 1u);
        EXPECT_EQ(run.times(0).first, 1'000'000);
    }
}

TEST(ClockAlignment, FollowsTheFirstFrameWithANonzeroStart) {
    ConversionRun run(conversion_settings({25, 1}, {30000, 1001}));
    run.put(0, FRC_TIME_MODE_BOTH, 0, 1);  // start 0: the clock stays
    EXPECT_EQ(run.engine.output_clock(), 1);
    ConversionRun later(conversion_settings({25, 1}, {30000, 1001}));
    later.put(0, FRC_TIME_MODE_START, 10'000'000);
    ASSERT_EQ(later.output_count(), 1u);
    EXPECT_EQ(later.times(0).first, 10'000'000);
    // Once taken, the output position is kept whatever the next frames say.
    later.put(1, FRC_TIME_MODE_START, 50'000'000);
    EXPECT_EQ(later.times(1).first, 10'333'667);
}

// An output frame that starts at 0 collects its remainders afresh, also when the output clock
// reaches 0 from before: the frame at 0 lasts 333667 ticks, as in a run that starts there.
TEST(OutputTimes, RestartTheirCorrectionsAtZero) {
    ConversionRun run(conversion_settings({25, 1}, {30000, 1001}));
    // One long frame from before 0: input counts only where it ends after 0.
    run.put(0, FRC_TIME_MODE_BOTH, -1'001'001, 400'000);
    ASSERT_EQ(run.output_count(), 4u);
    EXPECT_EQ(run.times(0), (std::pair<std::int64_t, std::int64_t>{-1'001'001, -667'334}));
    EXPECT_EQ(run.times(2), (std::pair<std::int64_t, std::int64_t>{-333'667, 0}));
    EXPECT_EQ(run.times(3), (std::pair<std::int64_t, std::int64_t>{0, 333'667}));
}

// BeginUpdate restarts the output corrections with the input: after three output frames of
// 29.97 the accumulated -1 would take a tick off the fourth.
TEST(OutputTimes, RestartTheirCorrectionsAtAnUpdate) {
    const frc_v_settings settings = conversion_settings({25, 1}, {30000, 1001});
    ConversionRun run(settings);
    for (std::uint32_t k = 0; k < 3; ++k) run.put(k, FRC_TIME_MODE_NONE);
    ASSERT_EQ(run.output_count(), 3u);
    EXPECT_EQ(run.times(2), (std::pair<std::int64_t, std::int64_t>{667'334, 1'001'001}));
    ASSERT_TRUE(run.reconfigure(settings));
    run.put(3, FRC_TIME_MODE_NONE);
    run.put(4, FRC_TIME_MODE_NONE);
    ASSERT_GE(run.output_count(), 4u);
    EXPECT_EQ(run.times(3), (std::pair<std::int64_t, std::int64_t>{1'001'001, 1'334'668}));
}

// ---------------------------------------------------------------------------------------------
// Over long runs every computed time stays within one tick of the exact rate, and output
// frames follow each other without a gap.

struct LongRunCase {
    RatePair in;
    RatePair out;
    std::uint32_t inputs;
};

void PrintTo(const LongRunCase& c, std::ostream* os) {
    *os << c.in.num << "/" << c.in.den << " to " << c.out.num << "/" << c.out.den;
}

class LongRun : public testing::TestWithParam<LongRunCase> {};

// |t - k * den * 10^7 / num| <= 1 tick, in exact integer arithmetic (the runs are short enough
// for every product to stay far inside 64 bits).
testing::AssertionResult within_a_tick(std::int64_t t, std::int64_t k, RatePair rate) {
    const std::int64_t scaled = t * rate.num;
    const std::int64_t exact = k * rate.den * 10'000'000;
    const std::int64_t off = scaled > exact ? scaled - exact : exact - scaled;
    if (off <= rate.num) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "time " << t << " of frame " << k << " is "
                                       << static_cast<double>(off) / rate.num << " ticks off";
}

TEST_P(LongRun, StaysOnTheExactRate) {
    const LongRunCase& c = GetParam();
    TinyPicture picture{2, 2, 2, 2, 0x30323449, false, false};  // 6 bytes a picture
    ConversionRun run(conversion_settings(c.in, c.out, {}, picture));
    std::int64_t end = 0;
    std::int64_t second_start = 0;
    for (std::uint32_t k = 0; k < c.inputs; ++k) {
        const frc_frame_times times = run.put(k % 2, FRC_TIME_MODE_NONE);
        if (k == 1) second_start = times.start;
        ASSERT_TRUE(within_a_tick(times.start, k, c.in));
        ASSERT_TRUE(within_a_tick(times.stop, k + 1, c.in));
        ASSERT_EQ(times.start, end);
        end = times.stop;
    }
    const std::size_t outputs = run.output_count();
    ASSERT_GT(outputs, 0u);
    // The output clock starts with the first frame, or with the second when the first, at 0,
    // could not make an output frame on its own.
    const std::int64_t base = run.times(0).first;
    EXPECT_TRUE(base == 0 || base == second_start) << base;
    // Every output frame that the input covers has come out (the last may wait for more).
    const auto covered =
        static_cast<std::size_t>((end - base) * c.out.num / (c.out.den * 10'000'000LL));
    EXPECT_GE(outputs + 1, covered);
    EXPECT_LE(outputs, covered + 1);
    for (std::size_t j = 0; j < outputs; ++j) {
        const auto [start, stop] = run.times(j);
        const auto index = static_cast<std::int64_t>(j);
        ASSERT_TRUE(within_a_tick(start - base, index, c.out));
        ASSERT_TRUE(within_a_tick(stop - base, index + 1, c.out));
        if (j + 1 < outputs) {
            ASSERT_EQ(stop, run.times(j + 1).first) << "output " << j;
        }
    }
    EXPECT_TRUE(run.recording.protocol_errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Rates, LongRun,
                         testing::Values(LongRunCase{{24000, 1001}, {30000, 1001}, 4000},
                                         LongRunCase{{30000, 1001}, {25, 1}, 5000},
                                         LongRunCase{{60000, 1001}, {24000, 1001}, 8000},
                                         LongRunCase{{25, 1}, {30000, 1001}, 4000},
                                         // Exact durations of a tick and a half, on either side.
                                         LongRunCase{{32000, 1001}, {25, 1}, 4000},
                                         LongRunCase{{25, 1}, {32000, 1001}, 3000},
                                         LongRunCase{{24, 1}, {256, 1}, 300},
                                         LongRunCase{{256, 1}, {25, 1}, 3000}));

}  // namespace
}  // namespace frc::test
