#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/rate.h"

namespace frc::tool {

// The values of frc's arguments. Each throws a UsageError naming the text when it cannot be
// used, so that the usage follows the message.

// A frame rate as parse_rate reads it.
frontend::Rate rate_argument(std::string_view text);

// A colour format as parse_fourcc resolves it.
std::uint32_t fourcc_argument(std::string_view text);

// A picture size written as WxH ("640x480"), both above zero.
void size_argument(const std::string& text, std::int32_t* width, std::int32_t* height);

}  // namespace frc::tool
