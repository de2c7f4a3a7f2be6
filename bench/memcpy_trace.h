#pragma once

#include <cstddef>
#include <vector>

namespace frc::bench {

// One memcpy call: where to, where from, how many bytes.
struct CopyCall {
    void* dst;
    const void* src;
    std::size_t bytes;
};

// While a trace is open, every memcpy call of the program, the library's included, is appended
// to `sink`. The benchmark is linked with --wrap=memcpy so that the calls pass through here; with
// no trace open the wrapper is one test and a jump, paid alike by the library and the baseline.
void begin_trace(std::vector<CopyCall>* sink);
void end_trace();

}  // namespace frc::bench
