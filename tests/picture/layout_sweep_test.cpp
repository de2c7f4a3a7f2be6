// Every format of the table over many small sizes and strides, checked against a second,
// deliberately plain computation that follows the per-format rules word by word (code lists,
// signed arithmetic, one formula per family), and against the invariants every layout keeps.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "picture/fourcc.h"
#include "picture/fourcc_info.h"
#include "picture/picture_layout.h"

namespace frc {
namespace {

// Which formula applies to a code, found by plain lists of codes.
enum class Formula {
    // The order matters: formula_name and the row counts of EveryRowHasOnePlainFormula index by
    // these values. A new enumerator needs an entry in kFormulas and a name at the same place.
    kSingle,
    kI420,
    kI422,
    kI444,
    kFourPlanes,
    kNv12,
    kP210,
    kNv24,
    kImc13,
    kImc24,
    kYvu9,
    kP410,
    kP411,
    kP211
};

// How the planes of a format are arranged, and the rule that gives the stride of plane 0 when the
// caller passes 0.
struct Classified {
    Formula formula;
    int default_rule;  // bytes per pixel; -1 for "Y41P"/"Y411", -2 for "v210", -3 for W/2
};

bool one_of(std::uint32_t code, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        // Each name needs at least four characters. The casts to an unsigned byte keep a negative
        // char from spreading its sign over the higher bytes.
        const std::uint32_t c =
            static_cast<std::uint8_t>(name[0]) | static_cast<std::uint8_t>(name[1]) << 8 |
            static_cast<std::uint8_t>(name[2]) << 16 |
            static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[3])) << 24;
        if (c == code) return true;
    }
    return false;
}

// "W009".."W016" style codes: prefix of two characters and the digits 09 to 16.
bool in_series(std::uint32_t code, const char* prefix) {
    for (int d = 9; d <= 16; ++d) {
        // The prefix " Y" gives " Y09" to " Y16"; a single digit is padded so that the code keeps
        // four characters.
        const std::string name = std::string(prefix) + (d < 10 ? "0" : "") + std::to_string(d);
        if (one_of(code, {name.c_str()})) return true;
    }
    return false;
}

bool is_planar_xyz16(std::uint32_t code) {
    // The low three bytes spell "PXY" and the top one is the depth. Depth 8 is left out because
    // classify gives it one byte per sample instead of two.
    return (code & 0x00FFFFFFu) == 0x595850u && (code >> 24) >= 9 && (code >> 24) <= 16;
}

// Lists the table's codes by hand instead of deriving the formula from the row's fields, so that a
// wrong field in the table cannot bend the expected layout in the same way. The lists have to be
// extended when a format is added.
Classified classify(std::uint32_t code) {
    using F = Formula;
    if (one_of(code, {"GRAY", "CLJR", "Y211"})) return {F::kSingle, 1};
    if (one_of(code, {"YUY2", "YUYV", "YuYv", "UYVY", "UyVy", "YVYU", "VYUY", "R565", "R555"}) ||
        in_series(code, " Y")) {
        return {F::kSingle, 2};
    }
    // Codes that end in a raw number cannot be written as four printable characters and are
    // compared as hex.
    if (one_of(code, {"BGR3", "RGB3", "R24C"}) || code == 0x085A5958u) return {F::kSingle, 3};
    if (one_of(code, {"AYUV", "VUYA", "ARGB", "argb", "BGRA", "RGBA", "BGR4", "R32C", "v216",
                      "Y210", "Y216", "Y410", "AR10", "AB10"}) ||
        code == 0x0A585044u) {
        return {F::kSingle, 4};
    }
    if (code == 0x0C5A5958u) return {F::kSingle, 6};
    if (one_of(code, {"Y416", "b64a", "A64L"})) return {F::kSingle, 8};
    if (one_of(code, {"B32F", "Y32F"})) return {F::kSingle, 16};
    if (one_of(code, {"Y41P", "Y411"})) return {F::kSingle, -1};
    if (one_of(code, {"v210"})) return {F::kSingle, -2};
    if (one_of(code, {"I420", "IYUV", "YV12"})) return {F::kI420, 1};
    if (in_series(code, "W0") || in_series(code, "X0")) return {F::kI420, 2};
    if (one_of(code, {"YV16", "I422"})) return {F::kI422, 1};
    if (in_series(code, "W2") || in_series(code, "X2")) return {F::kI422, 2};
    if (one_of(code, {"YV24", "I444", "R24P"}) || code == 0x08595850u) return {F::kI444, 1};
    if (in_series(code, "W4") || in_series(code, "X4") || is_planar_xyz16(code) ||
        one_of(code, {"R27P", "R30P", "R33P", "R36P", "R39P", "R42P", "R45P", "R48P"})) {
        return {F::kI444, 2};
    }
    if (code == 0x10594150u) return {F::kFourPlanes, 2};
    if (one_of(code, {"NV12", "NV21"})) return {F::kNv12, 1};
    if (one_of(code, {"P010", "010P", "P016"})) return {F::kNv12, 2};
    if (one_of(code, {"P210", "210P", "P216"})) return {F::kP210, 2};
    if (one_of(code, {"NV24"})) return {F::kNv24, 1};
    if (one_of(code, {"IMC1", "IMC3"})) return {F::kImc13, 1};
    if (one_of(code, {"IMC2", "IMC4"})) return {F::kImc24, 1};
    if (one_of(code, {"YVU9", "YUV9"})) return {F::kYvu9, 1};
    if (one_of(code, {"410P"})) return {F::kP410, 1};
    if (one_of(code, {"411P"})) return {F::kP411, 1};
    if (one_of(code, {"211P"})) return {F::kP211, -3};
    // Reached by a code in none of the lists, such as a newly added row: the test fails here, and
    // the value returned only lets it continue.
    ADD_FAILURE() << "no formula for code " << std::hex << code;
    return {F::kSingle, 1};
}

// The expected layout in 64-bit signed numbers, so that products of strides and heights stay
// exact. Entries that no formula sets remain zero, which is also what same_layout expects of
// unused planes.
struct Naive {
    bool ok = false;
    std::uint32_t planes = 0;
    std::int64_t stride[4] = {};
    std::int64_t offset[4] = {};
    std::int64_t size = 0;
    std::int64_t lines[4] = {};
    std::int64_t widths[4] = {};
};

// Rounds up to a multiple of 16 for values that are not negative: 16 stays 16 and 17 becomes 32.
std::int64_t round16(std::int64_t x) {
    return (x + 15) / 16 * 16;
}

Naive naive_layout(const Classified& kind, const FourccInfo& row, std::uint32_t width,
                   std::uint32_t height, std::int32_t stride) {
    Naive n;
    if (width == 0 || height == 0) return n;
    // Chroma planes with half the lines need an even height, and those with a quarter need a
    // multiple of 4. Returning n unchanged means a rejection, since ok starts as false.
    if ((row.subsampling == 1 || row.subsampling == 5) && height % 2 != 0) return n;
    if (row.subsampling == 7 && height % 4 != 0) return n;
    // The row of "v210" has an alignment of 6, but the layout asks only for an even width: 1280 is
    // accepted although 6 does not divide it.
    if (row.fourcc == fourcc("v210")) {
        if (width % 2 != 0) return n;
    } else if (width % row.width_align != 0) {
        return n;
    }
    const std::int64_t W = width;
    const std::int64_t H = height;
    std::int64_t D = 0;
    switch (kind.default_rule) {
        case -1:
            // 12 bytes for each started group of 8 pixels: a width of 720 makes 90 groups and 1080
            // bytes.
            D = 12 * ((W + 7) / 8);
            break;
        case -2:
            // 128 bytes for each started group of 48 pixels: a width of 1280 makes 27 groups and
            // 3456 bytes.
            D = 128 * ((W + 47) / 48);
            break;
        case -3:
            D = W / 2;
            break;
        default:
            D = kind.default_rule * W;
            break;
    }
    // f keeps its sign, so a negative stride makes the offsets negative too; sizes use af and stay
    // positive. A given stride is taken as it is, even when it is smaller than the default.
    const std::int64_t f = stride != 0 ? stride : D;
    const std::int64_t af = std::llabs(f);
    n.ok = true;
    n.planes = 1;
    n.stride[0] = f;
    n.lines[0] = H;
    n.widths[0] = W;
    // Fills planes 1 and 2, which share stride, line count and width and differ only in offset.
    auto three = [&](std::int64_t s, std::int64_t o1, std::int64_t o2, std::int64_t lines,
                     std::int64_t w) {
        n.planes = 3;
        n.stride[1] = n.stride[2] = s;
        n.offset[1] = o1;
        n.offset[2] = o2;
        n.lines[1] = n.lines[2] = lines;
        n.widths[1] = n.widths[2] = w;
    };
    // For a single second plane, which starts right after the H lines of plane 0.
    auto two = [&](std::int64_t s, std::int64_t lines, std::int64_t w) {
        n.planes = 2;
        n.stride[1] = s;
        n.offset[1] = f * H;
        n.lines[1] = lines;
        n.widths[1] = w;
    };
    switch (kind.formula) {
        case Formula::kSingle:
            n.size = af * H;
            break;
        case Formula::kI420:
            // Division truncates towards zero, so 7 gives 3 and -7 gives -3, and the bottom-up
            // layout mirrors the top-down one. With a stride of 4 and 4 lines, the planes start at
            // 0, 16 and 20 and the size is 24.
            three(f / 2, f * H, f * H + (f / 2) * (H / 2), H / 2, W / 2);
            // Computed from the full stride, so an odd one can leave spare bytes: stride 7 with 2
            // lines gives a size of 21, while the last plane ends at 20.
            n.size = 3 * af * H / 2;
            break;
        case Formula::kI422:
            three(f / 2, f * H, f * H + (f / 2) * H, H, W / 2);
            n.size = 2 * af * H;
            break;
        case Formula::kI444:
            three(f, f * H, 2 * f * H, H, W);
            n.size = 3 * af * H;
            break;
        case Formula::kFourPlanes:
            three(f, f * H, 2 * f * H, H, W);
            // three() has just set the count to 3, so the fourth plane must be added after that
            // call.
            n.planes = 4;
            n.stride[3] = f;
            n.offset[3] = 3 * f * H;
            n.lines[3] = H;
            n.widths[3] = W;
            n.size = 4 * af * H;
            break;
        case Formula::kNv12:
            two(f, H / 2, W);
            n.size = 3 * af * H / 2;
            break;
        case Formula::kP210:
            two(f, H, W);
            n.size = 2 * af * H;
            break;
        case Formula::kNv24:
            // The second plane holds two full-width chroma samples per pixel, hence twice the
            // stride and twice the width.
            two(2 * f, H, 2 * W);
            n.size = 3 * af * H;
            break;
        case Formula::kImc13: {
            // Each chroma plane starts at a line number that is a multiple of 16 and keeps the
            // full stride. For a height of 100, A is 112, B is 176 (162 rounded up), and the size
            // is 226 lines.
            const std::int64_t A = round16(H);
            const std::int64_t B = round16(A + H / 2);
            three(f, f * A, f * B, H / 2, W / 2);
            n.size = af * (B + H / 2);
            break;
        }
        case Formula::kImc24:
            // Both chroma planes lie side by side in the same lines, the second starting half a
            // stride in: with a stride of 4 and 4 lines they begin at 16 and 18.
            three(f, f * H, f * H + f / 2, H / 2, W / 2);
            n.size = 3 * af * H / 2;
            break;
        case Formula::kYvu9:
            // Chroma is a quarter in both directions: a stride of 16 and 4 lines put the planes at
            // 0, 64 and 68, with a size of 72.
            three(f / 4, f * H, f * H + (f / 4) * (H / 4), H / 4, W / 4);
            n.size = 9 * af * H / 8;
            break;
        case Formula::kP410:
            three(f / 4, f * H, f * H + (f / 4) * (H / 2), H / 2, W / 4);
            // The quarter stride is truncated before it is multiplied, unlike in the formulas that
            // scale the whole product. The next two cases do the same.
            n.size = (af + af / 4) * H;
            break;
        case Formula::kP411:
            three(f / 4, f * H, f * H + (f / 4) * H, H, W / 4);
            n.size = (af + 2 * (af / 4)) * H;
            break;
        case Formula::kP211:
            three(f / 2, f * H, f * H + (f / 2) * H, H, W / 4);
            n.size = (af + 2 * (af / 2)) * H;
            break;
    }
    return n;
}

std::string describe(std::uint32_t width, std::uint32_t height, std::int32_t stride) {
    std::ostringstream out;
    out << width << "x" << height << " stride " << stride;
    return out.str();
}

testing::AssertionResult same_layout(const Naive& n, int result, const PictureLayout& l) {
    if (!n.ok) {
        // A rejection must return 1 and also leave the whole structure zeroed, not just some of
        // its fields.
        const PictureLayout zero{};
        if (result == 1 && std::memcmp(&l, &zero, sizeof l) == 0) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "accepted, expected a rejection";
    }
    if (result != 0) return testing::AssertionFailure() << "rejected";
    // Collects every differing field as computed/expected instead of stopping at the first,
    // because one wrong stride usually moves offsets and sizes too.
    std::ostringstream diff;
    if (l.plane_count != n.planes) diff << " plane_count " << l.plane_count << "/" << n.planes;
    for (int i = 0; i < 4; ++i) {
        if (l.stride[i] != n.stride[i])
            diff << " stride" << i << " " << l.stride[i] << "/" << n.stride[i];
        if (l.offset[i] != n.offset[i])
            diff << " offset" << i << " " << l.offset[i] << "/" << n.offset[i];
        if (l.plane_height[i] != n.lines[i])
            diff << " lines" << i << " " << l.plane_height[i] << "/" << n.lines[i];
        if (l.plane_width[i] != n.widths[i])
            diff << " width" << i << " " << l.plane_width[i] << "/" << n.widths[i];
    }
    if (l.frame_size != n.size) diff << " frame_size " << l.frame_size << "/" << n.size;
    if (diff.str().empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "computed/expected:" << diff.str();
}

// Invariants of a top-down layout: offsets in plane order, every line inside frame_size, unused
// entries zero.
testing::AssertionResult keeps_invariants(const PictureLayout& l) {
    if (l.frame_size < 1) return testing::AssertionFailure() << "empty picture";
    // Where two chroma planes share their lines, each owns only half a stride. With a stride of 4
    // and 4 lines, plane 2 starts at 18 and its second line ends at 24, exactly the frame size;
    // counting the full stride would give 26.
    const bool shared = shares_chroma_lines(l.fourcc);
    for (std::uint32_t i = 0; i < kMaxPlanes; ++i) {
        if (i >= l.plane_count) {
            if (l.stride[i] || l.offset[i] || l.plane_height[i] || l.plane_width[i]) {
                return testing::AssertionFailure() << "unused plane " << i << " not zero";
            }
            continue;
        }
        // Equal offsets are allowed: a stride of 1 halves to 0, which puts both chroma planes at
        // the same place.
        if (i > 0 && l.offset[i] < l.offset[i - 1]) {
            return testing::AssertionFailure() << "plane " << i << " before plane " << i - 1;
        }
        if (l.plane_height[i] == 0) return testing::AssertionFailure() << "plane " << i << " empty";
        const std::int64_t owned = shared && i > 0 ? l.stride[i] / 2 : l.stride[i];
        // Full strides up to the start of the last line, then only the bytes that the plane owns
        // in it.
        const std::int64_t end =
            l.offset[i] + std::int64_t{l.stride[i]} * (l.plane_height[i] - 1) + owned;
        if (end > l.frame_size) {
            return testing::AssertionFailure()
                   << "plane " << i << " ends at " << end << " past frame_size " << l.frame_size;
        }
    }
    return testing::AssertionSuccess();
}

// Sweeps one format; returns the number of accepted layouts.
int sweep(const FourccInfo& row, const Classified& kind) {
    std::vector<std::uint32_t> widths;
    // Every width up to 64 meets each alignment both kept and broken; 1281 and 1282 add a large
    // odd width and an even one that neither 4 nor 6 divides.
    for (std::uint32_t w = 0; w <= 64; ++w) widths.push_back(w);
    for (std::uint32_t w : {96u, 720u, 1280u, 1281u, 1282u, 1920u}) widths.push_back(w);
    const std::uint32_t heights[] = {0, 1, 2, 3, 4, 5, 6, 8, 12, 16, 17, 31, 32, 100};
    // 0 takes the default. Odd values test the truncating divisions, and small ones show that a
    // stride below the width is not refused.
    const std::int32_t strides[] = {0, 1, 2, 3, 7, 64, 721, 4000};
    int accepted = 0;
    for (const std::uint32_t w : widths) {
        for (const std::uint32_t h : heights) {
            for (const std::int32_t s : strides) {
                // Checked before each combination, so one wrong rule does not print thousands of
                // similar failures.
                if (testing::Test::HasFailure()) return accepted;  // the first mismatch tells
                PictureLayout up;
                const int up_result = get_picture_layout(&up, w, h, row.fourcc, s);
                EXPECT_TRUE(same_layout(naive_layout(kind, row, w, h, s), up_result, up))
                    << row.name << " " << describe(w, h, s);
                // Rejected sizes are finished once same_layout has confirmed the rejection; what
                // follows needs a real layout.
                if (up_result != 0) continue;
                ++accepted;
                EXPECT_TRUE(keeps_invariants(up)) << row.name << " " << describe(w, h, s);

                // Stored last line first: the same layout with strides and offsets negated.
                const std::int32_t down_stride = -up.stride[0];
                PictureLayout down;
                EXPECT_EQ(get_picture_layout(&down, w, h, row.fourcc, down_stride), 0);
                EXPECT_TRUE(same_layout(naive_layout(kind, row, w, h, down_stride), 0, down))
                    << row.name << " " << describe(w, h, down_stride);
                // Only strides and offsets change sign; line counts, widths and the frame size
                // must stay the same, which the comparison of the whole structure checks.
                PictureLayout mirrored = up;
                for (int i = 0; i < kMaxPlanes; ++i) {
                    mirrored.stride[i] = -up.stride[i];
                    mirrored.offset[i] = -up.offset[i];
                }
                EXPECT_EQ(std::memcmp(&down, &mirrored, sizeof down), 0)
                    << row.name << " " << describe(w, h, down_stride);
            }
        }
    }
    return accepted;
}

// Has to list each enumerator once: its length sizes the row counters below, and its entries are
// the parameters of LayoutSweep.
constexpr Formula kFormulas[] = {
    Formula::kSingle, Formula::kI420, Formula::kI422, Formula::kI444,  Formula::kFourPlanes,
    Formula::kNv12,   Formula::kP210, Formula::kNv24, Formula::kImc13, Formula::kImc24,
    Formula::kYvu9,   Formula::kP410, Formula::kP411, Formula::kP211};

TEST(LayoutSweep, EveryRowHasOnePlainFormula) {
    int rows[std::size(kFormulas)] = {};
    for (const FourccInfo& row : fourcc_table())
        ++rows[static_cast<int>(classify(row.fourcc).formula)];
    // A count of zero means that no row of the table uses that formula, so its sweep would pass
    // without testing a thing.
    for (const int count : rows) EXPECT_GT(count, 0);
}

class LayoutSweep : public testing::TestWithParam<Formula> {};

TEST_P(LayoutSweep, AgreesWithThePlainRulesAndKeepsTheInvariants) {
    for (const FourccInfo& row : fourcc_table()) {
        const Classified kind = classify(row.fourcc);
        // Each parameter runs only the rows of its own formula, so a broken rule fails under that
        // formula's name.
        if (kind.formula != GetParam()) continue;
        SCOPED_TRACE(row.name);
        // At least one size must be accepted, otherwise a format that rejects everything as
        // expected would pass unnoticed.
        EXPECT_GT(sweep(row, kind), 0);
        if (HasFailure()) return;  // one format's failures are enough to read
    }
}

const char* formula_name(Formula formula) {
    // In the order of the enumerators, which index this array. The names also become parts of test
    // names, where GoogleTest permits only letters, digits and underscores.
    const char* names[] = {"Single", "I420",  "I422",  "I444", "FourPlanes", "Nv12", "P210",
                           "Nv24",   "Imc13", "Imc24", "Yvu9", "P410",       "P411", "P211"};
    return names[static_cast<int>(formula)];
}

// Found by GoogleTest through the namespace of Formula, so that messages show the name instead of
// a bare value.
void PrintTo(Formula formula, std::ostream* os) {
    *os << formula_name(formula);
}

// The lambda names each instance after its formula, for example Nv12, instead of giving it a
// running number.
INSTANTIATE_TEST_SUITE_P(EveryFormat, LayoutSweep, testing::ValuesIn(kFormulas),
                         [](const auto& info) { return std::string(formula_name(info.param)); });

}  // namespace
}  // namespace frc
