#include "output_path.h"

#include "picture_match.h"

namespace frc::gst {

namespace {

// More buffers than one input frame completes at the steepest rate change seen in practice; the
// queue only grows past this for extreme ratios.
constexpr std::size_t kReadyBuffers = 8;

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
    drop_pool();
    if (!gst_buffer_pool_is_active(pool) && !gst_buffer_pool_set_active(pool, TRUE)) return false;
    pool_ = static_cast<GstBufferPool*>(gst_object_ref(pool));
    layout_ = layout;
    scratch_.assign(static_cast<std::size_t>(layout.layout.frame_size), 0);
    ready_.reserve(kReadyBuffers);
    return true;
}

void OutputPath::drop_pool() {
    drop_ready();
    if (pool_) gst_object_unref(pool_);
    pool_ = nullptr;
}

void OutputPath::start_stream(GstEvent* event) {
    drop_held_segment();
    output_timeline_ = starting_timeline(event);
    position_.reset();
    next_index_.reset();
    gst_pad_push_event(src_, event);
}

void OutputPath::follow(GstEvent* event) {
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const ClipTimeline timeline = input_timeline().followed_by(*segment);
    if (!held_segment_ && timeline.times_alike(*output_timeline_)) {
        // The same times for every frame (a segment sent again, or one with another stop).
        output_timeline_ = timeline;
        gst_pad_push_event(src_, event);
        return;
    }
    // A segment that no output frame lay in is replaced: downstream never needs it.
    drop_held_segment();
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
    if (failure_ != GST_FLOW_OK) return nullptr;
    // A picture the conversion left (outside the stretch, past the end of the stream) leaves its
    // buffer for the next.
    if (!picture_.buffer && !take_picture()) return nullptr;
    if (size > static_cast<std::uint32_t>(layout_.layout.frame_size)) {
        release_picture();
        failure_ = GST_FLOW_ERROR;
        return nullptr;
    }
    if (!picture_.in_place) return scratch_.data();
    return static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&picture_.frame, 0));
}

void OutputPath::keep(const frontend::ConvertedFrame& frame) {
    if (!picture_.buffer) throw FlowFailure{GST_FLOW_ERROR};
    if (!picture_.in_place) copy_from_layout(scratch_.data(), layout_.layout, picture_.frame);
    gst_video_frame_unmap(&picture_.frame);
    GstBuffer* buffer = picture_.buffer;
    picture_.buffer = nullptr;
    if (woven_ && !frame.origin.whole()) {
        GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED);
        if (!bottom_field_first_) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF);
    }
    ready_.push_back({buffer, frame});
}

void OutputPath::rethrow_failure() {
    if (failure_ != GST_FLOW_OK) throw FlowFailure{failure_};
}

bool OutputPath::stamp(const Ready& ready) {
    const ClipTimeline& timeline = *output_timeline_;
    const std::int64_t start = nanoseconds_from_ticks(ready.frame.start);
    const std::int64_t stop = nanoseconds_from_ticks(ready.frame.stop);
    const std::optional<GstClockTime> pts = timeline.position(start);
    const std::optional<GstClockTime> end = timeline.position(stop);
    if (!pts || !end) return false;
    GstBuffer* buffer = ready.buffer;
    GST_BUFFER_PTS(buffer) = *pts;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(buffer) = *end - *pts;
    GST_BUFFER_OFFSET(buffer) = static_cast<guint64>(ready.frame.index);
    GST_BUFFER_OFFSET_END(buffer) = static_cast<guint64>(ready.frame.index + 1);
    position_ = stop;
    next_index_ = ready.frame.index + 1;
    return true;
}

GstBuffer* OutputPath::pop() {
    while (next_ < ready_.size()) {
        const Ready ready = ready_[next_++];
        if (next_ == ready_.size()) {
            next_ = 0;
            ready_.clear();
        }
        if (held_segment_ &&
            nanoseconds_from_ticks(ready.frame.start) >= held_segment_->timeline.start()) {
            push_held_segment();
        }
        GstBuffer* buffer = ready.buffer;
        if (!output_timeline_ || !stamp(ready)) {
            // Before the segment: downstream would drop it.
            gst_buffer_unref(buffer);
            continue;
        }
        if (discont_) {
            GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
            discont_ = false;
        }
        return buffer;
    }
    return nullptr;
}

GstFlowReturn OutputPath::push_ready() {
    GstFlowReturn flow = GST_FLOW_OK;
    while (flow == GST_FLOW_OK) {
        GstBuffer* buffer = pop();
        if (!buffer) break;
        flow = gst_pad_push(src_, buffer);
    }
    if (flow != GST_FLOW_OK) drop_ready();
    return flow;
}

void OutputPath::drop_ready() {
    release_picture();
    for (std::size_t index = next_; index < ready_.size(); ++index)
        gst_buffer_unref(ready_[index].buffer);
    ready_.clear();
    next_ = 0;
    failure_ = GST_FLOW_OK;
}

void OutputPath::flush() {
    drop_ready();
    drop_held_segment();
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
