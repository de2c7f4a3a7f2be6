#pragma once

#include "frontend/settings.h"

namespace frc::frontend {

// The flags of a row of a table of cases: which of the four are set, the field order from the
// input.
inline ConversionFlags flags(bool progressive, bool whole_frames, bool keep_parity, bool doubling) {
    ConversionFlags flags;
    flags.progressive = progressive;
    flags.whole_frames = whole_frames;
    flags.keep_field_parity = keep_parity;
    flags.field_doubling = doubling;
    return flags;
}

}  // namespace frc::frontend
