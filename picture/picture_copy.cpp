#include "picture/picture_copy.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace frc {

void copy_lines(std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
                std::ptrdiff_t src_step, std::size_t bytes, std::size_t lines) {
    if (bytes == 0 || lines == 0) return;
    const auto line_bytes = static_cast<std::ptrdiff_t>(bytes);
    if (dst_step == src_step && (dst_step == line_bytes || dst_step == -line_bytes)) {
        // Contiguous rows in the same order on both sides: one block from the lowest row.
        const std::ptrdiff_t low =
            dst_step > 0 ? 0 : dst_step * static_cast<std::ptrdiff_t>(lines - 1);
        std::memcpy(dst + low, src + low, bytes * lines);
        return;
    }
    // Lines are addressed from the first one, so no pointer is formed past the last line (which,
    // stored last line first, would lie before the picture).
    for (std::size_t l = 0; l < lines; ++l) {
        const auto line = static_cast<std::ptrdiff_t>(l);
        std::memcpy(dst + line * dst_step, src + line * src_step, bytes);
    }
}

void copy_planes(std::uint8_t* dst, const PictureMap& dst_map, const std::uint8_t* src,
                 const PictureMap& src_map) {
    for (std::uint32_t i = 0; i < dst_map.plane_count; ++i) {
        const PlaneLines& d = dst_map.plane[i];
        const PlaneLines& s = src_map.plane[i];
        copy_lines(dst + d.first, d.step, src + s.first, s.step, std::min(d.bytes, s.bytes),
                   d.lines);
    }
}

void copy_field_planes(std::uint8_t* dst, const PictureMap& dst_map, const std::uint8_t* src_a,
                       const std::uint8_t* src_b, const PictureMap& src_map,
                       std::uint32_t first_line_a, std::uint32_t first_line_b) {
    // Source B's lines are read at first_line_b + 2j for the j that make 2j + 1 a line of the
    // plane; they stay inside it only for start lines 0 and 1.
    assert(first_line_a <= 1 && first_line_b <= 1);
    for (std::uint32_t i = 0; i < dst_map.plane_count; ++i) {
        const PlaneLines& d = dst_map.plane[i];
        const PlaneLines& s = src_map.plane[i];
        const std::uint32_t lines = d.lines;
        if (first_line_a >= lines) continue;
        const std::size_t bytes = std::min(d.bytes, s.bytes);
        // Destination line 2j from line first_line_a + 2j of A, for every j whose source line
        // is inside the plane; line 2j + 1 from line first_line_b + 2j of B while 2j + 1 < lines.
        const std::size_t passes = ((lines - first_line_a - 1) >> 1) + 1;
        const std::size_t odd_lines = std::min<std::size_t>(passes, lines / 2);
        // Pass by pass, in the order of the destination lines, rather than field after field:
        // when A and B are one picture (line doubling) the second copy of a source line then
        // comes from the first-level cache, and the destination is written in one forward
        // sweep.
        for (std::size_t j = 0; j < passes; ++j) {
            const auto line = static_cast<std::ptrdiff_t>(2 * j);
            std::uint8_t* const even = dst + d.first + line * d.step;
            std::memcpy(even, src_a + s.first + (first_line_a + line) * s.step, bytes);
            // A plane of one line has no line of source B, so none is addressed.
            if (j < odd_lines) {
                std::memcpy(even + d.step, src_b + s.first + (first_line_b + line) * s.step, bytes);
            }
        }
    }
}

bool copies_may_leave_bytes_unwritten(const PictureLayout& src, const PictureLayout& dst) {
    const PictureMap src_map = map_from_line0(src);
    const PictureMap dst_map = map_from_line0(dst);
    std::int64_t written = 0;
    for (std::uint32_t i = 0; i < dst_map.plane_count; ++i) {
        const PlaneLines& d = dst_map.plane[i];
        if (d.bytes > src_map.plane[i].bytes || d.lines % 2 != 0) return true;
        written += std::int64_t{d.bytes} * d.lines;
    }
    return written < dst.frame_size;
}

std::int32_t copy_picture(const PictureCopy& request, std::uint32_t fourcc) {
    PictureLayout src;
    if (const int failed = get_picture_layout(&src, static_cast<std::uint32_t>(request.src_width),
                                              static_cast<std::uint32_t>(request.src_height),
                                              fourcc, request.src_stride)) {
        return failed;
    }
    PictureLayout dst;
    if (const int failed = get_picture_layout(&dst, static_cast<std::uint32_t>(request.dst_width),
                                              static_cast<std::uint32_t>(request.dst_height),
                                              fourcc, request.dst_stride)) {
        return failed;
    }
    copy_planes(request.dst, map_from_line0(dst), request.src, map_from_line0(src));
    return 0;
}

std::int32_t copy_fields(const FieldCopy& request, std::uint32_t fourcc, std::uint32_t first_line_a,
                         std::uint32_t first_line_b) {
    const auto width = static_cast<std::uint32_t>(request.width);
    const auto height = static_cast<std::uint32_t>(request.height);
    PictureLayout src;
    if (const int failed = get_picture_layout(&src, width, height, fourcc, request.src_stride)) {
        return failed;
    }
    PictureLayout dst;
    if (const int failed = get_picture_layout(&dst, width, height, fourcc, request.dst_stride)) {
        return failed;
    }
    copy_field_planes(request.dst, map_from_line0(dst), request.src_a, request.src_b,
                      map_from_line0(src), first_line_a, first_line_b);
    return 0;
}

}  // namespace frc
