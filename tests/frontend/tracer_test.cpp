#include "frontend/tracer.h"

#include <gtest/gtest.h>

namespace frc::frontend {
namespace {

// The tracer's pictures: each line names its frame and parity, and reads back as such.
TEST(Tracer, TaggedLinesReadBack) {
    for (const std::int64_t number : {std::int64_t{0}, std::int64_t{1}, std::int64_t{255},
                                      std::int64_t{256}, std::int64_t{1} << 40}) {
        const auto picture = Tracer::tagged_picture(number);
        EXPECT_EQ(Tracer::read_line(picture.data()), (FieldSource{number, 0}));
        EXPECT_EQ(Tracer::read_line(picture.data() + Tracer::kWidth), (FieldSource{number, 1}));
    }
    // A line the library did not write reads as nothing.
    const std::uint8_t zeros[Tracer::kWidth] = {};
    EXPECT_EQ(Tracer::read_line(zeros).frame, -1);
    auto damaged = Tracer::tagged_picture(7);
    damaged[Tracer::kWidth - 1] ^= 1;
    EXPECT_EQ(Tracer::read_line(damaged.data()).frame, -1);
}

TEST(Tracer, OriginsTellWholeWovenAndSingleFields) {
    const FrameOrigin whole{{3, 0}, {3, 1}};
    const FrameOrigin woven{{3, 1}, {4, 0}};
    const FrameOrigin doubled{{3, 1}, {3, 1}};
    const FrameOrigin swapped{{3, 1}, {3, 0}};
    EXPECT_STREQ(origin_kind(whole), "whole");
    EXPECT_STREQ(origin_kind(woven), "woven");
    EXPECT_STREQ(origin_kind(doubled), "field");
    EXPECT_STREQ(origin_kind(swapped), "field");
    EXPECT_FALSE(doubled.woven());
    EXPECT_FALSE(FrameOrigin{}.woven());
}

}  // namespace
}  // namespace frc::frontend
