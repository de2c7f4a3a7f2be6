// The six functions of the public header. Each checks its pointers first and then runs a body
// that lets no exception out: a failure of any kind becomes the function's failure result.

#include <memory>
#include <new>

#include "api/callbacks.h"
#include "api/frame_check.h"
#include "api/instance.h"
#include "api/messages.h"
#include "api/settings_check.h"
#include "bk_trans_video_framerate.h"
#include "engines/engine_factory.h"

namespace {

constexpr std::int32_t kDone = 0;
constexpr std::int32_t kFailed = 1;

frc_out_video* create_instance(const frc_callbacks* callbacks, const frc_v_settings* settings) {
    const frc_callbacks working = frc::working_callbacks(callbacks);
    if (settings == nullptr) {
        working.print_error(working.context, frc::kWrongSettingsPointer);
        return nullptr;
    }
    const bool field_doubling = settings->field_doubling != 0;
    const frc::SettingsProblem problem = frc::check_settings(*settings, field_doubling);
    if (problem != frc::SettingsProblem::kNone) {
        working.print_error(working.context, frc::settings_problem_text(problem));
        return nullptr;
    }
    std::unique_ptr<frc_out_video> instance(new (std::nothrow)
                                                frc_out_video{working, nullptr, field_doubling});
    if (!instance) return nullptr;
    frc::announce_creation(instance->callbacks);
    instance->engine = frc::make_engine(field_doubling);
    if (!instance->engine) return nullptr;
    instance->engine->Reset();
    if (!instance->engine->Configure(*settings)) return nullptr;
    return instance.release();
}

}  // namespace

extern "C" {

FRC_EXPORT frc_out_video* FRC_CALL FRCOutVideoNew(const frc_callbacks* callbacks,
                                                  const frc_v_settings* settings) {
    try {
        return create_instance(callbacks, settings);
    } catch (...) {
        return nullptr;
    }
}

FRC_EXPORT void FRC_CALL FRCOutVideoFree(frc_out_video* instance) {
    delete instance;
}

FRC_EXPORT std::int32_t FRC_CALL FRCOutVideoInit(frc_out_video* instance, frc_out_stream* stream) {
    if (instance == nullptr || stream == nullptr) return kFailed;
    try {
        instance->engine->attach_stream(stream);
        instance->engine->Reset();
        return kDone;
    } catch (...) {
        return kFailed;
    }
}

FRC_EXPORT std::int32_t FRC_CALL FRCOutVideoDone(frc_out_video* instance, std::int32_t /*abort*/) {
    // Nothing is flushed: a run ends where its last frame left it.
    return instance == nullptr ? kFailed : kDone;
}

FRC_EXPORT std::int32_t FRC_CALL FRCOutVideoPutFrame(frc_out_video* instance, const void* data,
                                                     std::int32_t size, frc_frame_times* times) {
    if (instance == nullptr || data == nullptr || times == nullptr) return kFailed;
    try {
        frc::BaseEngine& engine = *instance->engine;
        if (!frc::frame_acceptable(engine, size, *times)) return kFailed;
        return engine.PutFrame(static_cast<const std::uint8_t*>(data), size, times);
    } catch (...) {
        return kFailed;
    }
}

FRC_EXPORT std::int32_t FRC_CALL FRCOutVideoUpdateSettings(frc_out_video* instance,
                                                           const frc_v_settings* settings) {
    if (instance == nullptr || settings == nullptr) return kFailed;
    try {
        // A record the engine could not run with is refused before the engine is touched, so
        // it goes on with its old settings.
        if (frc::check_settings(*settings, instance->field_doubling) !=
            frc::SettingsProblem::kNone) {
            return kFailed;
        }
        instance->engine->BeginUpdate();
        return instance->engine->Configure(*settings) ? kDone : kFailed;
    } catch (...) {
        return kFailed;
    }
}

}  // extern "C"
