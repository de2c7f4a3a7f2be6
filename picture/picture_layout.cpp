#include "picture/picture_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

#include "picture/fourcc.h"
#include "picture/fourcc_info.h"

namespace frc {

namespace {

// Where the planes after plane 0 start.
enum class ChromaPlacement : std::uint8_t {
    kStacked,       // each plane right after the last line of the one before
    kSixteenLines,  // each plane at the next multiple of 16 lines of the plane-0 stride
    kSideBySide,    // planes 1 and 2 in the same lines, plane 2 starting half a line in
};

// The layout rule of one family. Strides, offsets and sizes are worked out for the stride
// magnitude m = |f|; a negative stride negates strides and offsets afterwards, which is the same
// as halving and quartering the signed stride toward zero.
struct FamilyRule {
    std::uint8_t planes;
    // Default stride of plane 0: group_bytes for every started group of group_pixels pixels.
    std::uint8_t group_pixels;
    std::uint8_t group_bytes;
    // Planes 1 and up: stride m * stride_mul / stride_div, height H >> line_shift,
    // (W * width_mul) >> width_shift samples.
    std::uint8_t stride_mul;
    std::uint8_t stride_div;
    std::uint8_t line_shift;
    std::uint8_t width_mul;
    std::uint8_t width_shift;
    ChromaPlacement placement;
    // frame_size = size_mul * m * H / size_div, dividing last; with size_div 0 the picture ends
    // with the last line of its last plane.
    std::uint8_t size_mul;
    std::uint8_t size_div;
};

using enum ChromaPlacement;
constexpr std::uint8_t kEndOfLastPlane = 0;

// Indexed by PictureFamily.
// clang-format off
constexpr std::array<FamilyRule, kPictureFamilyCount> kFamilyRules = {{
//   planes  group    chroma stride  lines  width  placement      frame size
    {1,      1,   1,  0, 0,          0,     0, 0,  kStacked,      1, 1},                // kPacked8
    {1,      1,   2,  0, 0,          0,     0, 0,  kStacked,      1, 1},                // kPacked16
    {1,      1,   3,  0, 0,          0,     0, 0,  kStacked,      1, 1},                // kPacked24
    {1,      1,   4,  0, 0,          0,     0, 0,  kStacked,      1, 1},                // kPacked32
    {1,      1,   6,  0, 0,          0,     0, 0,  kStacked,      1, 1},                // kPacked48
    {1,      1,   8,  0, 0,          0,     0, 0,  kStacked,      1, 1},                // kPacked64
    {1,      1,  16,  0, 0,          0,     0, 0,  kStacked,      1, 1},                // kPacked128
    {1,      8,  12,  0, 0,          0,     0, 0,  kStacked,      1, 1},                // kPackedY41P
    {1,     48, 128,  0, 0,          0,     0, 0,  kStacked,      1, 1},                // kPackedV210
    {3,      1,   1,  1, 2,          1,     1, 1,  kStacked,      3, 2},                // kPlanar420_8
    {3,      1,   2,  1, 2,          1,     1, 1,  kStacked,      3, 2},                // kPlanar420_16
    {3,      1,   1,  1, 2,          0,     1, 1,  kStacked,      2, 1},                // kPlanar422_8
    {3,      1,   2,  1, 2,          0,     1, 1,  kStacked,      2, 1},                // kPlanar422_16
    {3,      1,   1,  1, 1,          0,     1, 0,  kStacked,      3, 1},                // kPlanar444_8
    {3,      1,   2,  1, 1,          0,     1, 0,  kStacked,      3, 1},                // kPlanar444_16
    {4,      1,   2,  1, 1,          0,     1, 0,  kStacked,      4, 1},                // kPlanar4444_16
    {2,      1,   1,  1, 1,          1,     1, 0,  kStacked,      3, 2},                // kSemi420_8
    {2,      1,   2,  1, 1,          1,     1, 0,  kStacked,      3, 2},                // kSemi420_16
    {2,      1,   2,  1, 1,          0,     1, 0,  kStacked,      2, 1},                // kSemi422_16
    {2,      1,   1,  2, 1,          0,     2, 0,  kStacked,      3, 1},                // kSemi444_8
    {3,      1,   1,  1, 1,          1,     1, 1,  kSixteenLines, 1, kEndOfLastPlane},  // kImcSeparate
    {3,      1,   1,  1, 1,          1,     1, 1,  kSideBySide,   3, 2},                // kImcShared
    {3,      1,   1,  1, 4,          2,     1, 2,  kStacked,      9, 8},                // kPlanar9
    {3,      1,   1,  1, 4,          1,     1, 2,  kStacked,      1, kEndOfLastPlane},  // kPlanar410
    {3,      1,   1,  1, 4,          0,     1, 2,  kStacked,      1, kEndOfLastPlane},  // kPlanar411
    {3,      2,   1,  1, 2,          0,     1, 2,  kStacked,      1, kEndOfLastPlane},  // kPlanar211
}};
// clang-format on

constexpr bool family_rules_are_consistent() {
    for (const FamilyRule& rule : kFamilyRules) {
        if (rule.planes < 1 || rule.planes > kMaxPlanes) return false;
        if (rule.group_pixels < 1 || rule.group_bytes < 1) return false;
        if (rule.planes > 1 && rule.stride_div < 1) return false;
        if (rule.size_div == kEndOfLastPlane && rule.placement == kSideBySide) return false;
        if (rule.placement == kSideBySide && rule.planes != 3) return false;
    }
    return true;
}
static_assert(family_rules_are_consistent());

const FamilyRule& family_rule(PictureFamily family) {
    return kFamilyRules[static_cast<std::size_t>(family)];
}

constexpr std::int64_t kMaxField = std::numeric_limits<std::int32_t>::max();

// Vertically subsampled chroma needs whole chroma lines: the height must be a multiple of the
// lines that one chroma sample covers.
bool height_fits_subsampling(std::uint32_t subsampling, std::uint32_t height) {
    constexpr std::uint32_t kLinesPerChromaSample[] = {1, 2, 1, 1, 1, 2, 1, 4};
    static_assert(std::size(kLinesPerChromaSample) == kChromaQuarter + 1);
    if (subsampling >= std::size(kLinesPerChromaSample)) return false;
    return height % kLinesPerChromaSample[subsampling] == 0;
}

// The width must be a whole number of the format's pixel groups. "v210" is the exception: its
// lines are padded to whole blocks of 48 pixels anyway, so only the pixel pairs that share a
// chroma sample are required and its width_align of 6 is not applied.
bool width_fits_format(std::uint32_t code, const FourccInfo* row, std::uint32_t width) {
    constexpr std::uint32_t kV210 = fourcc("v210");
    if (code == kV210) return width % 2 == 0;
    if (row == nullptr) return false;
    return row->width_align != 0 && width % row->width_align == 0;
}

// The stride of plane 0 when the caller gives none; 0 when it does not fit the 32-bit field.
std::int64_t default_stride(const FamilyRule& rule, std::uint32_t width) {
    const std::uint64_t groups = (std::uint64_t{width} + rule.group_pixels - 1) / rule.group_pixels;
    const std::uint64_t bytes = groups * rule.group_bytes;
    return bytes <= static_cast<std::uint64_t>(kMaxField) ? static_cast<std::int64_t>(bytes) : 0;
}

std::int64_t round_up_to_16(std::int64_t lines) {
    return (lines + 15) / 16 * 16;
}

}  // namespace

int get_picture_layout(PictureLayout* layout, std::uint32_t width, std::uint32_t height,
                       std::uint32_t fourcc, std::int32_t stride) {
    if (layout == nullptr) return 1;
    *layout = {};
    if (width == 0 || height == 0) return 1;
    const FourccEntry entry = find_fourcc_entry(fourcc);
    if (entry.info != nullptr && !height_fits_subsampling(entry.info->subsampling, height)) {
        return 1;
    }
    if (!width_fits_format(fourcc, entry.info, width)) return 1;

    const FamilyRule& rule = family_rule(entry.family);
    const std::int64_t f = stride != 0 ? stride : default_stride(rule, width);
    if (f == 0) return 1;
    const std::int64_t m = f < 0 ? -f : f;
    const std::int64_t h = height;
    // Every family's picture holds at least H lines of plane 0; rejecting those beyond the
    // 32-bit range first keeps every product below within 64 bits.
    if (m * h > kMaxField) return 1;

    PictureLayout out{};
    out.width = width;
    out.height = height;
    out.fourcc = fourcc;
    out.plane_count = rule.planes;
    out.plane_height[0] = height;
    out.plane_width[0] = width;

    std::int64_t strides[kMaxPlanes] = {m};
    std::int64_t offsets[kMaxPlanes] = {0};
    std::int64_t end = m * h;  // just past the last line of the last plane so far
    if (rule.planes > 1) {
        const std::int64_t chroma_stride = m * rule.stride_mul / rule.stride_div;
        const std::uint32_t chroma_lines = height >> rule.line_shift;
        const std::uint64_t chroma_width =
            (std::uint64_t{width} * rule.width_mul) >> rule.width_shift;
        if (chroma_width > std::numeric_limits<std::uint32_t>::max()) return 1;
        std::int64_t row = h;  // line of the plane-0 stride where the next plane starts
        for (std::uint32_t i = 1; i < rule.planes; ++i) {
            strides[i] = chroma_stride;
            out.plane_height[i] = chroma_lines;
            out.plane_width[i] = static_cast<std::uint32_t>(chroma_width);
            switch (rule.placement) {
                case kStacked:
                    offsets[i] = end;
                    break;
                case kSixteenLines:
                    row = round_up_to_16(row);
                    offsets[i] = m * row;
                    row += chroma_lines;
                    break;
                case kSideBySide:
                    offsets[i] = m * h + (i == 1 ? 0 : m / 2);
                    break;
            }
            end = offsets[i] + chroma_stride * chroma_lines;
        }
    }
    const std::int64_t frame_size =
        rule.size_div == kEndOfLastPlane ? end : rule.size_mul * m * h / rule.size_div;
    if (frame_size > kMaxField) return 1;

    const std::int64_t sign = f < 0 ? -1 : 1;
    for (std::uint32_t i = 0; i < rule.planes; ++i) {
        if (strides[i] > kMaxField || offsets[i] > kMaxField) return 1;
        out.stride[i] = static_cast<std::int32_t>(sign * strides[i]);
        out.offset[i] = static_cast<std::int32_t>(sign * offsets[i]);
    }
    out.frame_size = static_cast<std::int32_t>(frame_size);
    *layout = out;
    return 0;
}

bool shares_chroma_lines(std::uint32_t fourcc) {
    const FourccEntry entry = find_fourcc_entry(fourcc);
    return entry.info != nullptr && family_rule(entry.family).placement == kSideBySide;
}

}  // namespace frc
