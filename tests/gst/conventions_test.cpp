// What GStreamer asks of an element that holds frames back and times its output anew: the
// latency in a live pipeline, queries answered in output terms, allocation as GstVideoFilter
// does it, reverse playback and segments in other formats.

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "element_harness.h"
#include "frontend/rate.h"

namespace frc::gst::test {
namespace {

// A live source whose frame n, stamped at its capture time s_n, reaches the element at
// s_n + kUpstreamLatency by the pipeline's clock.
constexpr GstClockTime kUpstreamLatency = 10 * GST_MSECOND;

struct LiveCase {
    const char* name;
    const char* properties;
    const char* input_rate;  // of the caps; 0/1 for a variable rate
    frontend::Rate frames;   // the rate the source stamps its frames at
    frontend::Rate out;
    bool durations;        // the buffers carry durations
    GstClockTime longest;  // at most this much latency is reported for the element
};

void PrintTo(const LiveCase& kind, std::ostream* os) {
    *os << kind.name;
}

class LivePipeline : public ::testing::TestWithParam<LiveCase> {};

// Every output buffer reaches the sink before its running time plus the latency the pipeline
// reports: a live sink shows every one of them in time.
TEST_P(LivePipeline, EveryBufferIsInTime) {
    const LiveCase& kind = GetParam();
    Element element(kind.properties, "video/x-raw,framerate=" + frontend::format_rate(kind.out));
    GstHarness* harness = element.harness();
    gst_harness_use_testclock(harness);
    gst_harness_set_live(harness, TRUE);
    gst_harness_set_upstream_latency(harness, kUpstreamLatency);
    element.set_caps(caps_text("GRAY8", 8, 2, kind.input_rate));
    const GstClockTime latency = gst_harness_query_latency(harness);
    ASSERT_GE(latency, kUpstreamLatency);
    EXPECT_LE(latency - kUpstreamLatency, kind.longest);

    GstClockTime latest = 0;  // the latest any buffer arrived after its running time
    constexpr int kFrames = 90;
    for (int index = 0; index < kFrames; ++index) {
        // A variable rate: every third frame comes late, up to a frame of the nominal rate.
        const GstClockTime start =
            frame_time(index, kind.frames) +
            (kind.durations ? 0 : (index % 3) * frame_time(1, kind.frames) / 3);
        const GstClockTime next = frame_time(index + 1, kind.frames);
        ASSERT_TRUE(gst_harness_set_time(harness, start + kUpstreamLatency));
        ASSERT_EQ(element.push(index, start, kind.durations ? next - start : GST_CLOCK_TIME_NONE),
                  GST_FLOW_OK);
        std::vector<GstBuffer*> buffers = element.pull_all();
        for (GstBuffer* buffer : buffers) {
            const GstClockTime arrival = start + kUpstreamLatency;
            const GstClockTime due = GST_BUFFER_PTS(buffer) + latency;
            EXPECT_LE(arrival, due) << "output frame " << GST_BUFFER_OFFSET(buffer) << " at "
                                    << GST_BUFFER_PTS(buffer) << " ns";
            if (arrival > GST_BUFFER_PTS(buffer) + kUpstreamLatency)
                latest = std::max(latest, arrival - GST_BUFFER_PTS(buffer) - kUpstreamLatency);
        }
        unref_all(buffers);
    }
    RecordProperty("held_back_ns", std::to_string(latest));
}

constexpr GstClockTime kMillisecond = GST_MSECOND;

INSTANTIATE_TEST_SUITE_P(
    Conversions, LivePipeline,
    ::testing::Values(
        LiveCase{"Woven_23976_to_2997",
                 "",
                 "24000/1001",
                 {24000, 1001},
                 {30000, 1001},
                 true,
                 34 * kMillisecond},
        LiveCase{"Progressive_2997_to_25",
                 "progressive=true",
                 "30000/1001",
                 {30000, 1001},
                 {25, 1},
                 true,
                 40 * kMillisecond},
        // An output frame goes out half an output frame, 15 input frames, after its start.
        LiveCase{"Woven_30_to_1", "", "30/1", {30, 1}, {1, 1}, true, 1000 * kMillisecond},
        LiveCase{"Woven_5994_to_23976",
                 "",
                 "60000/1001",
                 {60000, 1001},
                 {24000, 1001},
                 true,
                 42 * kMillisecond},
        LiveCase{"Woven_1_to_60", "", "1/1", {1, 1}, {60, 1}, true, 17 * kMillisecond},
        LiveCase{"FieldDoubling_25", "field-doubling=true", "25/1", {25, 1}, {50, 1}, true, 0},
        // Buffers without durations, each held until the next one comes.
        LiveCase{"VariableRate_to_25", "", "0/1", {25, 1}, {25, 1}, false, 80 * kMillisecond}),
    [](const auto& info) { return std::string(info.param.name); });

// Queries on the source pad answer for the output: its position in stream time and in output
// frames, and the duration in output frames by the end rule.
TEST(Queries, PositionAndDurationInOutputTerms) {
    Element element("", "video/x-raw,framerate=30000/1001");
    // Upstream knows the clip's duration: ten seconds.
    gst_pad_add_probe(
        element.harness()->srcpad, GST_PAD_PROBE_TYPE_QUERY_UPSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer) {
            GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
            GstFormat format = GST_FORMAT_UNDEFINED;
            if (GST_QUERY_TYPE(query) != GST_QUERY_DURATION) return GST_PAD_PROBE_OK;
            gst_query_parse_duration(query, &format, nullptr);
            if (format != GST_FORMAT_TIME) return GST_PAD_PROBE_OK;
            gst_query_set_duration(query, format, 10 * GST_SECOND);
            return GST_PAD_PROBE_HANDLED;
        },
        nullptr, nullptr);
    element.set_caps(caps_text("GRAY8", 8, 2, "24000/1001"));
    // Timestamps from 5 s, stream time from 2 s.
    ASSERT_TRUE(element.push_segment(time_segment(5 * kSecond, 2 * kSecond)));
    element.push_frames(24, {24000, 1001}, 0, 5 * kSecond);
    std::vector<GstBuffer*> buffers = element.pull_all();
    ASSERT_FALSE(buffers.empty());
    const GstBuffer* last = buffers.back();

    gint64 position = -1;
    ASSERT_TRUE(gst_pad_query_position(element.src_pad(), GST_FORMAT_TIME, &position));
    EXPECT_EQ(position,
              static_cast<gint64>(GST_BUFFER_PTS(last) + GST_BUFFER_DURATION(last) - 3 * kSecond));
    ASSERT_TRUE(gst_pad_query_position(element.src_pad(), GST_FORMAT_DEFAULT, &position));
    EXPECT_EQ(position, static_cast<gint64>(GST_BUFFER_OFFSET(last) + 1));
    // The output frames are numbered from the clip's time 0: 2 s in, at 29.97 frames a second.
    EXPECT_EQ(GST_BUFFER_OFFSET(buffers.front()), 60u);

    gint64 duration = -1;
    ASSERT_TRUE(gst_pad_query_duration(element.src_pad(), GST_FORMAT_TIME, &duration));
    EXPECT_EQ(duration, static_cast<gint64>(10 * kSecond));
    // 299 frames of 29.97 start before 10 s, the 300th at 9.977 s too; the 301st at 10.01 s.
    ASSERT_TRUE(gst_pad_query_duration(element.src_pad(), GST_FORMAT_DEFAULT, &duration));
    EXPECT_EQ(duration, 300);
    unref_all(buffers);
}

// Upstream is asked for the buffer the element may hold on top of what it needs itself, with
// a video meta for any layout.
TEST(Allocation, UpstreamIsAskedForTheHeldBuffer) {
    Element element("");
    element.set_caps(caps_text("I420", 64, 8, "25/1"));
    GstCaps* caps = gst_caps_from_string(caps_text("I420", 64, 8, "25/1").c_str());
    GstQuery* query = gst_query_new_allocation(caps, TRUE);
    ASSERT_TRUE(gst_pad_peer_query(element.harness()->srcpad, query));
    ASSERT_GT(gst_query_get_n_allocation_pools(query), 0u);
    guint min = 0;
    GstBufferPool* pool = nullptr;
    gst_query_parse_nth_allocation_pool(query, 0, &pool, nullptr, &min, nullptr);
    EXPECT_GE(min, 1u);
    EXPECT_NE(pool, nullptr);
    EXPECT_TRUE(gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr));
    if (pool) gst_object_unref(pool);
    gst_query_unref(query);
    gst_caps_unref(caps);
}

// Downstream offers a pool of its own.
struct OfferedPool {
    GstBufferPool* pool = nullptr;
    static GstPadProbeReturn offer(GstPad*, GstPadProbeInfo* info, gpointer data) {
        GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
        auto& offered = *static_cast<OfferedPool*>(data);
        // Once, before the harness answers.
        if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION || offered.pool) return GST_PAD_PROBE_OK;
        GstCaps* caps = nullptr;
        gst_query_parse_allocation(query, &caps, nullptr);
        GstVideoInfo video;
        gst_video_info_from_caps(&video, caps);
        offered.pool = gst_video_buffer_pool_new();
        gst_query_add_allocation_pool(query, offered.pool, static_cast<guint>(video.size), 2, 0);
        return GST_PAD_PROBE_OK;
    }
    ~OfferedPool() {
        if (pool) gst_object_unref(pool);
    }
};

struct PoolCase {
    const char* name;
    int width;
    bool downstream_reads_meta;
    bool kept;  // the buffers come from downstream's pool
};

void PrintTo(const PoolCase& kind, std::ostream* os) {
    *os << kind.name;
}

class DownstreamPool : public ::testing::TestWithParam<PoolCase> {};

// Downstream's pool is kept where its buffers can hold what the library writes: GStreamer's
// layout is the library's (width 64), or downstream reads no video meta and the pictures are
// copied into GStreamer's layout (width 1922). Where downstream reads a video meta and the
// layouts differ, the element's own pool gives buffers in the library's layout. Either way,
// every frame comes out whole.
TEST_P(DownstreamPool, IsKeptWhereItsLayoutServes) {
    const PoolCase& kind = GetParam();
    Element element("progressive=true whole-frames=true", "video/x-raw",
                    kind.downstream_reads_meta);
    OfferedPool offered;
    gst_pad_add_probe(element.harness()->sinkpad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
                      OfferedPool::offer, &offered, nullptr);
    element.set_caps(caps_text("I420", kind.width, 4, "25/1"));
    element.push_frames(3, {25, 1});
    element.push_eos();
    std::vector<GstBuffer*> buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 3u);
    ASSERT_NE(offered.pool, nullptr);
    const GstVideoInfo info = element.output_info();
    for (std::size_t index = 0; index < buffers.size(); ++index) {
        EXPECT_EQ(buffers[index]->pool == offered.pool, kind.kept) << index;
        expect_whole_frame(info, buffers[index], static_cast<int>(index));
    }
    if (kind.kept && kind.downstream_reads_meta) {
        GstStructure* config = gst_buffer_pool_get_config(offered.pool);
        EXPECT_TRUE(gst_buffer_pool_config_has_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META));
        gst_structure_free(config);
    }
    unref_all(buffers);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DownstreamPool,
                         ::testing::Values(PoolCase{"LibrarysLayoutWithMeta", 64, true, true},
                                           PoolCase{"LibrarysLayout", 64, false, true},
                                           PoolCase{"OtherLayoutWithMeta", 1922, true, false},
                                           PoolCase{"OtherLayoutCopied", 1922, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The element's own pool hands back the buffer released last, so that the library writes into
// the one downstream let go of most recently; a buffer whose memory downstream still shares (an
// encoder that wraps it, say) is not written again.
TEST(Allocation, TheOwnPoolHandsBackTheBufferReleasedLast) {
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=25/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    const auto convert = [&](int index) {
        EXPECT_EQ(element.push(index, frame_time(index, {25, 1}), frame_time(1, {25, 1})),
                  GST_FLOW_OK);
        std::vector<GstBuffer*> buffers = element.pull_all();
        EXPECT_EQ(buffers.size(), 1u);
        return buffers.empty() ? nullptr : buffers.front();
    };
    GstBuffer* first = convert(0);
    GstBuffer* second = convert(1);
    ASSERT_TRUE(first && second);
    GstMemory* const first_memory = gst_buffer_peek_memory(first, 0);
    GstMemory* const second_memory = gst_buffer_peek_memory(second, 0);
    EXPECT_NE(first_memory, second_memory);
    gst_buffer_unref(second);
    gst_buffer_unref(first);  // released last
    GstBuffer* third = convert(2);
    ASSERT_TRUE(third);
    EXPECT_EQ(gst_buffer_peek_memory(third, 0), first_memory);

    // Released while another buffer still holds its memory: never written again.
    GstBuffer* sharing = gst_buffer_copy(third);
    gst_buffer_unref(third);
    GstBuffer* fourth = convert(3);
    ASSERT_TRUE(fourth);
    EXPECT_NE(gst_buffer_peek_memory(fourth, 0), gst_buffer_peek_memory(sharing, 0));
    expect_whole_frame(element.output_info(), sharing, 2);
    gst_buffer_unref(fourth);
    gst_buffer_unref(sharing);
}

// A seek backwards is refused at the element, which says why in its log; a forward one goes
// upstream.
TEST(ReversePlayback, SeeksBackwardsAreRefused) {
    Element element("");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    const auto seek = [](gdouble rate) {
        return gst_event_new_seek(rate, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, 0,
                                  GST_SEEK_TYPE_SET, 2 * GST_SECOND);
    };
    const auto seeks_upstream = [&] {
        int seeks = 0;
        while (GstEvent* event = gst_harness_try_pull_upstream_event(element.harness())) {
            if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) ++seeks;
            gst_event_unref(event);
        }
        return seeks;
    };
    EXPECT_FALSE(gst_pad_send_event(element.src_pad(), seek(-1.0)));
    EXPECT_EQ(seeks_upstream(), 0);
    EXPECT_TRUE(gst_pad_send_event(element.src_pad(), seek(2.0)));
    EXPECT_EQ(seeks_upstream(), 1);
    EXPECT_FALSE(element.posted_error());
}

// A reverse segment that reaches the element anyway (a seek that went upstream another way) is
// no error: its frames are dropped with one warning, and the next forward stream converts.
TEST(ReversePlayback, AReverseSegmentDropsItsFramesWithoutAnError) {
    Element element("progressive=true whole-frames=true", "video/x-raw,framerate=25/1");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    GstSegment reverse = time_segment(0, 0);
    reverse.rate = -1.0;
    reverse.stop = 2 * kSecond;
    element.flush_to(reverse);
    for (int index = 9; index >= 0; --index)
        ASSERT_EQ(element.push(index, frame_time(index, {25, 1}), frame_time(1, {25, 1})),
                  GST_FLOW_OK);
    std::vector<GstBuffer*> buffers = element.pull_all();
    EXPECT_TRUE(buffers.empty());
    unref_all(buffers);
    EXPECT_NE(element.error().find("does not play backwards"), std::string::npos);
    EXPECT_EQ(element.error(), "");  // one warning only

    element.flush_to(time_segment(0, 0));
    element.push_frames(4, {25, 1});
    element.push_eos();
    buffers = element.pull_all();
    ASSERT_EQ(buffers.size(), 4u);
    const GstVideoInfo info = element.output_info();
    for (std::size_t index = 0; index < buffers.size(); ++index)
        expect_whole_frame(info, buffers[index], static_cast<int>(index));
    unref_all(buffers);
    EXPECT_FALSE(element.posted_error());
}

// A segment in bytes or frames cannot time the clip: it is refused with the reason, and the
// stream does not go on (GStreamer stores a sticky event the peer refused and fails the next
// buffer with it).
TEST(Segments, OnlySegmentsInTimeAreTaken) {
    Element element("");
    element.set_caps(caps_text("GRAY8", 8, 2, "25/1"));
    GstSegment bytes;
    gst_segment_init(&bytes, GST_FORMAT_BYTES);
    element.push_segment(bytes);
    EXPECT_NE(element.error().find("needs segments in time, not in bytes"), std::string::npos);
    EXPECT_NE(element.push(0, 0, 40 * GST_MSECOND), GST_FLOW_OK);
    std::vector<GstBuffer*> buffers = element.pull_all();
    EXPECT_TRUE(buffers.empty());
    unref_all(buffers);
}

}  // namespace
}  // namespace frc::gst::test
