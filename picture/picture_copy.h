#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/picture_map.h"

namespace frc {

// The one line-copy primitive: `lines` lines of `bytes` bytes each. Nothing for zero lines or
// bytes; one block copy when both steps equal the line length (contiguous lines).
void copy_lines(std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
                std::ptrdiff_t src_step, std::size_t bytes, std::size_t lines);

// Copies a whole picture between two maps of the same format. Plane and line counts come from
// the destination; each line moves the smaller of the two lines' byte counts.
void copy_planes(std::uint8_t* dst, const PictureMap& dst_map, const std::uint8_t* src,
                 const PictureMap& src_map);

// Builds a picture from fields: in every plane, destination line 2j takes line
// first_line_a + 2j of source A and line 2j + 1 takes line first_line_b + 2j of source B, while
// inside the plane. A and B share one map and may be the same picture.
void copy_field_planes(std::uint8_t* dst, const PictureMap& dst_map, const std::uint8_t* src_a,
                       const std::uint8_t* src_b, const PictureMap& src_map,
                       std::uint32_t first_line_a, std::uint32_t first_line_b);

// Whether the copies of this file, whole or from fields, may leave bytes of a destination laid
// out as `dst` unwritten when the sources are laid out as `src` (same format and size, any
// strides): those bytes keep whatever the destination held. A copy writes, per line, the
// smaller of the two lines' byte counts, so a longer destination line keeps its rest; no copy
// writes between planes (the 16-line gaps of "IMC1"); and a field copy that takes its even
// destination lines from a source's odd lines (first_line_a 1) writes no last line of a plane
// with an odd number of lines.
bool copies_may_leave_bytes_unwritten(const PictureLayout& src, const PictureLayout& dst);

// A whole-picture copy request: line 0 of plane 0 and the signed plane-0 step of each side.
struct PictureCopy {
    const std::uint8_t* src;
    std::int32_t src_width;
    std::int32_t src_height;
    std::int32_t src_stride;
    std::uint8_t* dst;
    std::int32_t dst_width;
    std::int32_t dst_height;
    std::int32_t dst_stride;
};

// A field copy request; both sources have the same layout.
struct FieldCopy {
    const std::uint8_t* src_a;
    const std::uint8_t* src_b;
    std::uint8_t* dst;
    std::int32_t width;
    std::int32_t height;
    std::int32_t src_stride;
    std::int32_t dst_stride;
};

// Copies along the layouts of the request's signed strides, planes found at their signed offsets
// from line 0. Nonzero, with nothing written, when a layout cannot be computed.
std::int32_t copy_picture(const PictureCopy& request, std::uint32_t fourcc);
std::int32_t copy_fields(const FieldCopy& request, std::uint32_t fourcc, std::uint32_t first_line_a,
                         std::uint32_t first_line_b);

}  // namespace frc
