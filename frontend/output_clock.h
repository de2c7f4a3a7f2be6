#pragma once

#include <cstdint>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "frontend/instance.h"

namespace frc::frontend {

// The library's output clock for one output rate, as the library itself runs it. Its output
// frames last whole ticks: it rounds each one and carries the remainders on, so its starts lie
// within a tick of the exact grid by a pattern of one-tick corrections that depends on the
// output frame the clock was started at. A whole pass starts the clock at the clip's first
// output frame; a conversion that starts in the middle of a clip (a stretch, a seek) must start
// its clock at an output frame from which the corrections go on exactly as in the whole pass, or
// a frame that the whole pass covers by exactly its threshold could be covered a tick short.
//
// The pattern is learnt from the library, never recomputed: a small instance of its own, with
// the conversion's rates, is started at 0 and run ahead over frames that make no picture worth
// keeping, and the starts of its output frames are read back.
class OutputClock {
  public:
    // `settings` are the library's settings of the conversion; only the output rate matters.
    explicit OutputClock(const frc_v_settings& settings);
    OutputClock(const OutputClock&) = delete;
    OutputClock& operator=(const OutputClock&) = delete;

    // The start of output frame `index` of a clock started at 0 (index 0 starts at 0).
    std::int64_t start(std::int64_t index);

    // The latest output frame at or before `latest` (and at least 1) from which a clock started
    // anew at 0 goes on as the clock started at frame 0, from that frame's next frame on:
    // start(k + j) - start(k + 1) == start(j) - start(1) for every j from 1 to `horizon`.
    // Frame 0 always qualifies; for the usual rates the pattern repeats every three frames.
    std::int64_t anchor_at_or_before(std::int64_t latest, std::int64_t horizon);

  private:
    class Recorder final : public PictureSink {
      public:
        std::uint8_t* acquire(std::uint32_t size) noexcept override;
        void deliver(std::int64_t start, std::int64_t stop) override;
        std::vector<std::uint8_t> room;
        std::vector<std::int64_t>* starts = nullptr;
    };

    // Runs the instance until it has told the starts of frames 0 to `index`.
    void learn_up_to(std::int64_t index);
    // The length of frame `index`, start(index + 1) - start(index).
    std::int64_t length(std::int64_t index);

    std::int64_t nominal_length_;  // a little more than one output frame, in ticks
    Recorder recorder_;
    Instance instance_;
    std::vector<std::int64_t> starts_;  // library times, from kClockStart
    std::int64_t run_to_ = 0;           // the library time the instance has been run up to
};

}  // namespace frc::frontend
