/*
 * Checks how rates, flags and a picture format become the library's settings, and what can be read
 * back from them. make_settings fills in missing strides and refuses pictures the format cannot
 * hold. library_settings takes its result and rewrites equal rates into the form passed to the
 * library, while output_rate and output_interlace derive what the output stream will be.
 */
#include "frontend/settings.h"

#include <gtest/gtest.h>

#include "frontend/error.h"
#include "picture/fourcc.h"

namespace frc::frontend {
namespace {

// Leaves strides and storage order at their defaults, so make_settings has to work out the line
// lengths.
PictureFormat i420(std::int32_t width, std::int32_t height) {
    PictureFormat format;
    format.fourcc = fourcc("I420");
    format.width = width;
    format.height = height;
    return format;
}

TEST(Settings, CarryRatesFlagsAndPicture) {
    ConversionFlags flags;
    flags.progressive = true;
    flags.whole_frames = true;
    flags.keep_field_parity = true;
    flags.bottom_field_first = true;
    PictureFormat format = i420(720, 480);
    format.out_stride = 768;
    format.out_bottom_up = true;
    const frc_v_settings settings = make_settings({24000, 1001}, Rate{30000, 1001}, flags, format);
    EXPECT_EQ(settings.in_rate_num, 24000);
    EXPECT_EQ(settings.in_rate_den, 1001);
    EXPECT_EQ(settings.out_rate_num, 30000);
    EXPECT_EQ(settings.out_rate_den, 1001);
    EXPECT_EQ(settings.progressive_input, 1);
    EXPECT_EQ(settings.whole_frames, 1);
    EXPECT_EQ(settings.keep_field_parity, 1);
    EXPECT_EQ(settings.bottom_field_first, 1);
    EXPECT_EQ(settings.field_doubling, 0);
    EXPECT_EQ(settings.width, 720);
    EXPECT_EQ(settings.height, 480);
    EXPECT_EQ(settings.fourcc, fourcc("I420"));
    EXPECT_EQ(settings.in_bottom_up, 0);
    EXPECT_EQ(settings.out_bottom_up, 1);
    // The library sizes pictures by their strides, so the format's own line length is filled in.
    EXPECT_EQ(settings.in_stride, 720);
    EXPECT_EQ(settings.out_stride, 768);
}

// YUY2 takes 2 bytes a pixel, so 64 gives 128, and Y41P takes 12 bits, so 720 gives 1080. v210
// packs 6 pixels in 16 bytes and pads lines to 128 bytes, which hold 48 pixels: 1920 / 48 * 128 is
// 5120. BGR3 at width 10 gives 30, so its lines are not padded to a multiple of four.
TEST(Settings, DefaultStridesFollowTheFormat) {
    struct Case {
        std::uint32_t code;
        std::int32_t width;
        std::int32_t stride;
    } cases[] = {{fourcc("v210"), 1920, 5120}, {fourcc("YUY2"), 64, 128},
                 {fourcc("BGR3"), 10, 30},     {fourcc(" Y10"), 64, 128},
                 {fourcc("Y41P"), 720, 1080},  {fourcc("W010"), 64, 128}};
    for (const Case& c : cases) {
        PictureFormat format;
        format.fourcc = c.code;
        format.width = c.width;
        format.height = 4;
        const frc_v_settings settings = make_settings({25, 1}, Rate{50, 1}, {}, format);
        EXPECT_EQ(settings.in_stride, c.stride) << c.code;
        EXPECT_EQ(settings.out_stride, c.stride) << c.code;
    }
}

// I420 has one chroma sample of each kind for a 2x2 block of pixels, so the odd width 63 and the
// odd height 47 do not divide into whole blocks.
TEST(Settings, PicturesTheFormatCannotHoldAreRefused) {
    EXPECT_THROW(make_settings({25, 1}, Rate{50, 1}, {}, i420(63, 48)), Error);
    EXPECT_THROW(make_settings({25, 1}, Rate{50, 1}, {}, i420(64, 47)), Error);
    EXPECT_THROW(make_settings({25, 1}, Rate{50, 1}, {}, i420(0, 48)), Error);
    PictureFormat unknown = i420(64, 48);
    unknown.fourcc = fourcc("H264");
    EXPECT_THROW(make_settings({25, 1}, Rate{50, 1}, {}, unknown), Error);
}

// Doubling both parts keeps the value, as 60000/2002 equals 30000/1001, but makes the two pairs
// differ in their numbers. Only the input pair changes, and rates that already differ pass through
// as they are.
TEST(Settings, EqualRatesReachTheLibraryAsADoubledPair) {
    const frc_v_settings settings =
        library_settings(make_settings({30000, 1001}, Rate{30000, 1001}, {}, i420(64, 48)));
    EXPECT_EQ(settings.in_rate_num, 60000);
    EXPECT_EQ(settings.in_rate_den, 2002);
    EXPECT_EQ(settings.out_rate_num, 30000);
    EXPECT_EQ(settings.out_rate_den, 1001);

    const frc_v_settings different =
        library_settings(make_settings({24000, 1001}, Rate{30000, 1001}, {}, i420(64, 48)));
    EXPECT_EQ(different.in_rate_num, 24000);
    EXPECT_EQ(different.in_rate_den, 1001);
}

TEST(Settings, OutputRateAndInterlacing) {
    ConversionFlags flags;
    frc_v_settings settings = make_settings({24000, 1001}, Rate{30000, 1001}, flags, i420(64, 48));
    EXPECT_EQ(output_rate(settings), (Rate{30000, 1001}));
    // The letter is t for top field first, which holds while bottom_field_first is unset, b for
    // bottom field first and p for progressive.
    EXPECT_EQ(output_interlace(settings), 't');
    settings.bottom_field_first = 1;
    EXPECT_EQ(output_interlace(settings), 'b');
    // Progressive input still weaves fields of two frames unless whole frames are asked for.
    settings.progressive_input = 1;
    EXPECT_EQ(output_interlace(settings), 'b');
    settings.whole_frames = 1;
    EXPECT_EQ(output_interlace(settings), 'p');
    // The library ignores whole frames without progressive input.
    settings.progressive_input = 0;
    EXPECT_EQ(output_interlace(settings), 'b');

    flags.field_doubling = true;
    // Field doubling is given no output rate; it follows as twice the input rate, 25 to 50. Each
    // output picture shows a single field, so the answer is p even though progressive_input is not
    // set.
    const frc_v_settings doubling = make_settings({25, 1}, std::nullopt, flags, i420(64, 48));
    EXPECT_EQ(output_rate(doubling), (Rate{50, 1}));
    EXPECT_EQ(output_interlace(doubling), 'p');
}

}  // namespace
}  // namespace frc::frontend
