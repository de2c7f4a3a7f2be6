#include "frc/arguments.h"

#include <gtest/gtest.h>

#include "frc/errors.h"

namespace frc::tool {
namespace {

TEST(Arguments, SizesReadAsWidthByHeight) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    size_argument("640x360", &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    for (const char* bad : {"", "640", "640x", "x360", "640x360x2", "-640x360", "640X360", "0x360",
                            "99999999999x1"}) {
        EXPECT_THROW(size_argument(bad, &width, &height), UsageError) << bad;
    }
}

// A value the shared parsers refuse is a mistake in the arguments, with the parser's reason.
TEST(Arguments, RefusedValuesAreUsageErrors) {
    EXPECT_EQ(rate_argument("29.97"), (frontend::Rate{30000, 1001}));
    EXPECT_EQ(fourcc_argument("I420"), 0x30323449u);
    try {
        rate_argument("30x");
        FAIL() << "accepted 30x";
    } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find("bad rate '30x'"), std::string::npos);
    }
    EXPECT_THROW(fourcc_argument("H264"), UsageError);
}

}  // namespace
}  // namespace frc::tool
