// Output throughput of the library against plain memcpy of the same bytes, measured side by side.
// Run by hand (see the "Performance" section of README.md); never part of the test suite.
#include <benchmark/benchmark.h>

#include "bench/cases.h"
#include "bench/measure.h"
#include "picture/fourcc.h"

namespace {

constexpr frc::bench::BenchFormat kFormats[] = {
    {"I420_1080p", frc::fourcc("I420"), 1920, 1080},
    {"I420_2160p", frc::fourcc("I420"), 3840, 2160},
    {"v210_1080p", frc::fourcc("v210"), 1920, 1080},
    {"P010_1080p", frc::fourcc("P010"), 1920, 1080},
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const auto& format : kFormats) frc::bench::register_interface_cases(format);
    for (const auto& format : kFormats) frc::bench::register_copy_cases(format);
    frc::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
