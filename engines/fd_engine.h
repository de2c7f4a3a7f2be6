#pragma once

#include <cstdint>

#include "engines/base_engine.h"

namespace frc {

// Field doubling: every input frame becomes two output frames, one per field, each field line
// written onto two neighbouring output lines. The first output frame takes the first half of
// the input frame's time span and the second the second half, so the output runs at twice the
// input rate. The engine keeps no picture: both outputs are copied straight from the host's
// input into the host's buffers inside PutFrame.
class FD_Engine final : public BaseEngine {
  public:
    FD_Engine() = default;
    ~FD_Engine() override = default;

    // Always 0. The caller guarantees at least one input picture at `data` and an attached
    // stream; a refused buffer ends the call without error.
    std::int32_t PutFrame(const std::uint8_t* data, std::int32_t size,
                          frc_frame_times* times) override;
    // Always true: the settings were checked before they reach the engine.
    bool Configure(const frc_v_settings& settings) override;
    void Reset() override;

  private:
    // Fills in the times that the frame's time_mode leaves to the engine, in the host's record,
    // and moves last_time on.
    void complete_times(frc_frame_times& times);
    // Output frame k (0 or 1) of the current input frame; false when the stream refused it.
    bool deliver_field_picture(const std::uint8_t* data, const frc_frame_times& times, int k);

    bool bottom_field_first = false;  // the odd lines are the earlier field
    std::int64_t input_duration = 0;  // ticks per input frame; always even
    std::int64_t last_time = 0;       // how far input has been taken in
};

}  // namespace frc
