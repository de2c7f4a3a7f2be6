#pragma once

#include <cstdint>
#include <utility>

#include "bk_trans_video_framerate.h"
#include "frontend/conversion.h"

namespace frc::frontend {

// A conversion without pictures: only the tracer runs, and the output frames say when they lie
// and which input fields they would show (frc cadence, the module's cadence()). It keeps the
// time base, the end rule and the counters of a Conversion with the same settings, so its rows
// are the frames such a conversion gives.
class Cadence {
  public:
    // Only the rates and flags of `settings` matter; cadence_settings makes such settings.
    // Throws an Error when the library refuses them.
    Cadence(const frc_v_settings& settings, Conversion::FrameHandler on_frame,
            const Stretch& stretch = {})
        : conversion_(Conversion::TracerOnly{}, settings, std::move(on_frame), stretch) {}

    // The next input frame, with times as Conversion::put takes them.
    frc_frame_times put(frc_frame_times times) { return conversion_.put(nullptr, times); }
    void finish() { conversion_.finish(); }

    const Counters& counters() const { return conversion_.counters(); }
    bool complete() const { return conversion_.complete(); }

  private:
    Conversion conversion_;
};

}  // namespace frc::frontend
