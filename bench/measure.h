#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace frc::bench {

// Output delivered so far.
struct Tally {
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;
};

// Something that makes output pictures, a cycle at a time, the same work in every cycle once it
// has run twice.
class Workload {
  public:
    virtual ~Workload() = default;
    virtual void run_cycle() = 0;
    virtual Tally delivered() const = 0;
    // True for an address inside one of the output pictures.
    virtual bool is_output(const void* address) const = 0;
};

// The share of the baseline's speed that each kind of output must reach.
inline constexpr double kWholeFrameGoal = 0.9;  // every output line copied from one frame
inline constexpr double kFieldGoal = 0.8;       // woven or line-doubled output

// Times the workload against its baselines, side by side in every iteration. One cycle is traced
// first; the baseline is plain memcpy of the trace's copies into output pictures (the bytes
// written, in the same blocks), and a second replay makes every copy the library made (history
// and temporary copies included). The counters:
//   fps, GBps        output frames and output bytes per second of the library
//   base_GBps        output bytes per second of the baseline
//   ratio            library over baseline, per output frame: the figure the goal is set for
//   same_copies      library over the replay of all its copies: the cost of everything but copying
//   of_block_copy    library over one memcpy per output picture: how near the machine's limit
//   copied           bytes the library copies per output byte
//   copies_per_frame memcpy calls per output frame
//   goal             the ratio to reach
void measure(benchmark::State& state, Workload& workload, double goal);

// The console report followed by one table of the ratios (medians when repeated).
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // Colour only on a terminal, so a saved report reads as plain text.
    SummaryReporter();
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

  private:
    struct Row {
        std::string name;
        benchmark::UserCounters counters;
    };
    std::vector<Row> rows_;
};

}  // namespace frc::bench
