#include "engines/picture_desc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "picture/fourcc.h"
#include "picture/fourcc_info.h"
#include "tests/support/format_print.h"

namespace frc {
namespace {

struct SizeCase {
    PictureDesc desc;
    std::uint32_t size;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a case's parameter. A
// code without a table row is printed as its number, so a failing case stays identifiable.
void PrintTo(const SizeCase& c, std::ostream* os) {
    if (const FourccInfo* row = find_fourcc_info(c.desc.fourcc)) {
        PrintTo(*row, os);
    } else {
        *os << "code " << c.desc.fourcc;
    }
    *os << " " << c.desc.width << "x" << c.desc.height << ", stride " << c.desc.stride
        << (c.desc.bottom_up ? ", bottom-up" : ", top-down");
}

class PictureSize : public testing::TestWithParam<SizeCase> {};

// The size follows stride, height and format alone: the width plays no part.
TEST_P(PictureSize, FollowsStrideHeightAndFormat) {
    EXPECT_EQ(picture_size(GetParam().desc), GetParam().size);
}

// I420 takes one and a half strides per line: 2048 * 1080 * 3 / 2 = 3317760. The two BGR4 rows
// differ only in width, 640 against 1, and both expect 2560 * 480 = 1228800. Strides 0 and 127
// expect size 0.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureSize,
    testing::Values(SizeCase{{1920, 1080, 1920, fourcc("I420"), false}, 3'110'400},
                    SizeCase{{1920, 1080, 2048, fourcc("I420"), false}, 3'317'760},
                    SizeCase{{1920, 1080, 0, fourcc("I420"), false}, 0},
                    SizeCase{{1920, 1080, 3840, fourcc("YUY2"), true}, 4'147'200},
                    SizeCase{{640, 480, 2560, fourcc("BGR4"), false}, 1'228'800},
                    SizeCase{{1, 480, 2560, fourcc("BGR4"), false}, 1'228'800},
                    SizeCase{{64, 32, 127, fourcc("YUY2"), false}, 0}));

TEST(Orient, BottomUpStartsAtTheLastRowOfTheBlock) {
    std::vector<std::uint8_t> block(1'228'800);
    const PictureDesc top_down{640, 480, 2560, fourcc("BGR4"), false};
    const PictureDesc bottom_up{640, 480, 2560, fourcc("BGR4"), true};
    const LineOrigin down = orient(top_down, block.data(), 1'228'800);
    const LineOrigin up = orient(bottom_up, block.data(), 1'228'800);
    EXPECT_EQ(down.line0, block.data());
    EXPECT_EQ(down.step, 2560);
    // The last row starts one stride before the end: 1228800 - 2560 = 1226240.
    EXPECT_EQ(up.line0 - block.data(), 1'226'240);
    EXPECT_EQ(up.step, -2560);
    EXPECT_EQ(up.line0 + 479 * up.step, block.data());  // line 479 at offset 0
}

// Line 0 of plane 0 lies where orient says, in either storage order, for every format: the
// plane maps the engines copy through agree with it.
TEST(Orient, AgreesWithPlaneZeroOfTheGeometryForEveryFormat) {
    for (const FourccInfo& row : fourcc_table()) {
        for (const bool bottom_up : {false, true}) {
            const PictureDesc desc{48, 16, 96 * 4, row.fourcc, bottom_up};
            const PictureGeometry geometry = picture_geometry(desc);
            // A size of 0 would leave the block empty and the offsets below without meaning, so
            // the test stops here.
            ASSERT_NE(geometry.size, 0u) << row.name;
            std::vector<std::uint8_t> block(geometry.size);
            const LineOrigin origin = orient(desc, block.data(), geometry.size);
            EXPECT_EQ(origin.line0 - block.data(), geometry.map.plane[0].first) << row.name;
            EXPECT_EQ(origin.step, geometry.map.plane[0].step) << row.name;
        }
    }
}

}  // namespace
}  // namespace frc
