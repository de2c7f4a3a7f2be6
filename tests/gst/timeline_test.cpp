// The clip's timeline through segments, seeks and variable-rate input: the same clip gives the
// same output frames, with the same times, whatever way the stream reaches the element.

#include "frontend/timeline.h"

#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "element_harness.h"
#include "frontend/cadence.h"
#include "frontend/rate.h"
#include "frontend/settings.h"
#include "picture/fourcc.h"

namespace frc::gst::test {
namespace {

struct RatePair {
    const char* name;
    const char* properties;
    frontend::Rate in;
    frontend::Rate out;
};

void PrintTo(const RatePair& pair, std::ostream* os) {
    *os << pair.name;
}

constexpr RatePair kRatePairs[] = {
    {"Woven_23976_to_2997", "", {24000, 1001}, {30000, 1001}},
    {"Progressive_2997_to_25", "progressive=true", {30000, 1001}, {25, 1}},
    {"WholeFrames_25_to_2997", "progressive=true whole-frames=true", {25, 1}, {30000, 1001}},
    {"Woven_5994_to_23976", "", {60000, 1001}, {24000, 1001}},
    {"FieldDoubling_2997", "field-doubling=true", {30000, 1001}, {60000, 1001}},
};

std::string output_caps_of(const RatePair& pair) {
    return "video/x-raw,framerate=" + frontend::format_rate(pair.out);
}

std::string input_caps_of(const RatePair& pair) {
    return caps_text("I420", 16, 8, frontend::format_rate(pair.in).c_str());
}

constexpr int kClipFrames = 48;

// The whole pass: every frame of the clip from its time 0, stamped at the input rate from
// `origin` on.
std::vector<OutputFrame> whole_pass(const RatePair& pair, GstClockTime origin = 0) {
    Element element(pair.properties, output_caps_of(pair));
    element.set_caps(input_caps_of(pair));
    if (origin != 0) element.push_segment(time_segment(origin, 0));
    element.push_frames(kClipFrames, pair.in, 0, origin);
    element.push_eos();
    return element.pull_frames();
}

// A segment after the first part of a stream, which ended at running time `end`, and the
// timestamp it gives the frame that the first segment stamped `pts`.
struct FollowOn {
    const char* name;
    GstSegment (*segment)(GstClockTime end);
    GstClockTime (*pts)(GstClockTime pts, GstClockTime end);
    bool same_timestamps;  // the segment times every frame as the first one did
};

void PrintTo(const FollowOn& follow_on, std::ostream* os) {
    *os << follow_on.name;
}

constexpr GstClockTime kOtherStream = 100 * kSecond;

constexpr FollowOn kFollowOns[] = {
    {"SentAgain", [](GstClockTime) { return time_segment(0, 0); },
     [](GstClockTime pts, GstClockTime) { return pts; }, true},
    {"Update",
     [](GstClockTime end) {
         GstSegment segment = time_segment(0, 0);
         segment.position = end;
         segment.stop = 60 * kSecond;
         return segment;
     },
     [](GstClockTime pts, GstClockTime) { return pts; }, true},
    // concat: the next file's timestamps start at 0 again, at the running time where the first
    // one ended.
    {"Concat", [](GstClockTime end) { return time_segment(0, 0, end); },
     [](GstClockTime pts, GstClockTime end) { return pts - end; }, false},
    // input-selector: another input, whose timestamps count from elsewhere, at the same
    // running time.
    {"SelectorSwitch",
     [](GstClockTime end) { return time_segment(kOtherStream, kOtherStream, end); },
     [](GstClockTime pts, GstClockTime end) { return kOtherStream + pts - end; }, false},
};

class SegmentsMidStream : public ::testing::TestWithParam<std::tuple<RatePair, FollowOn>> {};

// A segment in the middle of a stream changes no output frame: the clip's grid goes on without
// a step, and downstream shows every frame when the whole pass shows it.
TEST_P(SegmentsMidStream, ChangeNoOutputFrame) {
    const auto& [pair, follow_on] = GetParam();
    const std::vector<OutputFrame> whole = whole_pass(pair);

    constexpr int kSwitch = 13;  // in the middle of the cadence: output frames are pending
    const GstClockTime end = frame_time(kSwitch, pair.in);
    Element element(pair.properties, output_caps_of(pair));
    element.set_caps(input_caps_of(pair));
    element.push_frames(kSwitch, pair.in);
    ASSERT_TRUE(element.push_segment(follow_on.segment(end)));
    for (int index = kSwitch; index < kClipFrames; ++index) {
        const GstClockTime pts = frame_time(index, pair.in);
        ASSERT_EQ(
            element.push(index, follow_on.pts(pts, end), frame_time(index + 1, pair.in) - pts),
            GST_FLOW_OK);
    }
    element.push_eos();
    std::vector<OutputFrame> frames = element.pull_frames();

    ASSERT_EQ(frames.size(), whole.size());
    for (std::size_t index = 0; index < frames.size(); ++index) {
        EXPECT_EQ(element.running_times()[index], whole[index].pts) << whole[index];
        if (!follow_on.same_timestamps) frames[index].pts = whole[index].pts;
        EXPECT_EQ(frames[index], whole[index]);
    }
    EXPECT_EQ(element.counter("out"), whole.size());
    EXPECT_EQ(element.error(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SegmentsMidStream,
                         ::testing::Combine(::testing::ValuesIn(kRatePairs),
                                            ::testing::ValuesIn(kFollowOns)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// A flushing seek to T, as an accurate seek gives it: a segment from T, and the frames from the
// one that holds T (or a few before, as a demuxer starting at a keyframe gives them). The
// output is the whole pass's from T on, frames and times alike: scrubbing shows what playback
// shows.
struct Seek {
    const char* name;
    double at;         // T, in input frames
    int warm_up;       // frames before the one that holds T
    bool offset_time;  // the clip's timestamps start at 10 s, its stream time at 0
};

void PrintTo(const Seek& seek, std::ostream* os) {
    *os << seek.name;
}

constexpr Seek kSeeks[] = {
    {"InsideAFrame", 17.4, 0, false},    {"AtAFrame", 20, 0, false},
    {"AfterWarmUp", 11.7, 3, false},     {"NearTheEnd", 45.2, 0, false},
    {"OffsetTimestamps", 17.4, 1, true},
};

class Seeks : public ::testing::TestWithParam<std::tuple<RatePair, Seek>> {};

TEST_P(Seeks, GiveTheWholePassFromTheSeekPoint) {
    const auto& [pair, seek] = GetParam();
    const GstClockTime origin = seek.offset_time ? 10 * kSecond : 0;
    const std::vector<OutputFrame> whole = whole_pass(pair, origin);

    const GstClockTime at = static_cast<GstClockTime>(seek.at * static_cast<double>(kSecond) *
                                                      pair.in.den / pair.in.num);
    const int holding =
        static_cast<int>(frontend::grid_index_at(static_cast<std::int64_t>(at / 100), pair.in));
    Element element(pair.properties, output_caps_of(pair));
    element.set_caps(input_caps_of(pair));
    if (origin != 0) element.push_segment(time_segment(origin, 0));
    // Some playback before the seek, which must leave nothing behind.
    element.push_frames(5, pair.in, 30, origin);
    element.pull_frames();
    element.flush_to(time_segment(origin + at, at));
    element.push_frames(kClipFrames - (holding - seek.warm_up), pair.in, holding - seek.warm_up,
                        origin);
    element.push_eos();
    const std::vector<OutputFrame> frames = element.pull_frames();

    std::vector<OutputFrame> expected;
    for (const OutputFrame& frame : whole) {
        if (frame.pts >= origin + at) expected.push_back(frame);
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(frames.size(), expected.size()) << "first expected: " << expected.front();
    for (std::size_t index = 0; index < frames.size(); ++index)
        EXPECT_EQ(frames[index], expected[index]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Seeks, ::testing::Combine(::testing::ValuesIn(kRatePairs), ::testing::ValuesIn(kSeeks)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// After a flush the first buffer out says that a discontinuity lies before it, and so does the
// first after an input buffer that says so.
TEST(Discontinuities, AreHonoured) {
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=25/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    element.push_frames(3, {25, 1});
    ASSERT_EQ(
        element.push(3, frame_time(3, {25, 1}), frame_time(1, {25, 1}), 0, GST_BUFFER_FLAG_DISCONT),
        GST_FLOW_OK);
    element.push_frames(2, {25, 1}, 4);
    std::vector<GstBuffer*> buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 6u);
    for (std::size_t index = 0; index < buffers.size(); ++index) {
        EXPECT_EQ(GST_BUFFER_FLAG_IS_SET(buffers[index], GST_BUFFER_FLAG_DISCONT),
                  index == 0 || index == 3)
            << index;
    }
    unref_all(buffers);
}

// Output times never go back: a frame stamped before the end of the frame before starts at that
// end, and one that ends there too shows in no output frame.
TEST(Times, FramesThatGoBackwardsAreTrimmedOrDropped) {
    Element element("", "video/x-raw,framerate=25/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    ASSERT_EQ(element.push(0, kSecond, 40 * GST_MSECOND), GST_FLOW_OK);
    ASSERT_EQ(element.push(1, kSecond + 40 * GST_MSECOND, 40 * GST_MSECOND), GST_FLOW_OK);
    ASSERT_EQ(element.push(2, 500 * GST_MSECOND, 40 * GST_MSECOND), GST_FLOW_OK);
    ASSERT_EQ(element.push(3, kSecond + 60 * GST_MSECOND, 60 * GST_MSECOND), GST_FLOW_OK);
    element.push_eos();
    auto buffers = element.pull_all();
    const GstVideoInfo info = element.output_info();
    // Frame 3 runs from 1.08 s (where frame 1 ends) to 1.12 s, the end of the stream.
    const int shown[] = {0, 1, 3};
    ASSERT_EQ(buffers.size(), std::size(shown));
    for (std::size_t index = 0; index < buffers.size(); ++index) {
        EXPECT_EQ(GST_BUFFER_PTS(buffers[index]), kSecond + index * 40 * GST_MSECOND);
        EXPECT_EQ(first_line_frame(info, buffers[index]), shown[index]) << index;
    }
    EXPECT_EQ(element.counter("in"), 4u);
    EXPECT_EQ(element.counter("drop"), 1u);
    EXPECT_EQ(element.error(), "");
    unref_all(buffers);
}

// Times are the stream time's: a segment starting at 10 s gives outputs from 10 s.
TEST(Times, OutputTimesFollowTheSegment) {
    Element element("", "video/x-raw,framerate=50/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    ASSERT_TRUE(element.push_segment(time_segment(10 * kSecond, 10 * kSecond)));
    for (int index = 0; index < 3; ++index)
        ASSERT_EQ(element.push(index, 10 * kSecond + index * 40 * GST_MSECOND, 40 * GST_MSECOND),
                  GST_FLOW_OK);
    element.push_eos();
    auto buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 6u);
    for (std::size_t index = 0; index < buffers.size(); ++index) {
        EXPECT_EQ(GST_BUFFER_PTS(buffers[index]), 10 * kSecond + index * 20 * GST_MSECOND);
        // The whole pass's numbering from the clip's time 0.
        EXPECT_EQ(GST_BUFFER_OFFSET(buffers[index]), 500 + index);
    }
    unref_all(buffers);
}

// Buffers without timestamps are the next frames of the input's grid.
TEST(Times, BuffersWithoutTimestampsFollowTheNominalRate) {
    Element element("", "video/x-raw,framerate=25/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    for (int index = 0; index < 4; ++index)
        ASSERT_EQ(element.push(index, GST_CLOCK_TIME_NONE, GST_CLOCK_TIME_NONE), GST_FLOW_OK);
    element.push_eos();
    auto buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 4u);
    for (std::size_t index = 0; index < buffers.size(); ++index)
        EXPECT_EQ(GST_BUFFER_PTS(buffers[index]), index * 40 * GST_MSECOND);
    unref_all(buffers);
}

// A GAP in the middle of the stream is covered by the frame before it.
TEST(Times, GapIsCoveredByTheFrameBeforeIt) {
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=25/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    ASSERT_EQ(element.push(0, 0, 40 * GST_MSECOND), GST_FLOW_OK);
    ASSERT_TRUE(element.push_event(gst_event_new_gap(40 * GST_MSECOND, 80 * GST_MSECOND)));
    ASSERT_EQ(element.push(1, 120 * GST_MSECOND, 40 * GST_MSECOND), GST_FLOW_OK);
    element.push_eos();
    auto buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 4u);
    const GstVideoInfo info = element.output_info();
    const int shown[] = {0, 0, 0, 1};
    for (std::size_t index = 0; index < buffers.size(); ++index)
        EXPECT_EQ(first_line_frame(info, buffers[index]), shown[index]);
    unref_all(buffers);
}

// Variable-rate input (framerate=0/1): each buffer's timestamp and duration are its times, a
// buffer without a duration lasts until the next one starts, and the last such one a frame of
// the nominal rate (the output rate, without a max-framerate in the caps). The frames are those
// frc makes of the same frames with a timestamps file: its conversion, run here without
// pictures, gives the frames to expect.
struct VariableRate {
    const char* name;
    const char* extra_caps;
    frontend::Rate out;
    frontend::Rate nominal;
};

void PrintTo(const VariableRate& kind, std::ostream* os) {
    *os << kind.name;
}

class VariableRateInput : public ::testing::TestWithParam<VariableRate> {};

TEST_P(VariableRateInput, GivesTheFramesOfFrc) {
    const VariableRate& kind = GetParam();
    const std::string out = frontend::format_rate(kind.out);
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=" + out);
    element.set_caps(caps_text("GRAY8", 8, 2, "0/1", kind.extra_caps));
    // Irregular starts, in milliseconds; -1: the buffer has no duration.
    struct Input {
        int start;
        int duration;
    };
    const Input inputs[] = {{0, 40},   {40, -1},  {95, -1},  {120, 20}, {140, 60},
                            {200, -1}, {213, -1}, {290, 33}, {330, -1}};
    for (std::size_t index = 0; index < std::size(inputs); ++index) {
        const Input& input = inputs[index];
        ASSERT_EQ(
            element.push(static_cast<int>(index), input.start * GST_MSECOND,
                         input.duration < 0 ? GST_CLOCK_TIME_NONE : input.duration * GST_MSECOND),
            GST_FLOW_OK);
    }
    element.push_eos();
    const GstVideoInfo info = element.output_info();
    EXPECT_EQ(GST_VIDEO_INFO_FPS_N(&info), kind.out.num);
    auto buffers = element.pull_all();

    frontend::ConversionFlags flags;
    flags.progressive = true;
    flags.whole_frames = true;
    frontend::PictureFormat picture;
    picture.fourcc = fourcc("GRAY");
    picture.width = 8;
    picture.height = 2;
    const frc_v_settings settings = frontend::make_settings(kind.nominal, kind.out, flags, picture);
    std::vector<frontend::ConvertedFrame> expected;
    frontend::Cadence frc(
        settings, [&](const frontend::ConvertedFrame& frame) { expected.push_back(frame); });
    for (std::size_t index = 0; index < std::size(inputs); ++index) {
        frc_frame_times times{};
        times.start = inputs[index].start * std::int64_t{10000};
        if (inputs[index].duration >= 0) {
            times.time_mode = FRC_TIME_MODE_BOTH;
            times.stop = times.start + inputs[index].duration * std::int64_t{10000};
        } else if (index + 1 < std::size(inputs)) {
            times.time_mode = FRC_TIME_MODE_BOTH;
            times.stop = inputs[index + 1].start * std::int64_t{10000};
        } else {
            times.time_mode = FRC_TIME_MODE_START;
        }
        frc.put(times);
    }
    frc.finish();

    ASSERT_EQ(buffers.size(), expected.size());
    for (std::size_t index = 0; index < buffers.size(); ++index) {
        EXPECT_EQ(GST_BUFFER_PTS(buffers[index]),
                  static_cast<GstClockTime>(expected[index].start * 100));
        EXPECT_EQ(first_line_frame(info, buffers[index]), expected[index].origin.even.frame)
            << "output frame " << index;
    }
    unref_all(buffers);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VariableRateInput,
    ::testing::Values(VariableRate{"To25", "", {25, 1}, {25, 1}},
                      VariableRate{"To2997", "", {30000, 1001}, {30000, 1001}},
                      VariableRate{"WithMaxFramerate", ",max-framerate=60/1", {25, 1}, {60, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a rate downstream, variable-rate input goes out at its max-framerate, or at 30 frames
// per second.
TEST(VariableRateInput, OutputRateWithoutOneAsked) {
    for (const auto& [extra, rate] : {std::pair{"", 30}, std::pair{",max-framerate=50/1", 50}}) {
        Element element("");
        element.set_caps(caps_text("GRAY8", 8, 2, "0/1", extra));
        ASSERT_EQ(element.push(0, 0, 20 * GST_MSECOND), GST_FLOW_OK);
        const GstVideoInfo info = element.output_info();
        EXPECT_EQ(GST_VIDEO_INFO_FPS_N(&info), rate) << extra;
        EXPECT_EQ(GST_VIDEO_INFO_FPS_D(&info), 1) << extra;
        auto buffers = element.pull_all();
        unref_all(buffers);
    }
}

}  // namespace
}  // namespace frc::gst::test
