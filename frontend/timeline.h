#pragma once

#include <cstdint>

#include "frontend/rate.h"

namespace frc::frontend {

// Time on a clip's timeline, in 100 ns ticks from the clip's time 0. The frames of a constant
// rate lie on a grid from there: frame i starts i × 10,000,000 × den / num ticks after 0, rounded
// to the nearest tick (halves up), and ends where frame i + 1 starts. Every front end computes
// every time of a frame this way, from its index, never by adding rounded durations, so that a
// seek, a stretch, an update or a run of any length lands on the times of one whole pass.
std::int64_t grid_time(std::int64_t index, Rate rate);

// The grid frame that holds `time`: the last one whose start is at or before it.
std::int64_t grid_index_at(std::int64_t time, Rate rate);

// The grid frame whose exact start is nearest `time`.
std::int64_t nearest_grid_index(std::int64_t time, Rate rate);

// The first grid frame whose start is at or after `time`.
std::int64_t first_grid_index_from(std::int64_t time, Rate rate);

}  // namespace frc::frontend
