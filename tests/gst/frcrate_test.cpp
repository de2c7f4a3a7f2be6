// The frcrate element driven through GstHarness: caps in, marked frames in, EOS, and every output
// buffer read back. Each input line carries its frame, plane and line number, so any output line
// names the input line it came from.

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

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

constexpr GstClockTime kSecond = GST_SECOND;

// Where an output line came from: byte 0 of every input line is its frame number plus one,
// byte 1 its plane times 32 plus its line number.
struct LineSource {
    int frame = -1;
    int plane = -1;
    int line = -1;
    friend bool operator==(const LineSource&, const LineSource&) = default;
};

std::ostream& operator<<(std::ostream& out, const LineSource& source) {
    return out << "frame " << source.frame << ", plane " << source.plane << ", line "
               << source.line;
}

// The lines of a plane: those of the first component that lies in it.
gint plane_lines(const GstVideoInfo& info, guint plane) {
    for (guint component = 0; component < GST_VIDEO_INFO_N_COMPONENTS(&info); ++component) {
        if (info.finfo->plane[component] == plane)
            return GST_VIDEO_INFO_COMP_HEIGHT(&info, component);
    }
    return 0;
}

void mark_frame(GstVideoFrame& frame, int index) {
    for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
        auto* data = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
        const gint stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
        const gint lines = plane_lines(frame.info, plane);
        for (gint line = 0; line < lines; ++line) {
            guint8* row = data + static_cast<std::ptrdiff_t>(line) * stride;
            std::fill(row, row + stride, static_cast<guint8>(0x80));
            row[0] = static_cast<guint8>(index + 1);
            row[1] = static_cast<guint8>(plane * 32 + static_cast<guint>(line));
        }
    }
}

LineSource read_line(const GstVideoFrame& frame, guint plane, gint line) {
    const auto* row =
        static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane)) +
        static_cast<std::ptrdiff_t>(line) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
    return {row[0] - 1, row[1] / 32, row[1] % 32};
}

// A buffer of `info` in GStreamer's layout, or with its lines `padding` bytes longer than that
// and a video meta that says so.
GstBuffer* marked_buffer(const GstVideoInfo& info, int index, gint padding = 0) {
    GstVideoInfo layout = info;
    gsize offset = 0;
    for (guint plane = 0; plane < GST_VIDEO_INFO_N_PLANES(&info); ++plane) {
        layout.stride[plane] = info.stride[plane] + padding;
        layout.offset[plane] = offset;
        const gsize lines =
            plane + 1 < GST_VIDEO_INFO_N_PLANES(&info)
                ? (info.offset[plane + 1] - info.offset[plane]) /
                      static_cast<gsize>(info.stride[plane])
                : (info.size - info.offset[plane]) / static_cast<gsize>(info.stride[plane]);
        offset += lines * static_cast<gsize>(layout.stride[plane]);
    }
    layout.size = padding ? offset : info.size;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, layout.size, nullptr);
    if (padding) {
        gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE,
                                       GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_INFO_WIDTH(&info),
                                       GST_VIDEO_INFO_HEIGHT(&info), GST_VIDEO_INFO_N_PLANES(&info),
                                       layout.offset, layout.stride);
    }
    GstVideoFrame frame;
    EXPECT_TRUE(gst_video_frame_map(&frame, &layout, buffer, GST_MAP_WRITE));
    mark_frame(frame, index);
    gst_video_frame_unmap(&frame);
    return buffer;
}

std::string caps_text(const char* format, int width, int height, const char* rate,
                      const char* extra = "") {
    return std::string("video/x-raw,format=") + format + ",width=" + std::to_string(width) +
           ",height=" + std::to_string(height) + ",framerate=" + rate + extra;
}

// frcrate with its properties, then a capsfilter with the output caps asked for, in a harness.
class Element {
  public:
    explicit Element(const std::string& properties, const std::string& output_caps = "video/x-raw",
                     bool propose_meta = false) {
        const std::string launch =
            "frcrate name=frc " + properties + " ! capsfilter caps=\"" + output_caps + "\"";
        harness_ = gst_harness_new_parse(launch.c_str());
        element_ = gst_bin_get_by_name(GST_BIN(harness_->element), "frc");
        bus_ = gst_bus_new();
        gst_element_set_bus(harness_->element, bus_);
        if (propose_meta)
            gst_harness_add_propose_allocation_meta(harness_, GST_VIDEO_META_API_TYPE, nullptr);
    }
    ~Element() {
        // Messages on the bus hold the element; drop them, or neither would ever be freed.
        gst_bus_set_flushing(bus_, TRUE);
        gst_object_unref(element_);
        gst_harness_teardown(harness_);
        gst_object_unref(bus_);
    }
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    void set_caps(const std::string& caps) {
        gst_harness_set_src_caps_str(harness_, caps.c_str());
        GstCaps* parsed = gst_caps_from_string(caps.c_str());
        gst_video_info_from_caps(&in_, parsed);
        gst_caps_unref(parsed);
    }

    GstFlowReturn push(int index, GstClockTime pts, GstClockTime duration, gint padding = 0) {
        GstBuffer* buffer = marked_buffer(in_, index, padding);
        GST_BUFFER_PTS(buffer) = pts;
        GST_BUFFER_DURATION(buffer) = duration;
        return gst_harness_push(harness_, buffer);
    }

    // Frames 0 to count - 1 stamped at the input rate, as a parser stamps them.
    void push_frames(int count, frontend::Rate rate, int first = 0) {
        for (int index = first; index < first + count; ++index) {
            ASSERT_EQ(push(index, frame_time(index, rate),
                           frame_time(index + 1, rate) - frame_time(index, rate)),
                      GST_FLOW_OK);
        }
    }

    static GstClockTime frame_time(int index, frontend::Rate rate) {
        return gst_util_uint64_scale(static_cast<guint64>(index), kSecond * rate.den,
                                     static_cast<guint64>(rate.num));
    }

    void push_eos() { ASSERT_TRUE(gst_harness_push_event(harness_, gst_event_new_eos())); }

    // Every output buffer so far, in order.
    std::vector<GstBuffer*> pull_all() {
        std::vector<GstBuffer*> buffers;
        while (GstBuffer* buffer = gst_harness_try_pull(harness_)) buffers.push_back(buffer);
        return buffers;
    }

    GstVideoInfo output_info() const {
        GstCaps* caps = gst_pad_get_current_caps(harness_->sinkpad);
        GstVideoInfo info;
        gst_video_info_from_caps(&info, caps);
        gst_caps_unref(caps);
        return info;
    }
    std::string output_caps() const {
        GstCaps* caps = gst_pad_get_current_caps(harness_->sinkpad);
        if (!caps) return "";
        gchar* text = gst_caps_to_string(caps);
        std::string result = text;
        g_free(text);
        gst_caps_unref(caps);
        return result;
    }

    guint64 counter(const char* name) const {
        guint64 value = 0;
        g_object_get(element_, name, &value, nullptr);
        return value;
    }

    // The text of the first error or warning the element posted, or "".
    std::string error() {
        GstMessage* message = gst_bus_pop_filtered(
            bus_, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_WARNING));
        if (!message) return "";
        GError* error = nullptr;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            gst_message_parse_error(message, &error, nullptr);
        else
            gst_message_parse_warning(message, &error, nullptr);
        std::string text = error->message;
        g_error_free(error);
        gst_message_unref(message);
        return text;
    }

    GstHarness* harness() { return harness_; }
    GstElement* element() { return element_; }

  private:
    GstHarness* harness_;
    GstElement* element_;
    GstBus* bus_;
    GstVideoInfo in_{};
};

void unref_all(std::vector<GstBuffer*>& buffers) {
    for (GstBuffer* buffer : buffers) gst_buffer_unref(buffer);
    buffers.clear();
}

// Reads back one output buffer: the source of every line of every plane.
std::vector<std::vector<LineSource>> read_planes(const GstVideoInfo& info, GstBuffer* buffer) {
    GstVideoFrame frame;
    EXPECT_TRUE(gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ));
    std::vector<std::vector<LineSource>> planes;
    for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
        std::vector<LineSource> lines;
        const gint count = plane_lines(frame.info, plane);
        for (gint line = 0; line < count; ++line) lines.push_back(read_line(frame, plane, line));
        planes.push_back(std::move(lines));
    }
    gst_video_frame_unmap(&frame);
    return planes;
}

// An output buffer that is input frame `index` whole: every line from its own line.
void expect_whole_frame(const GstVideoInfo& info, GstBuffer* buffer, int index) {
    const auto planes = read_planes(info, buffer);
    for (std::size_t plane = 0; plane < planes.size(); ++plane) {
        for (std::size_t line = 0; line < planes[plane].size(); ++line) {
            ASSERT_EQ(planes[plane][line],
                      (LineSource{index, static_cast<int>(plane), static_cast<int>(line)}))
                << "output line " << line << " of plane " << plane;
        }
    }
}

class GstEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // The plugin of this build, scanned in this process (a scanner process would not load
        // a plugin built with sanitizers), into a registry of the build folder.
        g_setenv("GST_PLUGIN_PATH", FRC_GST_PLUGIN_DIR, TRUE);
        g_setenv("GST_REGISTRY", FRC_GST_REGISTRY, TRUE);
        g_setenv("GST_REGISTRY_FORK", "no", TRUE);
        // GStreamer's leak tracer reports every buffer, pool or element left alive at the end.
        g_setenv("GST_TRACERS", "leaks", FALSE);
        gst_init(nullptr, nullptr);
    }
    // The leak tracer checks at gst_deinit; its warning fails the test (see CMakeLists.txt).
    void TearDown() override { gst_deinit(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GstEnvironment);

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
        const GstClockTime exact = Element::frame_time(static_cast<int>(index), pair.out);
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
        Refusal{"UnmappedFormat", "", "video/x-raw,format=NV16,width=64,height=8,framerate=25/1",
                "video/x-raw", "cannot convert the format NV16"},
        Refusal{"OddWidthOfI420", "", "video/x-raw,format=I420,width=63,height=8,framerate=25/1",
                "video/x-raw", "is not possible in I420"},
        Refusal{"HeightOfYUV9", "", "video/x-raw,format=YUV9,width=64,height=6,framerate=25/1",
                "video/x-raw", "the height a multiple of 4"}),
    [](const auto& info) { return std::string(info.param.name); });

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

// Variable-rate input: frames with their own, irregular times come out on the output clock, as
// frc makes them from the same frames with a timestamps file: its conversion, run here without
// pictures, gives the frames to expect.
TEST(Time, VariableRateInputGivesTheFramesOfFrc) {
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

// Buffers without timestamps are timed by the library at the nominal rate.
TEST(Time, BuffersWithoutTimestampsFollowTheNominalRate) {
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

// Times are relative to the segment: a segment starting at 10 s gives outputs from 10 s.
TEST(Time, OutputTimesFollowTheSegmentStart) {
    Element element("", "video/x-raw,framerate=50/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    segment.start = 10 * kSecond;
    segment.time = 10 * kSecond;
    ASSERT_TRUE(gst_harness_push_event(element.harness(), gst_event_new_segment(&segment)));
    for (int index = 0; index < 3; ++index)
        ASSERT_EQ(element.push(index, 10 * kSecond + index * 40 * GST_MSECOND, 40 * GST_MSECOND),
                  GST_FLOW_OK);
    element.push_eos();
    auto buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 6u);
    for (std::size_t index = 0; index < buffers.size(); ++index)
        EXPECT_EQ(GST_BUFFER_PTS(buffers[index]), 10 * kSecond + index * 20 * GST_MSECOND);
    unref_all(buffers);
}

// A frame stamped before the end of the frame before starts at that end, and one that ends
// there too shows in no output frame: output times never go back.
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
        EXPECT_EQ(read_planes(info, buffers[index])[0][0].frame, shown[index]) << index;
    }
    EXPECT_EQ(element.counter("in"), 4u);
    EXPECT_EQ(element.counter("drop"), 1u);
    EXPECT_TRUE(element.error().empty()) << element.error();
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
        ASSERT_EQ(
            element.push(20 + index, Element::frame_time(index, rate),
                         Element::frame_time(index + 1, rate) - Element::frame_time(index, rate)),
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

// A GAP in the middle of the stream is covered by the frame before it.
TEST(Time, GapIsCoveredByTheFrameBeforeIt) {
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=25/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    ASSERT_EQ(element.push(0, 0, 40 * GST_MSECOND), GST_FLOW_OK);
    ASSERT_TRUE(gst_harness_push_event(element.harness(),
                                       gst_event_new_gap(40 * GST_MSECOND, 80 * GST_MSECOND)));
    ASSERT_EQ(element.push(1, 120 * GST_MSECOND, 40 * GST_MSECOND), GST_FLOW_OK);
    element.push_eos();
    auto buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 4u);
    const GstVideoInfo info = element.output_info();
    const int shown[] = {0, 0, 0, 1};
    for (std::size_t index = 0; index < buffers.size(); ++index)
        EXPECT_EQ(read_planes(info, buffers[index])[0][0].frame, shown[index]);
    unref_all(buffers);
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
