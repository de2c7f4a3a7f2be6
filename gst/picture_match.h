#pragma once

#include <gst/video/video.h>

#include "picture/picture_layout.h"

namespace frc::gst {

// True when the planes of a mapped GStreamer frame lie exactly where the library looks for them
// in `layout`: plane 0 first, every other plane at its offset from it with the same stride, and
// the whole picture inside one mapping. Then the library reads (or writes) the frame in place.
bool planes_match(const GstVideoFrame& frame, const PictureLayout& layout);

// The same for GStreamer's default layout of `info`, without a frame at hand.
bool planes_match(const GstVideoInfo& info, const PictureLayout& layout);

// Copies every plane between a GStreamer frame and a picture in the library's layout, each line
// moving the bytes both sides hold.
void copy_to_layout(const GstVideoFrame& frame, std::uint8_t* picture, const PictureLayout& layout);
void copy_from_layout(const std::uint8_t* picture, const PictureLayout& layout,
                      GstVideoFrame& frame);

}  // namespace frc::gst
