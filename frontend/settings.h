#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bk_trans_video_framerate.h"
#include "frontend/rate.h"
#include "picture/picture_layout.h"

namespace frc::frontend {

// The library's flags as the command line sets them.
struct ConversionFlags {
    bool progressive = false;
    bool whole_frames = false;  // only with progressive, as in the library
    bool keep_field_parity = false;
    bool field_doubling = false;
    std::optional<bool> bottom_field_first;  // unset: from the input, else top field first
};

// The picture on both sides of the conversion.
struct PictureFormat {
    std::uint32_t fourcc = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t in_stride = 0;   // 0: the format's own line length
    std::int32_t out_stride = 0;  // 0: the format's own line length
    bool in_bottom_up = false;
    bool out_bottom_up = false;
};

// The layout of the input (or output) picture. Throws an Error explaining why when the
// library cannot hold such a picture.
PictureLayout input_layout(const PictureFormat& format);
// The layouts of the input and the output picture of settings that the library took.
PictureLayout input_layout(const frc_v_settings& settings);
PictureLayout output_layout(const frc_v_settings& settings);
PictureLayout output_layout(const PictureFormat& format);

// The library's settings. The strides are always given (the library sizes pictures by them), so
// a stride of 0 becomes the format's own line length. `output` is not read for field doubling.
frc_v_settings make_settings(Rate input, std::optional<Rate> output, const ConversionFlags& flags,
                             const PictureFormat& format);

// The settings of a conversion that only the tracer runs (frc cadence): these rates and flags,
// and the tracer's own picture, since no video goes through.
frc_v_settings cadence_settings(Rate input, std::optional<Rate> output,
                                const ConversionFlags& flags);

// The settings a conversion gives the library. Every frame reaches the library with its times
// (on the input's grid, or its own), and at equal input and output rate pairs the library would
// pass such frames through as they are, irregular times and all. So the input pair is written
// doubled (60000/2002 for 30000/1001): the same rate, the same durations, but a different pair,
// and the library re-times the frames onto the output grid. Throws an Error where the doubled
// pair does not fit 32 bits.
frc_v_settings library_settings(const frc_v_settings& settings);

// The rate of the output: the output rate, or twice the input rate for field doubling.
Rate output_rate(const frc_v_settings& settings);

// The interlacing of the output as a YUV4MPEG2 I tag: 'p' when every output frame is one whole
// input frame or one field line-doubled, otherwise the field order of the woven frames.
char output_interlace(const frc_v_settings& settings);

}  // namespace frc::frontend
