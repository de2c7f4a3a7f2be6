#pragma once

#include <cstdint>
#include <memory>

#include "bk_trans_video_framerate.h"
#include "engines/picture_desc.h"
#include "tests/support/recording_stream.h"

namespace frc::test {

// The host's side of an instance: created by FRCOutVideoNew, released by FRCOutVideoFree.
struct FreeInstance {
    void operator()(frc_out_video* instance) const { FRCOutVideoFree(instance); }
};
using Instance = std::unique_ptr<frc_out_video, FreeInstance>;

// Field doubling at 25 frames per second of the given picture, top line first on both sides;
// the output rate is left 0, as that engine never reads it.
frc_v_settings field_doubling_settings(std::uint32_t fourcc, std::int32_t width,
                                       std::int32_t height, std::int32_t in_stride,
                                       std::int32_t out_stride);

// The pictures as the engines describe them.
PictureDesc input_desc(const frc_v_settings& settings);
PictureDesc output_desc(const frc_v_settings& settings);

// An instance made without callbacks and attached to `stream`; null (with a test failure) when
// creation or the attachment fails.
Instance attached_instance(const frc_v_settings& settings, RecordingStream& stream);

inline frc_frame_times frame_times(std::int64_t start, std::int64_t stop, std::int32_t mode) {
    return {start, stop, mode, 0};
}

}  // namespace frc::test
