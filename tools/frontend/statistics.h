#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/conversion.h"

namespace frc::tool {

// Counts what the conversion did, for the closing summary.
class Statistics {
  public:
    void add(const ConvertedFrame& frame);
    // "240 input frames, 300 output frames (180 whole copies, 120 woven), 0 input frames dropped"
    std::string summary(std::int64_t input_frames) const;

    std::int64_t output_frames() const { return output_frames_; }
    std::int64_t whole() const { return whole_; }
    std::int64_t woven() const { return output_frames_ - whole_; }
    // Input frames that no output frame shows.
    std::int64_t dropped(std::int64_t input_frames) const;

  private:
    void mark(std::int64_t frame);
    std::int64_t output_frames_ = 0;
    std::int64_t whole_ = 0;
    std::int64_t shown_ = 0;
    std::vector<bool> shown_frames_;
};

}  // namespace frc::tool
