// Which bytes of an output picture the engines leave unwritten, held against the rule the front
// ends zero them by: every format of the table goes through both engines into destinations that
// the stream fills with a sentinel, and the rule must answer exactly whether any sentinel byte
// survives.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "picture/fourcc_info.h"
#include "picture/picture_copy.h"
#include "picture/picture_layout.h"
#include "tests/support/format_print.h"
#include "tests/support/recording_stream.h"
#include "tests/support/test_host.h"

namespace frc::test {
namespace {

// Source bytes stay below the sentinel, so a sentinel byte in an output was never written.
static_assert(RecordingStream::kUntouched > 0x7F);

std::string code_name(std::uint32_t code) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(code >> (8 * i));
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// One picture of a format: its size and the two strides and storage orders.
struct Shape {
    std::uint32_t width;
    std::uint32_t height;
    std::int32_t in_stride;  // signed: negative for last line first
    std::int32_t out_stride;
};

std::string shape_text(const Shape& shape) {
    return std::to_string(shape.width) + "x" + std::to_string(shape.height) + " strides " +
           std::to_string(shape.in_stride) + " -> " + std::to_string(shape.out_stride);
}

// Counts the sentinel bytes left in the output pictures of one conversion of four frames.
std::size_t unwritten_bytes(const FourccInfo& row, const Shape& shape, bool field_doubling) {
    frc_v_settings settings{};
    settings.in_rate_num = 24000;
    settings.in_rate_den = 1001;
    settings.out_rate_num = 30000;
    settings.out_rate_den = 1001;
    settings.field_doubling = field_doubling;
    settings.width = static_cast<std::int32_t>(shape.width);
    settings.height = static_cast<std::int32_t>(shape.height);
    settings.fourcc = row.fourcc;
    settings.in_stride = std::abs(shape.in_stride);
    settings.out_stride = std::abs(shape.out_stride);
    settings.in_bottom_up = shape.in_stride < 0;
    settings.out_bottom_up = shape.out_stride < 0;
    RecordingStream stream;
    const Instance instance = attached_instance(settings, stream);
    if (!instance) return 0;
    PictureLayout in{};
    EXPECT_EQ(get_picture_layout(&in, shape.width, shape.height, row.fourcc, shape.in_stride), 0);
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(in.frame_size));
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i % 0x7F);
    // 23.976 to 29.97 makes whole copies and weaves whose even lines come from an odd field;
    // field doubling shows each frame's odd field line-doubled.
    for (int frame = 0; frame < 4; ++frame) {
        frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
        EXPECT_EQ(FRCOutVideoPutFrame(instance.get(), picture.data(), in.frame_size, &times), 0);
    }
    EXPECT_FALSE(stream.frames().empty());
    std::size_t unwritten = 0;
    for (const RecordedFrame& frame : stream.frames()) {
        for (const std::uint8_t byte : frame.picture)
            unwritten += byte == RecordingStream::kUntouched;
    }
    return unwritten;
}

class UnwrittenBytes : public testing::TestWithParam<FourccInfo> {};

TEST_P(UnwrittenBytes, AreExactlyThoseTheRuleNames) {
    const FourccInfo& row = GetParam();
    const std::uint32_t width = 2 * row.width_align;
    int shapes = 0;
    for (const std::uint32_t height : {8u, 6u, 7u, 12u}) {
        PictureLayout plain{};
        if (get_picture_layout(&plain, width, height, row.fourcc, 0) != 0) continue;
        const std::int32_t stride = plain.stride[0];
        // A longer line on one side; the picture stored last line first on the other.
        for (const Shape& shape :
             {Shape{width, height, stride, stride}, Shape{width, height, stride, stride + 64},
              Shape{width, height, -(stride + 64), stride},
              Shape{width, height, stride, -stride}}) {
            PictureLayout in{};
            PictureLayout out{};
            if (get_picture_layout(&in, width, height, row.fourcc, shape.in_stride) != 0 ||
                get_picture_layout(&out, width, height, row.fourcc, shape.out_stride) != 0) {
                continue;
            }
            ++shapes;
            SCOPED_TRACE(shape_text(shape));
            const bool named = copies_may_leave_bytes_unwritten(in, out);
            const std::size_t converted = unwritten_bytes(row, shape, false);
            const std::size_t doubled = unwritten_bytes(row, shape, true);
            if (named) {
                // Field doubling makes every kind of copy that can leave bytes unwritten.
                EXPECT_GT(doubled, 0u) << "the rule names bytes no copy left unwritten";
            } else {
                EXPECT_EQ(converted, 0u) << "bytes left unwritten that the rule does not name";
                EXPECT_EQ(doubled, 0u) << "bytes left unwritten that the rule does not name";
            }
        }
    }
    EXPECT_GT(shapes, 0) << "no picture of this format was tried";
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, UnwrittenBytes, testing::ValuesIn(fourcc_table()),
                         [](const testing::TestParamInfo<FourccInfo>& info) {
                             return std::to_string(info.index) + "_" + code_name(info.param.fourcc);
                         });

}  // namespace
}  // namespace frc::test
