/*
 * Tallies a stream's frames against the highest input frame shown so far, which tells a repeat
 * from a new picture and exposes skipped frames.
 */
#include "frontend/counters.h"

#include <algorithm>

namespace frc::frontend {

Counters& Counters::operator+=(const Counters& other) {
    in += other.in;
    out += other.out;
    whole += other.whole;
    woven += other.woven;
    duplicate += other.duplicate;
    dropped += other.dropped;
    return *this;
}

void FrameCounter::add_output(const FrameOrigin& origin) {
    ++counters_.out;
    if (origin.whole()) ++counters_.whole;
    if (origin.woven()) ++counters_.woven;
    const std::int64_t low = std::min(origin.even.frame, origin.odd.frame);
    const std::int64_t high = std::max(origin.even.frame, origin.odd.frame);
    // Must come before the loop raises the mark. From a mark of 4, showing 6 and 7 drops only
    // frame 5.
    if (high <= highest_shown_) ++counters_.duplicate;
    // Frames between the last one shown and the ones this frame shows are dropped.
    for (const std::int64_t shown : {low, high}) {
        if (shown <= highest_shown_) continue;
        counters_.dropped += shown - highest_shown_ - 1;
        highest_shown_ = shown;
    }
}

void FrameCounter::finish() {
    // With no input this equals the initial mark, so nothing is dropped.
    const std::int64_t last = first_frame_ + counters_.in - 1;
    if (last > highest_shown_) {
        counters_.dropped += last - highest_shown_;
        highest_shown_ = last;
    }
}

}  // namespace frc::frontend
