#pragma once

#include <cstdint>

namespace frc {

inline constexpr int kMaxPlanes = 4;

// The planes of one picture: strides and offsets are signed, relative to the first line of
// plane 0, and negated for a picture stored last line first. Unused entries are 0.
struct PictureLayout {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t fourcc;
    std::uint32_t plane_count;
    std::int32_t stride[kMaxPlanes];
    std::int32_t offset[kMaxPlanes];
    std::int32_t frame_size;
    std::uint32_t plane_height[kMaxPlanes];
    std::uint32_t plane_width[kMaxPlanes];
};

// Fills `layout` for a picture of the given size, format and plane-0 stride (0 asks for the
// format's default, negative for last-line-first storage). Returns 0, or 1 when the format is
// unknown, the size is zero, not representable in the format, or the picture would take 2^31
// bytes or more (or any other value would not fit its field); then every field is 0.
int get_picture_layout(PictureLayout* layout, std::uint32_t width, std::uint32_t height,
                       std::uint32_t fourcc, std::int32_t stride);

// True for the formats whose two chroma planes share their lines, each owning half of every
// line ("IMC2", "IMC4").
bool shares_chroma_lines(std::uint32_t fourcc);

}  // namespace frc
