/*
 * Lends the library memory from a buffer pool for each output picture, then stamps the finished
 * buffer and pushes it on the source pad. acquire takes and maps a buffer, and keep unmaps it and
 * hands it on; a buffer whose planes differ from the library's layout is filled through a scratch
 * copy. Segments that change the times wait until a frame reaches them. A failure is stored in
 * failure_ and stops further pictures until reset.
 */
#include "output_path.h"

#include <new>

#include "picture_match.h"

namespace frc::gst {

namespace {

// The timeline of a stream that met no segment: GStreamer's default one.
const ClipTimeline kDefaultTimeline;

GstVideoMeta* add_library_meta(GstBuffer* buffer, const OutputLayout& layout) {
    gsize offsets[GST_VIDEO_MAX_PLANES] = {};
    gint strides[GST_VIDEO_MAX_PLANES] = {};
    for (guint plane = 0; plane < layout.layout.plane_count; ++plane) {
        offsets[plane] = static_cast<gsize>(layout.layout.offset[plane]);
        strides[plane] = layout.layout.stride[plane];
    }
    const GstVideoInfo& info = layout.info;
    GstVideoMeta* meta = gst_buffer_add_video_meta_full(
        buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_INFO_FORMAT(&info),
        GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), layout.layout.plane_count,
        offsets, strides);
    // The meta describes the pool's own layout, so it stays with the buffer.
    if (meta) meta->meta.flags = static_cast<GstMetaFlags>(meta->meta.flags | GST_META_FLAG_POOLED);
    return meta;
}

ClipTimeline starting_timeline(GstEvent* event) {
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    return ClipTimeline::starting(*segment);
}

}  // namespace

OutputPath::~OutputPath() {
    flush();
    drop_pool();
}

bool OutputPath::set_pool(GstBufferPool* pool, const OutputLayout& layout) {
    // The old pool goes first, so if activation fails there is no pool and take_picture reports
    // not-negotiated.
    drop_pool();
    if (!gst_buffer_pool_is_active(pool) && !gst_buffer_pool_set_active(pool, TRUE)) return false;
    pool_ = static_cast<GstBufferPool*>(gst_object_ref(pool));
    layout_ = layout;
    // The scratch picture is made when a buffer first needs it: most never do.
    scratch_.clear();
    return true;
}

void OutputPath::drop_pool() {
    reset();
    if (pool_) gst_object_unref(pool_);
    pool_ = nullptr;
}

void OutputPath::start_stream(GstEvent* event) {
    drop_held_segment();
    // The parsed segment belongs to the event, so the timeline is made before the push gives the
    // event away.
    output_timeline_ = starting_timeline(event);
    position_.reset();
    next_index_.reset();
    gst_pad_push_event(src_, event);
}

void OutputPath::follow(GstEvent* event) {
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    // Builds on the newest input timeline, held or already sent. With nothing held,
    // output_timeline_ is dereferenced below, so start_stream must have run since the last flush.
    const ClipTimeline timeline = input_timeline().followed_by(*segment);
    if (!held_segment_ && timeline.times_alike(*output_timeline_)) {
        // The same times for every frame (a segment sent again, or one with another stop).
        output_timeline_ = timeline;
        gst_pad_push_event(src_, event);
        return;
    }
    // A segment that no output frame lay in is replaced: downstream never needs it.
    drop_held_segment();
    // Takes over the event, which is later either pushed or unreferenced by drop_held_segment.
    held_segment_ = HeldSegment{event, timeline};
}

const ClipTimeline& OutputPath::input_timeline() const {
    if (held_segment_) return held_segment_->timeline;
    return output_timeline_ ? *output_timeline_ : kDefaultTimeline;
}

void OutputPath::push_held_segment() {
    if (!held_segment_) return;
    output_timeline_ = held_segment_->timeline;
    GstEvent* event = held_segment_->event;
    held_segment_.reset();
    gst_pad_push_event(src_, event);
}

void OutputPath::drop_held_segment() {
    if (held_segment_) gst_event_unref(held_segment_->event);
    held_segment_.reset();
}

bool OutputPath::take_picture() noexcept {
    if (!pool_) {
        failure_ = GST_FLOW_NOT_NEGOTIATED;
        return false;
    }
    GstBuffer* buffer = nullptr;
    const GstFlowReturn flow = gst_buffer_pool_acquire_buffer(pool_, &buffer, nullptr);
    if (flow != GST_FLOW_OK) {
        failure_ = flow;
        return false;
    }
    // The meta must be there before mapping, because gst_video_frame_map takes its offsets and
    // strides from it. A recycled buffer still carries its pooled meta and skips this.
    if (layout_.add_meta && !gst_buffer_get_video_meta(buffer) &&
        !add_library_meta(buffer, layout_)) {
        gst_buffer_unref(buffer);
        failure_ = GST_FLOW_ERROR;
        return false;
    }
    if (!gst_video_frame_map(&picture_.frame, &layout_.info, buffer, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        failure_ = GST_FLOW_ERROR;
        return false;
    }
    // Set only once the map has succeeded: a non-null buffer means a mapped frame, which
    // release_picture relies on to unmap it.
    picture_.buffer = buffer;
    picture_.in_place = planes_match(picture_.frame, layout_.layout);
    return true;
}

void OutputPath::release_picture() {
    if (!picture_.buffer) return;
    gst_video_frame_unmap(&picture_.frame);
    gst_buffer_unref(picture_.buffer);
    picture_.buffer = nullptr;
}

std::uint8_t* OutputPath::acquire(std::uint32_t size) noexcept {
    // Null tells the library to stop; the reason stays in failure_ for rethrow_failure, since
    // nothing may be thrown from here.
    if (failure_ != GST_FLOW_OK) return nullptr;
    // A picture the conversion left (outside the stretch, past the end of the stream) leaves its
    // buffer for the next.
    if (!picture_.buffer && !take_picture()) return nullptr;
    if (size > static_cast<std::uint32_t>(layout_.layout.frame_size)) {
        release_picture();
        failure_ = GST_FLOW_ERROR;
        return nullptr;
    }
    if (!picture_.in_place) {
        // An exception leaving a noexcept function would end the process, so a failed allocation
        // becomes a flow error.
        try {
            scratch_.resize(static_cast<std::size_t>(layout_.layout.frame_size));
        } catch (const std::bad_alloc&) {
            release_picture();
            failure_ = GST_FLOW_ERROR;
            return nullptr;
        }
        return scratch_.data();
    }
    return static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&picture_.frame, 0));
}

void OutputPath::keep(const frontend::ConvertedFrame& frame) {
    if (!picture_.buffer) throw FlowFailure{GST_FLOW_ERROR};
    // The copy needs the frame still mapped, so it comes before the unmap.
    if (!picture_.in_place) copy_from_layout(scratch_.data(), layout_.layout, picture_.frame);
    gst_video_frame_unmap(&picture_.frame);
    GstBuffer* buffer = picture_.buffer;
    // Ownership passes to push, which may throw; clearing the pointer first keeps a later
    // release_picture from unreferencing the buffer again.
    picture_.buffer = nullptr;
    if (woven_ && !frame.origin.whole()) {
        // Without the TFF flag, an interlaced buffer is read as bottom field first.
        GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED);
        if (!bottom_field_first_) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF);
    }
    push(buffer, frame);
}

void OutputPath::rethrow_failure() {
    if (failure_ != GST_FLOW_OK) throw FlowFailure{failure_};
}

bool OutputPath::stamp(GstBuffer* buffer, const frontend::ConvertedFrame& frame) {
    if (!output_timeline_) return false;
    const ClipTimeline& timeline = *output_timeline_;
    const std::int64_t start = nanoseconds_from_ticks(frame.start);
    const std::int64_t stop = nanoseconds_from_ticks(frame.stop);
    const std::optional<GstClockTime> pts = timeline.position(start);
    const std::optional<GstClockTime> end = timeline.position(stop);
    if (!pts || !end) return false;
    GST_BUFFER_PTS(buffer) = *pts;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    // The difference of two converted ends rather than a separately converted length, so a frame
    // starting at this stop abuts exactly. Frame index 7 gets offset 7 and end offset 8.
    GST_BUFFER_DURATION(buffer) = *end - *pts;
    GST_BUFFER_OFFSET(buffer) = static_cast<guint64>(frame.index);
    GST_BUFFER_OFFSET_END(buffer) = static_cast<guint64>(frame.index + 1);
    position_ = stop;
    next_index_ = frame.index + 1;
    return true;
}

void OutputPath::push(GstBuffer* buffer, const frontend::ConvertedFrame& frame) {
    // Must run before stamp, which reads output_timeline_. A frame starting exactly at the held
    // start, such as tick 20000000 against 2000000000 ns, already belongs to the new segment.
    if (held_segment_ && nanoseconds_from_ticks(frame.start) >= held_segment_->timeline.start()) {
        push_held_segment();
    }
    if (!stamp(buffer, frame)) {
        // Before the segment: downstream would drop it.
        gst_buffer_unref(buffer);
        return;
    }
    // Reached only by stamped buffers, so a dropped frame leaves the mark pending for the next
    // one.
    if (discont_) {
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
        discont_ = false;
    }
    // The pad takes the buffer whatever the result, so a failure needs no unref here.
    const GstFlowReturn flow = gst_pad_push(src_, buffer);
    if (flow != GST_FLOW_OK) {
        failure_ = flow;
        throw FlowFailure{flow};
    }
}

// Leaves the timeline, position and held segment alone, unlike flush.
void OutputPath::reset() {
    release_picture();
    failure_ = GST_FLOW_OK;
}

void OutputPath::flush() {
    reset();
    drop_held_segment();
    // Without a timeline, stamp refuses frames and position returns nullopt until a segment sets
    // one.
    output_timeline_.reset();
    position_.reset();
    next_index_.reset();
    discont_ = true;
}

std::optional<std::int64_t> OutputPath::position() const {
    if (!position_ || !output_timeline_) return std::nullopt;
    return output_timeline_->stream_time(*position_);
}

}  // namespace frc::gst
