// Delivery: pass-through, refused output buffers and their retry, and what Reset, BeginUpdate
// and a failed Configure do to a running engine.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/engines/conversion_harness.h"
#include "tests/support/tagged_picture.h"

namespace frc::test {
namespace {

using Times = std::vector<std::pair<std::int64_t, std::int64_t>>;
using Contents = std::vector<std::string>;
using Calls = std::vector<std::string>;

constexpr RatePair k23_976{24000, 1001};
constexpr RatePair k29_97{30000, 1001};
constexpr RatePair k25{25, 1};
constexpr RatePair k50{50, 1};

// The calls of one delivered frame of n bytes, as the recording stream writes them.
Calls delivered(std::uint32_t n, std::int64_t start, std::int64_t stop) {
    std::ostringstream get, commit, times;
    get << "get " << n;
    commit << "commit " << n;
    times << "times " << start << ' ' << stop;
    return {get.str(), commit.str(), times.str(), "end"};
}

std::string refused(std::uint32_t n) {
    std::ostringstream text;
    text << "refused " << n;
    return text.str();
}

// ---------------------------------------------------------------------------------------------
// Pass-through

TEST(PassThrough, SendsEachFrameAtOnceWithTheHostsTimes) {
    ConversionRun run(conversion_settings(k25, k25));
    frc_frame_times first{10'000'000, 10'400'000, FRC_TIME_MODE_BOTH, 0};
    EXPECT_EQ(run.put(0, first), 0);
    EXPECT_EQ(run.recording.calls(), delivered(picture_size(run.output), 10'000'000, 10'400'000));
    // However irregular: a gap, then a frame that runs backwards.
    run.put(1, FRC_TIME_MODE_BOTH, 10'500'000, 10'600'000);
    run.put(2, FRC_TIME_MODE_BOTH, 900, 300);
    EXPECT_EQ(run.contents(), (Contents{"F0 whole", "F1 whole", "F2 whole"}));
    EXPECT_EQ(run.all_times(),
              (Times{{10'000'000, 10'400'000}, {10'500'000, 10'600'000}, {900, 300}}));
    EXPECT_EQ(first.start, 10'000'000);
    EXPECT_EQ(first.stop, 10'400'000);
    // Nothing stored, no clock taken, no input time counted.
    EXPECT_EQ(run.engine.history_fill(), 0);
    EXPECT_EQ(run.engine.output_clock(), 1);
    EXPECT_EQ(run.engine.taken_up_to(), 0);
    EXPECT_TRUE(run.recording.protocol_errors().empty());
}

TEST(PassThrough, ComparesTheRatePairsMemberByMember) {
    ConversionRun run(conversion_settings({30, 1}, {60, 2}));
    run.put(0, FRC_TIME_MODE_BOTH, 1'000'000, 1'333'333);
    EXPECT_EQ(run.engine.history_fill(), 1);  // converted, not passed through
}

TEST(PassThrough, DropsAFrameWhoseBufferIsRefused) {
    ConversionRun run(conversion_settings(k25, k25));
    run.refuse_requests({0});
    EXPECT_EQ(run.put(0, FRC_TIME_MODE_BOTH, 0, 400000).time_mode, 0);
    run.put(1, FRC_TIME_MODE_BOTH, 400000, 800000);
    Calls expected{refused(picture_size(run.output))};
    const Calls frame = delivered(picture_size(run.output), 400000, 800000);
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(run.recording.calls(), expected);
    EXPECT_EQ(run.contents(), (Contents{"F1 whole"}));
    EXPECT_FALSE(run.engine.retry_pending());
}

// ---------------------------------------------------------------------------------------------
// Refused output buffers on the conversion branch: the output frame is delayed, never lost.

// 25 to 50 frames per second in time mode 1: F_k gives "F_k even, F_k even" and then
// "F_k odd, F_k odd", one after the other from 0.
Contents doubled(std::uint32_t frames) {
    Contents contents;
    for (std::uint32_t k = 0; k < frames; ++k) {
        for (const char* parity : {" even", " odd"}) {
            std::ostringstream text;
            text << 'F' << k << parity << ", F" << k << parity;
            contents.push_back(text.str());
        }
    }
    return contents;
}

Times contiguous(std::size_t frames, std::int64_t duration, std::int64_t from = 0) {
    Times times;
    for (std::size_t j = 0; j < frames; ++j) {
        const std::int64_t start = from + duration * static_cast<std::int64_t>(j);
        times.push_back({start, start + duration});
    }
    return times;
}

struct RefusalCase {
    const char* name;
    std::vector<std::size_t> refused;  // get_buffer calls refused
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedBuffer : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedBuffer, DelaysTheOutputFrameUntilABufferComes) {
    ConversionRun run(conversion_settings(k25, k50));
    run.refuse_requests(GetParam().refused);
    std::uint32_t offers = 0;
    for (std::uint32_t k = 0; k < 5; ++k) {
        // A host that heeds the result offers a frame again until it is taken.
        frc_frame_times times{-1, -1, FRC_TIME_MODE_NONE, 0};
        std::int32_t result = 1;
        for (int attempt = 0; attempt < 10 && result != 0; ++attempt, ++offers) {
            result = run.put(k, times);
            if (result != 0) {
                // Not taken: nothing changed, not even the record.
                EXPECT_EQ(times.start, -1);
                EXPECT_EQ(times.stop, -1);
                EXPECT_TRUE(run.engine.retry_pending());
            }
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(times.start, 400000 * k);
    }
    EXPECT_EQ(run.contents(), doubled(5));
    EXPECT_EQ(run.all_times(), contiguous(10, 200000));
    EXPECT_EQ(run.recording.requests(), 10 + GetParam().refused.size());
    EXPECT_TRUE(run.recording.protocol_errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, RefusedBuffer,
    testing::Values(RefusalCase{"SecondOfAPair", {1}}, RefusalCase{"FirstOfAPair", {2}},
                    // The first output frame, at 0: its retry comes before the next frame could
                    // move the clock.
                    RefusalCase{"VeryFirst", {0}},
                    // Refused, and refused again at the retries of the next frame's offers.
                    RefusalCase{"SeveralInARow", {1, 2, 3}},
                    RefusalCase{"SeveralTimes", {0, 3, 4, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefusedBuffer, ShowsTheSameContentWhenAWholeFrameIsRetried) {
    ConversionRun run(conversion_settings(k23_976, k29_97));
    run.refuse_requests({0});
    EXPECT_EQ(run.put(0, FRC_TIME_MODE_NONE).stop, 417083);
    EXPECT_EQ(run.output_count(), 0u);
    EXPECT_EQ(run.engine.output_clock(), 1);
    for (std::uint32_t k = 1; k < 4; ++k) run.put(k, FRC_TIME_MODE_NONE);
    EXPECT_EQ(run.contents(), (Contents{"F0 whole", "F1 even, F1 even", "F1 odd, F2 even",
                                        "F2 odd, F3 even", "F3 whole"}));
    EXPECT_EQ(run.times(0), (std::pair<std::int64_t, std::int64_t>{0, 333667}));
}

// A host that goes on with later frames regardless of the result still gets an output frame for
// every output time.
TEST(RefusedBuffer, AHostIgnoringTheResultStillGetsEveryOutputFrame) {
    // Engine-timed: the frame not taken leaves its time to the next one.
    {
        ConversionRun run(conversion_settings(k25, k50));
        run.refuse_requests({1, 2});
        EXPECT_EQ(run.put(0, FRC_TIME_MODE_NONE).start, 0);
        frc_frame_times skipped{0, 0, FRC_TIME_MODE_NONE, 0};
        EXPECT_EQ(run.put(1, skipped), 1);
        EXPECT_EQ(run.put(2, FRC_TIME_MODE_NONE).start, 400000);
        run.put(3, FRC_TIME_MODE_NONE);
        EXPECT_EQ(run.contents(),
                  (Contents{"F0 even, F0 even", "F0 odd, F0 odd", "F2 even, F2 even",
                            "F2 odd, F2 odd", "F3 even, F3 even", "F3 odd, F3 odd"}));
        EXPECT_EQ(run.all_times(), contiguous(6, 200000));
    }
    // Host-timed: the next frame jumps ahead and the stretched frame fills the gap.
    {
        ConversionRun run(conversion_settings(k25, k50));
        run.refuse_requests({1, 2});
        run.put(0, FRC_TIME_MODE_BOTH, 0, 400000);
        frc_frame_times skipped{400000, 800000, FRC_TIME_MODE_BOTH, 0};
        EXPECT_EQ(run.put(1, skipped), 1);
        EXPECT_EQ(run.engine.taken_up_to(), 400000);
        run.put(2, FRC_TIME_MODE_BOTH, 800000, 1200000);
        EXPECT_EQ(run.contents(),
                  (Contents{"F0 even, F0 even", "F0 odd, F0 odd", "F0 odd, F0 odd",
                            "F0 odd, F0 odd", "F2 even, F2 even", "F2 odd, F2 odd"}));
        EXPECT_EQ(run.all_times(), contiguous(6, 200000));
    }
}

// A refusal inside the drain of a jump ahead: the new frame is still stored, and the retry at
// the end of the same call makes the same output frame.
TEST(RefusedBuffer, DuringAJumpAheadIsRetriedInTheSameCall) {
    ConversionRun run(conversion_settings(k25, k25));
    run.refuse_requests({2});
    run.put(0, FRC_TIME_MODE_START, 10'000'000);
    run.put(1, FRC_TIME_MODE_START, 10'400'000);
    EXPECT_EQ(run.put(2, FRC_TIME_MODE_START, 12'000'000).stop, 12'400'000);
    EXPECT_EQ(run.contents(), (Contents{"F0 whole", "F1 whole", "F1 even, F1 even",
                                        "F1 odd, F1 odd", "F1 odd, F1 odd", "F2 whole"}));
    EXPECT_EQ(run.all_times(), contiguous(6, 400000, 10'000'000));
    EXPECT_FALSE(run.engine.retry_pending());
}

// ---------------------------------------------------------------------------------------------
// Reset and BeginUpdate

TEST(Reset, WithFramesInTheHistoryGoesOnAsAFreshEngine) {
    ConversionRun run(conversion_settings(k25, k50));
    run.put(0, FRC_TIME_MODE_BOTH, 10'000'000, 10'400'000);
    run.put(1, FRC_TIME_MODE_BOTH, 10'400'000, 10'800'000);
    ASSERT_EQ(run.output_count(), 4u);
    run.engine.Reset();
    EXPECT_EQ(run.engine.output_clock(), 1);
    EXPECT_EQ(run.engine.taken_up_to(), 0);
    EXPECT_EQ(run.engine.history_fill(), 2);
    // Stretches the newest stored frame up to its start and drains it: that frame lies before
    // the new output clock, so nothing comes out. The new frame is stored (a drain ran).
    run.put(2, FRC_TIME_MODE_BOTH, 20'000'000, 20'400'000);
    EXPECT_EQ(run.contents(), (Contents{"F0 even, F0 even", "F0 odd, F0 odd", "F1 even, F1 even",
                                        "F1 odd, F1 odd", "F2 even, F2 even", "F2 odd, F2 odd"}));
    EXPECT_EQ(run.times(4), (std::pair<std::int64_t, std::int64_t>{20'000'000, 20'200'000}));
    EXPECT_EQ(run.times(5), (std::pair<std::int64_t, std::int64_t>{20'200'000, 20'400'000}));
}

TEST(Reset, DropsAPendingRetry) {
    ConversionRun run(conversion_settings(k25, k50));
    run.refuse_requests({1});
    run.put(0, FRC_TIME_MODE_NONE);
    EXPECT_TRUE(run.engine.retry_pending());
    run.engine.Reset();
    EXPECT_FALSE(run.engine.retry_pending());
    // A new run at 10 s: nothing is retried from the old one.
    run.put(1, FRC_TIME_MODE_START, 10'000'000);
    EXPECT_EQ(run.contents(), (Contents{"F0 even, F0 even", "F1 even, F1 even", "F1 odd, F1 odd"}));
    EXPECT_EQ(run.times(1), (std::pair<std::int64_t, std::int64_t>{10'000'000, 10'200'000}));
}

TEST(BeginUpdate, KeepsTheOutputClockAndStartsAFreshHistory) {
    frc_v_settings settings = conversion_settings(k25, k50);
    ConversionRun run(settings);
    run.put(0, FRC_TIME_MODE_START, 200000);
    run.put(1, FRC_TIME_MODE_NONE);
    ASSERT_EQ(run.output_count(), 4u);
    EXPECT_EQ(run.engine.output_clock(), 1'000'001);
    EXPECT_EQ(run.content(3), "F1 odd, F1 odd");

    run.engine.BeginUpdate();
    EXPECT_FALSE(run.engine.has_history());
    EXPECT_EQ(run.engine.taken_up_to(), 1'000'000);
    EXPECT_EQ(run.engine.output_clock(), 1'000'001);
    // New line orders and a new stride apply from the next frame.
    settings.in_bottom_up = 1;
    settings.out_bottom_up = 1;
    settings.out_stride = 16;
    ASSERT_TRUE(run.engine.Configure(settings));
    run.input = run.engine.input_picture();
    run.output = run.engine.output_picture();
    EXPECT_EQ(run.engine.history_fill(), 0);

    const frc_frame_times next = run.put(2, FRC_TIME_MODE_NONE);
    EXPECT_EQ(next.start, 1'000'000);
    EXPECT_EQ(next.stop, 1'400'000);
    ASSERT_EQ(run.output_count(), 6u);
    EXPECT_EQ(run.content(4), "F2 even, F2 even");
    EXPECT_EQ(run.content(5), "F2 odd, F2 odd");
    EXPECT_EQ(run.times(4), (std::pair<std::int64_t, std::int64_t>{1'000'000, 1'200'000}));
    EXPECT_EQ(run.recording.frames()[4].picture.size(), picture_size(run.output));
}

TEST(BeginUpdate, DropsAPendingRetryAndTheOutputFrameComesFromTheNewInput) {
    ConversionRun run(conversion_settings(k25, k50));
    run.refuse_requests({1});
    run.put(0, FRC_TIME_MODE_NONE);
    ASSERT_TRUE(run.engine.retry_pending());
    EXPECT_TRUE(run.reconfigure(conversion_settings(k25, k50)));
    EXPECT_FALSE(run.engine.retry_pending());
    EXPECT_EQ(run.engine.taken_up_to(), 200000);
    EXPECT_EQ(run.put(1, FRC_TIME_MODE_NONE).start, 200000);
    EXPECT_EQ(run.contents(), (Contents{"F0 even, F0 even", "F1 even, F1 even", "F1 odd, F1 odd"}));
    EXPECT_EQ(run.all_times(), contiguous(3, 200000));
}

// An update drops the frame that covered the first half of the pending output frame. The next
// host-timed frame starts after that half; taken in with its own start it would leave the half
// open for good and every later frame would be dropped. It stands in from the time taken in.
TEST(BeginUpdate, TheFirstFrameAfterAGapStandsInForTheLostHistory) {
    ConversionRun run(conversion_settings(k50, k25));
    run.put(0, FRC_TIME_MODE_BOTH, 10'000'000, 10'200'000);
    EXPECT_EQ(run.output_count(), 0u);
    ASSERT_TRUE(run.reconfigure(conversion_settings(k50, k25)));
    EXPECT_EQ(run.engine.taken_up_to(), 10'000'000);
    for (std::uint32_t k = 1; k < 6; ++k) {
        const std::int64_t start = 10'000'000 + 200'000 * static_cast<std::int64_t>(k);
        const frc_frame_times times = run.put(k, FRC_TIME_MODE_BOTH, start, start + 200'000);
        EXPECT_EQ(times.start, start);  // the host's record keeps its own times
    }
    EXPECT_EQ(run.contents(), (Contents{"F1 whole", "F2 even, F3 odd", "F4 even, F5 odd"}));
    EXPECT_EQ(run.all_times(), contiguous(3, 400000, 10'000'000));
}

TEST(BeginUpdate, AFrameThatCoversThePendingOutputKeepsItsOwnStart) {
    ConversionRun run(conversion_settings(k23_976, k29_97));
    run.put(0, FRC_TIME_MODE_BOTH, 0, 417083);
    ASSERT_EQ(run.output_count(), 1u);
    ASSERT_TRUE(run.reconfigure(conversion_settings(k23_976, k29_97)));
    EXPECT_EQ(run.engine.taken_up_to(), 333667);
    // Starts after the time taken in, but covers the first half [333668, 500502] by 83419.
    run.put(1, FRC_TIME_MODE_BOTH, 417083, 834166);
    ASSERT_EQ(run.output_count(), 2u);
    EXPECT_EQ(run.content(1), "F1 even, F1 even");
}

// ---------------------------------------------------------------------------------------------
// Configure

TEST(Configure, RefusesAnInputPictureOfNoSize) {
    RecordingStream recording;
    FRC_EngineX engine;
    engine.attach_stream(recording.stream());
    engine.Reset();
    frc_v_settings settings = conversion_settings(k25, k50);
    settings.in_stride = 0;
    EXPECT_FALSE(engine.Configure(settings));
    EXPECT_FALSE(engine.has_history());
    settings.in_stride = 7;  // odd: no I420 picture has it
    engine.BeginUpdate();
    EXPECT_FALSE(engine.Configure(settings));
    EXPECT_FALSE(engine.has_history());
}

TEST(Configure, AfterAFailedUpdateEveryFrameIsRefusedUntilAnUpdateSucceeds) {
    for (const RatePair out : {k50, k25}) {  // the conversion branch and pass-through alike
        SCOPED_TRACE(out.num);
        ConversionRun run(conversion_settings(k25, out));
        const std::vector<std::uint8_t> picture = tagged_picture(run.input, 1);
        const auto size = static_cast<std::int32_t>(picture.size());
        run.put(0, FRC_TIME_MODE_BOTH, 0, 400000);
        const std::size_t before = run.recording.calls().size();
        frc_v_settings broken = conversion_settings(k25, out);
        broken.in_stride = 0;
        EXPECT_FALSE(run.reconfigure(broken));
        frc_frame_times times{-7, -7, FRC_TIME_MODE_NONE, 0};
        EXPECT_EQ(run.engine.PutFrame(picture.data(), size, &times), 1);
        frc_frame_times own{400000, 800000, FRC_TIME_MODE_BOTH, 0};
        EXPECT_EQ(run.engine.PutFrame(picture.data(), size, &own), 1);
        EXPECT_EQ(times.start, -7);
        EXPECT_EQ(run.recording.calls().size(), before);
        EXPECT_TRUE(run.reconfigure(conversion_settings(k25, out)));
        EXPECT_EQ(run.engine.PutFrame(picture.data(), size, &own), 0);
        EXPECT_GT(run.recording.calls().size(), before);
    }
}

}  // namespace
}  // namespace frc::test
