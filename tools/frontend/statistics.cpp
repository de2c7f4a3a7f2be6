/*
 * Tallies output frames and the distinct input frames their even and odd lines came from, then
 * derives the dropped count and the closing line from those tallies.
 */
#include "frontend/statistics.h"

#include <cinttypes>
#include <cstdio>

namespace frc::tool {

void Statistics::mark(std::int64_t frame) {
    // A negative number counts as no input frame; cast to size_t it would become a huge index.
    if (frame < 0) return;
    const auto index = static_cast<std::size_t>(frame);
    if (index >= shown_frames_.size()) shown_frames_.resize(index + 1);
    // Counts a frame on its first mark only, so marks 3, 3, 4 raise shown_ by 2.
    if (!shown_frames_[index]) {
        shown_frames_[index] = true;
        ++shown_;
    }
}

void Statistics::add(const ConvertedFrame& frame) {
    ++output_frames_;
    if (frame.origin.whole()) ++whole_;
    mark(frame.origin.even.frame);
    mark(frame.origin.odd.frame);
}

std::int64_t Statistics::dropped(std::int64_t input_frames) const {
    return input_frames - shown_;
}

std::string Statistics::summary(std::int64_t input_frames) const {
    // Five 64-bit numbers of at most 20 characters each, plus under 80 of fixed text, fit without
    // truncation.
    char text[256];
    std::snprintf(text, sizeof text,
                  "%" PRId64 " input frames, %" PRId64 " output frames (%" PRId64
                  " whole copies, %" PRId64 " woven), %" PRId64 " input frames dropped",
                  input_frames, output_frames_, whole_, woven(), dropped(input_frames));
    return text;
}

}  // namespace frc::tool
