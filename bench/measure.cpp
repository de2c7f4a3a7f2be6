/*
 * Compares a workload's speed with replays of its own memcpy calls. After a warm-up, one traced
 * cycle supplies three yardsticks: the copies that land in output pictures, all the copies, and
 * one block copy per output picture. Every benchmark iteration then times one live cycle and the
 * three yardsticks in turn, and the summed times become counters. The reporter keeps those
 * counters run by run and prints them as a table at the end, looking them up by name, so a counter
 * renamed on one side must be renamed on the other.
 */
#include "bench/measure.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/cases.h"
#include "bench/copy_replay.h"
#include "bench/memcpy_trace.h"

namespace frc::bench {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

void measure(benchmark::State& state, Workload& workload, const Goal& goal) {
    // Two cycles fill the history and make every buffer, so the trace sees the steady state.
    workload.run_cycle();
    workload.run_cycle();

    std::vector<CopyCall> calls;
    const Tally before = workload.delivered();
    // The sink is a local vector, so the trace has to be closed before the vector is read or goes
    // out of scope.
    begin_trace(&calls);
    workload.run_cycle();
    end_trace();
    const Tally after = workload.delivered();
    const std::uint64_t traced_frames = after.frames - before.frames;
    // Guards the divisions by traced_frames below; returning here leaves the run without counters.
    if (traced_frames == 0) {
        state.SkipWithError("the workload delivered no output frame");
        return;
    }
    std::vector<CopyCall> output_calls;
    for (const CopyCall& call : calls) {
        if (workload.is_output(call.dst)) output_calls.push_back(call);
    }
    const CopyReplay baseline(output_calls);
    const CopyReplay all_copies(calls);
    baseline.run();
    all_copies.run();
    // The machine's limit: each output picture one block, copied from distinct input pictures.
    const std::size_t picture_bytes = (after.bytes - before.bytes) / traced_frames;
    std::vector<std::vector<std::uint8_t>> block_sources(kInputPictures);
    std::vector<std::vector<std::uint8_t>> block_outputs(kOutputPictures);
    // Filling the blocks touches their pages now, which keeps first-touch page faults out of the
    // timed copies.
    for (auto& block : block_sources) block.assign(picture_bytes, 1);
    for (auto& block : block_outputs) block.assign(picture_bytes, 2);
    const auto copy_blocks = [&] {
        for (std::uint64_t i = 0; i < traced_frames; ++i) {
            std::memcpy(block_outputs[i % kOutputPictures].data(),
                        block_sources[i % kInputPictures].data(), picture_bytes);
        }
    };

    double library_time = 0;
    double baseline_time = 0;
    double all_copies_time = 0;
    double block_time = 0;
    std::uint64_t library_frames = 0;
    std::uint64_t library_bytes = 0;
    for (auto _ : state) {
        const Tally start = workload.delivered();
        auto t = Clock::now();
        workload.run_cycle();
        const double elapsed = seconds_since(t);
        const Tally end = workload.delivered();
        library_time += elapsed;
        library_frames += end.frames - start.frames;
        library_bytes += end.bytes - start.bytes;
        // Only the library's cycle is handed over as the iteration time; the replays that follow
        // are summed separately.
        state.SetIterationTime(elapsed);

        t = Clock::now();
        baseline.run();
        baseline_time += seconds_since(t);

        t = Clock::now();
        all_copies.run();
        all_copies_time += seconds_since(t);

        t = Clock::now();
        copy_blocks();
        block_time += seconds_since(t);
    }

    const auto iterations = static_cast<double>(state.iterations());
    // Each replay repeats the one traced cycle, so its frame total is a product, while the
    // library's total is read from its tallies.
    const double baseline_frames = static_cast<double>(traced_frames) * iterations;
    const double library_fps = static_cast<double>(library_frames) / library_time;
    state.counters["fps"] = library_fps;
    state.counters["GBps"] = static_cast<double>(library_bytes) / library_time / 1e9;
    state.counters["base_GBps"] =
        static_cast<double>(baseline.bytes()) * iterations / baseline_time / 1e9;
    // For example, 50 library frames in 0.5 s against 50 baseline frames in 0.4 s give 100 / 125 =
    // 0.8.
    state.counters["ratio"] = library_fps / (baseline_frames / baseline_time);
    state.counters["same_copies"] = library_fps / (baseline_frames / all_copies_time);
    state.counters["of_block_copy"] = library_fps / (baseline_frames / block_time);
    state.counters["copied"] =
        static_cast<double>(all_copies.bytes()) / static_cast<double>(baseline.bytes());
    state.counters["copies_per_frame"] =
        static_cast<double>(all_copies.calls()) / static_cast<double>(traced_frames);
    state.counters["goal"] = goal.minimum;
    state.counters["target"] = goal.target;
    state.counters["goal_same_copies"] = goal.figure == Goal::Figure::kSameCopies ? 1 : 0;
}

SummaryReporter::SummaryReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        // A run stopped by SkipWithError has no figures to tabulate.
        if (run.error_occurred) continue;
        // With repetitions only the median aggregate becomes a row, so five repetitions of a case
        // add one row, not five.
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (single || run.aggregate_name == "median") {
            rows_.push_back({run.run_name.function_name, run.counters});
        }
    }
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    auto& out = GetOutputStream();
    char line[256];
    // The header and the row format below share their column widths, so change both together.
    std::snprintf(line, sizeof line, "\n%-42s %8s %7s %9s %6s %11s %10s %7s  %-11s %5s %6s %4s\n",
                  "case", "fps", "GB/s", "base GB/s", "ratio", "same copies", "block copy",
                  "copied", "judged by", "goal", "target", "met");
    out << line;
    for (const Row& row : rows_) {
        const auto value = [&row](const char* key) {
            // The lookup inserts nothing, and an absent counter reads as 0.
            const auto found = row.counters.find(key);
            return found == row.counters.end() ? 0.0 : found->second.value;
        };
        const bool by_same_copies = value("goal_same_copies") != 0;
        const double figure = by_same_copies ? value("same_copies") : value("ratio");
        // The verdict uses the unrounded figure: 0.896 prints as 0.90 yet misses a goal of 0.9.
        // The target is printed but not tested.
        std::snprintf(line, sizeof line,
                      "%-42s %8.1f %7.2f %9.2f %6.2f %11.2f %10.2f %7.2f  %-11s %5.2f %6.2f %4s\n",
                      row.name.c_str(), value("fps"), value("GBps"), value("base_GBps"),
                      value("ratio"), value("same_copies"), value("of_block_copy"), value("copied"),
                      by_same_copies ? "same copies" : "ratio", value("goal"), value("target"),
                      figure >= value("goal") ? "yes" : "NO");
        out << line;
    }
}

}  // namespace frc::bench
