#include "frontend/conversion.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "frontend/error.h"
#include "frontend/rate.h"
#include "frontend/settings.h"

namespace frc::frontend {
namespace {

// The conversion of tagged 8x2 grey pictures, whose two lines name their frame and parity: every
// kept output picture is read back, so a frame's content and its reported origin can be compared.
struct Output final : PictureOutput {
    std::vector<std::uint8_t> room;
    std::vector<ConvertedFrame> frames;
    std::vector<FrameOrigin> content;  // read from the kept pictures
    std::uint8_t* acquire(std::uint32_t size) noexcept override {
        room.assign(size, 0);
        return room.data();
    }
    void keep(const ConvertedFrame& frame) override {
        frames.push_back(frame);
        content.push_back(
            {Tracer::read_line(room.data()), Tracer::read_line(room.data() + Tracer::kWidth)});
    }
    void rethrow_failure() override {}
};

ConversionFlags progressive() {
    ConversionFlags flags;
    flags.progressive = true;
    return flags;
}

ConversionFlags field_doubling() {
    ConversionFlags flags;
    flags.field_doubling = true;
    return flags;
}

struct Stream {
    Output output;
    std::vector<ConvertedFrame> handled;
    Conversion conversion;
    explicit Stream(const frc_v_settings& settings)
        : conversion(settings, output,
                     [this](const ConvertedFrame& frame) { handled.push_back(frame); }) {}

    // Frames `first` to `first + count - 1`, timed by the library, then the end of the stream.
    void convert(std::int64_t first, std::int64_t count, bool finish = true) {
        for (std::int64_t frame = first; frame < first + count; ++frame) {
            const auto picture = Tracer::tagged_picture(frame);
            frc_frame_times times{};
            times.time_mode = FRC_TIME_MODE_NONE;
            conversion.put(picture.data(), times);
        }
        if (finish) conversion.finish();
    }
};

void expect_same_frames(const std::vector<ConvertedFrame>& got,
                        const std::vector<ConvertedFrame>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("output frame " + std::to_string(i));
        EXPECT_EQ(got[i].index, want[i].index);
        EXPECT_EQ(got[i].start, want[i].start);
        EXPECT_EQ(got[i].stop, want[i].stop);
        EXPECT_EQ(got[i].origin.even, want[i].origin.even);
        EXPECT_EQ(got[i].origin.odd, want[i].origin.odd);
    }
}

// The same frames, and pictures that hold the same fields.
void expect_same_output(const Output& got, const Output& want) {
    expect_same_frames(got.frames, want.frames);
    ASSERT_EQ(got.content.size(), want.content.size());
    for (std::size_t i = 0; i < want.content.size(); ++i) {
        EXPECT_EQ(got.content[i].even, want.content[i].even) << "picture " << i;
        EXPECT_EQ(got.content[i].odd, want.content[i].odd) << "picture " << i;
    }
}

struct EndCase {
    const char* name;
    Rate input;
    Rate output;
    std::int64_t frames_in;
    std::int64_t frames_out;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class ConversionEnd : public ::testing::TestWithParam<EndCase> {};

// Every output frame that starts before the end of the last input frame goes out, the first
// at 0, and each picture holds what its origin says.
TEST_P(ConversionEnd, EveryOutputFrameStartingBeforeTheEndGoesOut) {
    const EndCase& c = GetParam();
    Stream run(cadence_settings(c.input, c.output, {}));
    run.convert(0, c.frames_in);
    ASSERT_EQ(run.output.frames.size(), static_cast<std::size_t>(c.frames_out));
    expect_same_frames(run.handled, run.output.frames);
    EXPECT_EQ(run.output.frames.front().start, 0);
    for (std::size_t i = 0; i < run.output.frames.size(); ++i) {
        EXPECT_EQ(run.output.content[i].even, run.output.frames[i].origin.even) << i;
        EXPECT_EQ(run.output.content[i].odd, run.output.frames[i].origin.odd) << i;
    }
    EXPECT_EQ(run.conversion.counters().in, c.frames_in);
    EXPECT_EQ(run.conversion.counters().out, c.frames_out);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ConversionEnd,
    ::testing::Values(EndCase{"film_to_ntsc", {24000, 1001}, {30000, 1001}, 240, 300},
                      EndCase{"ntsc_to_pal", {30000, 1001}, {25, 1}, 300, 251},
                      EndCase{"pal_to_ntsc", {25, 1}, {30000, 1001}, 25, 30},
                      EndCase{"fifty_to_25", {50, 1}, {25, 1}, 50, 25},
                      EndCase{"25_to_fifty", {25, 1}, {50, 1}, 25, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// A restarted conversion gives the frames of a new one, even where the old stream's frames
// still in the library's history overlap the new stream's times.
TEST(Conversion, RestartGivesTheFramesOfANewConversion) {
    const frc_v_settings settings = cadence_settings({24000, 1001}, Rate{30000, 1001}, {});
    Stream fresh(settings);
    fresh.convert(100, 24);

    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "after the end" : "in the middle of the stream");
        Stream restarted(settings);
        restarted.convert(0, 37, finished);
        restarted.output.frames.clear();
        restarted.output.content.clear();
        restarted.conversion.restart();
        restarted.convert(100, 24);
        expect_same_output(restarted.output, fresh.output);
    }
}

// New rates on the same engine: the stream's time goes on from where it stood, and the end
// rule uses the new output rate.
TEST(Conversion, UpdateKeepsTheStreamTime) {
    Stream run(cadence_settings({25, 1}, Rate{25, 1}, {}));
    run.convert(0, 10, false);
    ASSERT_EQ(run.output.frames.size(), 10u);
    run.conversion.update(cadence_settings({25, 1}, Rate{50, 1}, progressive()));
    run.convert(10, 10);
    ASSERT_EQ(run.output.frames.size(), 30u);
    for (std::size_t i = 10; i < 30; ++i) {
        SCOPED_TRACE("output frame " + std::to_string(i));
        EXPECT_EQ(run.output.frames[i].start, 4000000 + (std::int64_t(i) - 10) * 200000);
        EXPECT_EQ(run.output.frames[i].origin.even.frame, 10 + (std::int64_t(i) - 10) / 2);
    }
}

// Turning field doubling on takes a new instance; its frames follow on the stream's time.
TEST(Conversion, UpdateToAnotherEngineKindFollowsOnInTime) {
    Stream run(cadence_settings({25, 1}, Rate{25, 1}, {}));
    run.convert(0, 4, false);
    run.conversion.update(cadence_settings({25, 1}, std::nullopt, field_doubling()));
    run.convert(4, 2);
    ASSERT_EQ(run.output.frames.size(), 8u);
    const std::int64_t starts[] = {0, 400000, 800000, 1200000, 1600000, 1800000, 2000000, 2200000};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(run.output.frames[i].start, starts[i]) << i;
    EXPECT_EQ(run.output.frames[4].origin.even, (FieldSource{4, 0}));
    EXPECT_EQ(run.output.frames[5].origin.even, (FieldSource{4, 1}));
}

// A refused update changes nothing: the conversion goes on as if it had never been asked, on the
// same engine or, where the update would have switched to field doubling, on the engine it had.
TEST(Conversion, RefusedUpdateLeavesTheConversionAsItWas) {
    const frc_v_settings settings = cadence_settings({24000, 1001}, Rate{30000, 1001}, {});
    Stream untouched(settings);
    untouched.convert(0, 24);

    frc_v_settings bad_rate = settings;
    bad_rate.out_rate_den = 0;
    frc_v_settings bad_doubling = settings;
    bad_doubling.field_doubling = 1;
    bad_doubling.in_rate_num = 1;
    bad_doubling.in_rate_den = 2000000000;
    frc_v_settings bad_picture = settings;
    bad_picture.width = 7;  // GRAY takes any width, but not one below the stride of 8
    bad_picture.in_stride = 4;
    for (const frc_v_settings& bad : {bad_rate, bad_doubling, bad_picture}) {
        Stream run(settings);
        run.convert(0, 11, false);
        EXPECT_THROW(run.conversion.update(bad), Error);
        EXPECT_EQ(run.conversion.settings().out_rate_den, 1001);
        EXPECT_EQ(run.conversion.settings().field_doubling, 0);
        run.convert(11, 13);
        expect_same_output(run.output, untouched.output);
    }
}

// Times at the very end of the 64-bit range are refused like any time out of the library's range,
// and the refused frame leaves the stream as it was.
TEST(Conversion, TimesBeyondTheRangeAreRefused) {
    for (const std::int64_t start :
         {std::int64_t{1} << 62, std::numeric_limits<std::int64_t>::max()}) {
        SCOPED_TRACE(start);
        Stream run(cadence_settings({25, 1}, Rate{25, 1}, {}));
        run.convert(0, 2, false);
        const auto picture = Tracer::tagged_picture(2);
        frc_frame_times times{};
        times.time_mode = FRC_TIME_MODE_START;
        times.start = start;
        EXPECT_THROW(run.conversion.put(picture.data(), times), Error);
        EXPECT_EQ(run.conversion.counters().in, 2);
        run.convert(2, 2);
        ASSERT_EQ(run.output.frames.size(), 4u);
        EXPECT_EQ(run.output.frames[3].start, 1200000);
        EXPECT_EQ(run.output.frames[3].origin.even.frame, 3);
    }
}

// Room that still holds an earlier picture, as a reused output buffer does.
struct StaleOutput final : PictureOutput {
    static constexpr std::uint8_t kStale = 0xEE;
    std::vector<std::uint8_t> room;
    std::vector<std::vector<std::uint8_t>> kept;
    std::uint8_t* acquire(std::uint32_t size) noexcept override {
        room.assign(size, kStale);
        return room.data();
    }
    void keep(const ConvertedFrame&) override { kept.push_back(room); }
    void rethrow_failure() override {}
};

// An output line wider than the input line is written only as far as the input line reaches; the
// rest of each output picture comes out zero, never what its buffer held before.
TEST(Conversion, BytesTheLibraryLeavesUnwrittenComeOutZero) {
    const std::int32_t out_stride = 2 * Tracer::kWidth;
    frc_v_settings settings = cadence_settings({25, 1}, Rate{25, 1}, progressive());
    settings.out_stride = out_stride;
    StaleOutput output;
    Conversion conversion(settings, output);
    for (std::int64_t frame = 0; frame < 3; ++frame) {
        const auto picture = Tracer::tagged_picture(frame);
        frc_frame_times times{};
        times.time_mode = FRC_TIME_MODE_NONE;
        conversion.put(picture.data(), times);
    }
    ASSERT_FALSE(output.kept.empty());
    for (const std::vector<std::uint8_t>& picture : output.kept) {
        ASSERT_EQ(picture.size(), static_cast<std::size_t>(out_stride * Tracer::kHeight));
        for (std::uint32_t line = 0; line < Tracer::kHeight; ++line) {
            const std::uint8_t* bytes = picture.data() + line * out_stride;
            EXPECT_GE(Tracer::read_line(bytes).frame, 0) << "line " << line;
            for (std::int32_t i = Tracer::kWidth; i < out_stride; ++i)
                EXPECT_EQ(bytes[i], 0) << "line " << line << ", byte " << i;
        }
    }
}

}  // namespace
}  // namespace frc::frontend
