#pragma once

#include <cstdint>

#include "bk_trans_video_framerate.h"
#include "engines/base_engine.h"

namespace frc {

// Host times are taken only strictly inside +-2^62 ticks (about 14,600 years), so that every
// sum and difference the engines form from them stays within 64 bits.
inline constexpr std::int64_t kTimeLimit = std::int64_t{1} << 62;

// Whether the times that the frame's time_mode makes the engine read lie within the limit:
// none for mode 1, start for mode 2, start and stop for every other mode.
bool frame_times_in_range(const frc_frame_times& times);

// Whether the engine may be given this frame: a stream to deliver to, at least one whole input
// picture at the data, and times in range. A frame refused here changes nothing.
bool frame_acceptable(const BaseEngine& engine, std::int32_t size, const frc_frame_times& times);

}  // namespace frc
