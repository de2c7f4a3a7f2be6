/*
 * Turns the host's settings into picture layouts and wraps the stream calls that deliver one
 * output frame: request a buffer, commit it once filled, then announce its times and its end.
 * Request and commit both use the size that load_pictures derives, so that must run first.
 */
#include "engines/base_engine.h"

namespace frc {

void BaseEngine::load_pictures(const frc_v_settings& settings) {
    input = {settings.width, settings.height, settings.in_stride, settings.fourcc,
             settings.in_bottom_up != 0};
    // Both pictures share one fourcc; only stride and line order can differ.
    output = {settings.width, settings.height, settings.out_stride, settings.fourcc,
              settings.out_bottom_up != 0};
    input_geometry = picture_geometry(input);
    output_geometry = picture_geometry(output);
}

std::uint8_t* BaseEngine::request_output() {
    return static_cast<std::uint8_t*>(stream->get_buffer(stream, output_geometry.size));
}

void BaseEngine::commit_output() {
    stream->commit_buffer(stream, output_geometry.size);
}

void BaseEngine::announce_times(std::int64_t start, std::int64_t stop) {
    frc_frame_times times{start, stop, 0, 0};
    stream->send_info(stream, 0, FRC_INFO_SAMPLE_TIMES, &times, sizeof times);
}

void BaseEngine::announce_frame_end() {
    // The record carries nothing, but hosts may expect a valid pointer.
    std::uint8_t nothing = 0;
    stream->send_info(stream, 0, FRC_INFO_FRAME_END, &nothing, 0);
}

}  // namespace frc
