#include "engines/fd_engine.h"

#include <algorithm>
#include <cassert>

#include "engines/frame_rate.h"
#include "picture/picture_copy.h"

namespace frc {

bool FD_Engine::Configure(const frc_v_settings& settings) {
    load_pictures(settings);
    // The half is rounded before it is doubled, so both output frames of a completed input
    // frame last exactly the same number of ticks.
    const std::int64_t half = half_frame_duration({settings.in_rate_num, settings.in_rate_den});
    assert(half >= 1);
    input_duration = 2 * half;
    bottom_field_first = settings.bottom_field_first != 0;
    return true;
}

void FD_Engine::Reset() {
    last_time = 0;
}

void FD_Engine::complete_times(frc_frame_times& times) {
    switch (times.time_mode) {
        case FRC_TIME_MODE_NONE:
            times.start = last_time;
            [[fallthrough]];
        case FRC_TIME_MODE_START:
            // No drift correction: every completed frame lasts exactly input_duration.
            times.stop = times.start + input_duration;
            [[fallthrough]];
        case FRC_TIME_MODE_BOTH:
            last_time = std::max(last_time, times.stop);
            break;
        default:
            // Times of an unknown mode are used as given and do not move the running time.
            break;
    }
}

bool FD_Engine::deliver_field_picture(const std::uint8_t* data, const frc_frame_times& times,
                                      int k) {
    std::uint8_t* buffer = request_output();
    if (buffer == nullptr) return false;
    // Field 0 is the even lines, field 1 the odd lines; the earlier field goes out first.
    const std::uint32_t field = static_cast<std::uint32_t>(k) ^ (bottom_field_first ? 1u : 0u);
    copy_field_planes(buffer, output_geometry.map, data, data, input_geometry.map, field, field);
    commit_output();
    // Each half truncates toward zero, so for an odd span the second output frame ends one
    // tick before the input frame does.
    const std::int64_t span = times.stop - times.start;
    const std::int64_t start = times.start + (k * span) / 2;
    announce_times(start, start + span / 2);
    announce_frame_end();
    return true;
}

std::int32_t FD_Engine::PutFrame(const std::uint8_t* data, std::int32_t /*size*/,
                                 frc_frame_times* times) {
    complete_times(*times);
    // A refused buffer ends the frame: its remaining field picture is never produced.
    for (int k = 0; k < 2; ++k) {
        if (!deliver_field_picture(data, *times, k)) break;
    }
    return 0;
}

}  // namespace frc
