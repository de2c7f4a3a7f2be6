/*
 * Checks the plane arithmetic of get_picture_layout, plus the small predicate shares_chroma_lines,
 * against tables of hand-written numbers. Accepted inputs and rejected inputs have separate
 * tables, and each row runs as its own parameterized test. Both parameterized tests fill the
 * record with junk before the call, so a field that the function leaves unwritten shows up as a
 * mismatch. Accepted rows compare field by field with the expected values, while rejected rows
 * need return code 1 and a record of zero bytes. Many rows come in pairs on either side of a
 * limit, so a change to a rounding or range rule usually needs both tables updated.
 */
#include "picture/picture_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "picture/fourcc.h"

namespace frc {
namespace {

// The largest stride and picture size the signed 32-bit fields can hold. One "GRAY" line with this
// stride is accepted and gives a frame_size of exactly this value.
constexpr std::int32_t kMaxI32 = std::numeric_limits<std::int32_t>::max();
// One step beyond -kMaxI32, which is still accepted as a stride. The magnitude of this value is
// 2^31, which no int32 frame_size can hold, so it must be rejected even for a single line.
constexpr std::int32_t kMinI32 = std::numeric_limits<std::int32_t>::min();

using I4 = std::array<std::int32_t, 4>;
using U4 = std::array<std::uint32_t, 4>;

// One accepted input with the whole record expected for it. The rows use positional aggregate
// initialization, so the order of the fields here is the order of the table's columns. Array
// entries a row leaves out become 0, which is also what is expected of unused planes.
struct LayoutCase {
    // Must stay unique within its table after case_name has replaced the punctuation, because
    // GoogleTest requires distinct parameter names.
    const char* label;
    std::uint32_t code;
    std::uint32_t width;
    std::uint32_t height;
    // 0 asks for the format's default, and a negative value makes the later planes' offsets
    // negative. Any other value is used as given, even when shorter than a line: "YUY2" 64 wide
    // defaults to 128 bytes, yet a stride of 10 over 32 lines is expected to give 320.
    std::int32_t stride;
    std::uint32_t planes;
    // Chroma strides derive from the luma stride by division that truncates toward zero, so "I420"
    // with 721 gives 360 and with -721 gives -360. "NV24" doubles it instead: -5 becomes -10.
    I4 strides;
    I4 offsets;
    std::int32_t frame_size;
    U4 lines;
    // Not a byte count: "P010" expects 1920 beside a stride of 3840. It follows the picture width
    // and not the stride, so padding leaves it unchanged. An interleaved chroma plane counts both
    // components, which is why "NV24" at width 720 expects 1440.
    U4 widths;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.label;
}

// Turns a label into a valid GoogleTest parameter name, which may hold only letters, digits and
// underscores. Each other character becomes one underscore and runs are not merged, which keeps
// "I420 721" (I420_721) apart from "I420 -721" (I420__721).
std::string case_name(const char* label) {
    std::string name = label;
    for (char& c : name) {
        // The cast matters where char is signed: passing isalnum a negative value other than EOF
        // is undefined.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class LayoutOf : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutOf, MatchesTheFamilyRule) {
    const LayoutCase& c = GetParam();
    PictureLayout layout;
    // Junk instead of zeros, so that the zeros expected for unused planes prove the function wrote
    // them.
    std::memset(&layout, 0xCD, sizeof layout);
    // ASSERT stops the test here, since the fields mean nothing for the comparison once the call
    // has failed.
    ASSERT_EQ(get_picture_layout(&layout, c.width, c.height, c.code, c.stride), 0);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.fourcc, c.code);
    EXPECT_EQ(layout.plane_count, c.planes);
    // Runs over every slot and not just plane_count, so unused planes are checked for 0. The
    // expected arrays have four entries, so kMaxPlanes must not grow past that without widening I4
    // and U4.
    for (int i = 0; i < kMaxPlanes; ++i) {
        EXPECT_EQ(layout.stride[i], c.strides[i]) << "plane " << i;
        EXPECT_EQ(layout.offset[i], c.offsets[i]) << "plane " << i;
        EXPECT_EQ(layout.plane_height[i], c.lines[i]) << "plane " << i;
        EXPECT_EQ(layout.plane_width[i], c.widths[i]) << "plane " << i;
    }
    EXPECT_EQ(layout.frame_size, c.frame_size);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Families, LayoutOf, testing::Values(
    // label                  code               W     H    stride planes strides                  offsets                             size        lines                 widths
    LayoutCase{"I420",        fourcc("I420"),  720, 576,      0, 3, {720, 360, 360},         {0, 414720, 518400},           622080, {576, 288, 288},       {720, 360, 360}},
    LayoutCase{"I420 -720",   fourcc("I420"),  720, 576,   -720, 3, {-720, -360, -360},      {0, -414720, -518400},         622080, {576, 288, 288},       {720, 360, 360}},
    LayoutCase{"I420 721",    fourcc("I420"),  720, 576,    721, 3, {721, 360, 360},         {0, 415296, 518976},           622944, {576, 288, 288},       {720, 360, 360}},
    LayoutCase{"I420 -721",   fourcc("I420"),  720, 576,   -721, 3, {-721, -360, -360},      {0, -415296, -518976},         622944, {576, 288, 288},       {720, 360, 360}},
    LayoutCase{"I420 7",      fourcc("I420"),    2,   2,      7, 3, {7, 3, 3},               {0, 14, 17},                       21, {2, 1, 1},             {2, 1, 1}},
    LayoutCase{"W010",        fourcc("W010"),   64,   4,      0, 3, {128, 64, 64},           {0, 512, 640},                    768, {4, 2, 2},             {64, 32, 32}},
    LayoutCase{"YV16",        fourcc("YV16"),  720, 576,      0, 3, {720, 360, 360},         {0, 414720, 622080},           829440, {576, 576, 576},       {720, 360, 360}},
    LayoutCase{"W210",        fourcc("W210"),   64,   4,      0, 3, {128, 64, 64},           {0, 512, 768},                   1024, {4, 4, 4},             {64, 32, 32}},
    LayoutCase{"YV24",        fourcc("YV24"),   64,   4,      0, 3, {64, 64, 64},            {0, 256, 512},                    768, {4, 4, 4},             {64, 64, 64}},
    LayoutCase{"R30P",        fourcc("R30P"),   64,   4,      0, 3, {128, 128, 128},         {0, 512, 1024},                  1536, {4, 4, 4},             {64, 64, 64}},
    LayoutCase{"PLAYUV16",    0x10594150u,     720, 576,      0, 4, {1440, 1440, 1440, 1440}, {0, 829440, 1658880, 2488320}, 3317760, {576, 576, 576, 576}, {720, 720, 720, 720}},
    LayoutCase{"NV12 -64",    fourcc("NV12"),   64,   4,    -64, 2, {-64, -64},              {0, -256},                        384, {4, 2},                {64, 64}},
    LayoutCase{"P010",        fourcc("P010"), 1920, 1080,     0, 2, {3840, 3840},            {0, 4147200},                 6220800, {1080, 540},           {1920, 1920}},
    LayoutCase{"P210",        fourcc("P210"),   64,   4,      0, 2, {128, 128},              {0, 512},                        1024, {4, 4},                {64, 64}},
    LayoutCase{"NV24",        fourcc("NV24"),  720, 576,      0, 2, {720, 1440},             {0, 414720},                  1244160, {576, 576},            {720, 1440}},
    LayoutCase{"NV24 -5",     fourcc("NV24"),    2,   1,     -5, 2, {-5, -10},               {0, -5},                           15, {1, 1},                {2, 4}},
    LayoutCase{"IMC1",        fourcc("IMC1"),   64, 100,      0, 3, {64, 64, 64},            {0, 7168, 11264},               14464, {100, 50, 50},         {64, 32, 32}},
    LayoutCase{"IMC3 -16",    fourcc("IMC3"),   16,   2,    -16, 3, {-16, -16, -16},         {0, -256, -512},                  528, {2, 1, 1},             {16, 8, 8}},
    LayoutCase{"IMC2",        fourcc("IMC2"),  720, 576,      0, 3, {720, 720, 720},         {0, 414720, 415080},           622080, {576, 288, 288},       {720, 360, 360}},
    LayoutCase{"IMC4 -721",   fourcc("IMC4"),  720,   2,   -721, 3, {-721, -721, -721},      {0, -1442, -1802},               2163, {2, 1, 1},             {720, 360, 360}},
    LayoutCase{"YVU9",        fourcc("YVU9"),  720, 576,      0, 3, {720, 180, 180},         {0, 414720, 440640},           466560, {576, 144, 144},       {720, 180, 180}},
    LayoutCase{"YVU9 721",    fourcc("YVU9"),  720,   4,    721, 3, {721, 180, 180},         {0, 2884, 3064},                 3244, {4, 1, 1},             {720, 180, 180}},
    LayoutCase{"YUV9 -721",   fourcc("YUV9"),  720,   4,   -721, 3, {-721, -180, -180},      {0, -2884, -3064},               3244, {4, 1, 1},             {720, 180, 180}},
    LayoutCase{"410P",        fourcc("410P"),   64,   4,      0, 3, {64, 16, 16},            {0, 256, 288},                    320, {4, 2, 2},             {64, 16, 16}},
    LayoutCase{"410P -70",    fourcc("410P"),   64,   2,    -70, 3, {-70, -17, -17},         {0, -140, -157},                  174, {2, 1, 1},             {64, 16, 16}},
    LayoutCase{"411P",        fourcc("411P"),   64,   4,      0, 3, {64, 16, 16},            {0, 256, 320},                    384, {4, 4, 4},             {64, 16, 16}},
    LayoutCase{"211P",        fourcc("211P"),  720, 576,      0, 3, {360, 180, 180},         {0, 207360, 311040},           414720, {576, 576, 576},       {720, 180, 180}},
    LayoutCase{"211P -721",   fourcc("211P"),  720,   1,   -721, 3, {-721, -360, -360},      {0, -721, -1081},                1441, {1, 1, 1},             {720, 180, 180}},
    LayoutCase{"YUY2 64x31",  fourcc("YUY2"),   64,  31,      0, 1, {128},                   {0},                             3968, {31},                  {64}},
    LayoutCase{"YUY2 10",     fourcc("YUY2"),   64,  32,     10, 1, {10},                    {0},                              320, {32},                  {64}},
    LayoutCase{"GRAY 575",    fourcc("GRAY"),  720, 575,      0, 1, {720},                   {0},                           414000, {575},                 {720}},
    LayoutCase{"Y211",        fourcc("Y211"),    8,   1,      0, 1, {8},                     {0},                                8, {1},                   {8}},
    LayoutCase{"BGR3",        fourcc("BGR3"),   10,   1,      0, 1, {30},                    {0},                               30, {1},                   {10}},
    LayoutCase{"BGR4 -2560",  fourcc("BGR4"),  640, 480,  -2560, 1, {-2560},                 {0},                          1228800, {480},                 {640}},
    LayoutCase{"XYZ12",       0x0C5A5958u,      10,   2,      0, 1, {60},                    {0},                              120, {2},                   {10}},
    LayoutCase{"Y416",        fourcc("Y416"),   10,   1,      0, 1, {80},                    {0},                               80, {1},                   {10}},
    LayoutCase{"B32F",        fourcc("B32F"),   16,   3,      0, 1, {256},                   {0},                              768, {3},                   {16}},
    LayoutCase{"Y41P 720",    fourcc("Y41P"),  720,   1,      0, 1, {1080},                  {0},                             1080, {1},                   {720}},
    LayoutCase{"Y411 8",      fourcc("Y411"),    8,   1,      0, 1, {12},                    {0},                               12, {1},                   {8}},
    LayoutCase{"v210 1920",   fourcc("v210"), 1920, 1080,     0, 1, {5120},                  {0},                          5529600, {1080},                {1920}},
    LayoutCase{"v210 1280",   fourcc("v210"), 1280,   2,      0, 1, {3456},                  {0},                             6912, {2},                   {1280}},
    LayoutCase{"v210 1282",   fourcc("v210"), 1282,   2,      0, 1, {3456},                  {0},                             6912, {2},                   {1282}},
    LayoutCase{"v210 2",      fourcc("v210"),    2,   1,      0, 1, {128},                   {0},                              128, {1},                   {2}},
    // At the edge of the 32-bit fields.
    LayoutCase{"GRAY max",    fourcc("GRAY"),    2,   1, kMaxI32, 1, {kMaxI32},              {0},                          kMaxI32, {1},                   {2}},
    LayoutCase{"GRAY -max",   fourcc("GRAY"),    2,   1, -kMaxI32, 1, {-kMaxI32},            {0},                          kMaxI32, {1},                   {2}},
    LayoutCase{"GRAY wide",   fourcc("GRAY"), 0xFFFFFFFEu, 2, 4, 1, {4},                     {0},                                8, {2},                   {0xFFFFFFFEu}},
    LayoutCase{"I420 big",    fourcc("I420"),    2, 1364, 1 << 20, 3, {1 << 20, 1 << 19, 1 << 19}, {0, 1430257664, 1787822080}, 2145386496, {1364, 682, 682}, {2, 1, 1}},
    LayoutCase{"YVU9 big",    fourcc("YVU9"),    4,   4, 1 << 28, 3, {1 << 28, 1 << 26, 1 << 26}, {0, 1 << 30, 1140850688}, 1207959552, {4, 1, 1},          {4, 1, 1}},
    LayoutCase{"v210 widest", fourcc("v210"), 805306320, 1,   0, 1, {2147483520},            {0},                       2147483520, {1},                   {805306320}},
    LayoutCase{"B32F widest", fourcc("B32F"), (1u << 27) - 1, 1, 0, 1, {2147483632},         {0},                       2147483632, {1},                   {(1u << 27) - 1}},
    LayoutCase{"NV24 widest", fourcc("NV24"), kMaxI32, 1,     1, 2, {1, 2},                  {0, 1},                             3, {1, 1},                {0x7FFFFFFFu, 0xFFFFFFFEu}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return case_name(info.param.label); });
// clang-format on

struct RejectCase {
    const char* label;
    // Codes are case-sensitive: "V210" is rejected here while "v210" is accepted in the other
    // table.
    std::uint32_t code;
    // Must suit the format's pixel grouping, whatever the stride: "v210" at 1281 is rejected with
    // the default stride and also with an explicit 3456. Width can also overflow by itself: "NV24"
    // at 2^31 would need a chroma width of 2^32, although its strides of 1 and 2 are small.
    std::uint32_t width;
    // Must divide evenly into chroma lines: "YVU9" has a quarter of the luma lines, so 574 fails,
    // while "YUY2" accepts 31.
    std::uint32_t height;
    // With 0 the computed default has to fit as well: "v210" at 805306368 needs 16777216 groups of
    // 128 bytes, exactly 2^31. The widest accepted row is 48 pixels, one group, narrower.
    std::int32_t stride;
};

void PrintTo(const RejectCase& c, std::ostream* os) {
    *os << c.label;
}

class LayoutRejects : public testing::TestWithParam<RejectCase> {};

// A rejected call must leave nothing of the old contents behind, so a caller that overlooks the
// return code finds zero planes and sizes, not stale ones.
TEST_P(LayoutRejects, WithEveryFieldZero) {
    const RejectCase& c = GetParam();
    PictureLayout layout;
    std::memset(&layout, 0xCD, sizeof layout);
    // EXPECT, not ASSERT, so the contents are still checked when the return code is wrong.
    EXPECT_EQ(get_picture_layout(&layout, c.width, c.height, c.code, c.stride), 1);
    const PictureLayout zero{};
    // Compares the whole object, so a field added to PictureLayout is covered without touching
    // this test. Any padding bytes would be compared too.
    EXPECT_EQ(std::memcmp(&layout, &zero, sizeof layout), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LayoutRejects, testing::Values(
    RejectCase{"width 0",           fourcc("I420"),    0, 576,       0},
    RejectCase{"height 0",          fourcc("I420"),  720,   0,       0},
    RejectCase{"H264",              fourcc("H264"),  720, 576,       0},
    RejectCase{"V210",              fourcc("V210"),  720, 576,       0},
    RejectCase{"code 0",            0u,              720, 576,     720},
    RejectCase{"YUY2 63x32",        fourcc("YUY2"),   63,  32,       0},
    RejectCase{"NV12 64x31",        fourcc("NV12"),   64,  31,       0},
    RejectCase{"I420 odd height",   fourcc("I420"),   64,  31,      64},
    RejectCase{"IMC1 odd height",   fourcc("IMC1"),   64,  99,       0},
    RejectCase{"410P odd height",   fourcc("410P"),   64,   3,       0},
    RejectCase{"YVU9 574",          fourcc("YVU9"),  720, 574,       0},
    RejectCase{"YVU9 30",           fourcc("YVU9"),  720,  30,       0},
    RejectCase{"YVU9 width 722",    fourcc("YVU9"),  722, 576,       0},
    RejectCase{"GRAY odd width",    fourcc("GRAY"),  721, 575,       0},
    RejectCase{"Y41P 68",           fourcc("Y41P"),   68,   2,       0},
    RejectCase{"411P 66",           fourcc("411P"),   66,   2,       0},
    RejectCase{"Y211 6",            fourcc("Y211"),    6,   2,       0},
    RejectCase{"W012 odd width",    fourcc("W012"),   63,   2,       0},
    RejectCase{"v210 1281",         fourcc("v210"), 1281,   2,       0},
    RejectCase{"v210 1281 stride",  fourcc("v210"), 1281,   2,    3456},
    // Pictures of 2^31 bytes or more, and fields that would not fit.
    RejectCase{"GRAY 2^31",         fourcc("GRAY"),    2,   2, 1 << 30},
    RejectCase{"GRAY min stride",   fourcc("GRAY"),    2,   1, kMinI32},
    RejectCase{"I420 over 2^31",    fourcc("I420"),    2, 1366, 1 << 20},
    RejectCase{"PLAYUV16 2^31",     0x10594150u,       2,   1, 1 << 29},
    RejectCase{"YUY2 huge height",  fourcc("YUY2"),    2, 0xFFFFFFFFu, kMaxI32},
    RejectCase{"v210 default wraps", fourcc("v210"), 0xFFFFFFFEu, 1,  0},
    RejectCase{"v210 default 2^31", fourcc("v210"), 805306368, 1,     0},
    RejectCase{"B32F default 2^31", fourcc("B32F"), 1u << 27,  1,     0},
    RejectCase{"NV24 chroma width", fourcc("NV24"), 1u << 31,  1,     1}),
    [](const testing::TestParamInfo<RejectCase>& info) { return case_name(info.param.label); });
// clang-format on

TEST(PictureLayout, NullRecordIsRejected) {
    // The other arguments form an accepted picture, so the null record alone causes the rejection.
    EXPECT_EQ(get_picture_layout(nullptr, 720, 576, fourcc("I420"), 0), 1);
}

TEST(PictureLayout, OnlyImc2AndImc4ShareChromaLines) {
    EXPECT_TRUE(shares_chroma_lines(fourcc("IMC2")));
    EXPECT_TRUE(shares_chroma_lines(fourcc("IMC4")));
    // Includes the other two IMC formats, whose chroma planes each have lines of their own, and
    // two codes that get_picture_layout rejects. For those the answer is a plain false, so callers
    // need not validate the code first.
    for (const std::uint32_t code :
         {fourcc("IMC1"), fourcc("IMC3"), fourcc("I420"), fourcc("NV12"), fourcc("H264"), 0u}) {
        EXPECT_FALSE(shares_chroma_lines(code)) << std::hex << code;
    }
}

}  // namespace
}  // namespace frc
