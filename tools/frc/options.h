#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace frc::tool {

// The library's flags as given on the command line.
struct FlagArguments {
    bool progressive = false;
    bool whole_frames = false;
    bool keep_field_parity = false;
    bool field_doubling = false;
    bool bff = false;
    bool tff = false;
};

// frc [options] INPUT OUTPUT
struct ConvertArguments {
    std::string input;
    std::string output;
    std::string rate;     // empty: not given
    std::string in_rate;  // empty: not given
    bool raw = false;
    std::string fourcc;
    std::string size;
    std::int32_t in_stride = 0;
    std::int32_t out_stride = 0;
    bool in_bottom_up = false;
    bool out_bottom_up = false;
    FlagArguments flags;
    std::string timestamps;
    std::string timings;
    bool quiet = false;
};

// frc cadence [options]
struct CadenceArguments {
    std::string in_rate = "24000/1001";
    std::string rate = "30000/1001";
    std::optional<std::int64_t> frames;
    FlagArguments flags;
    std::string timestamps;
    std::string svg;
};

// frc demo [options]
struct DemoArguments {
    std::string output = "frc-demo.y4m";
    std::int64_t frames = 48;
    std::string size = "640x360";
    std::string in_rate = "24000/1001";
    std::string rate = "30000/1001";
    FlagArguments flags;
    bool quiet = false;
};

}  // namespace frc::tool
