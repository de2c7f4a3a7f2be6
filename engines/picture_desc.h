#pragma once

#include <cstdint>

#include "picture/picture_map.h"

namespace frc {

// An engine's description of the input or the output picture, copied from the settings.
struct PictureDesc {
    std::int32_t width;
    std::int32_t height;  // lines of plane 0
    std::int32_t stride;  // bytes per line of plane 0 as stored; positive
    std::uint32_t fourcc;
    bool bottom_up;  // stored last line first
};

// Bytes of one picture: the layout's frame_size with the stride standing in for the width, so
// it depends on stride, height and format only. 0 when that layout fails (always for stride 0).
std::uint32_t picture_size(const PictureDesc& desc);

// Where line 0 of plane 0 lies in a block of `size` bytes, and the signed step between lines.
struct LineOrigin {
    std::uint8_t* line0;
    std::int32_t step;
};
LineOrigin orient(const PictureDesc& desc, std::uint8_t* block, std::uint32_t size);

// What an engine needs to move a picture, fixed when it is configured: the byte count of one
// picture and where every plane lies in its block.
struct PictureGeometry {
    std::uint32_t size;  // 0 when the description is unusable
    PictureMap map;      // measured from the block start
};
PictureGeometry picture_geometry(const PictureDesc& desc);

}  // namespace frc
