// The field-doubling engine, driven as a host drives it: every input frame becomes two
// line-doubled field pictures, each with half of the frame's time span.

#include "engines/fd_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "picture/fourcc.h"
#include "picture/fourcc_info.h"
#include "picture/picture_layout.h"
#include "tests/support/recording_stream.h"
#include "tests/support/tagged_picture.h"
#include "tests/support/test_host.h"

namespace frc::test {
namespace {

using Calls = std::vector<std::string>;

// Whether an output picture shows one field of a tagged input frame, line-doubled: output lines
// 2j and 2j + 1 of every plane hold input line field + 2j while that line exists, and every
// other byte of the buffer is as the stream handed it out.
testing::AssertionResult shows_field(const frc_v_settings& settings,
                                     const std::vector<std::uint8_t>& picture, std::uint32_t frame,
                                     std::uint32_t field) {
    const PictureDesc in = input_desc(settings);
    const PictureDesc out = output_desc(settings);
    const PictureGeometry in_geometry = picture_geometry(in);
    const PictureGeometry out_geometry = picture_geometry(out);
    // The row offsets and the written mask below rely on this size, so a mismatch ends the check
    // here.
    if (picture.size() != out_geometry.size) {
        return testing::AssertionFailure() << "a picture of " << picture.size() << " bytes";
    }
    // Marks the bytes that a field line accounts for; the final loop requires the remaining ones
    // to be untouched, which covers stride padding and lines without a source.
    std::vector<bool> written(picture.size(), false);
    for (std::uint32_t p = 0; p < out_geometry.map.plane_count; ++p) {
        const PlaneLines& plane = out_geometry.map.plane[p];
        const std::uint32_t bytes = std::min(plane.bytes, in_geometry.map.plane[p].bytes);
        for (std::uint32_t line = 0; line < plane.lines; ++line) {
            const std::uint32_t source = field + (line & ~1u);
            if (source >= plane.lines) continue;
            testing::AssertionResult held = line_holds(out, picture, p, line, {frame, source}, in);
            if (!held) return held;
            const std::ptrdiff_t row = plane.first + plane.step * line;
            std::fill_n(written.begin() + row, bytes, true);
        }
    }
    for (std::size_t i = 0; i < picture.size(); ++i) {
        if (!written[i] && picture[i] != RecordingStream::kUntouched) {
            return testing::AssertionFailure() << "byte " << i << " was written";
        }
    }
    return testing::AssertionSuccess();
}

// Runs one instance on one recording stream. Call start before put. The stream is declared ahead
// of the instance, so the instance is destroyed first, while the stream it is attached to still
// exists.
class FieldDoubling : public testing::Test {
  protected:
    void start(const frc_v_settings& s) {
        // put and the shows_field calls build their picture descriptions from this member, so it
        // has to hold the record that the instance was created with. The failing ASSERT below
        // leaves start but not the test that called it.
        settings = s;
        instance = attached_instance(settings, stream);
        ASSERT_NE(instance, nullptr);
    }

    // Puts tagged frame `frame` with the given times; answers the record as the engine left it.
    frc_frame_times put(std::uint32_t frame, frc_frame_times times) {
        // The picture is sized by the current settings, so its byte count is what the engine
        // expects for a full frame.
        const std::vector<std::uint8_t> data = tagged_picture(input_desc(settings), frame);
        EXPECT_EQ(FRCOutVideoPutFrame(instance.get(), data.data(),
                                      static_cast<std::int32_t>(data.size()), &times),
                  0);
        return times;
    }
    // Mode NONE makes the engine supply both times from its running time, so the zeros passed here
    // are overwritten.
    frc_frame_times put_untimed(std::uint32_t frame) {
        return put(frame, frame_times(0, 0, FRC_TIME_MODE_NONE));
    }

    // The times announced so far, as "start stop".
    Calls announced_times() const {
        Calls times;
        for (const std::string& call : stream.calls()) {
            // rfind with position 0 tests for the prefix alone, and substr(6) drops "times " to
            // leave the two numbers.
            if (call.rfind("times ", 0) == 0) times.push_back(call.substr(6));
        }
        return times;
    }

    frc_v_settings settings = field_doubling_settings(fourcc("GRAY"), 8, 4, 8, 8);
    RecordingStream stream;
    Instance instance;
};

void expect_record(const frc_frame_times& times, std::int64_t start, std::int64_t stop) {
    EXPECT_EQ(times.start, start);
    EXPECT_EQ(times.stop, stop);
}

// Half a frame is rounded first, then doubled: the input duration is always even.
struct DurationCase {
    std::int32_t num;
    std::int32_t den;
    std::int64_t duration;
};

void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << c.num << "/" << c.den;
}

// Joins the fixture with the parameter interface, so that the parameterized cases can use start
// and put_untimed.
class InputDuration : public FieldDoubling, public testing::WithParamInterface<DurationCase> {};

// Puts two untimed frames, so the second shows that the running time moved on by exactly the
// expected duration. The four announced spans must meet without gaps: for d = 333,334 they end at
// 166,667, 333,334, 500,001 and 666,668.
TEST_P(InputDuration, CompletesFramesAndHalves) {
    frc_v_settings s = settings;
    s.in_rate_num = GetParam().num;
    s.in_rate_den = GetParam().den;
    start(s);
    const std::int64_t d = GetParam().duration;
    expect_record(put_untimed(0), 0, d);
    expect_record(put_untimed(1), d, 2 * d);
    const std::string h = std::to_string(d / 2);
    const std::string whole = std::to_string(d);
    EXPECT_EQ(announced_times(),
              (Calls{"0 " + h, h + " " + whole, whole + " " + std::to_string(d + d / 2),
                     std::to_string(d + d / 2) + " " + std::to_string(2 * d)}));
}

// The expected values follow from rounding the half to the nearest unit of 100 ns. At 30/1 half a
// frame is 166,666.67, rounded to 166,667 and doubled to 333,334. At 30000/1001 it is 166,833.33,
// rounded down to 166,833, which gives 333,666.
INSTANTIATE_TEST_SUITE_P(Rates, InputDuration,
                         testing::Values(DurationCase{25, 1, 400'000}, DurationCase{50, 1, 200'000},
                                         DurationCase{30, 1, 333'334}, DurationCase{24, 1, 416'666},
                                         DurationCase{30000, 1001, 333'666},
                                         DurationCase{24000, 1001, 417'084},
                                         DurationCase{60000, 1001, 166'834}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // slash that PrintTo writes is replaced here.
                             return std::to_string(info.param.num) + "_" +
                                    std::to_string(info.param.den);
                         });

// Picture k belongs to frame k / 2 and shows field k % 2, so picture 3 is the odd field of frame
// 1. The last put confirms that the running time stands at the stop of the third frame.
TEST_F(FieldDoubling, TwentyFiveFramesPerSecondTopFieldFirst) {
    start(settings);
    expect_record(put_untimed(0), 0, 400'000);
    expect_record(put_untimed(1), 400'000, 800'000);
    expect_record(put_untimed(2), 800'000, 1'200'000);
    EXPECT_EQ(announced_times(), (Calls{"0 200000", "200000 400000", "400000 600000",
                                        "600000 800000", "800000 1000000", "1000000 1200000"}));
    ASSERT_EQ(stream.frames().size(), 6u);
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_TRUE(shows_field(settings, stream.frames()[k].picture, k / 2, k % 2)) << k;
    }
    EXPECT_TRUE(stream.protocol_errors().empty());
    EXPECT_EQ(put_untimed(3).start, 1'200'000);
}

// The rounded duration is what accumulates: three frames end at 1,000,998, although three exact
// frame periods would last 1,001,000. With the bottom field first, the field is 1 - k % 2, so
// picture 0 shows the odd lines.
TEST_F(FieldDoubling, NtscBottomFieldFirst) {
    frc_v_settings s = settings;
    s.in_rate_num = 30000;
    s.in_rate_den = 1001;
    s.bottom_field_first = 1;
    start(s);
    expect_record(put_untimed(0), 0, 333'666);
    expect_record(put_untimed(1), 333'666, 667'332);
    expect_record(put_untimed(2), 667'332, 1'000'998);
    EXPECT_EQ(announced_times(), (Calls{"0 166833", "166833 333666", "333666 500499",
                                        "500499 667332", "667332 834165", "834165 1000998"}));
    ASSERT_EQ(stream.frames().size(), 6u);
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_TRUE(shows_field(settings, stream.frames()[k].picture, k / 2, 1 - k % 2)) << k;
    }
}

TEST_F(FieldDoubling, GivenTimesAreHalvedTowardZero) {
    start(settings);
    // The span of 3 is halved to 1 and both fields get that half, so the second ends at 1002 while
    // the record keeps the given stop of 1003. For the backward frame, -3 / 2 gives -1, hence 999
    // and 998.
    expect_record(put(0, frame_times(1000, 1003, FRC_TIME_MODE_BOTH)), 1000, 1003);
    // A frame that runs backwards is delivered all the same.
    expect_record(put(1, frame_times(1000, 997, FRC_TIME_MODE_BOTH)), 1000, 997);
    EXPECT_EQ(announced_times(), (Calls{"1000 1001", "1001 1002", "1000 999", "999 998"}));
}

TEST_F(FieldDoubling, StartOnlyGetsOneFrameDuration) {
    frc_v_settings s = settings;
    s.in_rate_num = 30000;
    s.in_rate_den = 1001;
    start(s);
    // The stop passed in is 0 and gets replaced by start plus the 333,666 units of one frame at
    // this rate.
    expect_record(put(0, frame_times(5'000'000, 0, FRC_TIME_MODE_START)), 5'000'000, 5'333'666);
    EXPECT_EQ(announced_times(), (Calls{"5000000 5166833", "5166833 5333666"}));
    // An earlier frame leaves the running time where the later one put it.
    put(1, frame_times(100, 0, FRC_TIME_MODE_START));
    // Frame 1 ended at 333,766, which is below the 5,333,666 reached by frame 0, so the larger
    // value remains.
    EXPECT_EQ(put_untimed(2).start, 5'333'666);
}

TEST_F(FieldDoubling, UnknownModeUsesTheTimesAndLeavesTheRunningTime) {
    start(settings);
    put_untimed(0);
    // Mode 3 is none of the named modes. The given span of 600,000 is split into halves of 300,000
    // and delivered, but the next untimed frame continues at 400,000, where frame 0 ended.
    const frc_frame_times times = put(1, frame_times(9'000'000, 9'600'000, 3));
    expect_record(times, 9'000'000, 9'600'000);
    EXPECT_EQ(times.time_mode, 3);
    ASSERT_EQ(stream.frames().size(), 4u);
    EXPECT_TRUE(shows_field(settings, stream.frames()[2].picture, 1, 0));
    EXPECT_TRUE(shows_field(settings, stream.frames()[3].picture, 1, 1));
    EXPECT_EQ(put_untimed(2).start, 400'000);
    EXPECT_EQ(announced_times(), (Calls{"0 200000", "200000 400000", "9000000 9300000",
                                        "9300000 9600000", "400000 600000", "600000 800000"}));
}

TEST_F(FieldDoubling, RunningTimeIsTheLatestStop) {
    start(settings);
    // Never below 0, and a frame that ends earlier does not pull it back.
    put(0, frame_times(-900'000, -500'000, FRC_TIME_MODE_BOTH));
    // The first frame stops at -500,000, which is less than the initial running time of 0, so this
    // frame starts at 0.
    EXPECT_EQ(put_untimed(1).start, 0);
    put(2, frame_times(3'000'000, 3'400'000, FRC_TIME_MODE_BOTH));
    put(3, frame_times(1'000'000, 1'400'000, FRC_TIME_MODE_BOTH));
    // Frame 3 stopped at 1,400,000 and did not replace the 3,400,000 of frame 2.
    EXPECT_EQ(put_untimed(4).start, 3'400'000);
    // A new run starts from 0 again.
    ASSERT_EQ(FRCOutVideoInit(instance.get(), stream.stream()), 0);
    EXPECT_EQ(put_untimed(5).start, 0);
}

TEST_F(FieldDoubling, FullHdI420) {
    start(field_doubling_settings(fourcc("I420"), 1920, 1080, 1920, 1920));
    put_untimed(0);
    // 1920 x 1080 bytes of luma plus half as many for the two chroma planes make 3,110,400.
    EXPECT_EQ(stream.calls()[0], "get 3110400");
    ASSERT_EQ(stream.frames().size(), 2u);
    EXPECT_TRUE(shows_field(settings, stream.frames()[0].picture, 0, 0));
    EXPECT_TRUE(shows_field(settings, stream.frames()[1].picture, 0, 1));
}

// Checks literal byte offsets instead of calling shows_field, so the result does not depend on the
// geometry functions. With 2560 bytes per line and 480 lines the block has 1,228,800 bytes; row
// 479 begins at 1,226,240 and row 478 at 1,223,680.
TEST_F(FieldDoubling, BottomUpOutputOffsets) {
    frc_v_settings s = field_doubling_settings(fourcc("BGR4"), 640, 480, 2560, 2560);
    s.out_bottom_up = 1;
    start(s);
    const std::vector<std::uint8_t> input = tagged_picture(input_desc(s), 0);
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    ASSERT_EQ(FRCOutVideoPutFrame(instance.get(), input.data(), 1'228'800, &times), 0);
    ASSERT_EQ(stream.frames().size(), 2u);
    // Picture k shows field k, whose first line is input line k, and line doubling puts it in both
    // of the rows compared below.
    for (std::size_t k = 0; k < 2; ++k) {
        const std::vector<std::uint8_t>& out = stream.frames()[k].picture;
        ASSERT_EQ(out.size(), 1'228'800u);
        // Output lines 0 and 1 are the last two rows of the block; input line k is row k.
        const std::uint8_t* source_line = input.data() + k * 2560;
        EXPECT_EQ(std::memcmp(out.data() + 1'226'240, source_line, 2560), 0) << k;
        EXPECT_EQ(std::memcmp(out.data() + 1'223'680, source_line, 2560), 0) << k;
    }
}

TEST_F(FieldDoubling, OddChromaLineCount) {
    // 486 lines of luma, 243 of each chroma plane: the odd field has no line for chroma 242.
    start(field_doubling_settings(fourcc("I420"), 720, 486, 720, 720));
    const std::vector<std::uint8_t> input = tagged_picture(input_desc(settings), 0);
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    ASSERT_EQ(FRCOutVideoPutFrame(instance.get(), input.data(), 524'880, &times), 0);
    ASSERT_EQ(stream.frames().size(), 2u);
    const std::vector<std::uint8_t>& even = stream.frames()[0].picture;
    const std::vector<std::uint8_t>& odd = stream.frames()[1].picture;
    for (const std::size_t last_chroma_line : {437'040u, 524'520u}) {
        EXPECT_EQ(std::memcmp(even.data() + last_chroma_line, input.data() + last_chroma_line, 360),
                  0);
        EXPECT_TRUE(std::all_of(odd.begin() + last_chroma_line,
                                odd.begin() + last_chroma_line + 360,
                                [](std::uint8_t b) { return b == RecordingStream::kUntouched; }));
    }
    EXPECT_TRUE(shows_field(settings, even, 0, 0));
    EXPECT_TRUE(shows_field(settings, odd, 0, 1));
}

TEST_F(FieldDoubling, RefusedFirstBufferEndsTheFrame) {
    start(settings);
    // Requests are counted from 0 over the whole stream, so this refuses the first field of frame
    // 0 and nothing later.
    stream.refuse = [](std::size_t request) { return request == 0; };
    // The times are completed and the running time moves on all the same.
    expect_record(put_untimed(0), 0, 400'000);
    // A single entry proves that the second field was not requested after the first was refused.
    EXPECT_EQ(stream.calls(), Calls{"refused 32"});
    expect_record(put_untimed(1), 400'000, 800'000);
    EXPECT_EQ(stream.frames().size(), 2u);
    EXPECT_TRUE(shows_field(settings, stream.frames()[0].picture, 1, 0));
    EXPECT_TRUE(stream.protocol_errors().empty());
}

// Request 0 is the first field of frame 0, request 1 its second field, and requests 2 and 3 belong
// to frame 1. The refused picture leaves the span from 200,000 to 400,000 unannounced, and frame 1
// starts at 400,000 because the running time advances by frames, not by delivered pictures.
TEST_F(FieldDoubling, RefusedSecondBufferIsNeverMadeUp) {
    start(settings);
    stream.refuse = [](std::size_t request) { return request == 1; };
    put_untimed(0);
    EXPECT_EQ(stream.calls(),
              (Calls{"get 32", "commit 32", "times 0 200000", "end", "refused 32"}));
    put_untimed(1);
    ASSERT_EQ(stream.frames().size(), 3u);
    EXPECT_TRUE(shows_field(settings, stream.frames()[0].picture, 0, 0));
    EXPECT_TRUE(shows_field(settings, stream.frames()[1].picture, 1, 0));
    EXPECT_TRUE(shows_field(settings, stream.frames()[2].picture, 1, 1));
    EXPECT_EQ(announced_times(), (Calls{"0 200000", "400000 600000", "600000 800000"}));
    EXPECT_TRUE(stream.protocol_errors().empty());
}

// Every plane arrangement that the layout knows (one format of each family), with line counts
// that leave the odd field a line short, both line orders on both sides and padding on either
// side.
struct FormatCase {
    std::string name;
    std::uint32_t fourcc;
    std::int32_t odd_height;    // an odd line count in the smallest plane
    std::int32_t least_height;  // one line in the smallest plane
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

FormatCase format_case(const FourccInfo& row) {
    std::string name;
    // The name becomes part of a test name, where other characters are not allowed.
    for (const char c : row.name) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
    // The two heights give the smallest plane an odd number of lines or exactly one. An odd count
    // leaves the last line pair of the odd field without a source; with a single line that field
    // has nothing to show in the plane. For kChromaQuarter, heights 12 and 4 give 3 lines and 1.
    switch (row.subsampling) {
        case kChroma420:
        case kChroma410:
            return {name, row.fourcc, 6, 2};  // chroma of 3 lines and of 1
        case kChromaQuarter:
            return {name, row.fourcc, 12, 4};
        default:
            return {name, row.fourcc, 5, 1};
    }
}

std::vector<FormatCase> one_format_per_family() {
    std::vector<FormatCase> cases;
    for (int family = 0; family < kPictureFamilyCount; ++family) {
        // Takes the first table row of the family and stops there. A family without a row adds no
        // case, which would shrink the parameter list silently; HasEveryFamily compares the counts
        // to catch that.
        for (const FourccInfo& row : fourcc_table()) {
            if (static_cast<int>(find_fourcc_entry(row.fourcc).family) == family) {
                cases.push_back(format_case(row));
                break;
            }
        }
    }
    return cases;
}

TEST(EveryFormatTable, HasEveryFamily) {
    EXPECT_EQ(one_format_per_family().size(), static_cast<std::size_t>(kPictureFamilyCount));
}

constexpr std::int32_t kFormatWidth = 48;  // a multiple of every format's width alignment
constexpr std::int32_t kPadding = 16;      // keeps every stride a usable line length

std::int32_t default_stride(std::uint32_t code, std::int32_t height) {
    PictureLayout layout;
    // EXPECT is used because ASSERT cannot return from a function that yields a value.
    EXPECT_EQ(
        get_picture_layout(&layout, kFormatWidth, static_cast<std::uint32_t>(height), code, 0), 0);
    // The line length of the first plane, as the layout computes it, is the base to which the test
    // adds padding.
    return layout.stride[0];
}

class EveryFormat : public testing::TestWithParam<std::tuple<FormatCase, bool /*least_height*/>> {};

// Runs eight passes per parameter: both line orders on each side, with the padding on either the
// input or the output.
TEST_P(EveryFormat, OutputLinesHoldTheirFieldLines) {
    const auto& [format, least] = GetParam();
    const std::int32_t height = least ? format.least_height : format.odd_height;
    const std::int32_t stride = default_stride(format.fourcc, height);
    for (const bool in_bottom_up : {false, true}) {
        for (const bool out_bottom_up : {false, true}) {
            for (const bool wider_output : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "in_bottom_up " << in_bottom_up << ", out_bottom_up "
                             << out_bottom_up << ", wider output " << wider_output);
                // Exactly one side gets 16 extra bytes per stride, so the line lengths differ in
                // both directions. When the output is the wider side, shows_field also demands
                // that its surplus bytes stay untouched.
                frc_v_settings s = field_doubling_settings(format.fourcc, kFormatWidth, height,
                                                           stride + (wider_output ? 0 : kPadding),
                                                           stride + (wider_output ? kPadding : 0));
                s.in_bottom_up = in_bottom_up;
                s.out_bottom_up = out_bottom_up;
                // A new stream and instance per pass make the picture indices below start from 0
                // and keep an earlier pass from affecting the times.
                RecordingStream stream;
                Instance instance = attached_instance(s, stream);
                ASSERT_NE(instance, nullptr);
                // The frame number 5 goes into the tags, so the shows_field calls below must name
                // the same number.
                const std::vector<std::uint8_t> data = tagged_picture(input_desc(s), 5);
                frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
                ASSERT_EQ(FRCOutVideoPutFrame(instance.get(), data.data(),
                                              static_cast<std::int32_t>(data.size()), &times),
                          0);
                ASSERT_EQ(stream.frames().size(), 2u);
                EXPECT_TRUE(shows_field(s, stream.frames()[0].picture, 5, 0));
                EXPECT_TRUE(shows_field(s, stream.frames()[1].picture, 5, 1));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EveryFormat,
                         testing::Combine(testing::ValuesIn(one_format_per_family()),
                                          testing::Bool()),
                         [](const auto& info) {
                             // The suffix keeps the two heights of one format apart, since test
                             // names must be unique within the suite.
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) ? "_OneLinePlane" : "_OddLinePlane");
                         });

// The engine on its own: configuration always succeeds and an update keeps the running time.
TEST(FD_EngineAlone, UpdateKeepsTheRunningTime) {
    FD_Engine engine;
    frc_v_settings s = field_doubling_settings(fourcc("GRAY"), 8, 4, 8, 8);
    // A run starts with Reset and then Configure. The later update calls BeginUpdate in place of
    // Reset, and that is what lets the running time continue.
    engine.Reset();
    ASSERT_TRUE(engine.Configure(s));
    EXPECT_EQ(engine.input_size(), 32u);
    RecordingStream stream;
    engine.attach_stream(stream.stream());
    const std::vector<std::uint8_t> data(32, 1);
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    EXPECT_EQ(engine.PutFrame(data.data(), 32, &times), 0);
    engine.BeginUpdate();
    s.in_rate_num = 50;
    s.height = 8;
    ASSERT_TRUE(engine.Configure(s));
    // Eight lines of 8 bytes: the new height already counts before the next frame is put.
    EXPECT_EQ(engine.input_size(), 64u);
    times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    const std::vector<std::uint8_t> taller(64, 2);
    EXPECT_EQ(engine.PutFrame(taller.data(), 64, &times), 0);
    // The first frame ended at 400,000 under 25 frames per second; the second adds 200,000 for the
    // new rate of 50.
    EXPECT_EQ(times.start, 400'000);
    EXPECT_EQ(times.stop, 600'000);
    EXPECT_EQ(stream.frames().size(), 4u);
    // Index 3 is the second field of the second frame. The stream was attached once, before the
    // update, and still receives pictures of the new size.
    EXPECT_EQ(stream.frames()[3].picture.size(), 64u);
}

}  // namespace
}  // namespace frc::test
