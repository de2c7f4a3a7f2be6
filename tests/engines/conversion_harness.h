#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "engines/frame_rate.h"
#include "engines/frc_engine_x.h"
#include "tests/support/recording_stream.h"

namespace frc::test {

struct ConversionFlags {
    bool progressive_input = false;
    bool whole_frames = false;
    bool bottom_field_first = false;
    bool keep_field_parity = false;
};

// The picture the conversion tests use unless they need another: tiny, three planes, even line
// counts in every plane, chroma lines of four bytes.
struct TinyPicture {
    std::int32_t width = 8;
    std::int32_t height = 8;
    std::int32_t in_stride = 8;
    std::int32_t out_stride = 8;
    std::uint32_t fourcc = 0x30323449;  // "I420"
    bool in_bottom_up = false;
    bool out_bottom_up = false;
};

frc_v_settings conversion_settings(RatePair in, RatePair out, ConversionFlags flags = {},
                                   TinyPicture picture = {});

// What an output picture shows, decoded from its tagged lines: "F3 whole" when it is input
// frame 3 line for line, otherwise the source of its even lines and then of its odd lines, each
// an input frame and the parity of that frame's lines ("F1 odd, F2 even"). Anything else is
// described as the first line that fits no such reading.
std::string describe_output(const PictureDesc& output, const std::vector<std::uint8_t>& picture,
                            const PictureDesc& input, std::uint32_t frames);

// One conversion engine on a recording stream, reset and configured as the instance does it.
// Input frame k carries the tags of frame k.
class ConversionRun {
  public:
    explicit ConversionRun(const frc_v_settings& settings);

    // Hands input frame k to the engine with `times`, completed in place.
    std::int32_t put(std::uint32_t k, frc_frame_times& times);
    // The same with a fresh record; answers the record as the engine left it.
    frc_frame_times put(std::uint32_t k, std::int32_t time_mode, std::int64_t start = 0,
                        std::int64_t stop = 0);

    // BeginUpdate and Configure, as an update of the settings does; the descriptions follow.
    bool reconfigure(const frc_v_settings& settings);
    // Refuses the get_buffer calls with these numbers (counted from 0).
    void refuse_requests(std::vector<std::size_t> requests);

    std::size_t output_count() const { return recording.frames().size(); }
    std::string content(std::size_t output) const;
    std::vector<std::string> contents() const;
    std::pair<std::int64_t, std::int64_t> times(std::size_t output) const;
    std::vector<std::pair<std::int64_t, std::int64_t>> all_times() const;

    RecordingStream recording;
    FRC_EngineX engine;
    PictureDesc input{};
    PictureDesc output{};
    std::uint32_t frames_put = 0;  // one more than the highest frame number handed over

  private:
    const std::vector<std::uint8_t>& picture_of(std::uint32_t k);
    std::map<std::uint32_t, std::vector<std::uint8_t>> pictures_;
};

}  // namespace frc::test
