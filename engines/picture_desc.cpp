/*
 * Turns a picture description into byte counts and line positions; the geometry takes its size
 * from a layout as wide as the stride and its plane map from a second layout with the real width.
 */
#include "engines/picture_desc.h"

namespace frc {

std::uint32_t picture_size(const PictureDesc& desc) {
    PictureLayout layout;
    if (get_picture_layout(&layout, static_cast<std::uint32_t>(desc.stride),
                           static_cast<std::uint32_t>(desc.height), desc.fourcc,
                           desc.stride) != 0) {
        return 0;
    }
    return static_cast<std::uint32_t>(layout.frame_size);
}

LineOrigin orient(const PictureDesc& desc, std::uint8_t* block, std::uint32_t size) {
    if (!desc.bottom_up) return {block, desc.stride};
    return {block + size - desc.stride, -desc.stride};
}

PictureGeometry picture_geometry(const PictureDesc& desc) {
    PictureGeometry geometry{};
    const std::uint32_t size = picture_size(desc);
    PictureLayout layout;
    // Geometry is still all zero here, so any failure returns size 0.
    if (size == 0 || desc.stride <= 0 ||
        get_picture_layout(&layout, static_cast<std::uint32_t>(desc.width),
                           static_cast<std::uint32_t>(desc.height), desc.fourcc,
                           desc.stride) != 0) {
        return geometry;
    }
    geometry.size = size;
    geometry.map = map_in_block(layout, desc.bottom_up);
    return geometry;
}

}  // namespace frc
