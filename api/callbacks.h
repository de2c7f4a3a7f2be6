#pragma once

#include "bk_trans_video_framerate.h"

namespace frc {

// The instance's own copy of the host's callbacks: all 224 bytes of the host's record, or all
// zero without one, with an empty printer in place of a null print_error, print_extra or
// print_info. Every other slot keeps the host's value, null or not. So the library may call
// the printers without looking, and a host that wants no messages gets none.
frc_callbacks working_callbacks(const frc_callbacks* host);

}  // namespace frc
