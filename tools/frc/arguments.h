#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/conversion.h"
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

// A time on the input's timeline, in ticks: seconds ("12.5", "0.04") or h:mm:ss.fff or
// mm:ss.fff ("1:02:03.5", "02:03.5"), to the nearest tick. `option` names it in the message.
std::int64_t time_argument(const std::string& text, const std::string& option);

// The stretch of the clip that --from and --to give, either of them empty when not given; the
// whole clip when neither is. --from must lie before --to.
frontend::Stretch stretch_argument(const std::string& from, const std::string& to);

}  // namespace frc::tool
