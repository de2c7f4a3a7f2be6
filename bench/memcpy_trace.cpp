#include "bench/memcpy_trace.h"

namespace {

std::vector<frc::bench::CopyCall>* trace_sink = nullptr;

}  // namespace

extern "C" void* __real_memcpy(void* dst, const void* src, std::size_t bytes);

extern "C" void* __wrap_memcpy(void* dst, const void* src, std::size_t bytes) {
    if (trace_sink != nullptr) {
        // The vector may itself copy while it grows; those copies are not the library's.
        std::vector<frc::bench::CopyCall>* sink = trace_sink;
        trace_sink = nullptr;
        sink->push_back({dst, src, bytes});
        trace_sink = sink;
    }
    return __real_memcpy(dst, src, bytes);
}

namespace frc::bench {

void begin_trace(std::vector<CopyCall>* sink) {
    sink->clear();
    sink->reserve(1 << 16);
    trace_sink = sink;
}

void end_trace() {
    trace_sink = nullptr;
}

}  // namespace frc::bench
