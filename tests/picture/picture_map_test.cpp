#include "picture/picture_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "picture/fourcc.h"
#include "picture/fourcc_info.h"

namespace frc {
namespace {

struct Size {
    std::uint32_t width, height;
    std::int32_t extra;  // added to the default stride
};
constexpr Size kSizes[] = {{48, 8, 0}, {96, 4, 13}, {16, 12, 3}, {720, 16, 1}};

bool all_planes_have_the_luma_stride(const PictureLayout& layout) {
    for (std::uint32_t i = 1; i < layout.plane_count; ++i) {
        if (layout.stride[i] != layout.stride[0]) return false;
    }
    return true;
}

// Layouts of every format at the sizes above with positive strides; formats that reject a size
// are skipped for it.
std::vector<PictureLayout> every_layout() {
    std::vector<PictureLayout> layouts;
    for (const FourccInfo& row : fourcc_table()) {
        for (const Size& size : kSizes) {
            PictureLayout layout;
            if (get_picture_layout(&layout, size.width, size.height, row.fourcc, 0) != 0) continue;
            const std::int32_t stride = layout.stride[0] + size.extra;
            if (get_picture_layout(&layout, size.width, size.height, row.fourcc, stride) == 0) {
                layouts.push_back(layout);
            }
        }
    }
    return layouts;
}

TEST(MapFromLineZero, FollowsTheSignedLayoutAndHalvesSharedChromaLines) {
    PictureLayout layout;
    ASSERT_EQ(get_picture_layout(&layout, 720, 4, fourcc("IMC2"), -721), 0);
    const PictureMap map = map_from_line0(layout);
    ASSERT_EQ(map.plane_count, 3u);
    const std::uint32_t bytes[] = {721, 360, 360};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(map.plane[i].first, layout.offset[i]);
        EXPECT_EQ(map.plane[i].step, -721);
        EXPECT_EQ(map.plane[i].lines, layout.plane_height[i]);
        EXPECT_EQ(map.plane[i].bytes, bytes[i]);
    }
    ASSERT_EQ(get_picture_layout(&layout, 720, 4, fourcc("I420"), -721), 0);
    EXPECT_EQ(map_from_line0(layout).plane[1].bytes, 360u);
    EXPECT_EQ(map_from_line0(layout).plane[2].step, -360);
}

TEST(MapInBlock, TopDownIsTheLayoutItself) {
    for (const PictureLayout& layout : every_layout()) {
        const PictureMap block = map_in_block(layout, false);
        const PictureMap line0 = map_from_line0(layout);
        for (std::uint32_t i = 0; i < layout.plane_count; ++i) {
            EXPECT_EQ(block.plane[i].first, line0.plane[i].first);
            EXPECT_EQ(block.plane[i].step, line0.plane[i].step);
        }
    }
}

// Where every plane has the stride of plane 0, a bottom-up block is the mirror image: line 0
// in the block's last stride-sized row and every plane at its negated offset from there.
TEST(MapInBlock, BottomUpIsTheMirrorImageWhereAllPlanesShareTheLumaStride) {
    int formats_checked = 0;
    for (const PictureLayout& layout : every_layout()) {
        if (!all_planes_have_the_luma_stride(layout) || shares_chroma_lines(layout.fourcc)) {
            continue;
        }
        ++formats_checked;
        PictureLayout negative;
        ASSERT_EQ(get_picture_layout(&negative, layout.width, layout.height, layout.fourcc,
                                     -layout.stride[0]),
                  0);
        const std::ptrdiff_t line0 = layout.frame_size - layout.stride[0];
        const PictureMap mirrored = map_from_line0(negative);
        const PictureMap block = map_in_block(layout, true);
        ASSERT_EQ(block.plane_count, mirrored.plane_count);
        for (std::uint32_t i = 0; i < block.plane_count; ++i) {
            EXPECT_EQ(block.plane[i].first, line0 + mirrored.plane[i].first)
                << layout.fourcc << " plane " << i;
            EXPECT_EQ(block.plane[i].step, mirrored.plane[i].step);
            EXPECT_EQ(block.plane[i].lines, mirrored.plane[i].lines);
            EXPECT_EQ(block.plane[i].bytes, mirrored.plane[i].bytes);
        }
    }
    // Single-plane formats, full-chroma planar, four-plane, two-plane 4:2:0 and 4:2:2, IMC1/3.
    EXPECT_GE(formats_checked, 95 * 2);
}

// Every format: each line of the top-down picture, [a, a + len), lies at [n - a - len, n - a)
// of the bottom-up block (for shared chroma lines, the whole line both halves live in), so no
// line leaves the block and no two lines overlap.
TEST(MapInBlock, BottomUpHoldsTheTopDownRowsInReverseOrder) {
    for (const PictureLayout& layout : every_layout()) {
        const std::ptrdiff_t n = layout.frame_size;
        const PictureMap top = map_from_line0(layout);
        const PictureMap bottom = map_in_block(layout, true);
        const bool shared = shares_chroma_lines(layout.fourcc);
        std::vector<int> owners(static_cast<std::size_t>(n), 0);
        for (std::uint32_t i = 0; i < layout.plane_count; ++i) {
            const std::ptrdiff_t len = std::abs(layout.stride[i]);
            const std::ptrdiff_t row_offset = shared && i > 0 ? layout.offset[1] : layout.offset[i];
            const std::ptrdiff_t within = layout.offset[i] - row_offset;
            ASSERT_EQ(bottom.plane[i].bytes, top.plane[i].bytes);
            ASSERT_EQ(bottom.plane[i].lines, top.plane[i].lines);
            for (std::uint32_t l = 0; l < top.plane[i].lines; ++l) {
                const std::ptrdiff_t a = row_offset + top.plane[i].step * l;
                const std::ptrdiff_t start = bottom.plane[i].first + bottom.plane[i].step * l;
                ASSERT_EQ(start, n - a - len + within)
                    << std::hex << layout.fourcc << std::dec << " plane " << i << " line " << l;
                ASSERT_GE(start, 0);
                ASSERT_LE(start + bottom.plane[i].bytes, n);
                for (std::uint32_t x = 0; x < bottom.plane[i].bytes; ++x) {
                    ASSERT_EQ(owners[static_cast<std::size_t>(start + x)]++, 0)
                        << std::hex << layout.fourcc << std::dec << " plane " << i << " line " << l
                        << " overlaps another line";
                }
            }
        }
    }
}

// Why bottom-up pictures are placed by map_in_block: the mirrored layout of "NV24", whose
// chroma lines are twice as long as its luma lines, puts chroma line 0 over the last luma line.
TEST(MapInBlock, SeparatesWhatTheMirroredNv24LayoutOverlaps) {
    PictureLayout up;
    PictureLayout down;
    ASSERT_EQ(get_picture_layout(&up, 48, 4, fourcc("NV24"), 48), 0);
    ASSERT_EQ(get_picture_layout(&down, 48, 4, fourcc("NV24"), -48), 0);
    const PictureMap mirrored = map_from_line0(down);
    const std::ptrdiff_t last_luma_line = mirrored.plane[0].first + 3 * mirrored.plane[0].step;
    const std::ptrdiff_t first_chroma_line = mirrored.plane[1].first;
    EXPECT_LT(first_chroma_line, last_luma_line + 48);
    EXPECT_GT(first_chroma_line + 96, last_luma_line);

    const PictureMap block = map_in_block(up, true);
    EXPECT_EQ(block.plane[1].first + 3 * block.plane[1].step, 0);  // last chroma line first
    EXPECT_EQ(block.plane[0].first + 3 * block.plane[0].step, up.frame_size - 192);
    EXPECT_EQ(block.plane[0].first, up.frame_size - 48);
}

}  // namespace
}  // namespace frc
