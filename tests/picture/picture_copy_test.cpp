#include "picture/picture_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engines/picture_desc.h"
#include "picture/fourcc.h"
#include "picture/fourcc_info.h"
#include "tests/picture/copy_fixture.h"
#include "tests/support/tagged_picture.h"

namespace frc {
namespace {

using test::ExpectedPicture;
using test::GuardedBlock;
using test::LineZeroPicture;

// Takes the code's bytes from the lowest up, one character per byte. A byte that is not a letter
// or digit becomes an underscore, because GoogleTest accepts only those characters in
// parameterized test names. Two codes giving the same text in one suite would clash, since those
// names must also be unique.
std::string code_text(std::uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(code >> (8 * i));
        text += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return text;
}

// One format of each layout family.
const std::uint32_t kFamilyFormats[] = {
    fourcc("GRAY"), fourcc("YUY2"), fourcc("BGR3"), fourcc("BGR4"), 0x0C5A5958u,    fourcc("Y416"),
    fourcc("B32F"), fourcc("Y41P"), fourcc("v210"), fourcc("I420"), fourcc("W010"), fourcc("YV16"),
    fourcc("W210"), fourcc("YV24"), fourcc("R30P"), 0x10594150u,    fourcc("NV12"), fourcc("P010"),
    fourcc("P210"), fourcc("NV24"), fourcc("IMC1"), fourcc("IMC2"), fourcc("YVU9"), fourcc("410P"),
    fourcc("411P"), fourcc("211P")};

// Passing stride 0 asks the layout for the format's own stride, which the tests then pad or
// negate. The check is an EXPECT because GoogleTest's ASSERT macros work only in functions
// returning void.
std::int32_t default_stride(std::uint32_t code, std::uint32_t width, std::uint32_t height) {
    PictureLayout layout;
    EXPECT_EQ(get_picture_layout(&layout, width, height, code, 0), 0);
    return layout.stride[0];
}

// ---------------------------------------------------------------------------------------------
// copy_lines

TEST(CopyLines, ZeroLinesOrBytesTouchNothing) {
    // With either count at zero there is nothing to move, so null pointers must never be
    // dereferenced; doing so would crash the test.
    copy_lines(nullptr, 16, nullptr, 16, 0, 5);
    copy_lines(nullptr, 16, nullptr, 16, 16, 0);
}

// Source bytes hold their own index, 0 to 63, so a misplaced line or byte shows up. The
// expectation is built one line at a time, which gives copy_lines a plain reference to match
// whichever way it groups the lines.
TEST(CopyLines, ContiguousLinesInEitherOrderAndSeparateLines) {
    std::vector<std::uint8_t> src(64);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i);
    struct Case {
        std::ptrdiff_t dst_start, dst_step, src_start, src_step;
        std::size_t bytes, lines;
    };
    // The first two cases have steps as long as the lines, forwards and then backwards, so the
    // lines form one unbroken block. The third writes at 0, 16, 32 and 48 while reading at 56, 48,
    // 40 and 32. The fourth writes 5 bytes at 52, 40, 28, 16 and 4 from 2, 12, 22, 32 and 42,
    // leaving gaps on both sides.
    for (const Case c : {Case{0, 8, 0, 8, 8, 8}, Case{56, -8, 56, -8, 8, 8},
                         Case{0, 16, 56, -8, 8, 4}, Case{52, -12, 2, 10, 5, 5}}) {
        GuardedBlock dst(64);
        copy_lines(dst.data() + c.dst_start, c.dst_step, src.data() + c.src_start, c.src_step,
                   c.bytes, c.lines);
        // Starting from the untouched value means the gaps between destination lines are compared
        // too, not only the copied bytes.
        std::vector<std::uint8_t> expected(64, test::kUntouchedByte);
        for (std::size_t l = 0; l < c.lines; ++l) {
            const auto line = static_cast<std::ptrdiff_t>(l);
            std::memcpy(expected.data() + c.dst_start + line * c.dst_step,
                        src.data() + c.src_start + line * c.src_step, c.bytes);
        }
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst.data()))
            << "dst step " << c.dst_step << " src step " << c.src_step;
        EXPECT_TRUE(dst.guards_intact());
    }
}

// ---------------------------------------------------------------------------------------------
// copy_picture between strides and line orders, pictures addressed from line 0

struct StridePair {
    // Each stride is `sign * (default + pad)`, or 0 for the format's default.
    int src_sign, src_pad, dst_sign, dst_pad;
};

// The sign is applied after padding, so a pad widens the stride in either direction: base 48 with
// sign -1 and pad 5 gives -53. Sign 0 ignores the pad and returns 0, leaving the choice to the
// layout.
std::int32_t pick_stride(std::int32_t base, int sign, int pad) {
    return sign == 0 ? 0 : sign * (base + pad);
}

// Entries read source sign, source pad, destination sign, destination pad. For a default stride of
// 48, {-1, 5, 1, 64} copies from stride -53 to stride 112.
const StridePair kStridePairs[] = {{1, 0, 1, 0},    // same stride: one block per plane
                                   {-1, 0, -1, 0},  // the same, both stored last line first
                                   {1, 0, -1, 0},  {-1, 0, 1, 0}, {1, 0, 1, 5},  {1, 5, 1, 0},
                                   {-1, 5, 1, 64}, {0, 0, -1, 5}, {1, 64, -1, 0}};

// Builds the trace label for a failing pair: {-1, 5, 1, 64} becomes "down5 to up64", and a sign of
// 0 prints "default".
std::string pair_text(const StridePair& s) {
    auto one = [](int sign, int pad) {
        return sign == 0 ? std::string("default")
                         : std::string(sign < 0 ? "down" : "up") + std::to_string(pad);
    };
    return one(s.src_sign, s.src_pad) + " to " + one(s.dst_sign, s.dst_pad);
}

// Whether both pictures of a copy can be addressed from line 0 at all: stored last line first,
// the mirrored layout of "NV24" puts its first chroma line over the last luma line. Such
// pictures live in blocks instead (BlockCopy below).
bool addressable(std::uint32_t code, std::uint32_t width, std::uint32_t height,
                 const StridePair& pair) {
    const std::int32_t base = default_stride(code, width, height);
    // One unusable side is enough to drop the pair, so source and destination strides go through
    // the same two tests.
    for (const std::int32_t stride : {pick_stride(base, pair.src_sign, pair.src_pad),
                                      pick_stride(base, pair.dst_sign, pair.dst_pad)}) {
        PictureLayout layout;
        // A format may refuse a padded stride outright. Such a pair is skipped here rather than
        // failing later, when the picture is built.
        if (get_picture_layout(&layout, width, height, code, stride) != 0) return false;
        if (test::lines_overlap(map_from_line0(layout))) return false;
    }
    return true;
}

// Copies one tagged picture between two buffers of the same dimensions and compares every
// destination line. The caller must have checked the pair with addressable for these same
// dimensions, 48 by 8, because the base stride is derived from them again here.
void check_picture_copy(std::uint32_t code, const StridePair& pair) {
    const std::uint32_t width = 48;
    const std::uint32_t height = 8;
    const std::int32_t base = default_stride(code, width, height);
    const std::int32_t src_stride = pick_stride(base, pair.src_sign, pair.src_pad);
    const std::int32_t dst_stride = pick_stride(base, pair.dst_sign, pair.dst_pad);
    const LineZeroPicture in = test::line_zero_picture(width, height, code, src_stride);
    const LineZeroPicture out = test::line_zero_picture(width, height, code, dst_stride);

    std::vector<std::uint8_t> source(in.size);
    const std::uint8_t* src_line0 = source.data() - in.low;
    test::tag_lines(source.data() - in.low, in.map, 1);
    GuardedBlock destination(out.size);

    const PictureCopy request{src_line0,
                              static_cast<std::int32_t>(width),
                              static_cast<std::int32_t>(height),
                              src_stride,
                              destination.data() - out.low,
                              static_cast<std::int32_t>(width),
                              static_cast<std::int32_t>(height),
                              dst_stride};
    // A failed ASSERT leaves only this helper, so the calling loop still goes on to its next
    // stride pair.
    ASSERT_EQ(copy_picture(request, code), 0);

    ExpectedPicture expected(out.size, -out.low, out.map);
    for (std::uint32_t p = 0; p < out.map.plane_count; ++p) {
        // A line carries only as many bytes as both sides have room for. When the destination line
        // is longer, its tail must keep the untouched value.
        const std::uint32_t bytes = std::min(in.map.plane[p].bytes, out.map.plane[p].bytes);
        for (std::uint32_t l = 0; l < out.map.plane[p].lines; ++l) expected.put(p, l, bytes, 1, l);
    }
    EXPECT_TRUE(expected.matches(destination.data()));
    EXPECT_TRUE(destination.guards_intact());
}

class CopyPicture : public testing::TestWithParam<std::uint32_t> {};

TEST_P(CopyPicture, EveryLineArrivesWithTheShorterStrideOfBytes) {
    // Counts the pairs that really ran, so a format whose pairs were nearly all skipped cannot
    // pass without testing anything.
    int copies = 0;
    for (const StridePair& pair : kStridePairs) {
        if (!addressable(GetParam(), 48, 8, pair)) continue;
        SCOPED_TRACE("strides " + pair_text(pair));
        check_picture_copy(GetParam(), pair);
        ++copies;
    }
    // Exactly three pairs have no negative stride: {1, 0, 1, 0}, {1, 0, 1, 5} and {1, 5, 1, 0}.
    // Removing or flipping one of them in kStridePairs breaks this bound for "NV24".
    EXPECT_GE(copies, 3);  // "NV24" has only the top-down pairs
}

INSTANTIATE_TEST_SUITE_P(Families, CopyPicture, testing::ValuesIn(kFamilyFormats),
                         [](const testing::TestParamInfo<std::uint32_t>& info) {
                             return code_text(info.param);
                         });

// This plain TEST can share its suite name with the parameterized one because that suite is
// registered under the prefix "Families/".
TEST(CopyPicture, WiderSourceStrideMovesTheDestinationLineLength) {
    // 1920-wide I420 from stride 2048 into stride 1920: 1920-byte luma and 960-byte chroma lines.
    const LineZeroPicture in = test::line_zero_picture(1920, 8, fourcc("I420"), 2048);
    const LineZeroPicture out = test::line_zero_picture(1920, 8, fourcc("I420"), 1920);
    std::vector<std::uint8_t> source(in.size);
    test::tag_lines(source.data(), in.map, 2);
    GuardedBlock destination(out.size);
    ASSERT_EQ(copy_picture({source.data(), 1920, 8, 2048, destination.data(), 1920, 8, 1920},
                           fourcc("I420")),
              0);
    ExpectedPicture expected(out.size, 0, out.map);
    // Source chroma lines are 1024 bytes apart against 960 in the destination, so the shorter
    // destination length decides in every plane.
    const std::uint32_t bytes[] = {1920, 960, 960};
    for (std::uint32_t p = 0; p < 3; ++p) {
        for (std::uint32_t l = 0; l < out.map.plane[p].lines; ++l) {
            expected.put(p, l, bytes[p], 2, l);
        }
    }
    EXPECT_TRUE(expected.matches(destination.data()));
    EXPECT_TRUE(destination.guards_intact());
    // Luma takes 1920 * 8 = 15360 bytes and each chroma plane 960 * 4 = 3840, together 23040. As
    // the size equals that sum, the lines put above cover the whole block.
    EXPECT_EQ(out.size, 1920u * 8 * 3 / 2);  // nothing left unwritten
}

TEST(CopyPicture, Imc2ChromaHalvesKeepTheirSideOfEachLine) {
    // Destination stride 800: each chroma plane moves 360 bytes, plane 2 starting at byte 400.
    const LineZeroPicture in = test::line_zero_picture(720, 4, fourcc("IMC2"), 720);
    const LineZeroPicture out = test::line_zero_picture(720, 4, fourcc("IMC2"), 800);
    ASSERT_EQ(in.map.plane[1].bytes, 360u);
    // The two chroma planes sit side by side in the same lines, the second starting at half the
    // stride. Copying a chroma line as one run of 720 bytes would put plane 2 at byte 360 instead
    // of 400, and would overwrite the 40 bytes after plane 1 that must stay untouched.
    ASSERT_EQ(out.map.plane[2].first - out.map.plane[1].first, 400);
    std::vector<std::uint8_t> source(in.size);
    test::tag_lines(source.data(), in.map, 3);
    GuardedBlock destination(out.size);
    ASSERT_EQ(
        copy_picture({source.data(), 720, 4, 720, destination.data(), 720, 4, 800}, fourcc("IMC2")),
        0);
    ExpectedPicture expected(out.size, 0, out.map);
    const std::uint32_t bytes[] = {720, 360, 360};
    for (std::uint32_t p = 0; p < 3; ++p) {
        for (std::uint32_t l = 0; l < out.map.plane[p].lines; ++l)
            expected.put(p, l, bytes[p], 3, l);
    }
    EXPECT_TRUE(expected.matches(destination.data()));
    EXPECT_TRUE(destination.guards_intact());
}

TEST(CopyPicture, Bgr4IntoABottomUpBlock) {
    const PictureDesc source_desc{640, 480, 2560, fourcc("BGR4"), false};
    const std::vector<std::uint8_t> source = test::tagged_picture(source_desc, 4);
    ASSERT_EQ(source.size(), 1228800u);
    GuardedBlock block(1228800);
    ASSERT_EQ(copy_picture({source.data(), 640, 480, 2560, block.data() + 1226240, 640, 480, -2560},
                           fourcc("BGR4")),
              0);
    EXPECT_TRUE(block.guards_intact());
    // Source line 0 fills the block's last 2560 bytes, line 479 its first.
    EXPECT_EQ(std::memcmp(block.data() + 1226240, source.data(), 2560), 0);
    EXPECT_EQ(std::memcmp(block.data(), source.data() + 479 * 2560, 2560), 0);
    // An ASSERT stops at the first wrong line, which avoids up to 480 failures with the same
    // cause.
    for (std::size_t l = 0; l < 480; ++l) {
        ASSERT_EQ(std::memcmp(block.data() + (479 - l) * 2560, source.data() + l * 2560, 2560), 0)
            << "line " << l;
    }
}

// ---------------------------------------------------------------------------------------------
// copy_fields

// The expected destination: line 2j from line first_line_a + 2j of A while that is a line of
// the plane, line 2j + 1 from line first_line_b + 2j of B in the same passes; others untouched.
void expect_fields(ExpectedPicture& expected, const PictureMap& out, const PictureMap& in,
                   std::uint32_t frame_a, std::uint32_t frame_b, std::uint32_t first_a,
                   std::uint32_t first_b) {
    for (std::uint32_t p = 0; p < out.plane_count; ++p) {
        const std::uint32_t lines = out.plane[p].lines;
        const std::uint32_t bytes = std::min(in.plane[p].bytes, out.plane[p].bytes);
        for (std::uint32_t k = 0; k < lines; ++k) {
            if (k % 2 == 0 && first_a + k < lines) expected.put(p, k, bytes, frame_a, first_a + k);
            // The bound uses first_a although the bytes come from B, because A's line decides
            // whether the pass runs at all. With start lines of 0 or 1, B's line first_b + k - 1
            // is at most k, so it stays inside the plane.
            if (k % 2 == 1 && first_a + k - 1 < lines) {
                expected.put(p, k, bytes, frame_b, first_b + k - 1);
            }
        }
    }
}

struct FieldPicture {
    std::uint32_t code, width, height;
};

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter, where it would otherwise dump raw bytes.
void PrintTo(const FieldPicture& picture, std::ostream* os) {
    *os << code_text(picture.code) << " " << picture.width << "x" << picture.height;
}

// Weaves two tagged sources of equal layout into one destination and compares it with
// expect_fields. Both sources share one stride, since FieldCopy carries a single source stride.
void check_field_copy(const FieldPicture& picture, std::uint32_t first_a, std::uint32_t first_b,
                      bool one_source, const StridePair& pair) {
    const std::int32_t base = default_stride(picture.code, picture.width, picture.height);
    const std::int32_t src_stride = pick_stride(base, pair.src_sign, pair.src_pad);
    const std::int32_t dst_stride = pick_stride(base, pair.dst_sign, pair.dst_pad);
    const LineZeroPicture in =
        test::line_zero_picture(picture.width, picture.height, picture.code, src_stride);
    const LineZeroPicture out =
        test::line_zero_picture(picture.width, picture.height, picture.code, dst_stride);

    std::vector<std::uint8_t> source_a(in.size);
    std::vector<std::uint8_t> source_b(in.size);
    test::tag_lines(source_a.data() - in.low, in.map, 1);
    test::tag_lines(source_b.data() - in.low, in.map, 2);
    const std::uint8_t* a = source_a.data() - in.low;
    // With one source both pointers are the same address, so lines of both fields must carry tag
    // 1. The expectation below switches its second frame number to match.
    const std::uint8_t* b = one_source ? a : source_b.data() - in.low;
    GuardedBlock destination(out.size);

    const FieldCopy request{a,
                            b,
                            destination.data() - out.low,
                            static_cast<std::int32_t>(picture.width),
                            static_cast<std::int32_t>(picture.height),
                            src_stride,
                            dst_stride};
    ASSERT_EQ(copy_fields(request, picture.code, first_a, first_b), 0);

    ExpectedPicture expected(out.size, -out.low, out.map);
    expect_fields(expected, out.map, in.map, 1, one_source ? 1 : 2, first_a, first_b);
    EXPECT_TRUE(expected.matches(destination.data()));
    EXPECT_TRUE(destination.guards_intact());
}

class CopyFields : public testing::TestWithParam<FieldPicture> {};

TEST_P(CopyFields, WeavesEveryOtherLineOfEachSourceForAllStartLines) {
    const FieldPicture& picture = GetParam();
    // The large pictures run with one stride pair only.
    const bool large = picture.width * picture.height > 100000;
    const StridePair pairs[] = {{1, 0, 1, 0}, {-1, 0, 1, 8}, {1, 3, -1, 0}};
    for (const StridePair& pair : pairs) {
        // The two larger sizes, 720x486 and 720x480, exceed the limit and keep only {1, 0, 1, 0}.
        // The second pair is dropped for its negative source stride and the third for its source
        // pad.
        if (large && (pair.src_sign < 0 || pair.src_pad != 0)) continue;
        if (!addressable(picture.code, picture.width, picture.height, pair)) continue;
        for (std::uint32_t a = 0; a < 2; ++a) {
            for (std::uint32_t b = 0; b < 2; ++b) {
                // Two start lines for each field, with one or two sources, make eight copies per
                // stride pair.
                for (const bool one : {false, true}) {
                    SCOPED_TRACE("strides " + pair_text(pair) + ", start lines " +
                                 std::to_string(a) + std::to_string(b) +
                                 (one ? ", one source" : ", two sources"));
                    check_field_copy(picture, a, b, one, pair);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CopyFields,
    testing::Values(FieldPicture{fourcc("I420"), 48, 8},
                    FieldPicture{fourcc("I420"), 720, 486},  // chroma planes of 243 lines
                    FieldPicture{fourcc("I420"), 16, 2},     // chroma planes of one line
                    FieldPicture{fourcc("NV12"), 48, 6}, FieldPicture{fourcc("IMC2"), 720, 480},
                    FieldPicture{fourcc("IMC1"), 48, 6}, FieldPicture{fourcc("YUY2"), 48, 7},
                    FieldPicture{fourcc("YVU9"), 48, 12},  // chroma planes of 3 lines
                    FieldPicture{fourcc("410P"), 48, 6}, FieldPicture{fourcc("NV24"), 48, 5},
                    FieldPicture{0x10594150u, 48, 3}, FieldPicture{fourcc("v210"), 48, 5}),
    [](const testing::TestParamInfo<FieldPicture>& info) {
        return code_text(info.param.code) + "_" + std::to_string(info.param.width) + "x" +
               std::to_string(info.param.height);
    });

TEST(CopyFields, OneFieldDoubledOverAFullHdPicture) {
    // One I420 source as both fields from line 1: luma source lines 1, 3, ..., 1079 each on two
    // neighbouring destination lines, chroma lines 1, 3, ..., 539 likewise; every byte written.
    const LineZeroPicture picture = test::line_zero_picture(1920, 1080, fourcc("I420"), 1920);
    ASSERT_EQ(picture.size, 3110400u);
    std::vector<std::uint8_t> source(picture.size);
    test::tag_lines(source.data(), picture.map, 5);
    GuardedBlock destination(picture.size);
    ASSERT_EQ(
        copy_fields({source.data(), source.data(), destination.data(), 1920, 1080, 1920, 1920},
                    fourcc("I420"), 1, 1),
        0);
    ExpectedPicture expected(picture.size, 0, picture.map);
    for (std::uint32_t p = 0; p < 3; ++p) {
        for (std::uint32_t k = 0; k < picture.map.plane[p].lines; ++k) {
            expected.put(p, k, picture.map.plane[p].bytes, 5, k | 1);
        }
    }
    EXPECT_TRUE(expected.matches(destination.data()));
    EXPECT_TRUE(destination.guards_intact());
}

// ---------------------------------------------------------------------------------------------
// Requests whose layout cannot be computed write nothing

struct RefusedCase {
    // Doubles as the generated test name, so it may hold only letters, digits and underscores and
    // must be unique among the cases.
    const char* label;
    std::uint32_t code;
    std::int32_t src_width, src_height, dst_width, dst_height;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.label;
}

class RefusedCopy : public testing::TestWithParam<RefusedCase> {};

// Runs each case through both entry points against the same destination. One check at the end
// therefore shows that neither call wrote anything.
TEST_P(RefusedCopy, ReturnsNonzeroAndWritesNothing) {
    const RefusedCase& c = GetParam();
    const std::vector<std::uint8_t> source(64 * 64 * 4, 0x11);
    GuardedBlock destination(64 * 64 * 4);
    EXPECT_NE(copy_picture({source.data(), c.src_width, c.src_height, 64, destination.data(),
                            c.dst_width, c.dst_height, 64},
                           c.code),
              0);
    // A field request has one size for source and destination, and it gets the source size here.
    // Each case must therefore be refusable by its code or source size alone; a case with only a
    // bad destination size belongs in the separate test below.
    EXPECT_NE(copy_fields({source.data(), source.data(), destination.data(), c.src_width,
                           c.src_height, 64, 64},
                          c.code, 0, 1),
              0);
    EXPECT_TRUE(destination.guards_intact());
    EXPECT_TRUE(std::all_of(destination.data(), destination.data() + destination.size(),
                            [](std::uint8_t byte) { return byte == test::kUntouchedByte; }));
}

// Codes are case-sensitive: "V210" is refused here, while "v210" is among the formats copied
// above.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCopy,
    testing::Values(RefusedCase{"not_a_format", fourcc("H264"), 64, 64, 64, 64},
                    RefusedCase{"capital_V210", fourcc("V210"), 64, 64, 64, 64},
                    RefusedCase{"zero_width", fourcc("GRAY"), 0, 64, 0, 64},
                    RefusedCase{"odd_source_height", fourcc("NV12"), 64, 63, 64, 64},
                    RefusedCase{"odd_heights", fourcc("NV12"), 64, 63, 64, 63}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

// The source is a valid 64x64 picture and only the destination's odd height is refused. Both
// layouts must therefore be computed before the first byte is written.
TEST(RefusedCopy, DestinationLayoutFailingWritesNothing) {
    const std::vector<std::uint8_t> source(64 * 64, 0x11);
    GuardedBlock destination(64 * 64);
    EXPECT_NE(
        copy_picture({source.data(), 64, 64, 64, destination.data(), 64, 63, 64}, fourcc("NV12")),
        0);
    EXPECT_TRUE(std::all_of(destination.data(), destination.data() + destination.size(),
                            [](std::uint8_t byte) { return byte == test::kUntouchedByte; }));
}

// ---------------------------------------------------------------------------------------------
// Pictures in blocks of frame_size bytes, either line order, every format of the table

void check_block_copy(std::size_t row, bool src_bottom_up, bool dst_bottom_up) {
    // Copies one table format between two blocks in the given line orders, as whole pictures and
    // then as fields. Plane maps from picture_geometry count from the start of the block, so no
    // shift by a lowest offset is needed, and the expectations use origin 0.
    const std::uint32_t code = fourcc_table()[row].fourcc;
    const std::int32_t width = 48;
    const std::int32_t height = 8;
    const std::int32_t base = default_stride(code, width, height);
    // Strides that every format accepts as a width, so that picture_size accepts them too.
    const PictureDesc in_desc{width, height, base, code, src_bottom_up};
    // The wider destination stride makes the two layouts differ, so an offset taken from the wrong
    // map would not go unnoticed.
    const PictureDesc out_desc{width, height, base + 8, code, dst_bottom_up};
    const PictureGeometry in = picture_geometry(in_desc);
    const PictureGeometry out = picture_geometry(out_desc);
    ASSERT_GT(in.size, 0u);
    ASSERT_GT(out.size, 0u);

    // Exact-size blocks: a sanitizer build reports any access past either picture.
    const std::vector<std::uint8_t> source = test::tagged_picture(in_desc, 1);
    const std::vector<std::uint8_t> source_b = test::tagged_picture(in_desc, 2);
    ASSERT_EQ(source.size(), in.size);
    std::vector<std::uint8_t> exact(out.size, test::kUntouchedByte);
    copy_planes(exact.data(), out.map, source.data(), in.map);
    for (std::uint32_t p = 0; p < out.map.plane_count; ++p) {
        for (std::uint32_t l = 0; l < out.map.plane[p].lines; ++l) {
            // Each destination line must hold the same-numbered line of frame 1 even when the two
            // orders differ, since line numbers follow the picture and not the position in memory.
            ASSERT_TRUE(test::line_holds(out_desc, exact, p, l, {1, l}, in_desc));
        }
    }
    // The same copy into a guarded block, with the bytes no line owns left alone.
    GuardedBlock guarded(out.size);
    copy_planes(guarded.data(), out.map, source.data(), in.map);
    EXPECT_TRUE(guarded.guards_intact());
    ExpectedPicture expected(out.size, 0, out.map);
    for (std::uint32_t p = 0; p < out.map.plane_count; ++p) {
        const std::uint32_t bytes = std::min(in.map.plane[p].bytes, out.map.plane[p].bytes);
        for (std::uint32_t l = 0; l < out.map.plane[p].lines; ++l) expected.put(p, l, bytes, 1, l);
    }
    EXPECT_TRUE(expected.matches(guarded.data()));

    // Field copies through the same maps, every start-line combination.
    for (std::uint32_t a = 0; a < 2; ++a) {
        for (std::uint32_t b = 0; b < 2; ++b) {
            std::vector<std::uint8_t> woven(out.size, test::kUntouchedByte);
            // The woven block also has exactly the picture's size, so a sanitizer build covers the
            // field copies as well. Tags 1 and 2 tell the two sources apart.
            copy_field_planes(woven.data(), out.map, source.data(), source_b.data(), in.map, a, b);
            ExpectedPicture fields(out.size, 0, out.map);
            expect_fields(fields, out.map, in.map, 1, 2, a, b);
            EXPECT_TRUE(fields.matches(woven.data())) << "start lines " << a << b;
        }
    }
}

struct LineOrders {
    bool src_bottom_up, dst_bottom_up;
};

void PrintTo(const LineOrders& orders, std::ostream* os) {
    *os << (orders.src_bottom_up ? "bottom-up" : "top-down") << " to "
        << (orders.dst_bottom_up ? "bottom-up" : "top-down");
}

class BlockCopy : public testing::TestWithParam<LineOrders> {};

// Walks the table at run time, so a format added there is covered without a change here. A fatal
// failure ends only the current row's check, and the trace names the row it came from.
TEST_P(BlockCopy, StaysInsideBothPicturesAndKeepsEveryLineOfEveryFormat) {
    for (std::size_t row = 0; row < fourcc_table().size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row) + " " + code_text(fourcc_table()[row].fourcc));
        check_block_copy(row, GetParam().src_bottom_up, GetParam().dst_bottom_up);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, BlockCopy,
                         testing::Values(LineOrders{false, false}, LineOrders{false, true},
                                         LineOrders{true, false}, LineOrders{true, true}),
                         [](const testing::TestParamInfo<LineOrders>& info) {
                             const auto order = [](bool bottom_up) {
                                 return bottom_up ? "bottom_up" : "top_down";
                             };
                             // The first operand has to be a std::string, because order returns a
                             // plain character pointer and two pointers cannot be joined with +.
                             return std::string(order(info.param.src_bottom_up)) + "_to_" +
                                    order(info.param.dst_bottom_up);
                         });

// Readable cases of the rule; the sweep in the engines' tests holds it against what the engines
// really leave in every format.
TEST(CopiesMayLeaveBytesUnwritten, ByLineLengthOddLineCountsAndGaps) {
    // A stride of 0 means the format's default. The flag covers field copies from either start
    // line as well as whole copies: I420 at 720x486 counts as unwritten although a whole copy at
    // equal strides fills every line.
    const struct {
        std::uint32_t code;
        std::uint32_t width, height;
        std::int32_t src_stride, dst_stride;
        bool unwritten;
    } cases[] = {
        {fourcc("I420"), 64, 48, 0, 0, false},    // every line of every plane written
        {fourcc("I420"), 720, 486, 0, 0, true},   // 243 chroma lines: the last not in odd fields
        {fourcc("YUY2"), 64, 31, 0, 0, true},     // an odd line count in the only plane
        {fourcc("BGR4"), 16, 8, 64, 80, true},    // 16 bytes a line of destination padding
        {fourcc("BGR4"), 16, 8, 80, 64, false},   // source padding is not copied
        {fourcc("BGR4"), 16, 8, -64, 64, false},  // the order of the lines does not matter
        {fourcc("IMC1"), 64, 100, 0, 0, true},    // gaps up to the 16-line boundaries
        {fourcc("IMC1"), 64, 96, 0, 0, false},    // 96 and 144 are boundaries already
        {fourcc("IMC2"), 64, 96, 0, 0, false},    // chroma planes share their lines
        {fourcc("v210"), 48, 4, 0, 0, false},
    };
    // Both layouts share the picture size and differ only in stride. The final check is an EXPECT,
    // so one wrong answer does not hide the cases after it.
    for (const auto& c : cases) {
        PictureLayout src{};
        PictureLayout dst{};
        ASSERT_EQ(get_picture_layout(&src, c.width, c.height, c.code, c.src_stride), 0);
        ASSERT_EQ(get_picture_layout(&dst, c.width, c.height, c.code, c.dst_stride), 0);
        EXPECT_EQ(copies_may_leave_bytes_unwritten(src, dst), c.unwritten)
            << code_text(c.code) << " " << c.width << "x" << c.height << " " << c.src_stride << " "
            << c.dst_stride;
    }
}

}  // namespace
}  // namespace frc
