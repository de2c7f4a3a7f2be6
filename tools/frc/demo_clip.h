#pragma once

#include <cstdint>
#include <vector>

#include "frontend/settings.h"

namespace frc::tool {

// The built-in clip of frc demo: colour bars moving across the picture and the frame number in
// large digits, so that every repeated, dropped or woven frame shows in a player. 8-bit 4:2:0
// ("I420"), planes packed as in YUV4MPEG2.
class DemoClip {
  public:
    // Throws a Failure for a size the format cannot hold.
    DemoClip(std::int32_t width, std::int32_t height);

    frontend::PictureFormat format() const { return format_; }
    std::int32_t frame_size() const { return frame_size_; }
    // Draws frame `frame` into the clip's own buffer and returns it.
    const std::uint8_t* render(std::int64_t frame);

  private:
    void draw_bars(std::int64_t frame);
    void draw_number(std::int64_t frame);
    frontend::PictureFormat format_;
    std::int32_t frame_size_;
    std::vector<std::uint8_t> picture_;
};

}  // namespace frc::tool
