/*
 * Checks how decimal text becomes whole ticks, ten million to the second, and how a timecode file
 * becomes a list of frame starts. The two converters report bad text by returning false, while the
 * file parser throws a Failure whose message names the source and the line.
 */
#include "frc/timestamps.h"

#include <gtest/gtest.h>

#include "frc/errors.h"

namespace frc::tool {
namespace {

TEST(Timecodes, ReadsMillisecondsAsTicks) {
    // Blank lines, comments, a carriage return and spaces around a number are all passed over. The
    // last time is 10000000.5 ticks and rounds up.
    const Timestamps timestamps = parse_timecodes_v2(
        "# timecode format v2\n0\n41.708\n\n# a comment\n83.417\r\n  125.125  \n1000.00005\n",
        "file");
    EXPECT_EQ(timestamps.starts, (std::vector<std::int64_t>{0, 417080, 834170, 1251250, 10000001}));
    EXPECT_EQ(timestamps.source, "file");
}

TEST(Timecodes, EqualTimesAreKept) {
    // Only a time that goes back is refused, not a repeated one. The last line needs no newline.
    const Timestamps timestamps = parse_timecodes_v2("# timecode format v2\n0\n40\n40\n80", "f");
    EXPECT_EQ(timestamps.starts, (std::vector<std::int64_t>{0, 400000, 400000, 800000}));
}

struct BadFile {
    const char* text;
    const char* message;
};

void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.message;
}

class RejectTimecodes : public testing::TestWithParam<BadFile> {};

TEST_P(RejectTimecodes, NamingTheLine) {
    try {
        parse_timecodes_v2(GetParam().text, "'t.txt'");
        // Reached only if the parser accepted the text.
        FAIL() << GetParam().text;
    } catch (const Failure& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectTimecodes,
    testing::Values(BadFile{"", "'t.txt' is empty"},
                    BadFile{"# timecode format v1\n0\n",
                            "'t.txt' line 1: a timestamps file begins"},
                    BadFile{"0\n40\n", "line 1"},
                    BadFile{"# timecode format v2\n0\n40\n20\n", "line 4: the time goes back"},
                    BadFile{"# timecode format v2\n0\n4o\n", "line 3: '4o' is not a time"},
                    BadFile{"# timecode format v2\n-5\n", "'-5' is not a time"},
                    BadFile{"# timecode format v2\n1e3\n", "'1e3'"},
                    BadFile{"# timecode format v2\n.\n", "'.'"}));

TEST(Milliseconds, RoundToTheNearestTick) {
    std::int64_t ticks = -1;
    // One millisecond is 10000 ticks: this is 0.4 of a tick and goes down, while 0.00005 is
    // exactly half and goes up.
    EXPECT_TRUE(milliseconds_to_ticks("0.00004", &ticks));
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(milliseconds_to_ticks("0.00005", &ticks));
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(milliseconds_to_ticks("33.3667", &ticks));
    EXPECT_EQ(ticks, 333667);
    EXPECT_TRUE(milliseconds_to_ticks(".5", &ticks));
    EXPECT_EQ(ticks, 5000);
    // This would be about 10^24 ticks, far more than 64 bits hold.
    EXPECT_FALSE(milliseconds_to_ticks("99999999999999999999", &ticks));
}

TEST(Decimals, OfAnyUnitRoundToTheNearestTick) {
    constexpr std::int64_t kSecond = 10000000;
    std::int64_t ticks = -1;
    EXPECT_TRUE(decimal_to_ticks("0.00000005", kSecond, &ticks));
    EXPECT_EQ(ticks, 1);
    // 0.49999 of a tick. Rounding first to eight decimals would make it a half and then wrongly 1,
    // so the digits must be judged together.
    EXPECT_TRUE(decimal_to_ticks("0.000000049999", kSecond, &ticks));
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(decimal_to_ticks("3.0030000", kSecond, &ticks));
    EXPECT_EQ(ticks, 30030000);
    EXPECT_TRUE(decimal_to_ticks("7", 1, &ticks));
    EXPECT_EQ(ticks, 7);
    EXPECT_TRUE(decimal_to_ticks("7.5", 1, &ticks));
    EXPECT_EQ(ticks, 8);
    // Reset so that the last check can show that refused text leaves the result untouched.
    ticks = -1;
    EXPECT_FALSE(decimal_to_ticks("1.2.3", kSecond, &ticks));
    EXPECT_FALSE(decimal_to_ticks("", kSecond, &ticks));
    // 2 * 10^16 ticks would still fit in 64 bits, so the limit on the size is lower than the
    // type's own.
    EXPECT_FALSE(decimal_to_ticks("2000000000", kSecond, &ticks));
    EXPECT_EQ(ticks, -1);
}

}  // namespace
}  // namespace frc::tool
