/*
 * Decides whether a picture can be used where it lies and, when it cannot, moves it plane by
 * plane. One check compares the addresses of a mapped frame, the other only the numbers in a video
 * info, so that one can run before a buffer exists. The two copies mirror each other and share one
 * rule for how many bytes of a line to move. Nothing here keeps state.
 */
#include "picture_match.h"

#include <algorithm>
#include <cstdlib>

#include "picture/picture_copy.h"

namespace frc::gst {

namespace {

// The shorter stride, without its sign, since a negative stride only means lines stored bottom up:
// 1920 and -2048 give 1920 bytes. Copying more would overrun the lines of the side with less room.
std::size_t line_bytes(std::int32_t library_stride, gint gst_stride) {
    return static_cast<std::size_t>(
        std::min<std::int64_t>(std::abs(library_stride), std::abs(gst_stride)));
}

}  // namespace

bool planes_match(const GstVideoFrame& frame, const PictureLayout& layout) {
    // Tested before the loop, which indexes the frame's planes by the layout's count.
    if (GST_VIDEO_FRAME_N_PLANES(&frame) != layout.plane_count) return false;
    const auto* first = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    for (guint plane = 0; plane < layout.plane_count; ++plane) {
        const auto* data =
            static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
        if (GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane) != layout.stride[plane] ||
            data != first + layout.offset[plane]) {
            return false;
        }
    }
    // Every plane is addressed from plane 0, so the picture must lie in plane 0's mapping.
    const GstMapInfo& map = frame.map[0];
    return first >= map.data && first + layout.frame_size <= map.data + map.size;
}

bool planes_match(const GstVideoInfo& info, const PictureLayout& layout) {
    if (GST_VIDEO_INFO_N_PLANES(&info) != layout.plane_count) return false;
    for (guint plane = 0; plane < layout.plane_count; ++plane) {
        if (GST_VIDEO_INFO_PLANE_STRIDE(&info, plane) != layout.stride[plane] ||
            GST_VIDEO_INFO_PLANE_OFFSET(&info, plane) != static_cast<gsize>(layout.offset[plane])) {
            return false;
        }
    }
    // A larger size is only padding after the last plane; a smaller one would put the picture's
    // end outside the buffer.
    return GST_VIDEO_INFO_SIZE(&info) >= static_cast<gsize>(layout.frame_size);
}

void copy_to_layout(const GstVideoFrame& frame, std::uint8_t* picture,
                    const PictureLayout& layout) {
    // Plane count and heights come from the layout, so the frame must have at least as many of
    // each.
    for (guint plane = 0; plane < layout.plane_count; ++plane) {
        const gint stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
        copy_lines(picture + layout.offset[plane], layout.stride[plane],
                   static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane)),
                   stride, line_bytes(layout.stride[plane], stride), layout.plane_height[plane]);
    }
}

void copy_from_layout(const std::uint8_t* picture, const PictureLayout& layout,
                      GstVideoFrame& frame) {
    for (guint plane = 0; plane < layout.plane_count; ++plane) {
        const gint stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
        copy_lines(static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane)), stride,
                   picture + layout.offset[plane], layout.stride[plane],
                   line_bytes(layout.stride[plane], stride), layout.plane_height[plane]);
    }
}

}  // namespace frc::gst
