#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "frontend/settings.h"

namespace frc::tool {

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
    frontend::ConversionFlags flags;
    std::string timestamps;
    std::string timings;
    std::string from;  // empty: not given
    std::string to;    // empty: not given
    bool quiet = false;
};

// frc cadence [options]
struct CadenceArguments {
    std::string in_rate = "24000/1001";
    std::string rate = "30000/1001";
    std::optional<std::int64_t> frames;
    frontend::ConversionFlags flags;
    std::string timestamps;
    std::string svg;
    std::string from;  // empty: not given
    std::string to;    // empty: not given
};

// frc demo [options]
struct DemoArguments {
    std::string output = "frc-demo.y4m";
    std::int64_t frames = 48;
    std::string size = "640x360";
    std::string in_rate = "24000/1001";
    std::string rate = "30000/1001";
    frontend::ConversionFlags flags;
    bool quiet = false;
};

}  // namespace frc::tool
