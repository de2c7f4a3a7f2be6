/*
 * Checks how command-line text becomes sizes, rates, format codes, times and stretches of time.
 * Times are counted in ticks of 100 ns, so one second is 10000000. Text that cannot be read has to
 * end in a UsageError, and some tests also look for the refused text in its message. The parsers
 * are plain functions, so the tests share no state and can run in any order.
 */
#include "frc/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frc/errors.h"

namespace frc::tool {
namespace {

TEST(Arguments, SizesReadAsWidthByHeight) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    size_argument("640x360", &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    // "0x360" is a width of zero, not a hexadecimal number, and the last entry does not fit in the
    // 32 bits of a width.
    for (const char* bad : {"", "640", "640x", "x360", "640x360x2", "-640x360", "640X360", "0x360",
                            "99999999999x1"}) {
        EXPECT_THROW(size_argument(bad, &width, &height), UsageError) << bad;
    }
}

// A value the shared parsers refuse is a mistake in the arguments, with the parser's reason.
TEST(Arguments, RefusedValuesAreUsageErrors) {
    EXPECT_EQ(rate_argument("29.97"), (frontend::Rate{30000, 1001}));
    // The first letter lies in the lowest byte: 'I' is 0x49, '4' 0x34, '2' 0x32 and '0' 0x30.
    EXPECT_EQ(fourcc_argument("I420"), 0x30323449u);
    try {
        rate_argument("30x");
        FAIL() << "accepted 30x";
    } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find("bad rate '30x'"), std::string::npos);
    }
    EXPECT_THROW(fourcc_argument("H264"), UsageError);
}

// Times of --from and --to: seconds or h:mm:ss / mm:ss, with decimals, to the nearest tick.
TEST(Arguments, TimesReadAsSecondsOrHoursMinutesSeconds) {
    constexpr std::int64_t kSecond = 10000000;
    // Half a tick rounds up, so 0.00000005 s gives 1 and 0.00000004 s gives 0. The leading part
    // may pass 59: 75:00 is 4500 s.
    for (const auto& [text, ticks] :
         std::vector<std::pair<const char*, std::int64_t>>{{"12.5", 125 * kSecond / 10},
                                                           {"0.04", 400000},
                                                           {"0", 0},
                                                           {".5", kSecond / 2},
                                                           {"0.00000005", 1},
                                                           {"0.00000004", 0},
                                                           {"1.3013000", 13013000},
                                                           {"02:03.5", 1235 * kSecond / 10},
                                                           {"75:00", 4500 * kSecond},
                                                           {"1:02:03.25", 372325 * kSecond / 100},
                                                           {"0:00:00.0000001", 1}}) {
        EXPECT_EQ(time_argument(text, "--from"), ticks) << text;
    }
    // Behind a colon the limit is 59, which is why 1:60 and 1:60:00 fail although 75:00 is fine.
    for (const char* bad : {"", "-1", "1e3", "12,5", "1:60", "1:60:00", "1:2:3:4", ":30", "1:", "a",
                            "1:-5", "1 ", "99999999999999999"}) {
        try {
            time_argument(bad, "--to");
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const UsageError& error) {
            EXPECT_NE(
                std::string(error.what()).find(std::string("bad time '") + bad + "' for --to"),
                std::string::npos)
                << error.what();
        }
    }
}

TEST(Arguments, AStretchRunsFromBeforeTo) {
    const frontend::Stretch whole = stretch_argument("", "");
    EXPECT_EQ(whole.from, 0);
    EXPECT_FALSE(whole.to);
    const frontend::Stretch part = stretch_argument("1", "0:02");
    EXPECT_EQ(part.from, 10000000);
    EXPECT_EQ(part.to, 20000000);
    EXPECT_EQ(stretch_argument("", "0.5").to, 5000000);
    // An end equal to the start is refused like one before it, so an accepted stretch has some
    // length.
    EXPECT_THROW(stretch_argument("2", "2"), UsageError);
    EXPECT_THROW(stretch_argument("3", "1"), UsageError);
    EXPECT_THROW(stretch_argument("", "0"), UsageError);
}

}  // namespace
}  // namespace frc::tool
