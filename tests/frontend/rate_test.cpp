/*
 * Tests how a frame rate is read from text, printed, turned into ticks per frame and doubled. A
 * pair given as text is not reduced, so the cases compare numerator and denominator separately,
 * not the quotient. Bad text must raise an Error that quotes it, and so must a rate whose double
 * does not fit raise an Error.
 */
#include "frontend/rate.h"

#include <gtest/gtest.h>

#include "frontend/error.h"

namespace frc::frontend {
namespace {

struct RateCase {
    const char* text;
    Rate rate;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << "'" << c.text << "'";
}

class ParseRate : public testing::TestWithParam<RateCase> {};

TEST_P(ParseRate, GivesThePair) {
    const Rate rate = parse_rate(GetParam().text);
    EXPECT_EQ(rate.num, GetParam().rate.num) << GetParam().text;
    EXPECT_EQ(rate.den, GetParam().rate.den) << GetParam().text;
}

// The /1001 decimals are those rates rounded to the digits written: 24000/1001 is 23.97602, which
// gives both 23.976 and 23.98. At one digit 30000/1001 rounds to 30.0, so 29.9 stays 299/10, and
// 24.0 must stay 24/1 although 24000/1001 also rounds to it.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseRate,
    testing::Values(
        // Pairs are kept as written: the library tells 60/2 from 30/1.
        RateCase{"30000/1001", {30000, 1001}}, RateCase{"60/2", {60, 2}}, RateCase{"25", {25, 1}},
        RateCase{"1", {1, 1}},
        // The usual /1001 rates from their decimals, however many digits are written.
        RateCase{"23.976", {24000, 1001}}, RateCase{"23.98", {24000, 1001}},
        RateCase{"29.97", {30000, 1001}}, RateCase{"29.970", {30000, 1001}},
        RateCase{"59.94", {60000, 1001}}, RateCase{"119.88", {120000, 1001}},
        RateCase{"14.985", {15000, 1001}},
        // Other decimals are exact fractions; whole decimals are integers.
        RateCase{"12.5", {25, 2}}, RateCase{"25.0", {25, 1}}, RateCase{"24.0", {24, 1}},
        RateCase{"29.9", {299, 10}}, RateCase{"0.5", {1, 2}}, RateCase{"ntsc", {30000, 1001}},
        RateCase{"NTSC", {30000, 1001}}, RateCase{"pal", {25, 1}}, RateCase{"film", {24, 1}},
        RateCase{"ntsc-film", {24000, 1001}}, RateCase{"2147483647/1", {2147483647, 1}}));

class RejectRate : public testing::TestWithParam<const char*> {};

TEST_P(RejectRate, NamingTheText) {
    try {
        parse_rate(GetParam());
        FAIL() << "accepted '" << GetParam() << "'";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find(std::string("'") + GetParam() + "'"),
                  std::string::npos)
            << error.what();
    }
}

// 2147483648 is one past the largest signed 32-bit value, which the accepted cases reach with
// 2147483647/1.
INSTANTIATE_TEST_SUITE_P(Forms, RejectRate,
                         testing::Values("", "0", "0/1", "25/0", "-25", "25/-1", "abc", "25fps",
                                         "30000/", "/1001", "1/2/3", "2147483648/1", "25.", ".",
                                         "1.2.3", "29.9700001", "0.0", "99999999999.5"));

TEST(Rate, FormatsAsPair) {
    EXPECT_EQ(format_rate({30000, 1001}), "30000/1001");
}

// There are ten million ticks in a second: 10000000 / 25 is 400000, and 10000000 * 1001 / 30000 is
// 333666.67, a repeating fraction, hence the tolerance.
TEST(Rate, TicksPerFrameIsExact) {
    EXPECT_DOUBLE_EQ(ticks_per_frame({25, 1}), 400000.0);
    EXPECT_NEAR(ticks_per_frame({30000, 1001}), 333666.6667, 1e-3);
}

TEST(Rate, DoublingKeepsTheRateInRange) {
    EXPECT_EQ(doubled({30000, 1001}), (Rate{60000, 1001}));
    // A numerator that cannot double halves an even denominator instead.
    EXPECT_EQ(doubled({2000000000, 2}), (Rate{2000000000, 1}));
    // Twice 2000000000 passes 2147483647 and 3 is odd, so neither way gives an exact pair.
    EXPECT_THROW(doubled({2000000000, 3}), Error);
}

}  // namespace
}  // namespace frc::frontend
