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

// What a case must reach, and by which of its figures. A copy routine, pass-through or field
// doubling does nothing but the copies of its output, so it is judged by its ratio to plain
// memcpy of the same bytes. A conversion copies each frame it keeps into its history as well,
// by contract, which no baseline of output copies can show: it is judged against the replay of
// all its copies (same copies), which leaves the cost of everything but copying.
struct Goal {
    enum class Figure { kRatio, kSameCopies };
    Figure figure;
    double minimum;  // below this the case fails
    double target;   // what the code aims for
};
inline constexpr Goal kCopyGoal{Goal::Figure::kRatio, 0.9, 0.9};
inline constexpr Goal kConversionGoal{Goal::Figure::kSameCopies, 0.85, 0.95};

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
//   goal, target     the minimum and the aim of the figure the case is judged by
//   goal_same_copies 1 when that figure is same_copies, 0 for ratio
void measure(benchmark::State& state, Workload& workload, const Goal& goal);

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
