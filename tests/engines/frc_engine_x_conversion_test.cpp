// What the conversion engine makes of input sequences: which stored frames and fields each
// output frame shows, when it comes out and with which times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engines/conversion_harness.h"

namespace frc::test {
namespace {

using Times = std::vector<std::pair<std::int64_t, std::int64_t>>;
using Contents = std::vector<std::string>;

constexpr RatePair k23_976{24000, 1001};
constexpr RatePair k29_97{30000, 1001};
constexpr RatePair k25{25, 1};
constexpr RatePair k50{50, 1};

ConversionFlags no_flags() {
    return {};
}
ConversionFlags progressive() {
    return {.progressive_input = true};
}
ConversionFlags whole_frames() {
    return {.progressive_input = true, .whole_frames = true};
}
ConversionFlags bottom_field_first() {
    return {.bottom_field_first = true};
}
ConversionFlags keep_field_parity() {
    return {.keep_field_parity = true};
}

// ---------------------------------------------------------------------------------------------
// 23.976 to 29.97 frames per second: the field cadence in each flag column, in every storage
// order of input and output.

struct CadenceCase {
    const char* name;
    ConversionFlags flags;
    Contents contents;
    std::vector<std::size_t> emitted = {1, 2, 3, 5, 6, 7, 8, 10};  // outputs after each input
};

void PrintTo(const CadenceCase& c, std::ostream* os) {
    *os << c.name;
}

struct Orientation {
    bool in_bottom_up;
    bool out_bottom_up;
};

void PrintTo(const Orientation& o, std::ostream* os) {
    *os << (o.in_bottom_up ? "bottom-up" : "top-down") << " to "
        << (o.out_bottom_up ? "bottom-up" : "top-down");
}

class Cadence23976To2997 : public testing::TestWithParam<std::tuple<CadenceCase, Orientation>> {};

TEST_P(Cadence23976To2997, MakesTheFieldCadenceOnTheExactOutputClock) {
    const auto& [cadence, orientation] = GetParam();
    TinyPicture picture;
    picture.in_bottom_up = orientation.in_bottom_up;
    picture.out_bottom_up = orientation.out_bottom_up;
    picture.out_stride = 12;  // another stride on the output side: lines copy by the shorter
    ConversionRun run(conversion_settings(k23_976, k29_97, cadence.flags, picture));
    std::vector<std::size_t> emitted;
    for (std::uint32_t k = 0; k < 8; ++k) {
        run.put(k, FRC_TIME_MODE_NONE);
        emitted.push_back(run.output_count());
    }
    EXPECT_EQ(emitted, cadence.emitted);
    EXPECT_EQ(run.contents(), cadence.contents);
    EXPECT_EQ(run.all_times(), (Times{{0, 333667},
                                      {333667, 667334},
                                      {667334, 1001001},
                                      {1001001, 1334667},
                                      {1334667, 1668334},
                                      {1668334, 2002001},
                                      {2002001, 2335667},
                                      {2335667, 2669334},
                                      {2669334, 3003001},
                                      {3003001, 3336667}}));
    EXPECT_TRUE(run.recording.protocol_errors().empty());
}

const CadenceCase kCadences[] = {
    {"NoFlag",
     no_flags(),
     {"F0 whole", "F1 even, F1 even", "F1 odd, F2 even", "F2 odd, F3 even", "F3 whole", "F4 whole",
      "F5 even, F5 even", "F5 odd, F6 even", "F6 odd, F7 even", "F7 whole"}},
    {"ProgressiveInput",
     progressive(),
     {"F0 whole", "F1 whole", "F1 even, F2 odd", "F2 even, F3 odd", "F3 whole", "F4 whole",
      "F5 whole", "F5 even, F6 odd", "F6 even, F7 odd", "F7 whole"}},
    {"WholeFrames",
     whole_frames(),
     {"F0 whole", "F1 whole", "F2 whole", "F2 whole", "F3 whole", "F4 whole", "F5 whole",
      "F6 whole", "F6 whole", "F7 whole"},
     // A frame that covers half of an output frame serves it at once: no second half to wait
     // for, so the repeats come out with the frame they repeat.
     {1, 2, 4, 5, 6, 7, 9, 10}},
    {"BottomFieldFirst",
     bottom_field_first(),
     {"F0 whole", "F1 even, F1 even", "F2 even, F1 odd", "F3 even, F2 odd", "F3 whole", "F4 whole",
      "F5 even, F5 even", "F6 even, F5 odd", "F7 even, F6 odd", "F7 whole"}},
    // Fixed field parity without whole frames picks as progressive input does.
    {"KeepFieldParity",
     keep_field_parity(),
     {"F0 whole", "F1 whole", "F1 even, F2 odd", "F2 even, F3 odd", "F3 whole", "F4 whole",
      "F5 whole", "F5 even, F6 odd", "F6 even, F7 odd", "F7 whole"}},
};

INSTANTIATE_TEST_SUITE_P(
    Columns, Cadence23976To2997,
    testing::Combine(testing::ValuesIn(kCadences),
                     testing::Values(Orientation{false, false}, Orientation{true, false},
                                     Orientation{false, true}, Orientation{true, true})),
    [](const auto& info) {
        const Orientation o = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + (o.in_bottom_up ? "_InBottomUp" : "") +
               (o.out_bottom_up ? "_OutBottomUp" : "");
    });

// The first-half threshold of the second output frame (D = 333667, first half [333668, 500502],
// a quarter 83416): a frame ending at 417083 covers it by 83415 and is passed over for the next
// one; a tick more and it serves, with its odd field.
TEST(CoverageThreshold, OneTickDecidesWhichFrameServesTheFirstHalf) {
    struct Case {
        std::int64_t first_stop;
        const char* second_output;
    };
    for (const Case c : {Case{417083, "F1 even, F1 even"}, Case{417084, "F0 odd, F1 even"}}) {
        SCOPED_TRACE(c.first_stop);
        ConversionRun run(conversion_settings(k23_976, k29_97));
        run.put(0, FRC_TIME_MODE_BOTH, 0, c.first_stop);
        run.put(1, FRC_TIME_MODE_BOTH, c.first_stop, c.first_stop + 417083);
        ASSERT_GE(run.output_count(), 2u);
        EXPECT_EQ(run.content(0), "F0 whole");
        EXPECT_EQ(run.content(1), c.second_output);
        EXPECT_EQ(run.times(1), (std::pair<std::int64_t, std::int64_t>{333667, 667334}));
    }
}

// The midpoint of an odd output duration is rounded up: the second half of the output frame at
// 10 s is [10166835, 10333668], and a frame ending at 10250250 covers it by 83415, one tick
// short, so it waits for the next frame.
TEST(CoverageThreshold, TheSecondHalfBeginsAtTheRoundedUpMidpoint) {
    struct Case {
        std::int64_t first_stop;
        std::size_t at_once;  // outputs after the first frame
        const char* first_output;
    };
    for (const Case c :
         {Case{10'250'250, 0, "F0 even, F1 even"}, Case{10'250'251, 1, "F0 whole"}}) {
        SCOPED_TRACE(c.first_stop);
        ConversionRun run(conversion_settings(k23_976, k29_97));
        run.put(0, FRC_TIME_MODE_BOTH, 10'000'000, c.first_stop);
        EXPECT_EQ(run.output_count(), c.at_once);
        run.put(1, FRC_TIME_MODE_BOTH, c.first_stop, 10'667'334);
        ASSERT_GE(run.output_count(), 1u);
        EXPECT_EQ(run.content(0), c.first_output);
    }
}

// ---------------------------------------------------------------------------------------------
// 29.97 to 25 frames per second with progressive input: frames are repeated whole or woven
// from neighbours with their fields in place.

TEST(Progressive2997To25, WeavesNeighboursKeepingTheirParity) {
    ConversionRun run(conversion_settings(k29_97, k25, progressive()));
    std::vector<std::size_t> emitted;
    const frc_frame_times first = run.put(0, FRC_TIME_MODE_START, 10'000'000);
    EXPECT_EQ(first.stop, 10'333'667);
    emitted.push_back(run.output_count());
    for (std::uint32_t k = 1; k < 10; ++k) {
        run.put(k, FRC_TIME_MODE_NONE);
        emitted.push_back(run.output_count());
    }
    EXPECT_EQ(emitted, (std::vector<std::size_t>{1, 1, 2, 3, 4, 5, 6, 6, 7, 8}));
    EXPECT_EQ(run.contents(),
              (Contents{"F0 whole", "F1 even, F2 odd", "F2 even, F3 odd", "F3 even, F4 odd",
                        "F5 whole", "F6 whole", "F7 even, F8 odd", "F8 even, F9 odd"}));
    Times expected;
    for (std::int64_t j = 0; j < 8; ++j) {
        expected.push_back({10'000'000 + 400'000 * j, 10'400'000 + 400'000 * j});
    }
    EXPECT_EQ(run.all_times(), expected);
}

// ---------------------------------------------------------------------------------------------
// Doubling and halving the rate, with the host's own times.

struct RateChangeCase {
    const char* name;
    RatePair in;
    RatePair out;
    ConversionFlags flags;
    std::int64_t input_step;
    std::size_t inputs;
    Contents contents;
    std::vector<std::size_t> emitted;  // outputs after each input
    std::vector<std::int32_t> fill;    // history fill after each input
};

void PrintTo(const RateChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class RateChange : public testing::TestWithParam<RateChangeCase> {};

TEST_P(RateChange, RepeatsOrDropsFields) {
    const RateChangeCase& c = GetParam();
    ConversionRun run(conversion_settings(c.in, c.out, c.flags));
    std::vector<std::size_t> emitted;
    std::vector<std::int32_t> fill;
    for (std::uint32_t k = 0; k < c.inputs; ++k) {
        const std::int64_t start = 10'000'000 + c.input_step * k;
        const frc_frame_times times = run.put(k, FRC_TIME_MODE_BOTH, start, start + c.input_step);
        EXPECT_EQ(times.start, start);  // mode 0 records stay as given
        EXPECT_EQ(times.stop, start + c.input_step);
        emitted.push_back(run.output_count());
        fill.push_back(run.engine.history_fill());
    }
    EXPECT_EQ(run.contents(), c.contents);
    EXPECT_EQ(emitted, c.emitted);
    EXPECT_EQ(fill, c.fill);
    const std::int64_t output_step = frame_duration(c.out);
    for (std::size_t j = 0; j < run.output_count(); ++j) {
        const std::int64_t start = 10'000'000 + output_step * static_cast<std::int64_t>(j);
        EXPECT_EQ(run.times(j), (std::pair<std::int64_t, std::int64_t>{start, start + output_step}))
            << "output " << j;
    }
}

const RateChangeCase kRateChanges[] = {
    {"Double",
     k25,
     k50,
     no_flags(),
     400'000,
     3,
     {"F0 even, F0 even", "F0 odd, F0 odd", "F1 even, F1 even", "F1 odd, F1 odd",
      "F2 even, F2 even", "F2 odd, F2 odd"},
     {2, 4, 6},
     {1, 2, 2}},
    {"DoubleProgressive",
     k25,
     k50,
     progressive(),
     400'000,
     3,
     {"F0 whole", "F0 whole", "F1 whole", "F1 whole", "F2 whole", "F2 whole"},
     {2, 4, 6},
     {1, 2, 2}},
    {"DoubleBottomFieldFirst",
     k25,
     k50,
     bottom_field_first(),
     400'000,
     2,
     {"F0 even, F0 even", "F0 odd, F0 odd", "F1 even, F1 even", "F1 odd, F1 odd"},
     {2, 4},
     {1, 2}},
    {"Halve",
     k50,
     k25,
     no_flags(),
     200'000,
     6,
     {"F0 even, F1 odd", "F2 even, F3 odd", "F4 even, F5 odd"},
     {0, 1, 1, 2, 2, 3},
     {1, 2, 2, 2, 2, 2}},
    {"HalveBottomFieldFirst",
     k50,
     k25,
     bottom_field_first(),
     200'000,
     4,
     {"F1 even, F0 odd", "F3 even, F2 odd"},
     {0, 1, 1, 2},
     {1, 2, 2, 2}},
    {"HalveProgressive",
     k50,
     k25,
     progressive(),
     200'000,
     4,
     {"F0 even, F1 odd", "F2 even, F3 odd"},
     {0, 1, 1, 2},
     {1, 2, 2, 2}},
    // Every output frame is one input frame; the frames in between cover no part of a pending
    // output frame and are dropped without being stored.
    {"HalveWholeFrames",
     k50,
     k25,
     whole_frames(),
     200'000,
     6,
     {"F0 whole", "F2 whole", "F4 whole"},
     {1, 1, 2, 2, 3, 3},
     {1, 1, 2, 2, 2, 2}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RateChange, testing::ValuesIn(kRateChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// 50 to 25 frames per second timed by the engine from 0: the clock still holds 1 when the
// second frame arrives with a nonzero start, so the output moves to 200000 and the second frame,
// covering neither open half, is dropped.
TEST(Halve50To25FromZero, AlignsTheClockToTheFirstNonzeroStart) {
    ConversionRun run(conversion_settings(k50, k25));
    EXPECT_EQ(run.put(0, FRC_TIME_MODE_NONE).stop, 200000);
    EXPECT_EQ(run.output_count(), 0u);
    EXPECT_EQ(run.engine.output_clock(), 1);
    const frc_frame_times second = run.put(1, FRC_TIME_MODE_NONE);
    EXPECT_EQ(second.start, 200000);
    EXPECT_EQ(run.engine.output_clock(), 200001);
    EXPECT_EQ(run.engine.history_fill(), 1);  // dropped
    run.put(2, FRC_TIME_MODE_NONE);
    ASSERT_EQ(run.output_count(), 1u);
    EXPECT_EQ(run.content(0), "F0 even, F2 odd");
    EXPECT_EQ(run.times(0), (std::pair<std::int64_t, std::int64_t>{200000, 600000}));
}

// ---------------------------------------------------------------------------------------------
// Equal rates with engine-completed times take the conversion branch; a jump ahead stretches
// the newest frame over the gap and drains it before the new frame is stored.

TEST(EqualRateJumpAhead, FillsTheGapFromTheStretchedFrame) {
    struct Case {
        ConversionFlags flags;
        Contents gap;
    };
    for (const Case& c :
         {Case{no_flags(), {"F1 even, F1 even", "F1 odd, F1 odd", "F1 odd, F1 odd"}},
          Case{progressive(), {"F1 whole", "F1 whole", "F1 whole"}}}) {
        SCOPED_TRACE(c.flags.progressive_input ? "progressive" : "no flag");
        ConversionRun run(conversion_settings(k25, k25, c.flags));
        EXPECT_EQ(run.put(0, FRC_TIME_MODE_START, 10'000'000).stop, 10'400'000);
        EXPECT_EQ(run.output_count(), 1u);
        run.put(1, FRC_TIME_MODE_START, 10'400'000);
        EXPECT_EQ(run.output_count(), 2u);
        EXPECT_EQ(run.put(2, FRC_TIME_MODE_START, 12'000'000).stop, 12'400'000);
        Contents expected{"F0 whole", "F1 whole"};
        expected.insert(expected.end(), c.gap.begin(), c.gap.end());
        expected.push_back("F2 whole");
        EXPECT_EQ(run.contents(), expected);
        EXPECT_EQ(run.all_times(), (Times{{10'000'000, 10'400'000},
                                          {10'400'000, 10'800'000},
                                          {10'800'000, 11'200'000},
                                          {11'200'000, 11'600'000},
                                          {11'600'000, 12'000'000},
                                          {12'000'000, 12'400'000}}));
    }
}

// A frame that adds no time is ignored; one that starts before the time taken in and ends
// after it is offered with its own start.
TEST(Intake, IgnoresFramesThatAddNoTime) {
    ConversionRun run(conversion_settings(k25, k50));
    run.put(0, FRC_TIME_MODE_BOTH, 0, 400000);
    ASSERT_EQ(run.output_count(), 2u);
    run.put(1, FRC_TIME_MODE_BOTH, 100000, 400000);  // ends where input was taken up to
    run.put(2, FRC_TIME_MODE_BOTH, 0, 300000);
    EXPECT_EQ(run.engine.taken_up_to(), 400000);
    EXPECT_EQ(run.engine.history_fill(), 1);
    EXPECT_EQ(run.output_count(), 2u);
    // Overlapping the time taken in: offered with its own start [300000, 700000], so its even
    // field covers the first half of the output frame at 400000 and its odd field the second.
    run.put(3, FRC_TIME_MODE_BOTH, 300000, 700000);
    EXPECT_EQ(run.engine.taken_up_to(), 700000);
    EXPECT_EQ(run.engine.history_fill(), 2);
    EXPECT_EQ(run.contents(), (Contents{"F0 even, F0 even", "F0 odd, F0 odd", "F3 whole"}));
    EXPECT_EQ(run.times(2), (std::pair<std::int64_t, std::int64_t>{400000, 600000}));
}

TEST(Intake, IgnoresAFrameEndingWhereTheInputWasTakenUpTo) {
    ConversionRun run(conversion_settings(k50, k25, whole_frames()));
    run.put(0, FRC_TIME_MODE_BOTH, 10'000'000, 10'200'000);
    run.put(1, FRC_TIME_MODE_BOTH, 10'200'000, 10'500'000);  // fits no output frame: dropped
    EXPECT_EQ(run.engine.history_fill(), 1);
    // Would fit the output frame at 10400000, but adds no time.
    run.put(2, FRC_TIME_MODE_BOTH, 10'400'000, 10'500'000);
    EXPECT_EQ(run.engine.history_fill(), 1);
    EXPECT_EQ(run.contents(), (Contents{"F0 whole"}));
}

// ---------------------------------------------------------------------------------------------
// Picks designate slot objects: storing into the slot that a pick holds changes what the pick
// shows.

TEST(Picks, FollowTheirFrameSlotWhenItIsReused) {
    ConversionRun run(conversion_settings(k50, k25));
    run.put(0, FRC_TIME_MODE_BOTH, 10'000'000, 10'050'000);
    EXPECT_EQ(run.engine.history_fill(), 1);
    // Jumps ahead: the first frame is stretched to 10150000 and drained without output, and
    // the second is stored because a drain ran.
    run.put(1, FRC_TIME_MODE_BOTH, 10'150'000, 10'200'000);
    EXPECT_EQ(run.engine.history_fill(), 2);
    EXPECT_EQ(run.output_count(), 0u);
    // Covers the second half; stored into the first frame's slot, which the first-half pick
    // still designates.
    run.put(2, FRC_TIME_MODE_BOTH, 10'200'000, 10'250'000);
    ASSERT_EQ(run.output_count(), 1u);
    EXPECT_EQ(run.content(0), "F2 whole");
    EXPECT_EQ(run.times(0), (std::pair<std::int64_t, std::int64_t>{10'000'000, 10'400'000}));
}

// Picking visits the older stored frame first. Without whole frames the first fitting frame
// keeps a pick, so the older one serves; with whole frames every fitting frame takes both picks,
// so the newer one does. Here a Reset clears the picks while an earlier frame is stored.
TEST(Picks, TheOlderFittingFrameServesUnlessWholeFramesAreChosen) {
    struct Case {
        ConversionFlags flags;
        Contents contents;
    };
    for (const Case& c : {Case{no_flags(), {"F0 whole", "F0 whole"}},
                          Case{whole_frames(), {"F0 whole", "F0 whole", "F2 whole", "F0 whole"}}}) {
        SCOPED_TRACE(c.flags.whole_frames ? "whole frames" : "no flag");
        ConversionRun run(conversion_settings(k50, k25, c.flags));
        run.put(0, FRC_TIME_MODE_BOTH, 0, 600001);
        const std::size_t before = run.output_count();
        run.engine.Reset();
        // [0, 250000] and the stored [0, 600001] both fit the output frame at 0.
        run.put(2, FRC_TIME_MODE_BOTH, 0, 250000);
        EXPECT_EQ(run.contents(), c.contents);
        ASSERT_GT(run.output_count(), before);
        EXPECT_EQ(run.times(before), (std::pair<std::int64_t, std::int64_t>{0, 400000}));
    }
}

// ---------------------------------------------------------------------------------------------
// Storage order: the picture keeps its orientation whatever order each side is stored in.
// A single-plane picture of odd height whose memory rows carry their own index.

struct OrderCase {
    bool in_bottom_up;
    bool out_bottom_up;
};

void PrintTo(const OrderCase& o, std::ostream* os) {
    *os << (o.in_bottom_up ? "bottom-up" : "top-down") << " to "
        << (o.out_bottom_up ? "bottom-up" : "top-down");
}

class StorageOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(StorageOrder, KeepsThePictureUpright) {
    const OrderCase c = GetParam();
    constexpr std::int32_t kHeight = 5;
    constexpr std::int32_t kStride = 8;  // "BGR4", two pixels a line
    TinyPicture picture{2, kHeight, kStride, kStride, 0x34524742, c.in_bottom_up, c.out_bottom_up};
    for (const RatePair out : {k25, k50}) {  // whole copies through pass-through, then weaves
        SCOPED_TRACE(out.num);
        ConversionRun run(conversion_settings(k25, out, {}, picture));
        std::vector<std::uint8_t> frame(kHeight * kStride);
        for (std::int32_t row = 0; row < kHeight; ++row) {
            std::fill_n(frame.begin() + row * kStride, kStride, static_cast<std::uint8_t>(row));
        }
        frc_frame_times times{0, 400000, FRC_TIME_MODE_BOTH, 0};
        ASSERT_EQ(
            run.engine.PutFrame(frame.data(), static_cast<std::int32_t>(frame.size()), &times), 0);
        ASSERT_GE(run.output_count(), 1u);
        // Memory row r of the output holds the picture line that memory row r' of the input
        // held: the same row when both sides share an order, the mirrored one otherwise. The
        // first output frame shows the even field on both parities when woven.
        const std::vector<std::uint8_t>& shown = run.recording.frames()[0].picture;
        ASSERT_EQ(shown.size(), frame.size());
        for (std::int32_t row = 0; row < kHeight; ++row) {
            const std::int32_t line = c.out_bottom_up ? kHeight - 1 - row : row;
            const std::int32_t source_line = out == k25 ? line : line & ~1;
            const std::int32_t source_row =
                c.in_bottom_up ? kHeight - 1 - source_line : source_line;
            EXPECT_EQ(shown[row * kStride], source_row) << "output row " << row;
            EXPECT_EQ(shown[row * kStride + kStride - 1], source_row) << "output row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, StorageOrder,
                         testing::Values(OrderCase{false, false}, OrderCase{true, false},
                                         OrderCase{false, true}, OrderCase{true, true}));

}  // namespace
}  // namespace frc::test
