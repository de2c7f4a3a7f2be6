// The element in real pipelines against the frc program on the same clip: an accurate seek
// (filesrc ! rawvideoparse ! frcrate), from whose point on the element gives the frames of frc's
// whole pass, and a variable-rate Matroska clip (filesrc ! matroskademux ! frcrate), which gives
// the frames frc makes with a timestamps file; byte for byte, at frc's times.

#include <glib/gstdio.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "element_harness.h"
#include "frontend/rate.h"

namespace frc::gst::test {
namespace {

#ifdef FRC_TOOL

// At this size the I420 strides are 64 and 32, which GStreamer does not need to round up, so a
// picture is 4,608 bytes without gaps: 3,072 of luma and twice 768 of chroma.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A folder of its own, removed with what it holds.
class WorkFolder {
  public:
    // GLib replaces the six X with a unique suffix and creates the folder; the returned string is
    // ours and goes back through g_free.
    WorkFolder() : path_(g_dir_make_tmp("frcrate-test-XXXXXX", nullptr)) {}
    // The files go first, because g_rmdir removes only an empty folder. Only names handed out by
    // file() are known here, so a file made in the folder any other way would keep it alive.
    // Removing a name that was never written just fails.
    ~WorkFolder() {
        for (const std::string& file : files_) std::remove(file.c_str());
        g_rmdir(path_);
        g_free(path_);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    // Only reserves the name and creates nothing. Names must differ within one folder:
    // write_raw_clip() and run_frc() use clip.yuv, frc.yuv and frc.csv.
    std::string file(const char* name) {
        files_.push_back(std::string(path_) + "/" + name);
        return files_.back();
    }

  private:
    gchar* path_;
    std::vector<std::string> files_;
};

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators copy each byte, where a formatted read would skip whitespace. A
    // file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

GstVideoInfo clip_info() {
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, kWidth, kHeight);
    return info;
}

// The bytes of marked frame `index`: every line tells its frame, plane and line.
std::string marked_picture(int index) {
    // No padding is asked for, so the buffer has GStreamer's default layout and its bytes can be
    // written to a raw file as they are.
    GstBuffer* buffer = marked_buffer(clip_info(), index);
    GstMapInfo map;
    std::string picture;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        picture.assign(reinterpret_cast<const char*>(map.data), map.size);
        gst_buffer_unmap(buffer, &map);
    }
    gst_buffer_unref(buffer);
    return picture;
}

// A raw clip of `frames` marked frames.
std::string write_raw_clip(WorkFolder& work, int frames) {
    const std::string clip = work.file("clip.yuv");
    // The stream closes when the function returns, so the clip is complete on disk before another
    // process or pipeline opens it. A std::string is written by its length, so zero bytes in the
    // markers do not cut it short.
    std::ofstream out(clip, std::ios::binary);
    for (int index = 0; index < frames; ++index) out << marked_picture(index);
    return clip;
}

// frc's output frame: its index and times in ticks, and its picture.
struct FrcFrame {
    std::int64_t index;
    // A tick is 100 ns, as the factor 100 in expect_frames_of_frc() shows: a frame of 40 ms spans
    // 400,000 ticks.
    std::int64_t start;
    std::int64_t stop;
    std::string picture;
};

// Runs frc over a raw I420 clip with `flags`, with --timings for the times of every output
// frame.
std::vector<FrcFrame> run_frc(const std::vector<std::string>& flags, WorkFolder& work,
                              const std::string& clip) {
    const std::string output = work.file("frc.yuv");
    const std::string timings = work.file("frc.csv");
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    std::vector<std::string> arguments = {FRC_TOOL, "-q", "--raw",     "--fourcc", "I420",
                                          "--size", size, "--timings", timings};
    // The flags of the case come after the fixed ones, and the two paths last, input before
    // output.
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    arguments.push_back(clip);
    arguments.push_back(output);
    std::vector<gchar*> argv;
    // The pointers lead into the strings of arguments, which must not be changed or grown until
    // the process has run. No shell is involved, so spaces in paths need no quoting.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    gint status = 0;
    GError* error = nullptr;
    // The null working folder and environment mean that the child inherits both. Without a search
    // flag the program is not looked up in PATH, so FRC_TOOL has to be a path.
    EXPECT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                             nullptr, nullptr, &status, &error));
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return {};
    }
    // A successful spawn only says that the program started; its exit status is checked
    // separately. The test goes on after a failure here, and the callers stop if no frames come
    // back.
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "frc failed";

    const std::string pictures = read_all(output);
    const GstVideoInfo info = clip_info();
    const gsize frame_size = GST_VIDEO_INFO_SIZE(&info);
    std::istringstream lines(read_all(timings));
    std::string line;
    std::getline(lines, line);  // the header
    std::vector<FrcFrame> frames;
    while (std::getline(lines, line)) {
        FrcFrame frame{};
        char comma = 0;
        std::istringstream fields(line);
        fields >> frame.index >> comma >> frame.start >> comma >> frame.stop;
        // Row and picture are paired by position: frames.size() is the number of rows already
        // read, so the third row takes bytes 9,216 to 13,823. A row just past the last picture
        // gets an empty string, which equals no picture from the element.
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

// Shared by keep_segment(), which writes the segment, and collect(), which reads it for each
// buffer. Both get it as a raw pointer, so it must live until the pipeline has stopped.
struct Collected {
    GstSegment segment;
    std::vector<ElementFrame> frames;
};

// The sink lends the buffer only for the duration of the signal, so the bytes are copied out.
void collect(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
    auto& collected = *static_cast<Collected*>(data);
    GstMapInfo map;
    ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
    // Stream time is the position in the clip, whatever timestamps the segment uses, and so it can
    // be compared with frc's times after a seek too.
    collected.frames.push_back(
        {gst_segment_to_stream_time(&collected.segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer)),
         GST_BUFFER_DURATION(buffer), GST_BUFFER_OFFSET(buffer),
         std::string(reinterpret_cast<const char*>(map.data), map.size)});
    gst_buffer_unmap(buffer, &map);
}

// The probe sees a segment event before the sink gets the buffers that follow it, so the copy is
// up to date when collect() runs.
GstPadProbeReturn keep_segment(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT)
        gst_event_copy_segment(event, &static_cast<Collected*>(data)->segment);
    return GST_PAD_PROBE_OK;
}

// A pipeline posts EOS only once its sinks are in PLAYING. The wait ends after 20 seconds with a
// null message, and failures are noted with EXPECT so that the callers still take their pipeline
// down.
void wait_for_eos(GstElement* pipeline) {
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    EXPECT_NE(message, nullptr);
    if (message) {
        EXPECT_EQ(GST_MESSAGE_TYPE(message), GST_MESSAGE_EOS);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

// The caller owns the result, or gets null with the failure already recorded.
GstElement* launch(const std::string& description) {
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        // Parsing can report an error and still return a partly built pipeline, which has to be
        // released as well.
        if (pipeline) gst_object_unref(pipeline);
        return nullptr;
    }
    return pipeline;
}

// Plays `description`, whose last element is "fakesink name=sink", to its end, from an accurate,
// flushing seek to `seek` seconds where one is given.
std::vector<ElementFrame> play(const std::string& description, std::optional<double> seek) {
    // Handoff signals are off by default, and collect() depends on them. Without sync the sink
    // does not wait for the clock, so a clip plays as fast as it can be processed.
    GstElement* pipeline =
        launch(description + " ! fakesink name=sink sync=false signal-handoffs=true");
    if (!pipeline) return {};
    Collected collected;
    gst_segment_init(&collected.segment, GST_FORMAT_TIME);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_signal_connect(sink, "handoff", G_CALLBACK(collect), &collected);
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, keep_segment, &collected, nullptr);
    gst_object_unref(pad);

    // The seek needs a prerolled pipeline: only then are the elements linked and negotiated, and
    // able to handle it.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    EXPECT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND),
              GST_STATE_CHANGE_SUCCESS);
    if (seek) {
        // Accurate asks for the exact position and not for a convenient one nearby; flush throws
        // away what is already in the pipeline and makes it preroll again, hence the second wait
        // for the state.
        EXPECT_TRUE(gst_element_seek_simple(
            pipeline, GST_FORMAT_TIME,
            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
            static_cast<gint64>(*seek * GST_SECOND)));
        EXPECT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND),
                  GST_STATE_CHANGE_SUCCESS);
        // Only what comes after the seek counts.
        collected.frames.clear();
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    wait_for_eos(pipeline);
    // Going to NULL stops the streaming threads, so nothing writes to collected while it is
    // returned.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return collected.frames;
}

// The element's frames are frc's from its first one on, each at frc's times.
void expect_frames_of_frc(const std::vector<ElementFrame>& frames,
                          const std::vector<FrcFrame>& whole, std::size_t first) {
    // The equal count shows that the end of the clip is neither cut nor extended, and it keeps
    // next inside whole. The caller must pass a first no larger than whole.size(), or the
    // subtraction wraps round.
    ASSERT_EQ(frames.size(), whole.size() - first);
    std::size_t next = first;
    for (const ElementFrame& frame : frames) {
        const FrcFrame& expected = whole[next++];
        // The index counts from the start of the clip, not from the seek: if the first frame
        // expected is 31, the element's first buffer must carry 31.
        EXPECT_EQ(frame.index, static_cast<guint64>(expected.index));
        EXPECT_EQ(frame.start, static_cast<GstClockTime>(expected.start * 100))
            << "frame " << expected.index;
        EXPECT_EQ(frame.duration, static_cast<GstClockTime>((expected.stop - expected.start) * 100))
            << "frame " << expected.index;
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print thousands of raw bytes for
        // each picture that differs.
        EXPECT_TRUE(frame.picture == expected.picture) << "the picture of frame " << expected.index;
    }
}

#endif  // FRC_TOOL

struct SeekCase {
    const char* name;
    const char* element;                 // frcrate and its properties
    std::vector<std::string> frc_flags;  // the same conversion for frc
    // Used both for the parser's framerate and for frc's --in-rate, so the two sides read the clip
    // at one rate.
    frontend::Rate in;
    // Goes only into the caps after the element; frc learns it from frc_flags, so the two must
    // describe the same conversion.
    frontend::Rate out;
    double seek_seconds;
};

// GoogleTest finds this by argument type and prints the name; without it, failures would show the
// raw bytes of the struct.
void PrintTo(const SeekCase& kind, std::ostream* os) {
    *os << kind.name;
}

class AccurateSeek : public ::testing::TestWithParam<SeekCase> {};

// Scrubbing shows what playback shows.
TEST_P(AccurateSeek, GivesFrcsFramesFromTheSeekPoint) {
#ifndef FRC_TOOL
    GTEST_SKIP() << "the frc program is not part of this build";
#else
    const SeekCase& kind = GetParam();
    WorkFolder work;
    // Sixty frames last 2.5025 s at 24000/1001, 2.4 s at 25 and 2.002 s at 30000/1001, so each
    // seek point lies well inside its clip.
    const std::string clip = write_raw_clip(work, 60);
    std::vector<std::string> flags = {"--in-rate", frontend::format_rate(kind.in)};
    flags.insert(flags.end(), kind.frc_flags.begin(), kind.frc_flags.end());
    const std::vector<FrcFrame> whole = run_frc(flags, work, clip);
    ASSERT_FALSE(whole.empty());
    const std::vector<ElementFrame> frames =
        play("filesrc location=\"" + clip + "\" ! rawvideoparse width=" + std::to_string(kWidth) +
                 " height=" + std::to_string(kHeight) +
                 " format=i420 framerate=" + frontend::format_rate(kind.in) + " ! " + kind.element +
                 " ! video/x-raw,framerate=" + frontend::format_rate(kind.out),
             kind.seek_seconds);

    // The same product, cut off in the same way as in play(), so both sides mean the same
    // nanosecond.
    const GstClockTime seek = static_cast<GstClockTime>(kind.seek_seconds * GST_SECOND);
    std::size_t first = 0;
    // Looks for the first frame that starts at or after the seek, not the one showing at that
    // moment. With frames every 40 ms from 0, a seek to 1.23 s falls into frame 30, from 1.20 to
    // 1.24 s, and first becomes 31.
    while (first < whole.size() && static_cast<GstClockTime>(whole[first].start * 100) < seek)
        ++first;
    ASSERT_LT(first, whole.size());
    expect_frames_of_frc(frames, whole, first);
#endif
}

// Counted in output frames from 0, the seek points lie at about 26.97, 30.75 and 50.5, so none
// falls on the start of a frame. The names become part of the test names and must be unique, made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Conversions, AccurateSeek,
                         ::testing::Values(SeekCase{"Woven_23976_to_2997",
                                                    "frcrate",
                                                    {"--rate", "30000/1001"},
                                                    {24000, 1001},
                                                    {30000, 1001},
                                                    0.9},
                                           SeekCase{"Progressive_2997_to_25",
                                                    "frcrate progressive=true",
                                                    {"--rate", "25", "--progressive"},
                                                    {30000, 1001},
                                                    {25, 1},
                                                    1.23},
                                           SeekCase{"FieldDoubling_25",
                                                    "frcrate field-doubling=true",
                                                    {"--field-doubling"},
                                                    {25, 1},
                                                    {50, 1},
                                                    1.01}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OutputRate {
    const char* name;
    frontend::Rate rate;
};

void PrintTo(const OutputRate& out, std::ostream* os) {
    *os << out.name;
}

class VariableRateMatroska : public ::testing::TestWithParam<OutputRate> {};

// A Matroska clip of frames at irregular times in milliseconds and without durations, as
// matroskamux writes variable-rate input: matroskademux gives framerate=0/1, and the element
// gives the frames frc makes of the same frames with those times in a timestamps file, and
// --in-rate the output rate (the element's nominal input rate without a max-framerate).
TEST_P(VariableRateMatroska, GivesTheFramesOfFrcWithTimestamps) {
#ifndef FRC_TOOL
    GTEST_SKIP() << "the frc program is not part of this build";
#else
    const frontend::Rate out = GetParam().rate;
    WorkFolder work;
    constexpr int kFrames = 40;
    std::vector<int> starts;
    // Frame 1 starts at 40 + 13 = 53 ms, frame 2 at 80 - 7 = 73 ms and frame 7, which meets both
    // conditions, at 286 ms. The shifts differ by at most 20 ms, so gaps stay between 20 and 60 ms
    // and the times always rise.
    for (int index = 0; index < kFrames; ++index)
        starts.push_back(index * 40 + (index % 3 == 1 ? 13 : 0) - (index % 5 == 2 ? 7 : 0));

    const std::string movie = work.file("clip.mkv");
    GstElement* writer = launch(
        "appsrc name=src format=time caps=video/x-raw,format=I420,width=" + std::to_string(kWidth) +
        ",height=" + std::to_string(kHeight) +
        ",framerate=0/1 ! matroskamux ! filesink location=\"" + movie + "\"");
    ASSERT_NE(writer, nullptr);
    GstElement* source = gst_bin_get_by_name(GST_BIN(writer), "src");
    gst_element_set_state(writer, GST_STATE_PLAYING);
    for (int index = 0; index < kFrames; ++index) {
        GstBuffer* buffer = marked_buffer(clip_info(), index);
        // Only the start is set; the duration stays unset, so the spacing of the starts is all
        // that tells how long a frame lasts.
        GST_BUFFER_PTS(buffer) = starts[index] * GST_MSECOND;
        // Starts as an error, so a signal that never fills in a result counts as a failure.
        GstFlowReturn flow = GST_FLOW_ERROR;
        g_signal_emit_by_name(source, "push-buffer", buffer, &flow);
        // The push-buffer signal takes its own reference, unlike gst_app_src_push_buffer(), so
        // ours must be released here.
        gst_buffer_unref(buffer);
        ASSERT_EQ(flow, GST_FLOW_OK);
    }
    GstFlowReturn flow = GST_FLOW_ERROR;
    // Without the end of stream the muxer would not finish the file. The wait that follows makes
    // sure it is written before the second pipeline opens it.
    g_signal_emit_by_name(source, "end-of-stream", &flow);
    wait_for_eos(writer);
    gst_element_set_state(writer, GST_STATE_NULL);
    gst_object_unref(source);
    gst_object_unref(writer);

    // The same marked pictures as in the Matroska file, index by index, so any difference in the
    // result comes from the conversion or its times.
    const std::string clip = write_raw_clip(work, kFrames);
    const std::string timecodes = work.file("clip.txt");
    {
        // The block closes the file before frc reads it.
        std::ofstream text(timecodes);
        // This format holds one start time per line in milliseconds, in frame order, with no
        // durations.
        text << "# timecode format v2\n";
        for (const int start : starts) text << start << "\n";
    }
    const std::string rate = frontend::format_rate(out);
    const std::vector<FrcFrame> whole =
        run_frc({"--in-rate", rate, "--rate", rate, "--progressive", "--timestamps", timecodes},
                work, clip);
    ASSERT_FALSE(whole.empty());
    // The caps filter after the demuxer pins the variable rate: if the demuxer offered a fixed
    // one, the pipeline would fail to negotiate and the test with it.
    const std::vector<ElementFrame> frames =
        play("filesrc location=\"" + movie + "\" ! matroskademux ! video/x-raw,framerate=0/1 ! " +
                 "frcrate progressive=true ! video/x-raw,framerate=" + rate,
             std::nullopt);
    // There was no seek, so the comparison runs over the whole clip from its first frame.
    expect_frames_of_frc(frames, whole, 0);
#endif
}

// At 25 the output period equals the 40 ms base spacing of the input; at 30000/1001 it is about
// 33.37 ms, so the output has to drift against the input.
INSTANTIATE_TEST_SUITE_P(OutputRates, VariableRateMatroska,
                         ::testing::Values(OutputRate{"To25", {25, 1}},
                                           OutputRate{"To2997", {30000, 1001}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace frc::gst::test
