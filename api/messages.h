#pragma once

#include "api/settings_check.h"
#include "bk_trans_video_framerate.h"

namespace frc {

// The error texts go out as the format itself, with no arguments, so none holds a conversion.
inline constexpr char kWrongSettingsPointer[] = "Wrong frc_v_settings structure pointer.";

// The error text for a settings problem; null for SettingsProblem::kNone.
const char* settings_problem_text(SettingsProblem problem);

// The three information lines that every successful creation sends: product, version and
// platform.
void announce_creation(const frc_callbacks& callbacks);

}  // namespace frc
