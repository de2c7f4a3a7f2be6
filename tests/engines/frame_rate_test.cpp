#include "engines/frame_rate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace frc {
namespace {

struct RateCase {
    RatePair rate;
    std::int64_t duration;  // rounded, division first, 32-bit
    std::int64_t advance;   // rounded, multiplication first, 64-bit
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.rate.num << "/" << c.rate.den;
}

class RateDurations : public testing::TestWithParam<RateCase> {};

TEST_P(RateDurations, RoundEachWayAsTheirUseRequires) {
    const RateCase& c = GetParam();
    EXPECT_EQ(frame_duration(c.rate), c.duration);
    EXPECT_EQ(clock_advance(c.rate), c.advance);
    EXPECT_TRUE(usable_conversion_rate(c.rate));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RateDurations,
    testing::Values(RateCase{{30000, 1001}, 333667, 333667},
                    RateCase{{24000, 1001}, 417083, 417083},
                    RateCase{{60000, 1001}, 166833, 166833}, RateCase{{25, 1}, 400000, 400000},
                    RateCase{{24, 1}, 416667, 416667}, RateCase{{50, 1}, 200000, 200000},
                    RateCase{{30, 1}, 333333, 333333}, RateCase{{60, 2}, 333333, 333333},
                    // Exact durations of a tick and a half, where the two orders part: the
                    // division first lands just below the half, the multiplication on it.
                    RateCase{{32000, 1001}, 312812, 312813}, RateCase{{160000, 3}, 187, 188}));

// The fraction that a truncation leaves, folded into (-0.5, 0.5]: what the remainder must be
// wherever the rounded duration agrees with that fold.
double folded_fraction(RatePair rate) {
    const double exact = static_cast<double>(rate.den) * 1e7 / static_cast<double>(rate.num);
    double fraction = exact - static_cast<double>(static_cast<std::int64_t>(exact));
    if (fraction > 0.5) fraction -= 1.0;
    return fraction;
}

TEST(DurationRemainder, IsTheFoldedFractionForTheUsualRates) {
    for (const RatePair rate :
         {RatePair{30000, 1001}, RatePair{24000, 1001}, RatePair{60000, 1001}, RatePair{25, 1},
          RatePair{24, 1}, RatePair{30, 1}, RatePair{50, 1}}) {
        SCOPED_TRACE(testing::Message() << rate.num << "/" << rate.den);
        const double remainder = duration_remainder(rate, frame_duration(rate));
        EXPECT_EQ(remainder, folded_fraction(rate));  // bit for bit
        EXPECT_EQ(remainder, duration_remainder(rate, clock_advance(rate)));
    }
}

TEST(DurationRemainder, SignsAndSizesOfTheUsualRates) {
    const auto remainder = [](RatePair rate) {
        return duration_remainder(rate, frame_duration(rate));
    };
    EXPECT_NEAR(remainder({30000, 1001}), -1.0 / 3, 1e-9);
    EXPECT_NEAR(remainder({24000, 1001}), 1.0 / 3, 1e-9);
    EXPECT_NEAR(remainder({60000, 1001}), 1.0 / 3, 1e-9);
    EXPECT_EQ(remainder({25, 1}), 0.0);
    EXPECT_NEAR(remainder({24, 1}), -1.0 / 3, 1e-9);
    // Three of these stay short of one tick in size, so the correction comes with the fourth;
    // three of (60000, 1001) reach it, so it comes with the third.
    EXPECT_LT(std::fabs(3 * remainder({30000, 1001})), 1.0);
    EXPECT_LT(std::fabs(3 * remainder({24000, 1001})), 1.0);
    EXPECT_LT(std::fabs(3 * remainder({24, 1})), 1.0);
    EXPECT_GT(std::fabs(3 * remainder({60000, 1001})), 1.0);
}

TEST(DurationRemainder, AtAnExactHalfIsMeasuredAgainstTheDurationUsed) {
    // 312812.5 ticks: rounded down by the division first, up by the multiplication first.
    EXPECT_EQ(duration_remainder({32000, 1001}, 312812), 0.5);
    EXPECT_EQ(duration_remainder({32000, 1001}, 312813), -0.5);
    // 39062.5 ticks, rounded up both ways: the fraction alone (+0.5) would add a tick to a
    // duration that already holds it.
    EXPECT_EQ(frame_duration({256, 1}), 39063);
    EXPECT_EQ(duration_remainder({256, 1}, 39063), -0.5);
}

struct StepCase {
    double accumulator;
    double remainder;
    int step;
    double left;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.accumulator << " + " << c.remainder;
}

class ErrorStep : public testing::TestWithParam<StepCase> {};

TEST_P(ErrorStep, CorrectsByOneTickAtEachWholeTick) {
    const StepCase& c = GetParam();
    double accumulator = c.accumulator;
    EXPECT_EQ(error_step(accumulator, c.remainder), c.step);
    EXPECT_DOUBLE_EQ(accumulator, c.left);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, ErrorStep,
                         testing::Values(StepCase{0.0, 0.25, 0, 0.25}, StepCase{0.75, 0.25, 1, 0.0},
                                         StepCase{0.5, 0.75, 1, 0.25},
                                         StepCase{-0.75, -0.25, -1, 0.0},
                                         StepCase{-0.5, -0.25, 0, -0.75},
                                         StepCase{0.99, 0.0, 0, 0.99},
                                         StepCase{-0.99, 0.0, 0, -0.99}));

TEST(UsableConversionRate, RefusesRatesWithoutAPositiveDuration) {
    EXPECT_FALSE(usable_conversion_rate({0, 1}));
    EXPECT_FALSE(usable_conversion_rate({25, 0}));
    EXPECT_FALSE(usable_conversion_rate({-25, 1}));
    EXPECT_FALSE(usable_conversion_rate({25, -1}));
    EXPECT_FALSE(usable_conversion_rate({100000000, 1}));  // a twentieth of a tick
    EXPECT_FALSE(usable_conversion_rate({1, 1000}));       // 10^10 ticks, beyond 32 bits
    EXPECT_TRUE(usable_conversion_rate({10000000, 1}));    // one tick
}

}  // namespace
}  // namespace frc
