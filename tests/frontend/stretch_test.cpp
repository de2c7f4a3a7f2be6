// One clip, one answer: a clip converted stretch by stretch, from any cut points, gives the whole
// pass's frames, pictures and times; times stay exact over long runs; updates that change nothing
// change nothing; and output times never go back, whatever the input times.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "flag_cases.h"
#include "frontend/cadence.h"
#include "frontend/conversion.h"
#include "frontend/settings.h"
#include "frontend/timeline.h"
#include "picture/fourcc.h"

namespace frc::frontend {
namespace {

constexpr std::int32_t kWidth = 8;
constexpr std::int32_t kHeight = 6;

// Grey pictures whose every byte names its frame, line and column, so two outputs that show other
// lines or other frames differ.
std::vector<std::uint8_t> picture_of(std::int64_t frame) {
    std::vector<std::uint8_t> picture(kWidth * kHeight);
    for (std::int32_t line = 0; line < kHeight; ++line) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            picture[line * kWidth + x] = static_cast<std::uint8_t>(frame * 37 + line * 8 + x);
        }
    }
    return picture;
}

struct Output final : PictureOutput {
    std::vector<std::uint8_t> room;
    std::vector<ConvertedFrame> frames;
    std::vector<std::vector<std::uint8_t>> pictures;
    std::uint8_t* acquire(std::uint32_t size) noexcept override {
        room.assign(size, 0);
        return room.data();
    }
    void keep(const ConvertedFrame& frame) override {
        frames.push_back(frame);
        pictures.push_back(room);
    }
    void rethrow_failure() override {}
};

frc_v_settings settings_of(Rate in, std::optional<Rate> out, const ConversionFlags& flags) {
    PictureFormat format;
    format.fourcc = fourcc("GRAY");
    format.width = kWidth;
    format.height = kHeight;
    return make_settings(in, out, flags, format);
}

frc_frame_times on_grid() {
    frc_frame_times times{};
    times.time_mode = FRC_TIME_MODE_NONE;
    return times;
}

// Converts frames `first` up to the end of the stretch (or of the clip of `frames` frames).
// Returns the last frame given.
std::int64_t convert(Conversion& conversion, std::int64_t first, std::int64_t frames) {
    std::int64_t frame = first;
    for (; frame < frames && !conversion.complete(); ++frame) {
        conversion.put(picture_of(frame).data(), on_grid());
    }
    if (frame == frames) conversion.finish();
    return frame - 1;
}

void expect_same(const Output& got, const Output& want, std::size_t from = 0) {
    ASSERT_EQ(got.frames.size(), want.frames.size() - from);
    for (std::size_t i = 0; i < got.frames.size(); ++i) {
        const ConvertedFrame& g = got.frames[i];
        const ConvertedFrame& w = want.frames[from + i];
        ASSERT_EQ(g.index, w.index) << "output frame " << i;
        ASSERT_EQ(g.start, w.start) << "output frame " << g.index;
        ASSERT_EQ(g.stop, w.stop) << "output frame " << g.index;
        ASSERT_EQ(g.origin.even, w.origin.even) << "output frame " << g.index;
        ASSERT_EQ(g.origin.odd, w.origin.odd) << "output frame " << g.index;
        ASSERT_EQ(got.pictures[i], want.pictures[from + i]) << "output frame " << g.index;
    }
}

struct StretchCase {
    const char* name;
    Rate in;
    std::optional<Rate> out;  // none: field doubling
    ConversionFlags flags;
    std::int64_t seconds;  // the clip's length
};

void PrintTo(const StretchCase& c, std::ostream* os) {
    *os << c.name;
}

// The start of the clip and four cut points at random in it, in order.
std::vector<std::int64_t> random_cuts(std::mt19937_64& random, std::int64_t clip_end) {
    std::vector<std::int64_t> cuts{0};
    std::uniform_int_distribution<std::int64_t> anywhere(1, clip_end - 1);
    for (int i = 0; i < 4; ++i) cuts.push_back(anywhere(random));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

class Stretches : public testing::TestWithParam<StretchCase> {};

// Cut at random clip times, converted stretch by stretch from the frames each one says it needs,
// the clip comes out as the whole pass, byte for byte and tick for tick.
TEST_P(Stretches, JoinedGiveTheWholePass) {
    const StretchCase& c = GetParam();
    const frc_v_settings settings = settings_of(c.in, c.out, c.flags);
    const std::int64_t frames = c.seconds * c.in.num / c.in.den;
    Output whole;
    Conversion pass(settings, whole);
    convert(pass, 0, frames);
    ASSERT_GT(whole.frames.size(), 20u);
    const std::int64_t clip_end = grid_time(frames, c.in);

    std::mt19937_64 random(std::hash<std::string>{}(c.name));
    for (int trial = 0; trial < 6; ++trial) {
        const std::vector<std::int64_t> cuts = random_cuts(random, clip_end);
        Output joined;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            Stretch stretch;
            stretch.from = cuts[i];
            if (i + 1 < cuts.size()) stretch.to = cuts[i + 1];
            SCOPED_TRACE("stretch from " + std::to_string(stretch.from) + " to " +
                         (stretch.to ? std::to_string(*stretch.to) : "the end"));
            const FrameRange needed = frames_needed(settings, stretch, frames);
            stretch.first_frame = needed.first;
            Output part;
            Conversion conversion(settings, part, {}, stretch);
            const std::int64_t last = convert(conversion, needed.first, frames);
            if (stretch.to && needed.last) {
                EXPECT_EQ(last, *needed.last);
            }
            joined.frames.insert(joined.frames.end(), part.frames.begin(), part.frames.end());
            joined.pictures.insert(joined.pictures.end(), part.pictures.begin(),
                                   part.pictures.end());
        }
        expect_same(joined, whole);
        if (testing::Test::HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    RatePairs, Stretches,
    testing::Values(
        StretchCase{"FilmToNtsc", {24000, 1001}, Rate{30000, 1001}, {}, 12},
        StretchCase{"FilmToNtscKeepingParity",
                    {24000, 1001},
                    Rate{30000, 1001},
                    flags(false, false, true, false),
                    12},
        StretchCase{"NtscToPal", {30000, 1001}, Rate{25, 1}, {}, 12},
        StretchCase{"NtscToPalWholeFrames",
                    {30000, 1001},
                    Rate{25, 1},
                    flags(true, true, false, false),
                    12},
        StretchCase{"PalToNtsc", {25, 1}, Rate{30000, 1001}, {}, 12},
        StretchCase{"SixtyToFilm", {60000, 1001}, Rate{24000, 1001}, {}, 12},
        StretchCase{"FilmToPal", {24, 1}, Rate{25, 1}, flags(true, false, false, false), 12},
        StretchCase{"ThirtyToOne", {30, 1}, Rate{1, 1}, {}, 60},
        StretchCase{"OneToSixty", {1, 1}, Rate{60, 1}, {}, 12},
        StretchCase{"OddRates", {2997, 100}, Rate{12345, 678}, {}, 12},
        // Pairs whose frames a clock started at the wrong output frame would change.
        StretchCase{"SixtyToNtsc", {60000, 1001}, Rate{30000, 1001}, {}, 12},
        StretchCase{"TwentyFourToThirty", {24, 1}, Rate{30, 1}, {}, 12},
        StretchCase{
            "HundredTwentyToTwentyFour", {120, 1}, Rate{24, 1}, flags(true, true, false, false), 6},
        StretchCase{"FortyEightToFifteen", {48, 1}, Rate{15, 1}, {}, 12},
        StretchCase{
            "DoublingNtsc", {30000, 1001}, std::nullopt, flags(false, false, false, true), 12},
        StretchCase{"DoublingPal", {25, 1}, std::nullopt, flags(false, false, false, true), 12}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames with times of their own (uneven steps, some frames of no length, a gap): cut at random
// clip times and converted from the frame whose times hold first_time_needed, the clip comes out
// as the whole pass. Field doubling numbers the fields of such frames by their count from the
// start of the conversion, so there a stretch is given the clip from its start.
TEST(Stretch, OfFramesWithTheirOwnTimesJoinedGiveTheWholePass) {
    std::mt19937_64 random(7);
    std::vector<std::int64_t> starts{0};
    std::uniform_int_distribution<std::int64_t> step(0, 700000);
    for (int i = 1; i < 300; ++i)
        starts.push_back(starts.back() + (i == 150 ? 9000000 : step(random)));
    const auto times_of = [&](std::size_t frame) {
        frc_frame_times times{starts[frame], 0, FRC_TIME_MODE_START, 0};
        if (frame + 1 < starts.size()) {
            times.stop = starts[frame + 1];
            times.time_mode = FRC_TIME_MODE_BOTH;
        }
        return times;
    };
    const auto convert_own = [&](Conversion& conversion, std::size_t first) {
        for (std::size_t frame = first; frame < starts.size() && !conversion.complete(); ++frame)
            conversion.put(picture_of(static_cast<std::int64_t>(frame)).data(), times_of(frame));
        conversion.finish();
    };
    for (const bool doubling : {false, true}) {
        SCOPED_TRACE(doubling ? "field doubling" : "23.976 to 29.97");
        const frc_v_settings settings =
            settings_of({24000, 1001}, doubling ? std::nullopt : std::optional(Rate{30000, 1001}),
                        flags(false, false, false, doubling));
        Output whole;
        Conversion pass(settings, whole);
        convert_own(pass, 0);
        for (int trial = 0; trial < 4; ++trial) {
            const std::vector<std::int64_t> cuts = random_cuts(random, starts.back() + 1);
            Output joined;
            for (std::size_t i = 0; i < cuts.size(); ++i) {
                Stretch stretch;
                stretch.from = cuts[i];
                if (i + 1 < cuts.size()) stretch.to = cuts[i + 1];
                const std::int64_t needed = first_time_needed(settings, stretch);
                // The last frame that starts at or before the time: frames of no length hold
                // nothing.
                const auto holder = std::upper_bound(starts.begin(), starts.end(), needed);
                if (!doubling)
                    stretch.first_frame = std::max<std::int64_t>(0, holder - starts.begin() - 1);
                SCOPED_TRACE("stretch from " + std::to_string(stretch.from) + ", frame " +
                             std::to_string(stretch.first_frame));
                Output part;
                Conversion conversion(settings, part, {}, stretch);
                convert_own(conversion, static_cast<std::size_t>(stretch.first_frame));
                joined.frames.insert(joined.frames.end(), part.frames.begin(), part.frames.end());
                joined.pictures.insert(joined.pictures.end(), part.pictures.begin(),
                                       part.pictures.end());
            }
            expect_same(joined, whole);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// A stretch given more frames before it than it needs gives the same frames.
TEST(Stretch, MoreFramesBeforeItChangeNothing) {
    const frc_v_settings settings = settings_of({24000, 1001}, Rate{30000, 1001}, {});
    Stretch stretch;
    stretch.from = 41 * FRC_TICKS_PER_SECOND / 10;
    stretch.to = 63 * FRC_TICKS_PER_SECOND / 10;
    const FrameRange needed = frames_needed(settings, stretch, 240);
    ASSERT_GT(needed.first, 60);
    ASSERT_TRUE(needed.last);
    Output least;
    Output more;
    Stretch from_needed = stretch;
    from_needed.first_frame = needed.first;
    Conversion least_conversion(settings, least, {}, from_needed);
    convert(least_conversion, needed.first, 240);
    Conversion more_conversion(settings, more, {}, stretch);
    convert(more_conversion, 0, 240);
    expect_same(least, more);
    EXPECT_FALSE(least.frames.empty());
    EXPECT_GE(least.frames.front().start, stretch.from);
    EXPECT_LT(least.frames.back().start, *stretch.to);
}

struct DriftCase {
    const char* name;
    Rate in;
    std::optional<Rate> out;
};

void PrintTo(const DriftCase& c, std::ostream* os) {
    *os << c.name;
}

class LongRuns : public testing::TestWithParam<DriftCase> {};

// 36,000 frames (20 minutes at 29.97): every output frame starts and stops at its exact time,
// its index × 10,000,000 × den / num, in conversion and in field doubling alike.
TEST_P(LongRuns, KeepExactTimes) {
    const DriftCase& c = GetParam();
    ConversionFlags flags;
    flags.field_doubling = !c.out;
    const frc_v_settings settings = cadence_settings(c.in, c.out, flags);
    const Rate output = output_rate(settings);
    std::int64_t expected = 0;
    bool exact = true;
    Cadence cadence(settings, [&](const ConvertedFrame& frame) {
        exact = exact && frame.index == expected && frame.start == grid_time(expected, output) &&
                frame.stop == grid_time(expected + 1, output);
        ++expected;
    });
    constexpr std::int64_t kFrames = 36000;
    for (std::int64_t i = 0; i < kFrames; ++i) cadence.put(on_grid());
    cadence.finish();
    EXPECT_TRUE(exact) << "output frame " << expected - 1;
    // The output frames that start before the end of the input: all of them.
    EXPECT_EQ(expected, first_grid_index_from(grid_time(kFrames, c.in) - kClockSlack, output));
}

INSTANTIATE_TEST_SUITE_P(Rates, LongRuns,
                         testing::Values(DriftCase{"DoublingNtsc", {30000, 1001}, std::nullopt},
                                         DriftCase{"DoublingFilm", {24000, 1001}, std::nullopt},
                                         DriftCase{"DoublingSixty", {60000, 1001}, std::nullopt},
                                         DriftCase{"NtscToPal", {30000, 1001}, Rate{25, 1}},
                                         DriftCase{"FilmToNtsc", {24000, 1001}, Rate{30000, 1001}}),
                         [](const auto& info) { return std::string(info.param.name); });

// An update to the settings in force changes no output frame.
TEST(Updates, ThatChangeNothingChangeNoFrame) {
    const frc_v_settings settings =
        settings_of({30, 1}, Rate{25, 1}, flags(true, true, false, false));
    Output plain;
    Conversion plain_conversion(settings, plain);
    convert(plain_conversion, 0, 150);
    Output updated;
    Conversion conversion(settings, updated);
    for (std::int64_t frame = 0; frame < 150; ++frame) {
        if (frame == 31) conversion.update(settings);
        conversion.put(picture_of(frame).data(), on_grid());
    }
    conversion.finish();
    expect_same(updated, plain);
    EXPECT_EQ(updated.frames.size(), 125u);
}

// New rates change the frames from the update on: the frames before are those of a run without
// the update, the frames after lie on a grid of the new rate from the next output frame, and the
// input frames keep their times.
TEST(Updates, OfTheRateTakeEffectAtTheNextOutputFrame) {
    const frc_v_settings before = settings_of({30, 1}, Rate{25, 1}, {});
    const frc_v_settings after = settings_of({30, 1}, Rate{60, 1}, {});
    Output plain;
    Conversion plain_conversion(before, plain);
    for (std::int64_t frame = 0; frame < 31; ++frame)
        plain_conversion.put(picture_of(frame).data(), on_grid());

    Output updated;
    Conversion conversion(before, updated);
    std::vector<frc_frame_times> input_times;
    for (std::int64_t frame = 0; frame < 90; ++frame) {
        if (frame == 31) conversion.update(after);
        input_times.push_back(conversion.put(picture_of(frame).data(), on_grid()));
    }
    conversion.finish();
    ASSERT_GT(updated.frames.size(), plain.frames.size());
    for (std::size_t i = 0; i < plain.frames.size(); ++i)
        EXPECT_EQ(updated.frames[i].start, plain.frames[i].start) << i;
    const ConvertedFrame& first_new = updated.frames[plain.frames.size()];
    EXPECT_EQ(first_new.start, plain.frames.back().stop);
    for (std::size_t i = plain.frames.size(); i < updated.frames.size(); ++i) {
        const ConvertedFrame& frame = updated.frames[i];
        EXPECT_EQ(frame.index, static_cast<std::int64_t>(i));
        const std::int64_t k = frame.index - first_new.index;
        EXPECT_EQ(frame.start, first_new.start + grid_time(k, {60, 1})) << i;
    }
    // The frames after the update keep their places on the input's grid, but the one the update
    // cut into, which starts where the new rate takes over.
    for (std::int64_t frame = 32; frame < 90; ++frame) {
        EXPECT_EQ(input_times[frame].start, grid_time(frame, {30, 1})) << frame;
        EXPECT_EQ(input_times[frame].stop, grid_time(frame + 1, {30, 1})) << frame;
    }
    EXPECT_EQ(input_times[31].start, std::max(grid_time(31, {30, 1}), first_new.start));
}

// Input times of every kind of disorder. Frames with their own times follow on: one that starts
// before the end of the one before starts at that end, one that ends there too shows nowhere.
struct DisorderCase {
    const char* name;
    std::vector<std::pair<std::int64_t, std::int64_t>> times;  // milliseconds
};

void PrintTo(const DisorderCase& c, std::ostream* os) {
    *os << c.name;
}

class Disorder : public testing::TestWithParam<DisorderCase> {};

TEST_P(Disorder, NeverSendsTimesBack) {
    for (const bool doubling : {false, true}) {
        SCOPED_TRACE(doubling ? "field doubling" : "conversion to 25");
        ConversionFlags flags;
        flags.field_doubling = doubling;
        const frc_v_settings settings =
            cadence_settings({25, 1}, doubling ? std::nullopt : std::optional(Rate{25, 1}), flags);
        std::vector<ConvertedFrame> frames;
        std::vector<frc_frame_times> given;
        Cadence cadence(settings, [&](const ConvertedFrame& frame) { frames.push_back(frame); });
        for (const auto& [start, stop] : GetParam().times) {
            given.push_back(cadence.put({start * 10000, stop * 10000, FRC_TIME_MODE_BOTH, 0}));
        }
        cadence.finish();
        ASSERT_FALSE(frames.empty());
        for (std::size_t i = 1; i < frames.size(); ++i) {
            EXPECT_GE(frames[i].start, frames[i - 1].stop) << i;
            EXPECT_GT(frames[i].index, frames[i - 1].index) << i;
        }
        for (std::size_t i = 1; i < given.size(); ++i) {
            // What the frame was converted with never reaches back before the frame before.
            if (given[i].stop > given[i].start) {
                EXPECT_GE(given[i].start, given[i - 1].stop) << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Disorder,
    testing::Values(
        // A demuxer that gives every buffer the same default duration, longer than the spacing.
        DisorderCase{"OverlappingDurations",
                     {{0, 40}, {33, 73}, {61, 101}, {100, 140}, {130, 170}}},
        DisorderCase{"StampedBeforeTheEndOfTheFrameBefore",
                     {{0, 40}, {40, 80}, {70, 120}, {120, 160}}},
        DisorderCase{"WhollyBeforeTheFrameBefore", {{0, 40}, {40, 80}, {10, 30}, {80, 120}}},
        DisorderCase{"TheSameTimesTwice", {{0, 40}, {40, 80}, {40, 80}, {80, 120}}},
        DisorderCase{"AGapThenBack", {{0, 40}, {200, 240}, {100, 140}, {240, 280}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace frc::frontend
