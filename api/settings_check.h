#pragma once

#include "bk_trans_video_framerate.h"

namespace frc {

// What makes a settings record unusable, in the order the checks are made.
enum class SettingsProblem {
    kNone,
    kLayout,  // width, height and fourcc do not make a picture with one of the strides
    kStride,  // a stride is not positive, or the format does not take it as a line length
    kRate,    // a rate pair that the engine reads gives no usable frame duration
};

// The one check of a settings record, made before an engine sees it, at creation and at every
// update alike. `field_doubling` names the engine that will read the record: the field-doubling
// engine reads only the input rate, the conversion engine both rates.
SettingsProblem check_settings(const frc_v_settings& settings, bool field_doubling);

}  // namespace frc
