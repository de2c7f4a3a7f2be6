// An accurate seek in a real pipeline (filesrc ! rawvideoparse ! frcrate ! fakesink) against the
// frc program on the same clip: from the seek point on, the element gives the frames of frc's
// whole pass, byte for byte, at frc's times.

#include <glib/gstdio.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "element_harness.h"
#include "frontend/rate.h"

namespace frc::gst::test {
namespace {

// Each case writes one I420 clip into a temporary folder and converts it twice: a spawned program
// turns it into raw pictures and a CSV of times, and a GStreamer pipeline plays it from a seek.
// run_frc joins rows and pictures into FrcFrame records, while run_pipeline gathers ElementFrame
// records through a pad probe and a handoff callback that share one Collected. The probe has to
// see a segment before collect converts the timestamps of its buffers. The test then skips the
// program's frames that start before the seek and compares the rest in order.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// The clip has to outlast the seek point of its case: 60 frames last about 2.5 s at 24000/1001,
// 2.4 s at 25 and 2.0 s at 30000/1001.
constexpr int kClipFrames = 60;

struct Case {
    const char* name;
    const char* element;                 // frcrate and its properties
    std::vector<std::string> frc_flags;  // the same conversion for frc
    frontend::Rate in;
    // Used only for the pipeline's caps filter. frc takes its output rate from frc_flags, so the
    // two have to be changed together.
    frontend::Rate out;
    double seek_seconds;
};

void PrintTo(const Case& kind, std::ostream* os) {
    *os << kind.name;
}

// A folder of its own, removed with what it holds.
class WorkFolder {
  public:
    WorkFolder() : path_(g_dir_make_tmp("frcrate-seek-XXXXXX", nullptr)) {}
    ~WorkFolder() {
        // The files go first because g_rmdir removes only an empty folder; a file not named
        // through file() would keep the folder in place.
        for (const std::string& file : files_) std::remove(file.c_str());
        g_rmdir(path_);
        g_free(path_);
    }
    // A copy would remove the same folder and free path_ a second time.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    // Creates nothing: it records the name for the destructor and returns the full path for others
    // to write to.
    std::string file(const char* name) {
        files_.push_back(std::string(path_) + "/" + name);
        return files_.back();
    }

  private:
    gchar* path_;
    std::vector<std::string> files_;
};

// A file that cannot be opened gives an empty string, not an error.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// frc's output frame: its index and times in ticks, and its picture.
struct FrcFrame {
    std::int64_t index;
    // A tick is 100 ns, so times are multiplied by 100 to compare with GStreamer's nanoseconds:
    // 400000 ticks are 40 ms.
    std::int64_t start;
    std::int64_t stop;
    std::string picture;
};

// Runs frc over the clip, with --timings for the times of every output frame.
std::vector<FrcFrame> run_frc(const Case& kind, WorkFolder& work, const std::string& clip,
                              gsize frame_size) {
    const std::string output = work.file("frc.yuv");
    const std::string timings = work.file("frc.csv");
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const std::string in_rate = frontend::format_rate(kind.in);
    std::vector<std::string> arguments = {FRC_TOOL, "-q",        "--raw", "--fourcc",
                                          "I420",   "--size",    size,    "--in-rate",
                                          in_rate,  "--timings", timings};
    arguments.insert(arguments.end(), kind.frc_flags.begin(), kind.frc_flags.end());
    arguments.push_back(clip);
    arguments.push_back(output);
    std::vector<gchar*> argv;
    // The pointers lead into the strings of `arguments`, so that vector has to be complete by now:
    // a later push_back could move the strings and leave argv dangling.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    gint status = 0;
    GError* error = nullptr;
    EXPECT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                             nullptr, nullptr, &status, &error));
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return {};
    }
    // A successful spawn says only that the program started; how it ended is in the wait status.
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "frc failed";

    const std::string pictures = read_all(output);
    std::istringstream lines(read_all(timings));
    std::string line;
    std::getline(lines, line);  // the header
    std::vector<FrcFrame> frames;
    while (std::getline(lines, line)) {
        FrcFrame frame{};
        char comma = 0;
        std::istringstream fields(line);
        fields >> frame.index >> comma >> frame.start >> comma >> frame.stop;
        // Rows and pictures are matched by position, not by the index in the row: row n takes the
        // frame_size bytes at n * frame_size.
        frame.picture = pictures.substr(frames.size() * frame_size, frame_size);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The element's output frame: stream times and picture.
struct ElementFrame {
    GstClockTime start;
    GstClockTime duration;
    guint64 index;
    std::string picture;
};

struct Collected {
    GstSegment segment;
    std::vector<ElementFrame> frames;
};

void collect(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
    auto& collected = *static_cast<Collected*>(data);
    GstMapInfo map;
    ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
    // The picture is copied because the mapping ends with this call. The timestamp goes through
    // the latest segment, so after a seek it counts in the clip's stream time and can be compared
    // with frc's.
    collected.frames.push_back(
        {gst_segment_to_stream_time(&collected.segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer)),
         GST_BUFFER_DURATION(buffer), GST_BUFFER_OFFSET(buffer),
         std::string(reinterpret_cast<const char*>(map.data), map.size)});
    gst_buffer_unmap(buffer, &map);
}

// Runs on the sink pad ahead of the sink itself, so the segment is stored before the buffers that
// follow it are handed off. Returning OK lets the event pass on.
GstPadProbeReturn keep_segment(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT)
        gst_event_copy_segment(event, &static_cast<Collected*>(data)->segment);
    return GST_PAD_PROBE_OK;
}

// Plays the clip in a pipeline from an accurate, flushing seek to `seconds`.
std::vector<ElementFrame> run_pipeline(const Case& kind, const std::string& clip, double seconds) {
    // The caps filter after the element is what asks for the output rate. With sync=false the sink
    // does not wait for the clock, and without signal-handoffs=true collect would not be called.
    const std::string description =
        "filesrc location=\"" + clip + "\" ! rawvideoparse width=" + std::to_string(kWidth) +
        " height=" + std::to_string(kHeight) +
        " format=i420 framerate=" + frontend::format_rate(kind.in) + " ! " + kind.element +
        " ! video/x-raw,framerate=" + frontend::format_rate(kind.out) +
        " ! fakesink name=sink sync=false signal-handoffs=true";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return {};
    }
    Collected collected;
    gst_segment_init(&collected.segment, GST_FORMAT_TIME);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_signal_connect(sink, "handoff", G_CALLBACK(collect), &collected);
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, keep_segment, &collected, nullptr);
    gst_object_unref(pad);

    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    // The state change is asynchronous; the seek is sent once the pipeline has prerolled and can
    // handle it.
    EXPECT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND),
              GST_STATE_CHANGE_SUCCESS);
    EXPECT_TRUE(gst_element_seek_simple(
        pipeline, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
        static_cast<gint64>(seconds * GST_SECOND)));
    // The flush makes the sink preroll again, so this waits for the first buffer from the new
    // position.
    EXPECT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND),
              GST_STATE_CHANGE_SUCCESS);
    // Only what comes after the seek counts.
    collected.frames.clear();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // A null message means that neither end of stream nor an error came within 20 s.
    EXPECT_NE(message, nullptr);
    if (message) {
        EXPECT_EQ(GST_MESSAGE_TYPE(message), GST_MESSAGE_EOS);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    // Stops the streaming threads, which write to the local `collected`, before it is read and
    // goes out of scope.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return collected.frames;
}

class AccurateSeek : public ::testing::TestWithParam<Case> {};

TEST_P(AccurateSeek, GivesFrcsFramesFromTheSeekPoint) {
#ifndef FRC_TOOL
    GTEST_SKIP() << "the frc program is not part of this build";
#else
    const Case& kind = GetParam();
    WorkFolder work;
    // The clip: marked frames, each line telling its frame, plane and line.
    GstVideoInfo info;
    // Both plane widths, 64 and 32, are multiples of 4, so the default layout has no padding and a
    // frame is 64 * 48 + 2 * 32 * 24 = 4608 bytes, packed as raw I420 readers expect.
    ASSERT_TRUE(gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, kWidth, kHeight));
    const std::string clip = work.file("clip.yuv");
    {
        // The inner scope closes the stream, so the whole clip is on disk before either conversion
        // opens it.
        std::ofstream out(clip, std::ios::binary);
        for (int index = 0; index < kClipFrames; ++index) {
            GstBuffer* buffer = marked_buffer(info, index);
            GstMapInfo map;
            ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
            out.write(reinterpret_cast<const char*>(map.data),
                      static_cast<std::streamsize>(map.size));
            gst_buffer_unmap(buffer, &map);
            gst_buffer_unref(buffer);
        }
    }
    const std::vector<FrcFrame> whole = run_frc(kind, work, clip, GST_VIDEO_INFO_SIZE(&info));
    ASSERT_FALSE(whole.empty());
    const std::vector<ElementFrame> frames = run_pipeline(kind, clip, kind.seek_seconds);
    ASSERT_FALSE(frames.empty());

    // Every frame from the seek point on, each the whole pass's frame at the same time.
    const GstClockTime seek = static_cast<GstClockTime>(kind.seek_seconds * GST_SECOND);
    // A frame already showing at the seek point is left out; the first one expected starts at or
    // after it. In FieldDoubling_25, with frames 20 ms apart, frame 50 starts at 1.00 s, before
    // 1.01 s, and is skipped, so `next` stops at 51, which starts at 1.02 s.
    std::size_t next = 0;
    while (next < whole.size() && static_cast<GstClockTime>(whole[next].start * 100) < seek) ++next;
    // Equal counts also keep whole[next++] within range in the loop below, so this has to stop the
    // test on failure.
    ASSERT_EQ(frames.size(), whole.size() - next);
    for (const ElementFrame& frame : frames) {
        const FrcFrame& expected = whole[next++];
        // The element numbers its frames from the start of the clip, not from the seek.
        EXPECT_EQ(frame.index, static_cast<guint64>(expected.index));
        EXPECT_EQ(frame.start, static_cast<GstClockTime>(expected.start * 100))
            << "frame " << expected.index;
        EXPECT_EQ(frame.duration, static_cast<GstClockTime>((expected.stop - expected.start) * 100))
            << "frame " << expected.index;
        // Compared as a plain condition, so a mismatch does not print 4608 bytes of binary for
        // each picture.
        EXPECT_TRUE(frame.picture == expected.picture) << "the picture of frame " << expected.index;
    }
#endif
}

// Each seek point falls inside an output frame, not on a boundary: 1.23 s at 25 frames per second
// is 30.75 frames in, so the first frame compared is 31, at 1.24 s.
INSTANTIATE_TEST_SUITE_P(Conversions, AccurateSeek,
                         ::testing::Values(Case{"Woven_23976_to_2997",
                                                "frcrate",
                                                {"--rate", "30000/1001"},
                                                {24000, 1001},
                                                {30000, 1001},
                                                0.9},
                                           Case{"Progressive_2997_to_25",
                                                "frcrate progressive=true",
                                                {"--rate", "25", "--progressive"},
                                                {30000, 1001},
                                                {25, 1},
                                                1.23},
                                           Case{"FieldDoubling_25",
                                                "frcrate field-doubling=true",
                                                {"--field-doubling"},
                                                {25, 1},
                                                {50, 1},
                                                1.01}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace frc::gst::test
