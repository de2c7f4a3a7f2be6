#include "api/settings_check.h"

#include "engines/frame_rate.h"
#include "engines/picture_desc.h"
#include "picture/picture_layout.h"

namespace frc {
namespace {

bool picture_with_stride(const frc_v_settings& settings, std::int32_t stride) {
    PictureLayout layout;
    return get_picture_layout(&layout, static_cast<std::uint32_t>(settings.width),
                              static_cast<std::uint32_t>(settings.height), settings.fourcc,
                              stride) == 0;
}

// The engines size and address pictures by the stride alone, so a stride must itself pass the
// layout rules as a width: a zero picture size would leave nothing to write into.
bool usable_stride(const frc_v_settings& settings, std::int32_t stride) {
    return stride > 0 &&
           picture_size({settings.width, settings.height, stride, settings.fourcc, false}) != 0;
}

bool usable_rates(const frc_v_settings& settings, bool field_doubling) {
    const RatePair input{settings.in_rate_num, settings.in_rate_den};
    if (field_doubling) return usable_field_doubling_rate(input);
    return usable_conversion_rate(input) &&
           usable_conversion_rate({settings.out_rate_num, settings.out_rate_den});
}

}  // namespace

SettingsProblem check_settings(const frc_v_settings& settings, bool field_doubling) {
    if (!picture_with_stride(settings, settings.in_stride) ||
        !picture_with_stride(settings, settings.out_stride)) {
        return SettingsProblem::kLayout;
    }
    if (!usable_stride(settings, settings.in_stride) ||
        !usable_stride(settings, settings.out_stride)) {
        return SettingsProblem::kStride;
    }
    if (!usable_rates(settings, field_doubling)) return SettingsProblem::kRate;
    return SettingsProblem::kNone;
}

}  // namespace frc
