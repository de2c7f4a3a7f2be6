#pragma once

#include <cstdint>
#include <memory>

#include "engines/base_engine.h"
#include "engines/frame_rate.h"
#include "engines/frame_slot.h"

namespace frc {

// The frame-rate conversion engine. It keeps the two most recent input frames and builds the
// output frame on its output clock from them: for each half of the output frame's time span a
// stored frame that covers enough of it, and within that frame the field that covers it. A
// frame that serves both halves with its own fields in their own places is copied whole;
// otherwise the output is woven from two fields. At equal rates with the host's own times,
// frames pass through unchanged.
class FRC_EngineX final : public BaseEngine {
  public:
    FRC_EngineX() = default;
    ~FRC_EngineX() override;

    // 1 when the frame was not taken and nothing changed: no history after a failed Configure,
    // or an output frame whose buffer was refused is refused again.
    std::int32_t PutFrame(const std::uint8_t* data, std::int32_t size,
                          frc_frame_times* times) override;
    // False when the history cannot be made: an input picture of no size, or no memory.
    bool Configure(const frc_v_settings& settings) override;
    void Reset() override;
    void BeginUpdate() override;

    // Where the engine stands, for tests and diagnostics.
    std::int64_t output_clock() const { return clock; }
    std::int64_t taken_up_to() const { return last_time; }
    std::int32_t history_fill() const { return fill; }
    bool has_history() const { return newest != nullptr; }
    bool retry_pending() const { return output_retry_pending; }

  private:
    struct Interval {
        std::int64_t start;
        std::int64_t stop;
    };
    // The pending output frame as the coverage tests see it.
    struct OutputSpan {
        std::int64_t begin;     // clock: one more than the output frame's start
        std::int64_t middle;    // where its second half begins
        std::int64_t end;       // begin plus one output duration
        std::int64_t quarter;   // a quarter of the output duration, the usual threshold
        std::int64_t duration;  // the output duration
    };

    bool passes_through(const frc_frame_times& times) const;
    void pass_through(const std::uint8_t* data, const frc_frame_times& times);
    bool deliver_refused_output();

    void complete_times(frc_frame_times& times);
    void align_clock(std::int64_t start);

    void take_frame(const std::uint8_t* data, const frc_frame_times& times);
    std::int64_t stand_in_start(Interval f) const;
    void store(const std::uint8_t* data, const frc_frame_times& times);
    void release_history();

    void drain();
    bool compose_output();
    void pick_frames();
    bool is_whole_frame() const;
    int emit_whole(const std::uint8_t* source);
    bool emit_woven();
    void announce_output_times();

    OutputSpan pending_output() const;
    bool covers_whole_output(Interval f) const;
    bool covers_first_half(Interval f) const;
    bool covers_second_half(Interval f) const;
    bool first_half_odd(Interval f) const;
    bool second_half_odd(Interval f) const;

    RatePair input_rate{};
    bool progressive_input = false;
    bool whole_frames = false;
    bool keep_field_parity = false;
    bool bottom_field_first = false;
    RatePair output_rate{};
    std::int64_t output_duration = 0;
    std::int64_t input_duration = 0;
    std::int64_t clock = 1;
    std::int64_t last_time = 0;
    std::unique_ptr<FrameSlot> newest;
    std::unique_ptr<FrameSlot> previous;
    std::int32_t fill = 0;
    // Picks designate FrameSlot objects, not history positions: they stay with their object
    // when store exchanges newest and previous.
    FrameSlot* first_pick = nullptr;
    FrameSlot* second_pick = nullptr;
    double output_fraction = 0.0;
    double output_error = 0.0;
    double input_fraction = 0.0;
    double input_error = 0.0;
    // The last compose_output ended on a refused output buffer; its frame is still due.
    bool output_retry_pending = false;
};

}  // namespace frc
