/*
 * Checks the reading and writing of YUV4MPEG2 stream headers, the match between their colour space
 * names and the library's picture formats, and the test for a frame header line. A header is
 * parsed into a Y4mHeader, whose size and colour space then decide the layout of each frame's
 * planes. Bad headers and sizes that a format can't hold must end in a Failure, and the tests look
 * for the telling part of its message rather than the whole text.
 */
#include "frc/y4m.h"

#include <gtest/gtest.h>

#include "frc/errors.h"
#include "picture/fourcc.h"

namespace frc::tool {

using frontend::Rate;
namespace {

TEST(Y4mHeader, ReadsEveryTag) {
    const Y4mHeader header = parse_y4m_header(
        "YUV4MPEG2 W720 H480 F30000:1001 Ib A10:11 C420mpeg2 XYSCSS=420MPEG2 XCOLORRANGE=LIMITED");
    EXPECT_EQ(header.width, 720);
    EXPECT_EQ(header.height, 480);
    // An assertion, because the next line dereferences the optional rate.
    ASSERT_TRUE(header.rate);
    EXPECT_EQ(*header.rate, (Rate{30000, 1001}));
    EXPECT_EQ(header.interlace, 'b');
    EXPECT_EQ(header.aspect, "10:11");
    EXPECT_EQ(header.colorspace, "420mpeg2");
    // Extra tags keep their leading X and their order, so they can be written out again unchanged;
    // the known tags are stored without their letter.
    EXPECT_EQ(header.extra, (std::vector<std::string>{"XYSCSS=420MPEG2", "XCOLORRANGE=LIMITED"}));
}

TEST(Y4mHeader, OptionalTagsMayBeAbsent) {
    const Y4mHeader header = parse_y4m_header("YUV4MPEG2 W64 H48");
    EXPECT_FALSE(header.rate);
    // Zero, not a letter, marks a missing interlace tag.
    EXPECT_EQ(header.interlace, 0);
    EXPECT_TRUE(header.aspect.empty());
    EXPECT_TRUE(header.colorspace.empty());
    // A stream that names no colour space is taken as 8-bit 4:2:0, the same format as 420jpeg.
    EXPECT_EQ(colorspace_fourcc(header.colorspace), fourcc("I420"));
}

TEST(Y4mHeader, WritesTagsInOrderAndReadsThemBack) {
    Y4mHeader header;
    header.width = 160;
    header.height = 120;
    header.rate = Rate{30000, 1001};
    header.interlace = 't';
    header.aspect = "1:1";
    header.colorspace = "422p10";
    // The second entry doesn't begin with X: a tag of an unknown letter is carried along as it is,
    // behind the known ones.
    header.extra = {"XYSCSS=422P10", "Zunknown"};
    const std::string line = format_y4m_header(header);
    EXPECT_EQ(line, "YUV4MPEG2 W160 H120 F30000:1001 It A1:1 C422p10 XYSCSS=422P10 Zunknown\n");
    // The formatter ends the line with a newline but the parser takes the line without it, so the
    // last character is cut off. The view points into the string above, which outlives the call.
    const Y4mHeader again = parse_y4m_header(std::string_view(line).substr(0, line.size() - 1));
    EXPECT_EQ(format_y4m_header(again), line);
}

struct BadHeader {
    const char* line;
    const char* message;  // a part of the error
};

// GoogleTest finds this by the argument's type and uses it to show the parameter; without it a
// failure would print the struct's raw bytes.
void PrintTo(const BadHeader& c, std::ostream* os) {
    *os << "'" << c.line << "'";
}

class RejectHeader : public testing::TestWithParam<BadHeader> {};

// A Failure with the expected words passes. Returning normally reaches FAIL, and an exception of
// another type leaves the test body, which GoogleTest also counts as a failure.
TEST_P(RejectHeader, NamingTheFault) {
    try {
        parse_y4m_header(GetParam().line);
        FAIL() << "accepted " << GetParam().line;
    } catch (const Failure& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

// The magic word must be followed by a space or the end, so YUV4MPEG2W64 isn't a stream. Numbers
// must use up their whole tag (W64x) and fit their type (W99999999999). A second W is an error,
// not a replacement for the first. Most messages quote the tag as written, which is why the
// expected parts carry quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectHeader,
    testing::Values(
        BadHeader{"", "not a YUV4MPEG2 stream"},
        BadHeader{"YUV4MPEG W64 H48", "not a YUV4MPEG2 stream"},
        BadHeader{"YUV4MPEG2W64 H48", "not a YUV4MPEG2 stream"},
        BadHeader{"RIFF", "not a YUV4MPEG2 stream"}, BadHeader{"YUV4MPEG2 H48", "no width"},
        BadHeader{"YUV4MPEG2 W64", "no height"}, BadHeader{"YUV4MPEG2 W0 H48", "'W0'"},
        BadHeader{"YUV4MPEG2 W-64 H48", "'W-64'"}, BadHeader{"YUV4MPEG2 W64x H48", "'W64x'"},
        BadHeader{"YUV4MPEG2 W99999999999 H48", "'W99999999999'"},
        BadHeader{"YUV4MPEG2 W64 H48 W32", "given twice"},
        BadHeader{"YUV4MPEG2 W64 H48 F30000", "'F30000'"},
        BadHeader{"YUV4MPEG2 W64 H48 F0:1", "'F0:1'"},
        BadHeader{"YUV4MPEG2 W64 H48 F25:0", "'F25:0'"}, BadHeader{"YUV4MPEG2 W64 H48 Ix", "'Ix'"},
        BadHeader{"YUV4MPEG2 W64 H48 Ipt", "'Ipt'"}, BadHeader{"YUV4MPEG2 W64 H48 A1", "'A1'"},
        BadHeader{"YUV4MPEG2 W64 H48 C444alpha", "unsupported colour space '444alpha'"},
        BadHeader{"YUV4MPEG2 W64 H48 Cyuv", "supported: 420jpeg"}));

// What a colour space name should lead to. The shifts give the chroma size as a power of two: 1
// halves it, 2 quarters it. Without chroma they aren't used.
struct ColorspaceCase {
    const char* name;
    std::uint32_t code;
    int sample_bytes;
    int chroma_width_shift;
    int chroma_height_shift;
    bool chroma;
};

void PrintTo(const ColorspaceCase& c, std::ostream* os) {
    *os << c.name;
}

class Colorspace : public testing::TestWithParam<ColorspaceCase> {};

// A frame of the stream is its planes packed one after another: the library's format must lay
// the planes out at exactly the same places.
TEST_P(Colorspace, MapsOntoAFormatWithTheSameBytes) {
    const ColorspaceCase& c = GetParam();
    EXPECT_EQ(colorspace_fourcc(c.name), c.code);
    // Each width is a multiple of 4 and each height is even, so the shifts below lose nothing even
    // for 411, whose chroma is a quarter as wide.
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{160, 120}, std::pair{8, 4}}) {
        Y4mHeader header;
        header.width = width;
        header.height = height;
        header.colorspace = c.name;
        const PictureLayout layout = y4m_frame_layout(header);
        // For 420p10 at 64x48 the luma takes 64 * 48 * 2 = 6144 bytes. A chroma line is 32 * 2 =
        // 64 bytes and there are 24 of them, so the planes start at 0, 6144 and 7680 and the frame
        // is 9216 bytes.
        const int luma = width * height * c.sample_bytes;
        const int chroma_line = (width >> c.chroma_width_shift) * c.sample_bytes;
        const int chroma_lines = height >> c.chroma_height_shift;
        // Fatal, so that the chroma entries aren't read from a layout that lacks those planes.
        ASSERT_EQ(layout.plane_count, c.chroma ? 3u : 1u) << c.name;
        EXPECT_EQ(layout.stride[0], width * c.sample_bytes) << c.name;
        if (c.chroma) {
            // Strides equal the line's own bytes: any padding would shift every later line against
            // the stream.
            EXPECT_EQ(layout.stride[1], chroma_line) << c.name;
            EXPECT_EQ(layout.stride[2], chroma_line) << c.name;
            EXPECT_EQ(layout.offset[1], luma) << c.name;
            EXPECT_EQ(layout.offset[2], luma + chroma_line * chroma_lines) << c.name;
            EXPECT_EQ(layout.plane_height[1], static_cast<std::uint32_t>(chroma_lines)) << c.name;
        }
        EXPECT_EQ(layout.frame_size, luma + (c.chroma ? 2 * chroma_line * chroma_lines : 0))
            << c.name << " " << width << "x" << height;
    }
}

// The 420 names for 8 bits differ in where the chroma samples sit, not in how the bytes are
// stored, so they share one format. Depths above 8 bits take two bytes a sample, even 420p9. The
// space in the codes of mono10 and mono16 is their first character, as a code has four.
INSTANTIATE_TEST_SUITE_P(Names, Colorspace,
                         testing::Values(ColorspaceCase{"420jpeg", fourcc("I420"), 1, 1, 1, true},
                                         ColorspaceCase{"420mpeg2", fourcc("I420"), 1, 1, 1, true},
                                         ColorspaceCase{"420paldv", fourcc("I420"), 1, 1, 1, true},
                                         ColorspaceCase{"420", fourcc("I420"), 1, 1, 1, true},
                                         ColorspaceCase{"422", fourcc("I422"), 1, 1, 0, true},
                                         ColorspaceCase{"444", fourcc("I444"), 1, 0, 0, true},
                                         ColorspaceCase{"411", fourcc("411P"), 1, 2, 0, true},
                                         ColorspaceCase{"mono", fourcc("GRAY"), 1, 0, 0, false},
                                         ColorspaceCase{"420p9", fourcc("W009"), 2, 1, 1, true},
                                         ColorspaceCase{"420p10", fourcc("W010"), 2, 1, 1, true},
                                         ColorspaceCase{"420p12", fourcc("W012"), 2, 1, 1, true},
                                         ColorspaceCase{"420p16", fourcc("W016"), 2, 1, 1, true},
                                         ColorspaceCase{"422p10", fourcc("W210"), 2, 1, 0, true},
                                         ColorspaceCase{"422p12", fourcc("W212"), 2, 1, 0, true},
                                         ColorspaceCase{"444p10", fourcc("W410"), 2, 0, 0, true},
                                         ColorspaceCase{"444p16", fourcc("W416"), 2, 0, 0, true},
                                         ColorspaceCase{"mono10", fourcc(" Y10"), 2, 0, 0, false},
                                         ColorspaceCase{"mono16", fourcc(" Y16"), 2, 0, 0, false}));

TEST(Y4mLayout, SizesTheFormatCannotHoldAreRefusedWithTheRule) {
    // Each size breaks one rule: 65 is odd, 47 is an odd height, 66 leaves 2 when divided by 4.
    // The mono case shows that an even width is required even without chroma planes.
    const struct {
        const char* colorspace;
        int width;
        int height;
        const char* rule;
    } cases[] = {{"420jpeg", 65, 48, "multiple of 2 and the height even"},
                 {"420jpeg", 64, 47, "height even"},
                 {"411", 66, 48, "multiple of 4"},
                 {"mono", 63, 48, "multiple of 2"}};
    for (const auto& c : cases) {
        Y4mHeader header;
        header.width = c.width;
        header.height = c.height;
        header.colorspace = c.colorspace;
        try {
            // The layout itself is dropped, since only the exception matters here.
            y4m_frame_layout(header);
            FAIL() << c.colorspace << " " << c.width << "x" << c.height;
        } catch (const Failure& error) {
            EXPECT_NE(std::string(error.what()).find(c.rule), std::string::npos) << error.what();
        }
    }
}

// The word must end the line or be followed by a space, so FRAMES fails although it begins with
// FRAME. What follows the space isn't judged.
TEST(Y4mFrameHeader, IsFrameAloneOrWithParameters) {
    EXPECT_TRUE(is_y4m_frame_header("FRAME"));
    EXPECT_TRUE(is_y4m_frame_header("FRAME Ixyz"));
    EXPECT_FALSE(is_y4m_frame_header("FRAM"));
    EXPECT_FALSE(is_y4m_frame_header("FRAMES"));
    EXPECT_FALSE(is_y4m_frame_header(""));
}

}  // namespace
}  // namespace frc::tool
