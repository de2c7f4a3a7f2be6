/*
 * Turns a computed layout into plane maps with pointer-sized distances. The block variant starts
 * from the line-0 map and, for last-line-first storage, rewrites just each plane's start and step,
 * so line and byte counts are the same in both orders.
 */
#include "picture/picture_map.h"

#include <cassert>
#include <cstdlib>

namespace frc {

PictureMap map_from_line0(const PictureLayout& layout) {
    PictureMap map{};
    map.plane_count = layout.plane_count;
    const bool shared = shares_chroma_lines(layout.fourcc);
    for (std::uint32_t i = 0; i < layout.plane_count; ++i) {
        const std::uint32_t stride_bytes = static_cast<std::uint32_t>(std::abs(layout.stride[i]));
        map.plane[i] = {layout.offset[i], layout.stride[i], layout.plane_height[i],
                        shared && i > 0 ? stride_bytes >> 1 : stride_bytes};
    }
    return map;
}

PictureMap map_in_block(const PictureLayout& top_down, bool bottom_up) {
    PictureMap map = map_from_line0(top_down);
    assert(top_down.stride[0] >= 0);
    if (!bottom_up) return map;
    const std::ptrdiff_t n = top_down.frame_size;
    const bool shared = shares_chroma_lines(top_down.fourcc);
    for (std::uint32_t i = 0; i < map.plane_count; ++i) {
        PlaneLines& plane = map.plane[i];
        // The row that holds line 0 of this plane: for shared chroma lines the whole line of
        // plane 1, of which plane 2 owns the second half.
        const std::ptrdiff_t row_start = shared && i > 0 ? top_down.offset[1] : top_down.offset[i];
        const std::ptrdiff_t row_bytes = std::abs(top_down.stride[i]);
        // Nonzero only for plane 2 of shared chroma lines; added back unreversed, it keeps that
        // plane in the second half of its row.
        const std::ptrdiff_t within_row = plane.first - row_start;
        plane.first = n - row_start - row_bytes + within_row;
        plane.step = -plane.step;
    }
    return map;
}

}  // namespace frc
