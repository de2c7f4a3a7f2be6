#pragma once

// The frcrate element in a GstHarness, and pictures whose every line says where it came from.

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/rate.h"

namespace frc::gst::test {

inline constexpr GstClockTime kSecond = GST_SECOND;

// Where an output line came from. Every line of a marked picture begins with the number of its
// frame plus one (two bytes, little-endian), its plane (one byte) and its line (two bytes), so
// an output line names its input line, without aliasing, for up to 65,534 frames of up to
// 65,536 lines; marking a frame past those fails the test. 0 in the frame bytes reads as frame
// -1: a line no input frame wrote.
struct LineSource {
    int frame = -1;
    int plane = -1;
    int line = -1;
    friend bool operator==(const LineSource&, const LineSource&) = default;
};
std::ostream& operator<<(std::ostream& out, const LineSource& source);

inline constexpr int kMarkerBytes = 5;

// The lines of a plane: those of the first component that lies in it.
gint plane_lines(const GstVideoInfo& info, guint plane);

// Marks every line of a mapped frame as line `line` of plane `plane` of frame `index`, the rest
// of each line 0x80.
void mark_frame(GstVideoFrame& frame, int index);

// A marked buffer of `info` in GStreamer's layout, or with its lines `padding` bytes longer than
// that and a video meta that says so.
GstBuffer* marked_buffer(const GstVideoInfo& info, int index, gint padding = 0);

// Reads back one output buffer: the source of every line of every plane.
std::vector<std::vector<LineSource>> read_planes(const GstVideoInfo& info, GstBuffer* buffer);

// The frame that line 0 of plane 0 of a buffer comes from.
int first_line_frame(const GstVideoInfo& info, GstBuffer* buffer);

// An output buffer that is input frame `index` whole: every line from its own line.
void expect_whole_frame(const GstVideoInfo& info, GstBuffer* buffer, int index);

std::string caps_text(const char* format, int width, int height, const char* rate,
                      const char* extra = "");

// The start of frame `index` of a constant rate, in nanoseconds, as parsers stamp it.
GstClockTime frame_time(std::int64_t index, frontend::Rate rate);

void unref_all(std::vector<GstBuffer*>& buffers);

// One output buffer as a comparison needs it: its times, its index in the whole pass, its
// interlacing flags and where every one of its lines came from.
struct OutputFrame {
    GstClockTime pts = 0;
    GstClockTime duration = 0;
    guint64 index = 0;
    bool interlaced = false;
    bool top_field_first = false;
    std::vector<std::vector<LineSource>> lines;
    friend bool operator==(const OutputFrame&, const OutputFrame&) = default;
};
std::ostream& operator<<(std::ostream& out, const OutputFrame& frame);

// A forward segment in time.
GstSegment time_segment(GstClockTime start, GstClockTime time, GstClockTime base = 0);

// frcrate with its properties, then a capsfilter with the output caps asked for, in a harness.
class Element {
  public:
    explicit Element(const std::string& properties, const std::string& output_caps = "video/x-raw",
                     bool propose_meta = false);
    ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    void set_caps(const std::string& caps);
    const GstVideoInfo& input_info() const { return in_; }

    // Pushes marked frame `index` with these times (GST_CLOCK_TIME_NONE for none).
    GstFlowReturn push(int index, GstClockTime pts, GstClockTime duration, gint padding = 0,
                       guint flags = 0);
    // Frames `first` to `first + count - 1` stamped at the input rate, as a parser stamps them,
    // from `origin` on.
    void push_frames(int count, frontend::Rate rate, int first = 0, GstClockTime origin = 0);

    bool push_event(GstEvent* event);
    bool push_segment(const GstSegment& segment);
    // A flushing seek's flush, then its segment.
    void flush_to(const GstSegment& segment);
    void push_eos();

    // Every output buffer so far, in order.
    std::vector<GstBuffer*> pull_all();
    // Every output buffer so far, read and dropped.
    std::vector<OutputFrame> pull_frames();
    // Every event that reached the sink so far, in order, of one type.
    std::vector<GstEvent*> pull_events(GstEventType type);

    GstVideoInfo output_info() const;
    std::string output_caps() const;
    guint64 counter(const char* name) const;
    // The text of the first error or warning the element posted, or "".
    std::string error();
    // True when the element posted an error.
    bool posted_error();

    // The running time of every buffer that left the element so far, in the segment in force at
    // its source pad when it did: when downstream shows each one.
    const std::vector<GstClockTime>& running_times() const { return running_times_; }

    GstHarness* harness() { return harness_; }
    GstElement* element() { return element_; }
    GstPad* src_pad();

  private:
    GstHarness* harness_;
    GstElement* element_;
    GstBus* bus_;
    GstPad* src_ = nullptr;
    GstVideoInfo in_{};
    GstSegment segment_{};
    std::vector<GstClockTime> running_times_;
};

}  // namespace frc::gst::test
