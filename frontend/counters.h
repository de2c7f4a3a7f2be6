#pragma once

#include <cstdint>

#include "frontend/tracer.h"

namespace frc::frontend {

// What a conversion did: the counters of frc's summary, of the element's properties and of the
// module's getters, counted once, here, for every front end.
struct Counters {
    std::int64_t in = 0;         // input frames
    std::int64_t out = 0;        // output frames
    std::int64_t whole = 0;      // output frames that are one input frame copied whole
    std::int64_t woven = 0;      // output frames woven from the fields of two input frames
    std::int64_t duplicate = 0;  // output frames that show only input frames shown before
    std::int64_t dropped = 0;    // input frames that no output frame shows
    // The rest of the output frames show one field of one input frame: line-doubled (field
    // doubling, or one field on both parities) or moved to the other line parity.
    std::int64_t single_field() const { return out - whole - woven; }

    Counters& operator+=(const Counters& other);
    friend bool operator==(const Counters&, const Counters&) = default;
};

// Counts the frames of one stream as they come, in constant memory. The input frames that the
// output frames show never go back in time, so the highest shown so far is all it keeps: a frame
// below it that no output frame showed was skipped for good.
class FrameCounter {
  public:
    // The stream's input frames are numbered from `first_frame` on.
    explicit FrameCounter(std::int64_t first_frame = 0) : first_frame_(first_frame) {}

    void add_input() { ++counters_.in; }
    void add_output(const FrameOrigin& origin);
    // The input frames after the last one shown are dropped too, once the stream has ended.
    void finish();

    const Counters& counters() const { return counters_; }

  private:
    Counters counters_;
    std::int64_t first_frame_;
    std::int64_t highest_shown_ = first_frame_ - 1;
};

}  // namespace frc::frontend
