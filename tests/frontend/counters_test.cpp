/*
 * Checks the running counters of a Cadence against a slow recount made from the frames it handed
 * out. Each case feeds untimed input frames through put and ends the stream with finish before it
 * compares. The recount remembers the shown input frames in a set that grows with the stream,
 * which makes it a simple reference for the incremental count. Separate tests pin the numbers for
 * field doubling and for adding two counts.
 */
#include "frontend/counters.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "flag_cases.h"
#include "frontend/cadence.h"
#include "frontend/settings.h"

namespace frc::frontend {
namespace {

// The counters worked out the long way: every input frame that an output frame shows, in a set.
Counters counted_naively(const std::vector<ConvertedFrame>& frames, std::int64_t inputs) {
    Counters counters;
    counters.in = inputs;
    std::set<std::int64_t> shown;
    for (const ConvertedFrame& frame : frames) {
        ++counters.out;
        const FrameOrigin& origin = frame.origin;
        if (origin.whole()) ++counters.whole;
        if (origin.even.frame != origin.odd.frame) ++counters.woven;
        // Tested before this frame's own sources go into the set, otherwise each output frame
        // would count as a duplicate of itself. After a whole frame 4, a weave of 4 and 5 is no
        // duplicate because 5 is new; a whole 5 after that is one, though that exact picture was
        // not shown before.
        if (shown.count(origin.even.frame) && shown.count(origin.odd.frame)) ++counters.duplicate;
        shown.insert(origin.even.frame);
        shown.insert(origin.odd.frame);
    }
    // The set holds an input once however often it was shown, so the remainder appeared in no
    // field.
    counters.dropped = inputs - static_cast<std::int64_t>(shown.size());
    return counters;
}

struct CountCase {
    const char* name;
    Rate in;
    std::optional<Rate> out;  // none: field doubling
    ConversionFlags flags;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class CountersOfACadence : public testing::TestWithParam<CountCase> {};

// Counted as they come, in constant memory, the counters equal the exact count of the whole
// stream, whether frames are repeated, dropped, woven or doubled.
TEST_P(CountersOfACadence, EqualTheExactCount) {
    const CountCase& c = GetParam();
    std::vector<ConvertedFrame> frames;
    // The sink refers to frames, so frames is declared first and outlives the cadence.
    Cadence cadence(cadence_settings(c.in, c.out, c.flags),
                    [&](const ConvertedFrame& frame) { frames.push_back(frame); });
    constexpr std::int64_t kInputs = 241;
    frc_frame_times times{};
    times.time_mode = FRC_TIME_MODE_NONE;
    for (std::int64_t i = 0; i < kInputs; ++i) cadence.put(times);
    cadence.finish();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(cadence.counters(), counted_naively(frames, kInputs));
}

// The case name becomes part of the test name, so it must be unique here and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CountersOfACadence,
    testing::Values(
        CountCase{"FilmToNtsc", {24000, 1001}, Rate{30000, 1001}, {}},
        CountCase{"FilmToNtscKeepingParity",
                  {24000, 1001},
                  Rate{30000, 1001},
                  flags(false, false, true, false)},
        CountCase{"NtscToPal", {30000, 1001}, Rate{25, 1}, {}},
        CountCase{
            "NtscToPalWholeFrames", {30000, 1001}, Rate{25, 1}, flags(true, true, false, false)},
        CountCase{
            "PalToNtscProgressive", {25, 1}, Rate{30000, 1001}, flags(true, false, false, false)},
        CountCase{"SixtyToFilm", {60000, 1001}, Rate{24000, 1001}, {}},
        CountCase{"ThirtyToOne", {30, 1}, Rate{1, 1}, {}},
        CountCase{"OneToSixty", {1, 1}, Rate{60, 1}, {}},
        CountCase{"DoublingNtsc", {30000, 1001}, std::nullopt, flags(false, false, false, true)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Counters, FieldDoublingMakesSingleFieldsNotWovenFrames) {
    Cadence cadence(cadence_settings({25, 1}, std::nullopt, flags(false, false, false, true)), {});
    frc_frame_times times{};
    times.time_mode = FRC_TIME_MODE_NONE;
    for (int i = 0; i < 10; ++i) cadence.put(times);
    cadence.finish();
    const Counters& counters = cadence.counters();
    EXPECT_EQ(counters.out, 20);
    // Both lines of an output frame come from one field: the frame numbers agree, so it is not
    // woven, yet it is not whole either.
    EXPECT_EQ(counters.whole, 0);
    EXPECT_EQ(counters.woven, 0);
    EXPECT_EQ(counters.single_field(), 20);
    EXPECT_EQ(counters.duplicate, 10);  // each second field shows its frame again
    EXPECT_EQ(counters.dropped, 0);
}

TEST(Counters, AddUp) {
    // The six sums all differ, so a field that += skips or crosses with another shows up.
    Counters a{10, 12, 4, 6, 1, 2};
    const Counters b{1, 2, 3, 4, 5, 6};
    a += b;
    EXPECT_EQ(a, (Counters{11, 14, 7, 10, 6, 8}));
}

}  // namespace
}  // namespace frc::frontend
