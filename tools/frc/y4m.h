#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/rate.h"
#include "picture/picture_layout.h"

namespace frc::tool {

// The stream header of a YUV4MPEG2 file: "YUV4MPEG2" and blank-separated tags up to a newline.
struct Y4mHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<frontend::Rate> rate;  // F; required unless the rate is given otherwise
    char interlace = 0;                  // I: 'p', 't', 'b', 'm' or '?'; 0 when absent
    std::string aspect;                  // A as written ("1:1"), empty when absent
    std::string colorspace;              // C as written, empty when absent (then 420jpeg)
    std::vector<std::string> extra;      // X tags and tags of unknown letters, whole, in order
};

inline constexpr std::string_view kY4mSignature = "YUV4MPEG2";
inline constexpr std::string_view kY4mFrameMarker = "FRAME";
// Longest stream or frame header line read before the input is called broken.
inline constexpr std::size_t kMaxY4mHeaderLength = 64 * 1024;

// Parses and validates a stream header line given without its newline. Throws a Failure
// naming the faulty tag.
Y4mHeader parse_y4m_header(std::string_view line);

// The header line with its newline: W, H, F, I, A, C in that order, then the extra tags.
std::string format_y4m_header(const Y4mHeader& header);

// True for a frame header line without its newline: "FRAME" alone or followed by parameters.
bool is_y4m_frame_header(std::string_view line);

// The library's colour format code for a colour space name ("420mpeg2", "444p10", "mono16");
// the empty name is 420jpeg, the format's default. Throws a Failure naming the supported
// colour spaces otherwise.
std::uint32_t colorspace_fourcc(std::string_view name);

// The supported colour space names, blank-separated.
std::string supported_colorspaces();

// The layout of one frame of the stream: planes packed line after line, as YUV4MPEG2 stores them.
// Throws a Failure when the size is one that the colour space cannot hold in the library's
// formats (an odd width in 4:2:0, for instance).
PictureLayout y4m_frame_layout(const Y4mHeader& header);

}  // namespace frc::tool
