#include "api/messages.h"

namespace frc {
namespace {

constexpr char kProductName[] = "Brisklow";
constexpr char kVersionText[] = FRC_VERSION_TEXT;
#if defined(_WIN32)
constexpr char kPlatformText[] = "Windows 64bit";
#else
constexpr char kPlatformText[] = "Linux 64bit";
#endif

}  // namespace

const char* settings_problem_text(SettingsProblem problem) {
    switch (problem) {
        case SettingsProblem::kNone:
            return nullptr;
        case SettingsProblem::kLayout:
            return "Incorrect FOURCC.";
        case SettingsProblem::kStride:
            return "Incorrect stride.";
        case SettingsProblem::kRate:
            return "Incorrect frame rate.";
    }
    return nullptr;
}

void announce_creation(const frc_callbacks& callbacks) {
    callbacks.print_info(callbacks.context, "Creating %s Frame Rate Converter ...", kProductName);
    callbacks.print_info(callbacks.context, "  Version:  %s", kVersionText);
    callbacks.print_info(callbacks.context, "  Platform: %s", kPlatformText);
}

}  // namespace frc
