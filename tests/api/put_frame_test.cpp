// FRCOutVideoPutFrame and the calls around a run: the frames it refuses without a trace, how
// it completes the host's times, and what Init, Done and the host's records mean for it.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "picture/fourcc.h"
#include "tests/support/recording_stream.h"
#include "tests/support/tagged_picture.h"
#include "tests/support/test_host.h"

namespace frc::test {
namespace {

// Times that are read must lie strictly between -2^62 and 2^62; the bounds themselves are refused.
// kMin and kMax stand for values far outside.
constexpr std::int64_t kLimit = std::int64_t{1} << 62;
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int32_t kFrameBytes = 8 * 4;  // one 8x4 "GRAY" picture

// Compares all 24 bytes, so a write to the mode or to the trailing padding field counts as much as
// one to start or stop.
bool same_record(const frc_frame_times& a, const frc_frame_times& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Gives each test its own field-doubling instance, already attached to an empty stream, so the
// running time starts at 0.
class PutFrame : public testing::Test {
  protected:
    void SetUp() override {
        instance = attached_instance(settings, stream);
        ASSERT_NE(instance, nullptr);
    }

    std::int32_t put(frc_frame_times& times, std::int32_t size = kFrameBytes) {
        return FRCOutVideoPutFrame(instance.get(), frame.data(), size, &times);
    }

    // The start that the next frame in time mode 1 gets: the engine's running time.
    std::int64_t running_time() {
        // Asking has a side effect: it puts a real frame, which moves the running time on by
        // 400,000 ticks and adds two frames to the attached stream. Check the stream's calls
        // before using it.
        frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
        EXPECT_EQ(put(times), 0);
        return times.start;
    }

    // The order of these members matters: frame is sized from settings, and instance comes last so
    // that it is freed before the stream it is attached to.
    frc_v_settings settings = field_doubling_settings(fourcc("GRAY"), 8, 4, 8, 8);
    std::vector<std::uint8_t> frame = tagged_picture(input_desc(settings), 0);
    RecordingStream stream;
    Instance instance;
};

// times is the record handed in and, since a refusal must not write to it, also the one expected
// back.
struct Refusal {
    std::string name;
    frc_frame_times times;
    std::int32_t size;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

// The size rows carry valid times and the time rows a full frame, so a refusal cannot come from
// the other check. 31 bytes is one short of the 32 that the picture needs. Mode 0 reads both
// times, and the rows for modes 3 and -1 show that unknown modes hold stop and start to the limit
// too. Mode 2 reads start alone, so its rows leave stop at 0.
const std::vector<Refusal> kRefusals = {
    {"SizeOneShort", {0, 400'000, FRC_TIME_MODE_BOTH, 0}, kFrameBytes - 1},
    {"SizeZero", {0, 400'000, FRC_TIME_MODE_BOTH, 0}, 0},
    {"SizeNegative", {0, 400'000, FRC_TIME_MODE_BOTH, 0}, -kFrameBytes},
    {"BothStartAtLimit", {kLimit, kLimit + 10, FRC_TIME_MODE_BOTH, 0}, kFrameBytes},
    {"BothStartAtNegativeLimit", {-kLimit, 0, FRC_TIME_MODE_BOTH, 0}, kFrameBytes},
    {"BothStopAtLimit", {0, kLimit, FRC_TIME_MODE_BOTH, 0}, kFrameBytes},
    {"BothStopAtNegativeLimit", {0, -kLimit, FRC_TIME_MODE_BOTH, 0}, kFrameBytes},
    {"BothStopAtMinimum", {0, kMin, FRC_TIME_MODE_BOTH, 0}, kFrameBytes},
    {"StartModeStartAtLimit", {kLimit, 0, FRC_TIME_MODE_START, 0}, kFrameBytes},
    {"StartModeStartAtMaximum", {kMax, 0, FRC_TIME_MODE_START, 0}, kFrameBytes},
    {"OtherModeStopAtLimit", {0, kLimit, 3, 0}, kFrameBytes},
    {"NegativeModeStartAtNegativeLimit", {-kLimit, 0, -1, 0}, kFrameBytes},
};

class PutFrameRefusal : public PutFrame, public testing::WithParamInterface<Refusal> {};

TEST_P(PutFrameRefusal, AnswersOneAndChangesNothing) {
    const frc_frame_times before = GetParam().times;
    frc_frame_times times = before;
    EXPECT_EQ(put(times, GetParam().size), 1);
    EXPECT_TRUE(same_record(times, before));
    EXPECT_TRUE(stream.calls().empty());
    // This check must come last, because it puts a valid frame that fills stream.calls(). The
    // answer 0 shows that the refused frame took no time.
    EXPECT_EQ(running_time(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PutFrameRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return info.param.name; });

TEST_F(PutFrame, RefusedBeforeTheFirstInit) {
    // The fixture's own instance is already attached by SetUp, so this test needs a second one
    // that has not seen Init.
    Instance fresh(FRCOutVideoNew(nullptr, &settings));
    ASSERT_NE(fresh, nullptr);
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    EXPECT_EQ(FRCOutVideoPutFrame(fresh.get(), frame.data(), kFrameBytes, &times), 1);
    EXPECT_TRUE(same_record(times, frame_times(0, 0, FRC_TIME_MODE_NONE)));
    // Attached afterwards, it starts from a clean running time.
    ASSERT_EQ(FRCOutVideoInit(fresh.get(), stream.stream()), 0);
    // The refused call left times as it was, so the same mode 1 record can be used again here.
    EXPECT_EQ(FRCOutVideoPutFrame(fresh.get(), frame.data(), kFrameBytes, &times), 0);
    EXPECT_EQ(times.start, 0);
    EXPECT_EQ(stream.frames().size(), 2u);
}

// completed is the whole record expected after the call, including the fields that must stay as
// they were.
struct Accepted {
    std::string name;
    frc_frame_times times;
    frc_frame_times completed;
};

void PrintTo(const Accepted& c, std::ostream* os) {
    *os << c.name;
}

// Only the times that the mode makes the engine read are held to the limit.
const std::vector<Accepted> kAccepted = {
    {"BothJustInsideTheLimit",
     {-kLimit + 1, kLimit - 1, FRC_TIME_MODE_BOTH, 0},
     {-kLimit + 1, kLimit - 1, FRC_TIME_MODE_BOTH, 0}},
    {"NoneModeIgnoresBothTimes",
     {kMin, kMax, FRC_TIME_MODE_NONE, 0},
     {0, 400'000, FRC_TIME_MODE_NONE, 0}},
    {"StartModeIgnoresStop",
     {kLimit - 1, kMin, FRC_TIME_MODE_START, 0},
     {kLimit - 1, kLimit - 1 + 400'000, FRC_TIME_MODE_START, 0}},
    {"OtherModeJustInsideTheLimit",
     {kLimit - 1, -kLimit + 1, 7, 0},
     {kLimit - 1, -kLimit + 1, 7, 0}},
};

class PutFrameAccepted : public PutFrame, public testing::WithParamInterface<Accepted> {};

// In StartModeIgnoresStop the completed stop is 2^62 - 1 + 400,000. The limit holds for times read
// from the host, not for those written back, and the sum still fits in 64 bits.
TEST_P(PutFrameAccepted, DeliversBothFields) {
    frc_frame_times times = GetParam().times;
    EXPECT_EQ(put(times), 0);
    EXPECT_TRUE(same_record(times, GetParam().completed));
    EXPECT_EQ(stream.frames().size(), 2u);
    EXPECT_TRUE(stream.protocol_errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PutFrameAccepted, testing::ValuesIn(kAccepted),
                         [](const auto& info) { return info.param.name; });

TEST_F(PutFrame, LongerDataIsTaken) {
    std::vector<std::uint8_t> longer = frame;
    longer.resize(frame.size() + 100);
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    // 132 is the 32 bytes needed plus 100 more: the picture size is a minimum, not an exact match.
    EXPECT_EQ(FRCOutVideoPutFrame(instance.get(), longer.data(), 132, &times), 0);
    EXPECT_EQ(stream.frames().size(), 2u);
}

TEST_F(PutFrame, TimeModesCompleteTheRecord) {
    // Mode 1 on a fresh run: the running time and one frame; the padding is never touched.
    frc_frame_times times = {123, 456, FRC_TIME_MODE_NONE, 0x5A5A};
    EXPECT_EQ(put(times), 0);
    EXPECT_TRUE(same_record(times, {0, 400'000, FRC_TIME_MODE_NONE, 0x5A5A}));
    // Mode 2: only stop changes.
    times = {5'000'000, -1, FRC_TIME_MODE_START, 0};
    // Stop becomes 5,000,000 + 400,000 = 5,400,000; the -1 that stood there has no influence.
    EXPECT_EQ(put(times), 0);
    EXPECT_TRUE(same_record(times, {5'000'000, 5'400'000, FRC_TIME_MODE_START, 0}));
    // Mode 0 and an unknown mode: the record stays as it is.
    for (const std::int32_t mode : {FRC_TIME_MODE_BOTH, 3}) {
        times = {1000, 997, mode, 0};
        // Stop lies 3 ticks before start and the frame is still taken, so these modes do not
        // demand that times run forward.
        EXPECT_EQ(put(times), 0);
        EXPECT_TRUE(same_record(times, {1000, 997, mode, 0}));
    }
    EXPECT_TRUE(stream.protocol_errors().empty());
}

TEST_F(PutFrame, DoneFlushesNothingAndKeepsTheInstanceUsable) {
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    ASSERT_EQ(put(times), 0);
    // Drops the first frame's calls, so the next check sees just what Done sends, and the last one
    // just the two frames that running_time() puts.
    stream.clear();
    EXPECT_EQ(FRCOutVideoDone(instance.get(), 0), 0);
    EXPECT_EQ(FRCOutVideoDone(instance.get(), 1), 0);
    EXPECT_TRUE(stream.calls().empty());
    // The run goes on where it was: Done resets nothing.
    EXPECT_EQ(running_time(), 400'000);
    EXPECT_EQ(stream.frames().size(), 2u);
}

TEST_F(PutFrame, InitRestartsTheTimingOnTheNewStream) {
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    ASSERT_EQ(put(times), 0);
    RecordingStream second;
    ASSERT_EQ(FRCOutVideoInit(instance.get(), second.stream()), 0);
    // Without the restart this would be 400,000, the end of the first frame. The probe's two
    // frames must arrive on second, while the old stream stays at its 2.
    EXPECT_EQ(running_time(), 0);
    EXPECT_EQ(stream.frames().size(), 2u);
    EXPECT_EQ(second.frames().size(), 2u);
}

TEST(PutFrameSettings, RecordIsNotKeptAfterCreation) {
    // Held on the heap so that the record can be released while the instance lives on.
    auto record =
        std::make_unique<frc_v_settings>(field_doubling_settings(fourcc("GRAY"), 8, 4, 8, 8));
    Instance instance(FRCOutVideoNew(nullptr, record.get()));
    ASSERT_NE(instance, nullptr);
    // Overwritten and released: the instance runs on its own copy of the values.
    std::memset(record.get(), 0xFF, sizeof *record);
    record.reset();

    RecordingStream stream;
    ASSERT_EQ(FRCOutVideoInit(instance.get(), stream.stream()), 0);
    // Built anew because the first record is gone; the picture helpers need the same geometry that
    // the instance was created with.
    const frc_v_settings original = field_doubling_settings(fourcc("GRAY"), 8, 4, 8, 8);
    const std::vector<std::uint8_t> frame = tagged_picture(input_desc(original), 4);
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    ASSERT_EQ(FRCOutVideoPutFrame(instance.get(), frame.data(), kFrameBytes, &times), 0);
    // 400,000 ticks is one frame at 25/1, so the rate still comes from the original values. The
    // 0xFF bytes would read as -1 in a 32-bit field.
    EXPECT_EQ(times.stop, 400'000);
    ASSERT_EQ(stream.frames().size(), 2u);
    // Looks into the second output frame with descriptions made from the original settings, so the
    // geometry is checked as well as the timing.
    EXPECT_TRUE(line_holds(output_desc(original), stream.frames()[1].picture, 0, 2, {4, 3},
                           input_desc(original)));
}

}  // namespace
}  // namespace frc::test
