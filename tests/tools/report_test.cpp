/*
 * Pins the exact text frc shows about a conversion: times in seconds, rows of the timings file,
 * the summary, frame rates, the cadence table and the progress line. The frames and counts are
 * made by hand, so no clip is converted. Whole strings are compared, so a change of spacing or
 * wording in the formatters fails here too.
 */
#include "frc/report.h"

#include <gtest/gtest.h>

#include "frc/progress.h"
#include "frontend/counters.h"

namespace frc::tool {

using frontend::ConvertedFrame;
using frontend::FieldSource;
namespace {

// Frames lie end to end, 400000 ticks (0.04 s) each: index 2 runs from 800000 to 1200000. A source
// is an input frame and a field, 0 for even and 1 for odd.
ConvertedFrame frame(std::int64_t index, FieldSource even, FieldSource odd) {
    return {index, index * 400000, (index + 1) * 400000, {even, odd}};
}

TEST(Report, SecondsAreExactTicks) {
    EXPECT_EQ(seconds_text(0), "0.0000000");
    EXPECT_EQ(seconds_text(333667), "0.0333667");
    EXPECT_EQ(seconds_text(100100000), "10.0100000");
    // The whole seconds of -5 ticks are 0, which carries no sign, so the minus has to be written
    // separately.
    EXPECT_EQ(seconds_text(-5), "-0.0000005");
}

TEST(Report, TimingsLineNamesBothSources) {
    EXPECT_EQ(TimingsWriter::line(frame(2, {1, 1}, {2, 0})),
              "2,800000,1200000,0.0800000,0.1200000,1,odd,2,even,woven");
    // Whole means both fields come from the same input frame, each in its own place; the row above
    // mixes frames 1 and 2 and is woven.
    EXPECT_EQ(TimingsWriter::line(frame(0, {0, 0}, {0, 1})),
              "0,0,400000,0.0000000,0.0400000,0,even,0,odd,whole");
}

TEST(Report, SummaryNamesEveryKindOfFrame) {
    frontend::Counters counters;
    counters.in = 5;
    counters.out = 4;
    counters.whole = 2;
    counters.woven = 1;
    counters.dropped = 2;
    // The one-field count is what remains: 4 - 2 - 1 = 1. With two woven frames it is 0 and its
    // words disappear.
    EXPECT_EQ(summary_text(counters),
              "5 input frames, 4 output frames (2 whole copies, 1 woven, 1 from one field), 2 "
              "input frames dropped");
    counters.woven = 2;
    EXPECT_EQ(summary_text(counters),
              "5 input frames, 4 output frames (2 whole copies, 2 woven), 2 input frames dropped");
}

TEST(Report, FramesPerSecondAsPeopleWriteThem) {
    EXPECT_EQ(format_fps({30000, 1001}), "29.97");
    // Up to three decimals, with zeros at the end dropped.
    EXPECT_EQ(format_fps({24000, 1001}), "23.976");
    EXPECT_EQ(format_fps({25, 1}), "25");
    EXPECT_EQ(format_fps({25, 2}), "12.5");
}

TEST(Report, CadenceTableStopsAtTheLimit) {
    const std::string table =
        cadence_table({frame(0, {0, 0}, {0, 1}), frame(1, {1, 1}, {-1, 0})}, 1);
    EXPECT_EQ(table,
              "  out        start         stop  even lines   odd lines\n"
              "    0            0       400000  F0 even      F0 odd       whole\n");
    // Input frame -1 stands for no known source and shows as a question mark.
    EXPECT_NE(cadence_table({frame(1, {1, 1}, {-1, 0})}, 5).find("F1 odd       ?"),
              std::string::npos);
}

TEST(Report, ProgressLineShowsRemainingTimeWhenTheLengthIsKnown) {
    // 100 frames in 2 s are 50 fps, so the 300 still to come take 6 s.
    EXPECT_EQ(Progress::line(100, 125, 2.0, 400),
              "frc: 100 frames in, 125 out, 50.0 fps, 0:02 elapsed, 0:06 left");
    EXPECT_EQ(Progress::line(100, 125, 2.0, std::nullopt),
              "frc: 100 frames in, 125 out, 50.0 fps, 0:02 elapsed");
    // Without a measured speed there is nothing to divide by, so the time left is omitted though
    // the length is known.
    EXPECT_EQ(Progress::line(0, 0, 0.0, 400), "frc: 0 frames in, 0 out, 0.0 fps, 0:00 elapsed");
    EXPECT_EQ(Progress::line(10, 10, 3725.0, std::nullopt),
              "frc: 10 frames in, 10 out, 0.0 fps, 1:02:05 elapsed");
}

}  // namespace
}  // namespace frc::tool
