/*
 * Sends pictures whose lines carry their own origin through frcrate in a GstHarness, so that a
 * test can tell from the output which input line went where. set_caps() stores the input layout,
 * push() has marked_buffer() build a picture in that layout and hands it to the harness, and
 * pull_frames() turns the output back into line sources through read_planes(). put_marker() and
 * read_line() are the two halves of one byte layout and must change together. A probe on the
 * element's source pad notes running times as buffers leave. The environment at the end starts
 * GStreamer before the tests and shuts it down after them.
 */
#include "element_harness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace frc::gst::test {

std::ostream& operator<<(std::ostream& out, const LineSource& source) {
    return out << "frame " << source.frame << ", plane " << source.plane << ", line "
               << source.line;
}

// Components can share a plane, as U and V do in NV12, so the plane is searched for through the
// components. I420 at 64x48 gives 48, 24 and 24; a plane no component lies in gives 0, and loops
// over its lines do nothing.
gint plane_lines(const GstVideoInfo& info, guint plane) {
    for (guint component = 0; component < GST_VIDEO_INFO_N_COMPONENTS(&info); ++component) {
        if (info.finfo->plane[component] == plane)
            return GST_VIDEO_INFO_COMP_HEIGHT(&info, component);
    }
    return 0;
}

namespace {

// An exclusive bound: the highest index is 65,533, stored as 65,534. Zero stays free for a line no
// frame wrote.
constexpr int kMarkedFrames = 0xffff - 1;
constexpr int kMarkedLines = 0x10000;

// Low byte first: index 299 is stored as 300, the bytes 0x2c and 0x01, and read_line() turns 0x2c
// | 0x01 << 8 back into 300 and then 299.
void put_marker(guint8* row, int frame, guint plane, gint line) {
    const unsigned number = static_cast<unsigned>(frame + 1);
    row[0] = static_cast<guint8>(number & 0xff);
    row[1] = static_cast<guint8>(number >> 8);
    row[2] = static_cast<guint8>(plane);
    row[3] = static_cast<guint8>(static_cast<unsigned>(line) & 0xff);
    row[4] = static_cast<guint8>(static_cast<unsigned>(line) >> 8);
}

LineSource read_line(const GstVideoFrame& frame, guint plane, gint line) {
    // The stride is that of the mapped frame, so padded lines are found as well. The line number
    // is widened before the multiplication, which then does not run in gint.
    const auto* row =
        static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane)) +
        static_cast<std::ptrdiff_t>(line) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
    return {(row[0] | row[1] << 8) - 1, row[2], row[3] | row[4] << 8};
}

}  // namespace

// A failed ASSERT returns from this function only, so marked_buffer() still unmaps the frame. Each
// plane is checked before its first line is written.
void mark_frame(GstVideoFrame& frame, int index) {
    ASSERT_GE(index, 0);
    ASSERT_LT(index, kMarkedFrames) << "the marker cannot tell this frame from another";
    for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
        auto* data = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
        const gint stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
        const gint lines = plane_lines(frame.info, plane);
        ASSERT_LE(lines, kMarkedLines) << "the marker cannot tell these lines apart";
        ASSERT_GE(stride, kMarkerBytes) << "lines too short for the marker";
        for (gint line = 0; line < lines; ++line) {
            guint8* row = data + static_cast<std::ptrdiff_t>(line) * stride;
            // The fill covers the whole stride, padding included, and has to come before the
            // marker, which overwrites the first five bytes.
            std::fill(row, row + stride, static_cast<guint8>(0x80));
            put_marker(row, index, plane, line);
        }
    }
}

// The caller owns the buffer. For I420 at 64x48 with padding 16, the strides 64, 32, 32 become 80,
// 48, 48, the offsets become 0, 3840, 4992 and the size 6144 instead of 4608.
GstBuffer* marked_buffer(const GstVideoInfo& info, int index, gint padding) {
    GstVideoInfo layout = info;
    gsize offset = 0;
    for (guint plane = 0; plane < GST_VIDEO_INFO_N_PLANES(&info); ++plane) {
        layout.stride[plane] = info.stride[plane] + padding;
        layout.offset[plane] = offset;
        // Lines are counted from the distance between planes, not with plane_lines(), so rows that
        // GStreamer adds to round up an odd height keep their room. The last plane has no
        // successor and is measured against the total size.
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
        // The caps say nothing of strides, so without this meta a reader would assume the default
        // layout and find the padded lines in the wrong places.
        gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE,
                                       GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_INFO_WIDTH(&info),
                                       GST_VIDEO_INFO_HEIGHT(&info), GST_VIDEO_INFO_N_PLANES(&info),
                                       layout.offset, layout.stride);
    }
    GstVideoFrame frame;
    EXPECT_TRUE(gst_video_frame_map(&frame, &layout, buffer, GST_MAP_WRITE));
    mark_frame(frame, index);
    // The mapping holds a reference to the buffer, so it must end before the buffer is handed on.
    gst_video_frame_unmap(&frame);
    return buffer;
}

std::vector<std::vector<LineSource>> read_planes(const GstVideoInfo& info, GstBuffer* buffer) {
    GstVideoFrame frame;
    // Mapping prefers a video meta on the buffer to the strides in info, so padded output is read
    // correctly with an info made from caps alone.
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

int first_line_frame(const GstVideoInfo& info, GstBuffer* buffer) {
    // Needs at least one plane with one line; nothing checks for an empty result.
    return read_planes(info, buffer)[0][0].frame;
}

void expect_whole_frame(const GstVideoInfo& info, GstBuffer* buffer, int index) {
    const auto planes = read_planes(info, buffer);
    for (std::size_t plane = 0; plane < planes.size(); ++plane) {
        for (std::size_t line = 0; line < planes[plane].size(); ++line) {
            // ASSERT stops at the first wrong line, so a misplaced picture gives one failure and
            // not one for every line.
            ASSERT_EQ(planes[plane][line],
                      (LineSource{index, static_cast<int>(plane), static_cast<int>(line)}))
                << "output line " << line << " of plane " << plane;
        }
    }
}

std::string caps_text(const char* format, int width, int height, const char* rate,
                      const char* extra) {
    // The extra text is appended as it stands and must bring its own leading comma.
    return std::string("video/x-raw,format=") + format + ",width=" + std::to_string(width) +
           ",height=" + std::to_string(height) + ",framerate=" + rate + extra;
}

// Rounds down, computed from the index each time so that errors do not add up. At 30000/1001,
// frames 1, 2 and 3 start at 33366666, 66733333 and 100100000 ns.
GstClockTime frame_time(std::int64_t index, frontend::Rate rate) {
    return gst_util_uint64_scale(static_cast<guint64>(index), kSecond * rate.den,
                                 static_cast<guint64>(rate.num));
}

void unref_all(std::vector<GstBuffer*>& buffers) {
    for (GstBuffer* buffer : buffers) gst_buffer_unref(buffer);
    buffers.clear();
}

std::ostream& operator<<(std::ostream& out, const OutputFrame& frame) {
    out << "frame " << frame.index << " at " << frame.pts << " for " << frame.duration;
    if (!frame.lines.empty() && frame.lines[0].size() > 1)
        out << " (lines from " << frame.lines[0][0] << "; " << frame.lines[0][1] << ")";
    return out;
}

// The stop stays open and the rate 1. With start 2 s, time 5 s and base 1 s, a buffer stamped 3 s
// has stream time 6 s and running time 2 s.
GstSegment time_segment(GstClockTime start, GstClockTime time, GstClockTime base) {
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    segment.start = start;
    segment.position = start;
    segment.time = time;
    segment.base = base;
    return segment;
}

Element::Element(const std::string& properties, const std::string& output_caps, bool propose_meta) {
    const std::string launch =
        "frcrate name=frc " + properties + " ! capsfilter caps=\"" + output_caps + "\"";
    harness_ = gst_harness_new_parse(launch.c_str());
    // The harness element is the bin made from the launch line, so frcrate is fetched by name;
    // this reference is given back in the destructor.
    element_ = gst_bin_get_by_name(GST_BIN(harness_->element), "frc");
    bus_ = gst_bus_new();
    gst_element_set_bus(harness_->element, bus_);
    if (propose_meta)
        gst_harness_add_propose_allocation_meta(harness_, GST_VIDEO_META_API_TYPE, nullptr);
    gst_segment_init(&segment_, GST_FORMAT_TIME);
    gst_pad_add_probe(
        src_pad(),
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                     GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto& self = *static_cast<Element*>(data);
            if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
                // Buffers and segment events pass here in stream order, so segment_ is the one in
                // force. A time outside it gives GST_CLOCK_TIME_NONE, which is stored too and
                // keeps one entry per buffer.
                self.running_times_.push_back(
                    gst_segment_to_running_time(&self.segment_, GST_FORMAT_TIME,
                                                GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info))));
            } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_SEGMENT) {
                gst_event_copy_segment(GST_PAD_PROBE_INFO_EVENT(info), &self.segment_);
            }
            return GST_PAD_PROBE_OK;
        },
        this, nullptr);
}

Element::~Element() {
    // Messages on the bus hold the element; drop them, or neither would ever be freed.
    gst_bus_set_flushing(bus_, TRUE);
    if (src_) gst_object_unref(src_);
    gst_object_unref(element_);
    gst_harness_teardown(harness_);
    gst_object_unref(bus_);
}

// Must run before push(), which takes the buffer layout from in_; in_ is all zero until then.
void Element::set_caps(const std::string& caps) {
    gst_harness_set_src_caps_str(harness_, caps.c_str());
    GstCaps* parsed = gst_caps_from_string(caps.c_str());
    gst_video_info_from_caps(&in_, parsed);
    gst_caps_unref(parsed);
}

GstFlowReturn Element::push(int index, GstClockTime pts, GstClockTime duration, gint padding,
                            guint flags) {
    GstBuffer* buffer = marked_buffer(in_, index, padding);
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DURATION(buffer) = duration;
    GST_BUFFER_FLAG_SET(buffer, flags);
    // The harness takes ownership of the buffer, so it is not unreferenced here.
    return gst_harness_push(harness_, buffer);
}

void Element::push_frames(int count, frontend::Rate rate, int first, GstClockTime origin) {
    for (int index = first; index < first + count; ++index) {
        // The duration is the distance to the next start, so frames join without gaps: at
        // 30000/1001, frame 0 lasts 33366666 ns and frame 1 33366667 ns.
        ASSERT_EQ(push(index, origin + frame_time(index, rate),
                       frame_time(index + 1, rate) - frame_time(index, rate)),
                  GST_FLOW_OK);
    }
}

bool Element::push_event(GstEvent* event) {
    return gst_harness_push_event(harness_, event);
}

bool Element::push_segment(const GstSegment& segment) {
    return push_event(gst_event_new_segment(&segment));
}

// A flush stop clears the segment and any EOS from the pads, so a new segment must follow before
// the next buffer.
void Element::flush_to(const GstSegment& segment) {
    ASSERT_TRUE(push_event(gst_event_new_flush_start()));
    ASSERT_TRUE(push_event(gst_event_new_flush_stop(TRUE)));
    ASSERT_TRUE(push_segment(segment));
}

void Element::push_eos() {
    ASSERT_TRUE(push_event(gst_event_new_eos()));
}

// Does not wait: it ends when the harness queue is empty. The caller owns the buffers and can drop
// them with unref_all().
std::vector<GstBuffer*> Element::pull_all() {
    std::vector<GstBuffer*> buffers;
    while (GstBuffer* buffer = gst_harness_try_pull(harness_)) buffers.push_back(buffer);
    return buffers;
}

std::vector<OutputFrame> Element::pull_frames() {
    std::vector<GstBuffer*> buffers = pull_all();
    // Every buffer of the batch is read with the caps in force now, so output from before a caps
    // change has to be pulled before that change.
    const GstVideoInfo info = output_info();
    std::vector<OutputFrame> frames;
    for (GstBuffer* buffer : buffers) {
        frames.push_back(
            {GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer), GST_BUFFER_OFFSET(buffer),
             GST_BUFFER_FLAG_IS_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED),
             GST_BUFFER_FLAG_IS_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF), read_planes(info, buffer)});
    }
    unref_all(buffers);
    return frames;
}

std::vector<GstEvent*> Element::pull_events(GstEventType type) {
    std::vector<GstEvent*> events;
    while (GstEvent* event = gst_harness_try_pull_event(harness_)) {
        if (GST_EVENT_TYPE(event) == type) {
            events.push_back(event);
        } else {
            // Events of other types are dropped for good; a later call for another type will not
            // find them. The caller owns those returned.
            gst_event_unref(event);
        }
    }
    return events;
}

GstVideoInfo Element::output_info() const {
    GstCaps* caps = gst_pad_get_current_caps(harness_->sinkpad);
    // Before any caps have arrived, the result is the initialised info with an unknown format.
    GstVideoInfo info;
    gst_video_info_init(&info);
    if (caps) {
        gst_video_info_from_caps(&info, caps);
        gst_caps_unref(caps);
    }
    return info;
}

std::string Element::output_caps() const {
    GstCaps* caps = gst_pad_get_current_caps(harness_->sinkpad);
    if (!caps) return "";
    gchar* text = gst_caps_to_string(caps);
    std::string result = text;
    g_free(text);
    gst_caps_unref(caps);
    return result;
}

// g_object_get writes through the pointer with the property's own width, so name must be a guint64
// property.
guint64 Element::counter(const char* name) const {
    guint64 value = 0;
    g_object_get(element_, name, &value, nullptr);
    return value;
}

// Takes the message off the bus, along with other messages queued before it, so a second call
// reports the next one.
std::string Element::error() {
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

// Empties the bus, warnings included; call error() first if its text is needed.
bool Element::posted_error() {
    bool found = false;
    while (GstMessage* message = gst_bus_pop_filtered(bus_, GST_MESSAGE_ERROR)) {
        found = true;
        gst_message_unref(message);
    }
    return found;
}

// The reference is kept in src_ and released by the destructor, so callers must not unref the pad.
GstPad* Element::src_pad() {
    if (!src_) src_ = gst_element_get_static_pad(element_, "src");
    return src_;
}

namespace {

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
        // GStreamer reads these variables while it starts, so they must be set first. GST_TRACERS
        // alone is not overwritten, which leaves room for a value from outside.
        gst_init(nullptr, nullptr);
    }
    // The leak tracer checks at gst_deinit; its warning fails the test (see CMakeLists.txt).
    void TearDown() override { gst_deinit(); }
};
// Registration happens while statics are initialised, and GoogleTest takes ownership of the
// object. GStreamer is not started yet at that point, so other statics must not use it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GstEnvironment);

}  // namespace

}  // namespace frc::gst::test
