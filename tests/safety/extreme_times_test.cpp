// Frames whose times reach from one end of the accepted range (+-2^62 ticks) to the other. The
// conversion engine's coverage tests then compare lengths and overlaps of almost 2^63 ticks;
// these sequences, found by the interface fuzzer, overflowed 64 bits there (the sanitizer build
// reports it). Each call must still answer as documented and every delivery stay in order.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "engines/picture_desc.h"
#include "picture/fourcc.h"
#include "tests/support/recording_stream.h"

namespace frc::test {
namespace {

constexpr std::int64_t kLimit = std::int64_t{1} << 62;  // the first time a host may not give

struct FreeInstance {
    void operator()(frc_out_video* instance) const { FRCOutVideoFree(instance); }
};

// One call of a sequence: a frame (of one whole picture, or `short_by` bytes less), or a
// settings update back to the same settings, which empties the history.
struct Step {
    enum Kind { kFrame, kUpdate } kind;
    std::int64_t start;
    std::int64_t stop;
    std::int32_t mode;
    std::int32_t expected;  // the call's result
    std::int32_t short_by = 0;
};

struct Sequence {
    std::string name;
    std::int32_t in_num, in_den, out_num, out_den;
    std::vector<Step> steps;
    std::size_t accepted_buffers;  // the stream refuses every buffer after these
    std::vector<std::int64_t> output_starts;
};

void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name;
}

class ExtremeTimes : public testing::TestWithParam<Sequence> {};

TEST_P(ExtremeTimes, AnswerAsDocumented) {
    const Sequence& sequence = GetParam();
    frc_v_settings s{};
    s.in_rate_num = sequence.in_num;
    s.in_rate_den = sequence.in_den;
    s.out_rate_num = sequence.out_num;
    s.out_rate_den = sequence.out_den;
    s.width = s.in_stride = s.out_stride = 64;
    s.height = 48;
    s.fourcc = fourcc("I420");
    RecordingStream stream;
    stream.refuse = [&](std::size_t request) { return request >= sequence.accepted_buffers; };
    std::unique_ptr<frc_out_video, FreeInstance> instance(FRCOutVideoNew(nullptr, &s));
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(FRCOutVideoInit(instance.get(), stream.stream()), 0);
    const std::vector<std::uint8_t> picture(
        picture_size({s.width, s.height, s.in_stride, s.fourcc, false}), 0x5A);

    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        const Step& step = sequence.steps[i];
        if (step.kind == Step::kUpdate) {
            EXPECT_EQ(FRCOutVideoUpdateSettings(instance.get(), &s), step.expected) << "step " << i;
            continue;
        }
        frc_frame_times times{step.start, step.stop, step.mode, 0};
        EXPECT_EQ(
            FRCOutVideoPutFrame(instance.get(), picture.data(),
                                static_cast<std::int32_t>(picture.size()) - step.short_by, &times),
            step.expected)
            << "step " << i;
    }
    EXPECT_TRUE(stream.protocol_errors().empty());
    std::vector<std::int64_t> starts;
    for (const RecordedFrame& frame : stream.frames()) starts.push_back(frame.start);
    EXPECT_EQ(starts, sequence.output_starts);
}

const Sequence kSequences[] = {
    // After an update has emptied the history, a frame near the end of the range stands in
    // from the time taken in so far, near the other end: one interval of more than 2^63 ticks.
    // It fills the output from the pending output frame on, as far as the stream takes buffers.
    {"StandInAcrossTheRange",
     25,
     1,
     50,
     1,
     {{Step::kFrame, -kLimit + 1000, -kLimit + 1000, FRC_TIME_MODE_BOTH, 0},
      {Step::kUpdate, 0, 0, 0, 0},
      {Step::kFrame, kLimit - 1, 0, FRC_TIME_MODE_START, 0}},
     3,
     {-kLimit + 1000, -kLimit + 201000, -kLimit + 401000}},
    // A frame stored from one end of the range to the other, followed by frames completed
    // beyond its far end (as found, with two short frames in between).
    {"CompletedBeyondAFrameAcrossTheRange",
     25,
     1,
     50,
     1,
     {{Step::kFrame, -4611686018427323225, -4611686018426923225, FRC_TIME_MODE_BOTH, 0},
      {Step::kFrame, 0, -23130, FRC_TIME_MODE_BOTH, 1, 4608},
      {Step::kFrame, -4611686018426946355, -4611686018426969485, FRC_TIME_MODE_BOTH, 0},
      {Step::kFrame, -4611686018426982119, 4611686018427369163, FRC_TIME_MODE_BOTH, 0},
      {Step::kFrame, 0, 0, FRC_TIME_MODE_NONE, 0},
      {Step::kFrame, 0, 0, FRC_TIME_MODE_NONE, 1, 1},
      {Step::kFrame, 0, 0, FRC_TIME_MODE_NONE, 0}},
     0,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Found, ExtremeTimes, testing::ValuesIn(kSequences),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace frc::test
