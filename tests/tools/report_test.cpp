#include "frc/report.h"

#include <gtest/gtest.h>

#include "frc/progress.h"
#include "frontend/cadence.h"
#include "frontend/statistics.h"

namespace frc::tool {
namespace {

ConvertedFrame frame(std::int64_t index, FieldSource even, FieldSource odd) {
    return {index, index * 400000, (index + 1) * 400000, {even, odd}};
}

TEST(Report, SecondsAreExactTicks) {
    EXPECT_EQ(seconds_text(0), "0.0000000");
    EXPECT_EQ(seconds_text(333667), "0.0333667");
    EXPECT_EQ(seconds_text(100100000), "10.0100000");
    EXPECT_EQ(seconds_text(-5), "-0.0000005");
}

TEST(Report, TimingsLineNamesBothSources) {
    EXPECT_EQ(TimingsWriter::line(frame(2, {1, 1}, {2, 0})),
              "2,800000,1200000,0.0800000,0.1200000,1,odd,2,even,woven");
    EXPECT_EQ(TimingsWriter::line(frame(0, {0, 0}, {0, 1})),
              "0,0,400000,0.0000000,0.0400000,0,even,0,odd,whole");
}

TEST(Report, StatisticsCountWholeWovenAndDropped) {
    Statistics statistics;
    statistics.add(frame(0, {0, 0}, {0, 1}));  // whole
    statistics.add(frame(1, {1, 0}, {1, 0}));  // one field on both parities
    statistics.add(frame(2, {1, 1}, {3, 0}));  // frame 2 is never shown
    statistics.add(frame(3, {3, 0}, {3, 1}));
    EXPECT_EQ(statistics.output_frames(), 4);
    EXPECT_EQ(statistics.whole(), 2);
    EXPECT_EQ(statistics.woven(), 2);
    EXPECT_EQ(statistics.dropped(5), 2);  // frames 2 and 4
    EXPECT_EQ(statistics.summary(5),
              "5 input frames, 4 output frames (2 whole copies, 2 woven), 2 input frames dropped");
}

TEST(Report, CadenceTableStopsAtTheLimit) {
    const std::string table =
        cadence_table({frame(0, {0, 0}, {0, 1}), frame(1, {1, 1}, {-1, 0})}, 1);
    EXPECT_EQ(table,
              "  out        start         stop  even lines   odd lines\n"
              "    0            0       400000  F0 even      F0 odd       whole\n");
    EXPECT_NE(cadence_table({frame(1, {1, 1}, {-1, 0})}, 5).find("F1 odd       ?"),
              std::string::npos);
}

TEST(Report, ProgressLineShowsRemainingTimeWhenTheLengthIsKnown) {
    EXPECT_EQ(Progress::line(100, 125, 2.0, 400),
              "frc: 100 frames in, 125 out, 50.0 fps, 0:02 elapsed, 0:06 left");
    EXPECT_EQ(Progress::line(100, 125, 2.0, std::nullopt),
              "frc: 100 frames in, 125 out, 50.0 fps, 0:02 elapsed");
    EXPECT_EQ(Progress::line(0, 0, 0.0, 400), "frc: 0 frames in, 0 out, 0.0 fps, 0:00 elapsed");
    EXPECT_EQ(Progress::line(10, 10, 3725.0, std::nullopt),
              "frc: 10 frames in, 10 out, 0.0 fps, 1:02:05 elapsed");
}

// The tracer's pictures: each line names its frame and parity, and reads back as such.
TEST(Tracer, TaggedLinesReadBack) {
    for (const std::int64_t number : {std::int64_t{0}, std::int64_t{1}, std::int64_t{255},
                                      std::int64_t{256}, std::int64_t{1} << 40}) {
        const auto picture = Tracer::tagged_picture(number);
        EXPECT_EQ(Tracer::read_line(picture.data()), (FieldSource{number, 0}));
        EXPECT_EQ(Tracer::read_line(picture.data() + Tracer::kWidth), (FieldSource{number, 1}));
    }
    // A line the library did not write reads as nothing.
    const std::uint8_t zeros[Tracer::kWidth] = {};
    EXPECT_EQ(Tracer::read_line(zeros).frame, -1);
    auto damaged = Tracer::tagged_picture(7);
    damaged[Tracer::kWidth - 1] ^= 1;
    EXPECT_EQ(Tracer::read_line(damaged.data()).frame, -1);
}

}  // namespace
}  // namespace frc::tool
