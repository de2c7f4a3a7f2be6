#pragma once

#include <gst/video/video.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "clip_time.h"
#include "frontend/conversion.h"
#include "picture/picture_layout.h"

namespace frc::gst {

// A flow return other than OK met while making output buffers (the pool is flushing, say): it
// ends the conversion of the frame and is passed back upstream.
struct FlowFailure {
    GstFlowReturn flow;
};

// How output pictures are laid out in the buffers of the pool.
struct OutputLayout {
    GstVideoInfo info{};     // the output as downstream reads it
    PictureLayout layout{};  // the library's output picture
    // The pool's buffers hold the library's layout, which a video meta on each one describes.
    bool add_meta = false;
};

// Everything between the conversion and the element's source pad: the pool the output buffers
// come from, the segments their times are told in, and whether the next one starts after a
// discontinuity. The library writes each picture straight into a buffer of the pool when the
// buffer's planes (as a GstVideoFrame maps them) lie where the library writes them; otherwise
// into one reused picture, which is copied into the buffer.
//
// Each buffer goes downstream as soon as the library has finished its picture, before the
// library starts the next one: one input frame may complete many output frames, and were they
// all held until the input frame's conversion ends, the pool would need a buffer for each of
// them at once. So the pool needs no more buffers than downstream holds, plus the one written.
//
// A new segment in the middle of a stream takes over the input's times at once, but output
// frames that started under the old one may still be completed by the frames that follow; so
// downstream gets the new segment just before the first output frame that lies in it, and the
// frames before go out in the old one.
class OutputPath final : public frontend::PictureOutput {
  public:
    // `src` is the element's source pad, where held segments go.
    explicit OutputPath(GstPad* src) noexcept : src_(src) {}
    ~OutputPath() override;
    OutputPath(const OutputPath&) = delete;
    OutputPath& operator=(const OutputPath&) = delete;

    // Output buffers come from `pool` from now on, laid out as `layout` says; the path holds a
    // reference and activates the pool. Drops the buffer of a picture not yet finished. False
    // when the pool cannot be activated.
    bool set_pool(GstBufferPool* pool, const OutputLayout& layout);
    void drop_pool();
    bool has_pool() const { return pool_ != nullptr; }

    // True once a segment has started the stream, until a flush.
    bool has_segment() const { return output_timeline_.has_value(); }
    // Starts a stream with the segment of `event`, which goes downstream at once (the path
    // takes the event).
    void start_stream(GstEvent* event);
    // A segment in the middle of the stream (the path takes the event). One that times every
    // frame as the segment in force does goes downstream at once; any other is held until the
    // first output frame that lies in it.
    void follow(GstEvent* event);
    // The timeline of the latest segment, which times the input.
    const ClipTimeline& input_timeline() const;
    // Sends a held segment downstream now: before the end of the stream, or an event that must
    // lie in it.
    void push_held_segment();

    // The next buffer handed out starts after a discontinuity.
    void mark_discont() { discont_ = true; }
    // Woven output: each buffer whose fields are not one whole input frame is flagged interlaced,
    // with its field order.
    void set_interlacing(bool woven, bool bottom_field_first) {
        woven_ = woven;
        bottom_field_first_ = bottom_field_first;
    }

    std::uint8_t* acquire(std::uint32_t size) noexcept override;
    // Sends the picture of the last acquire downstream as `frame`; throws a FlowFailure when
    // downstream does not take it, and nothing goes out after that until reset().
    void keep(const frontend::ConvertedFrame& frame) override;
    void rethrow_failure() override;

    // Drops the buffer of a picture not yet finished and forgets a failure: the next input frame
    // starts afresh.
    void reset();
    // A flush: what reset drops, the segments, and a discontinuity before the next buffer.
    void flush();

    // Where the output stands: the stream time of the end of the last buffer handed out, and
    // the index in the whole pass of the next output frame; none before the first.
    std::optional<std::int64_t> position() const;
    std::optional<std::int64_t> next_index() const { return next_index_; }

  private:
    // A buffer the library writes, mapped as GStreamer lays it out.
    struct Picture {
        GstBuffer* buffer = nullptr;
        GstVideoFrame frame{};
        bool in_place = false;  // the library writes the frame's planes themselves
    };
    // A segment that downstream gets before the first output frame that lies in it.
    struct HeldSegment {
        GstEvent* event;
        ClipTimeline timeline;
    };

    bool take_picture() noexcept;
    void release_picture();
    void drop_held_segment();
    // Stamps `buffer` with the times of `frame` in the output segment: false when it lies
    // before the segment, where they cannot be told.
    bool stamp(GstBuffer* buffer, const frontend::ConvertedFrame& frame);
    // Sends a finished buffer downstream (taking it), a held segment first when the buffer lies
    // in it; throws a FlowFailure when downstream does not take it.
    void push(GstBuffer* buffer, const frontend::ConvertedFrame& frame);

    GstPad* src_;
    GstBufferPool* pool_ = nullptr;  // a reference, active while set
    OutputLayout layout_;
    std::vector<std::uint8_t> scratch_;  // the picture when the library cannot write in place
    Picture picture_;                    // the buffer of the last acquire, until kept
    GstFlowReturn failure_ = GST_FLOW_OK;

    std::optional<ClipTimeline> output_timeline_;  // the segment in force downstream
    std::optional<HeldSegment> held_segment_;
    bool discont_ = true;
    bool woven_ = false;
    bool bottom_field_first_ = false;
    std::optional<std::int64_t> position_;  // clip time of the end of the last buffer out
    std::optional<std::int64_t> next_index_;
};

}  // namespace frc::gst
