// The frcrate element driven through GstHarness: caps in, marked frames in, EOS, and every output
// buffer read back: formats, rates, negotiation, interlacing, counters, errors and layouts.

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "element_harness.h"
#include "format_map.h"
#include "frontend/cadence.h"
#include "frontend/rate.h"
#include "frontend/settings.h"
#include "picture/fourcc.h"
#include "picture_match.h"
#include "stream.h"

namespace frc::gst {

// A pair of the format map shows by its GStreamer name. The printer sits in the namespace of
// the type, not in the unnamed one below, for argument-dependent lookup to find it.
void PrintTo(const FormatPair& pair, std::ostream* os) {
    *os << gst_video_format_to_string(pair.format);
}

namespace {

using namespace test;

// Every mapped format negotiates, and frames go through at equal rates untouched, plane by plane
// and line by line.
class EveryFormat : public ::testing::TestWithParam<FormatPair> {};

TEST_P(EveryFormat, FramesGoThroughWhole) {
    const char* name = gst_video_format_to_string(GetParam().format);
    Element element("progressive=true whole-frames=true");
    element.set_caps(caps_text(name, 64, 8, "25/1"));
    element.push_frames(3, {25, 1});
    element.push_eos();
    auto buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 3u) << element.error();
    const GstVideoInfo info = element.output_info();
    EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), GetParam().format);
    for (std::size_t index = 0; index < buffers.size(); ++index)
        expect_whole_frame(info, buffers[index], static_cast<int>(index));
    unref_all(buffers);
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(format_pairs()),
                         [](const auto& info) {
                             return std::string(gst_video_format_to_string(info.param.format));
                         });

// Output rates as a capsfilter asks for them: counts by the end rule of frc and times on the
// output clock, within the library's 100 ns tick of the exact time.
struct RatePair {
    frontend::Rate in;
    frontend::Rate out;
    int frames;
    int expected;
};

void PrintTo(const RatePair& pair, std::ostream* os) {
    *os << frontend::format_rate(pair.in) << " to " << frontend::format_rate(pair.out);
}

class RatePairs : public ::testing::TestWithParam<RatePair> {};

TEST_P(RatePairs, CountsAndTimes) {
    const RatePair& pair = GetParam();
    const std::string out = frontend::format_rate(pair.out);
    Element element("", "video/x-raw,framerate=" + out);
    element.set_caps(caps_text("GRAY8", 8, 2, frontend::format_rate(pair.in).c_str()));
    element.push_frames(pair.frames, pair.in);
    element.push_eos();
    auto buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), static_cast<std::size_t>(pair.expected)) << element.error();
    for (std::size_t index = 0; index < buffers.size(); ++index) {
        const GstClockTime exact = frame_time(static_cast<int>(index), pair.out);
        const GstClockTime pts = GST_BUFFER_PTS(buffers[index]);
        EXPECT_LE(std::llabs(static_cast<long long>(pts) - static_cast<long long>(exact)), 100)
            << "output frame " << index;
        if (index + 1 < buffers.size()) {
            EXPECT_EQ(pts + GST_BUFFER_DURATION(buffers[index]), GST_BUFFER_PTS(buffers[index + 1]))
                << "output frame " << index;
        }
        EXPECT_EQ(GST_BUFFER_OFFSET(buffers[index]), index);
    }
    EXPECT_EQ(element.counter("in"), static_cast<guint64>(pair.frames));
    EXPECT_EQ(element.counter("out"), static_cast<guint64>(pair.expected));
    unref_all(buffers);
}

INSTANTIATE_TEST_SUITE_P(Conversions, RatePairs,
                         ::testing::Values(RatePair{{24000, 1001}, {30000, 1001}, 240, 300},
                                           RatePair{{30000, 1001}, {24000, 1001}, 50, 40},
                                           RatePair{{25, 1}, {30000, 1001}, 50, 60},
                                           RatePair{{30000, 1001}, {25, 1}, 60, 51},
                                           RatePair{{50, 1}, {25, 1}, 20, 10},
                                           RatePair{{25, 1}, {50, 1}, 10, 20},
                                           RatePair{{30000, 1001}, {30000, 1001}, 30, 30},
                                           RatePair{{1, 1}, {60, 1}, 3, 180}),
                         [](const auto& info) {
                             const auto name = [](frontend::Rate rate) {
                                 return std::to_string(rate.num) + "_" + std::to_string(rate.den);
                             };
                             return name(info.param.in) + "_to_" + name(info.param.out);
                         });

// The output rate, when downstream asks for none, is the input's.
TEST(Negotiation, InputRatePassesThroughWhenNothingIsAsked) {
    Element element("");
    element.set_caps(caps_text("I420", 64, 8, "30000/1001"));
    element.push_frames(2, {30000, 1001});
    const GstVideoInfo info = element.output_info();
    EXPECT_EQ(GST_VIDEO_INFO_FPS_N(&info), 30000);
    EXPECT_EQ(GST_VIDEO_INFO_FPS_D(&info), 1001);
    auto buffers = element.pull_all();
    unref_all(buffers);
}

TEST(Negotiation, FieldDoublingGivesTwiceTheInputRate) {
    Element element("field-doubling=true");
    element.set_caps(caps_text("I420", 64, 8, "30000/1001"));
    element.push_frames(3, {30000, 1001});
    element.push_eos();
    const GstVideoInfo info = element.output_info();
    EXPECT_EQ(GST_VIDEO_INFO_FPS_N(&info), 60000);
    EXPECT_EQ(GST_VIDEO_INFO_FPS_D(&info), 1001);
    EXPECT_EQ(GST_VIDEO_INFO_INTERLACE_MODE(&info), GST_VIDEO_INTERLACE_MODE_PROGRESSIVE);
    auto buffers = element.pull_all();
    EXPECT_EQ(buffers.size(), 6u);
    unref_all(buffers);
}

// What cannot be converted fails negotiation, with a message that says what.
struct Refusal {
    const char* name;
    const char* properties;
    const char* caps_in;
    const char* caps_out;
    const char* message;
};

void PrintTo(const Refusal& refusal, std::ostream* os) {
    *os << refusal.name;
}

class Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refusals, FailNegotiationWithTheReason) {
    const Refusal& refusal = GetParam();
    Element element(refusal.properties, refusal.caps_out);
    element.set_caps(refusal.caps_in);
    EXPECT_NE(element.push(0, 0, kSecond / 25), GST_FLOW_OK);
    EXPECT_NE(element.error().find(refusal.message), std::string::npos) << refusal.message;
    auto buffers = element.pull_all();
    EXPECT_TRUE(buffers.empty());
    unref_all(buffers);
}

INSTANTIATE_TEST_SUITE_P(
    Caps, Refusals,
    ::testing::Values(
        Refusal{"VariableOutputRate", "",
                "video/x-raw,format=I420,width=64,height=8,framerate=25/1",
                "video/x-raw,framerate=0/1", "frcrate makes frames at a constant rate"},
        Refusal{"FieldDoublingOfVariableRate", "field-doubling=true",
                "video/x-raw,format=I420,width=64,height=8,framerate=0/1", "video/x-raw",
                "variable-rate input (framerate=0/1) has none"},
        Refusal{"OddWidthOfI420", "", "video/x-raw,format=I420,width=63,height=8,framerate=25/1",
                "video/x-raw", "is not possible in I420"},
        Refusal{"HeightOfYUV9", "", "video/x-raw,format=YUV9,width=64,height=6,framerate=25/1",
                "video/x-raw", "the height a multiple of 4"}),
    [](const auto& info) { return std::string(info.param.name); });

// A format the library does not carry fails negotiation without a message on the bus:
// autoplugging asks about many formats, and accept_caps only logs the reason.
TEST(Negotiation, AnUnmappedFormatFailsQuietly) {
    Element element("");
    element.set_caps("video/x-raw,format=NV16,width=64,height=8,framerate=25/1");
    EXPECT_EQ(element.push(0, 0, kSecond / 25), GST_FLOW_NOT_NEGOTIATED);
    EXPECT_EQ(element.error(), "");
}

// Every raw format of GStreamer is either carried by a format of the library, or refused with a
// reason; the pad templates list exactly the carried ones.
TEST(Formats, EveryRawFormatIsMappedOrRefusedWithAReason) {
    guint count = 0;
    const GstVideoFormat* formats = gst_video_formats_raw(&count);
    GstElementFactory* factory = gst_element_factory_find("frcrate");
    ASSERT_NE(factory, nullptr);
    GstCaps* sink = nullptr;
    for (const GList* item = gst_element_factory_get_static_pad_templates(factory); item;
         item = item->next) {
        const auto* pad = static_cast<const GstStaticPadTemplate*>(item->data);
        if (pad->direction == GST_PAD_SINK)
            sink = gst_static_pad_template_get_caps(const_cast<GstStaticPadTemplate*>(pad));
    }
    ASSERT_NE(sink, nullptr);
    for (guint index = 0; index < count; ++index) {
        const GstVideoFormat format = formats[index];
        const char* name = gst_video_format_to_string(format);
        const bool mapped = fourcc_of(format) != 0;
        const std::size_t refusals =
            std::count_if(format_refusals().begin(), format_refusals().end(),
                          [&](const FormatRefusal& refusal) { return refusal.format == format; });
        EXPECT_NE(mapped, refusals == 1) << name;
        EXPECT_EQ(mapped, std::string(refusal_reason(format)).empty()) << name;
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, name, nullptr);
        EXPECT_EQ(gst_caps_can_intersect(caps, sink), mapped) << name;
        gst_caps_unref(caps);
    }
    EXPECT_EQ(format_pairs().size() + format_refusals().size(), count);
    gst_caps_unref(sink);
    gst_object_unref(factory);
}

TEST(Negotiation, FieldDoublingRefusesAnotherOutputRate) {
    Element element("field-doubling=true", "video/x-raw,framerate=30/1");
    element.set_caps(caps_text("I420", 64, 8, "25/1"));
    EXPECT_EQ(element.push(0, 0, kSecond / 25), GST_FLOW_NOT_NEGOTIATED);
}

// Interlacing: woven output is mixed, with each woven buffer flagged and its field order told;
// whole frames are progressive.
struct Interlacing {
    const char* name;
    const char* properties;
    const char* input_interlace;
    const char* mode;
    bool flagged;  // woven buffers carry the interlaced flag
    bool top_first;
};

void PrintTo(const Interlacing& kind, std::ostream* os) {
    *os << kind.name;
}

class InterlacingCases : public ::testing::TestWithParam<Interlacing> {};

TEST_P(InterlacingCases, CapsAndBufferFlags) {
    const Interlacing& kind = GetParam();
    Element element(kind.properties, "video/x-raw,framerate=30000/1001");
    element.set_caps(caps_text("I420", 64, 8, "24000/1001", kind.input_interlace));
    element.push_frames(8, {24000, 1001});
    element.push_eos();
    auto buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 10u);
    const GstVideoInfo info = element.output_info();
    EXPECT_STREQ(gst_video_interlace_mode_to_string(GST_VIDEO_INFO_INTERLACE_MODE(&info)),
                 kind.mode);
    guint64 interlaced = 0;
    for (GstBuffer* buffer : buffers) {
        const bool flagged = GST_BUFFER_FLAG_IS_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED);
        if (!flagged) continue;
        ++interlaced;
        EXPECT_EQ(GST_BUFFER_FLAG_IS_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF), kind.top_first);
        // A flagged buffer is not a whole frame: its first two lines are not lines 0 and 1 of
        // one input frame.
        const auto planes = read_planes(info, buffer);
        EXPECT_FALSE(planes[0][0].frame == planes[0][1].frame && planes[0][0].line == 0 &&
                     planes[0][1].line == 1);
    }
    // Every frame but a whole one is flagged: the woven frames and those of one field.
    EXPECT_EQ(interlaced, element.counter("out") - element.counter("whole"));
    EXPECT_LE(element.counter("woven"), interlaced);
    EXPECT_EQ(interlaced > 0, kind.flagged);
    unref_all(buffers);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, InterlacingCases,
    ::testing::Values(Interlacing{"Progressive", "", "", "mixed", true, true},
                      Interlacing{"BottomFirst", "",
                                  ",interlace-mode=interleaved,field-order=bottom-field-first",
                                  "mixed", true, false},
                      Interlacing{"TopFirst", "",
                                  ",interlace-mode=interleaved,field-order=top-field-first",
                                  "mixed", true, true},
                      Interlacing{"ForcedBottomFirst", "field-order=bff", "", "mixed", true, false},
                      Interlacing{"ForcedTopFirst", "field-order=tff",
                                  ",interlace-mode=interleaved,field-order=bottom-field-first",
                                  "mixed", true, true},
                      Interlacing{"WholeFrames", "progressive=true whole-frames=true",
                                  ",interlace-mode=interleaved", "progressive", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Mixed content leaves the field order to each buffer: with field-order=auto, interlaced buffers
// without the TFF flag are converted as bottom field first, those with it as top field first,
// just as caps that say so for the whole stream; a forced field order wins over the flags.
struct BufferFieldOrder {
    const char* name;
    const char* properties;
    guint flags;               // of every input buffer of mixed content
    const char* same_as_caps;  // the interleaved caps whose output it gives
};

void PrintTo(const BufferFieldOrder& kind, std::ostream* os) {
    *os << kind.name;
}

class MixedContent : public ::testing::TestWithParam<BufferFieldOrder> {};

std::vector<OutputFrame> convert_interlaced(const char* properties, const char* interlacing,
                                            guint flags) {
    Element element(properties, "video/x-raw,framerate=30000/1001");
    element.set_caps(caps_text("I420", 16, 8, "24000/1001", interlacing));
    for (int index = 0; index < 12; ++index) {
        const GstClockTime start = frame_time(index, {24000, 1001});
        EXPECT_EQ(
            element.push(index, start, frame_time(index + 1, {24000, 1001}) - start, 0, flags),
            GST_FLOW_OK);
    }
    element.push_eos();
    return element.pull_frames();
}

TEST_P(MixedContent, EachBufferSaysItsFieldOrder) {
    const BufferFieldOrder& kind = GetParam();
    const guint interlaced = 0;
    const std::vector<OutputFrame> expected =
        convert_interlaced(kind.properties, kind.same_as_caps, interlaced);
    const std::vector<OutputFrame> mixed =
        convert_interlaced(kind.properties, ",interlace-mode=mixed", kind.flags);
    EXPECT_EQ(mixed, expected);
    // The other order gives other frames, so the comparison tells them apart: the opposite flag,
    // or the flags themselves where the order is forced.
    const bool forced = std::string(kind.properties).find("field-order") != std::string::npos;
    const guint other = forced ? kind.flags : kind.flags ^ GST_VIDEO_BUFFER_FLAG_TFF;
    EXPECT_NE(convert_interlaced("", ",interlace-mode=mixed", other), expected);
}

constexpr guint kInterlacedBuffer = GST_VIDEO_BUFFER_FLAG_INTERLACED;
constexpr guint kTopFieldFirstBuffer = GST_VIDEO_BUFFER_FLAG_INTERLACED | GST_VIDEO_BUFFER_FLAG_TFF;

INSTANTIATE_TEST_SUITE_P(
    Orders, MixedContent,
    ::testing::Values(
        BufferFieldOrder{"BottomFirstBuffers", "", kInterlacedBuffer,
                         ",interlace-mode=interleaved,field-order=bottom-field-first"},
        BufferFieldOrder{"TopFirstBuffers", "", kTopFieldFirstBuffer,
                         ",interlace-mode=interleaved,field-order=top-field-first"},
        BufferFieldOrder{"ForcedOverTheFlags", "field-order=tff", kInterlacedBuffer,
                         ",interlace-mode=interleaved,field-order=top-field-first"}),
    [](const auto& info) { return std::string(info.param.name); });

// Field doubling makes line-doubled fields: neither whole frames nor woven ones, each input
// frame shown twice and none dropped.
TEST(Counters, FieldDoublingMakesFieldsNotWovenFrames) {
    Element element("field-doubling=true");
    element.set_caps(caps_text("GRAY8", 8, 4, "30000/1001"));
    element.push_frames(24, {30000, 1001});
    element.push_eos();
    auto buffers = element.pull_all();
    EXPECT_EQ(buffers.size(), 48u);
    EXPECT_EQ(element.counter("in"), 24u);
    EXPECT_EQ(element.counter("out"), 48u);
    EXPECT_EQ(element.counter("woven"), 0u);
    EXPECT_EQ(element.counter("whole"), 0u);
    EXPECT_EQ(element.counter("drop"), 0u);
    EXPECT_EQ(element.counter("duplicate"), 24u);
    unref_all(buffers);
}

// The counters on 23.976 to 29.97 with whole frames: every fourth input frame is shown twice.
TEST(Counters, WholeFramesRepeatOneFrameInFour) {
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=30000/1001");
    element.set_caps(caps_text("GRAY8", 8, 2, "24000/1001"));
    element.push_frames(24, {24000, 1001});
    element.push_eos();
    auto buffers = element.pull_all();
    EXPECT_EQ(element.counter("in"), 24u);
    EXPECT_EQ(element.counter("out"), 30u);
    EXPECT_EQ(element.counter("duplicate"), 6u);
    EXPECT_EQ(element.counter("drop"), 0u);
    EXPECT_EQ(element.counter("woven"), 0u);
    unref_all(buffers);
}

TEST(Counters, DroppedFramesAtHalfTheRate) {
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=25/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "50/1"));
    element.push_frames(20, {50, 1});
    element.push_eos();
    auto buffers = element.pull_all();
    EXPECT_EQ(element.counter("out"), 10u);
    EXPECT_EQ(element.counter("drop"), 10u);
    EXPECT_EQ(element.counter("duplicate"), 0u);
    unref_all(buffers);
}

// Frames with their own, irregular times (a constant rate in the caps) come out on the output
// clock, as frc makes them from the same frames with a timestamps file: its conversion, run here
// without pictures, gives the frames to expect.
TEST(Time, IrregularTimesGiveTheFramesOfFrc) {
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=25/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    // Frames at 0, 40, 120, 140 and 200 ms, each lasting until the next; the last 40 ms.
    const GstClockTime starts[] = {0, 40, 120, 140, 200, 240};
    for (int index = 0; index < 5; ++index) {
        ASSERT_EQ(element.push(index, starts[index] * GST_MSECOND,
                               (starts[index + 1] - starts[index]) * GST_MSECOND),
                  GST_FLOW_OK);
    }
    element.push_eos();
    auto buffers = element.pull_all();

    frontend::ConversionFlags flags;
    flags.progressive = true;
    flags.whole_frames = true;
    frontend::PictureFormat picture;
    picture.fourcc = fourcc("GRAY");
    picture.width = 8;
    picture.height = 2;
    frc_v_settings settings =
        frontend::make_settings({25, 1}, frontend::Rate{25, 1}, flags, picture);
    std::vector<frontend::ConvertedFrame> expected;
    frontend::Cadence frc(
        settings, [&](const frontend::ConvertedFrame& frame) { expected.push_back(frame); });
    for (int index = 0; index < 5; ++index) {
        frc_frame_times times{};
        times.time_mode = FRC_TIME_MODE_BOTH;
        times.start = static_cast<std::int64_t>(starts[index]) * 10000;
        times.stop = static_cast<std::int64_t>(starts[index + 1]) * 10000;
        frc.put(times);
    }
    frc.finish();

    ASSERT_EQ(buffers.size(), expected.size());
    EXPECT_GT(buffers.size(), 5u);
    const GstVideoInfo info = element.output_info();
    for (std::size_t index = 0; index < buffers.size(); ++index) {
        EXPECT_EQ(GST_BUFFER_PTS(buffers[index]), index * 40 * GST_MSECOND);
        EXPECT_EQ(GST_BUFFER_PTS(buffers[index]),
                  static_cast<GstClockTime>(expected[index].start * 100));
        EXPECT_EQ(read_planes(info, buffers[index])[0][0].frame, expected[index].origin.even.frame)
            << "output frame " << index;
    }
    unref_all(buffers);
}

TEST(Errors, DownstreamFlowReturnsGoBackUpstream) {
    // Without a harness on its source pad the element's output is not linked.
    GstHarness* harness = gst_harness_new_with_padnames("frcrate", "sink", nullptr);
    gst_harness_set_src_caps_str(harness, caps_text("GRAY8", 8, 2, "25/1").c_str());
    GstVideoInfo info;
    GstCaps* caps = gst_caps_from_string(caps_text("GRAY8", 8, 2, "25/1").c_str());
    gst_video_info_from_caps(&info, caps);
    gst_caps_unref(caps);
    GstBuffer* buffer = marked_buffer(info, 0);
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = 40 * GST_MSECOND;
    EXPECT_EQ(gst_harness_push(harness, buffer), GST_FLOW_NOT_LINKED);
    gst_harness_teardown(harness);
}

// A flow error downstream goes back upstream, and nothing goes out after it: neither the rest of
// the frames the same input frame completed, nor those of later frames or of the end.
TEST(Errors, NothingGoesOutAfterADownstreamError) {
    Element element("", "video/x-raw,framerate=60/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "1/1"));
    GstPad* src = gst_element_get_static_pad(element.element(), "src");
    int passed = 0;
    gst_pad_add_probe(
        src, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            int& count = *static_cast<int*>(data);
            if (count++ < 3) return GST_PAD_PROBE_OK;
            gst_buffer_unref(GST_PAD_PROBE_INFO_BUFFER(info));
            GST_PAD_PROBE_INFO_DATA(info) = nullptr;
            GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_ERROR;
            return GST_PAD_PROBE_HANDLED;
        },
        &passed, nullptr);
    gst_object_unref(src);
    // Each frame of 1 frame per second completes 60 output frames.
    GstFlowReturn flow = GST_FLOW_OK;
    for (int index = 0; index < 3 && flow == GST_FLOW_OK; ++index)
        flow = element.push(index, index * kSecond, kSecond);
    EXPECT_EQ(flow, GST_FLOW_ERROR);
    element.push_eos();
    auto buffers = element.pull_all();
    EXPECT_EQ(buffers.size(), 3u);
    EXPECT_EQ(passed, 4);  // the three that went out and the one refused
    unref_all(buffers);
}

// A flushing seek starts a new stream: its times begin at the segment again and no frame of the
// old stream comes out in it.
TEST(Seek, FlushRestartsTheStream) {
    Element element("", "video/x-raw,framerate=30000/1001");
    element.set_caps(caps_text("I420", 64, 8, "24000/1001"));
    element.push_frames(10, {24000, 1001});
    auto before = element.pull_all();
    EXPECT_FALSE(before.empty());
    unref_all(before);
    ASSERT_TRUE(gst_harness_push_event(element.harness(), gst_event_new_flush_start()));
    ASSERT_TRUE(gst_harness_push_event(element.harness(), gst_event_new_flush_stop(TRUE)));
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    ASSERT_TRUE(gst_harness_push_event(element.harness(), gst_event_new_segment(&segment)));
    // The new stream's frames are numbered from 20, so an old frame would show.
    for (int index = 0; index < 8; ++index) {
        const frontend::Rate rate{24000, 1001};
        ASSERT_EQ(element.push(20 + index, frame_time(index, rate),
                               frame_time(index + 1, rate) - frame_time(index, rate)),
                  GST_FLOW_OK);
    }
    element.push_eos();
    auto after = element.pull_all();
    ASSERT_EQ(after.size(), 10u);
    EXPECT_TRUE(GST_BUFFER_FLAG_IS_SET(after[0], GST_BUFFER_FLAG_DISCONT));
    EXPECT_EQ(GST_BUFFER_PTS(after[0]), 0u);
    const GstVideoInfo info = element.output_info();
    for (GstBuffer* buffer : after) {
        for (const auto& plane : read_planes(info, buffer)) {
            for (const LineSource& line : plane) EXPECT_GE(line.frame, 20);
        }
    }
    unref_all(after);
}

// New caps in the middle of the stream: frames of the new size come out, the time goes on.
TEST(CapsChange, NewPictureSizeMidStream) {
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=25/1");
    element.set_caps(caps_text("I420", 64, 8, "25/1"));
    element.push_frames(4, {25, 1});
    auto first = element.pull_all();
    element.set_caps(caps_text("I420", 32, 16, "25/1"));
    element.push_frames(4, {25, 1}, 4);
    element.push_eos();
    auto second = element.pull_all();
    const GstVideoInfo info = element.output_info();
    EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), 32);
    EXPECT_EQ(first.size() + second.size(), 8u);
    ASSERT_FALSE(second.empty());
    expect_whole_frame(info, second.back(), 7);
    EXPECT_EQ(GST_BUFFER_PTS(second.back()), 7 * 40 * GST_MSECOND);
    unref_all(first);
    unref_all(second);
}

// Strides: input lines longer than GStreamer's (a video meta says so) are repacked and come out
// right; GStreamer's I420 layout at width 1922 is not the library's, at 1920 it is.
TEST(Layout, PaddedInputLinesAreRepacked) {
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=25/1");
    element.set_caps(caps_text("I420", 64, 8, "25/1"));
    for (int index = 0; index < 3; ++index)
        ASSERT_EQ(element.push(index, index * 40 * GST_MSECOND, 40 * GST_MSECOND, 16), GST_FLOW_OK);
    element.push_eos();
    auto buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 3u);
    const GstVideoInfo info = element.output_info();
    for (std::size_t index = 0; index < buffers.size(); ++index)
        expect_whole_frame(info, buffers[index], static_cast<int>(index));
    unref_all(buffers);
}

PictureLayout library_layout(const GstVideoInfo& info) {
    PictureLayout layout{};
    EXPECT_EQ(get_picture_layout(&layout, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                                 fourcc_of(GST_VIDEO_INFO_FORMAT(&info)),
                                 GST_VIDEO_INFO_PLANE_STRIDE(&info, 0)),
              0);
    return layout;
}

TEST(Layout, GStreamersLayoutIsTheLibrarysWhereTheStridesAgree) {
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, 1920, 1080));
    EXPECT_TRUE(planes_match(info, library_layout(info)));
    ASSERT_TRUE(gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, 1922, 1080));
    EXPECT_FALSE(planes_match(info, library_layout(info)));

    // A mapped default frame matches where the layouts agree, and only then.
    for (const gint width : {1920, 1922}) {
        ASSERT_TRUE(gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, width, 16));
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
        GstVideoFrame frame;
        ASSERT_TRUE(gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ));
        EXPECT_EQ(planes_match(frame, library_layout(info)), width == 1920) << width;
        gst_video_frame_unmap(&frame);
        gst_buffer_unref(buffer);
    }
}

// Width 1922: the library's chroma lines are shorter than GStreamer's, so the input is repacked
// and, without a video meta downstream, the output copied into GStreamer's layout; with one, the
// library writes its own layout and the meta describes it. Either way each frame comes out whole.
class OddWidth : public ::testing::TestWithParam<bool> {};

TEST_P(OddWidth, FramesComeOutWhole) {
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=25/1", GetParam());
    element.set_caps(caps_text("I420", 1922, 4, "25/1"));
    element.push_frames(2, {25, 1});
    element.push_eos();
    auto buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(gst_buffer_get_video_meta(buffers[0]) != nullptr, GetParam());
    const GstVideoInfo info = element.output_info();
    for (std::size_t index = 0; index < buffers.size(); ++index)
        expect_whole_frame(info, buffers[index], static_cast<int>(index));
    unref_all(buffers);
}

INSTANTIATE_TEST_SUITE_P(Downstream, OddWidth, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WithVideoMeta" : "WithoutVideoMeta");
});

}  // namespace
}  // namespace frc::gst
