#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/conversion.h"

namespace frc::tool {

// The time span of one input frame as the library completed it.
struct InputSpan {
    std::int64_t start = 0;
    std::int64_t stop = 0;
};

// Draws a cadence: the input frames on one row, each split into its two fields in time order,
// the output frames on a row below, each split into the halves its even and odd lines show, and a
// line from each input field to every output half it serves (green for whole copies, orange for
// woven frames). `title` goes on top. inputs[i] is input frame first_input + i.
std::string cadence_svg(const std::vector<InputSpan>& inputs, std::int64_t first_input,
                        const std::vector<frontend::ConvertedFrame>& outputs,
                        bool bottom_field_first, const std::string& title);

}  // namespace frc::tool
