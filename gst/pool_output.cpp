/*
 * Turns the pictures the library writes into stamped buffers, queued until the caller pops them.
 * acquire hands out memory, either a mapped pool buffer or the scratch picture; keep finishes that
 * picture, stamps it and queues it. set_target must come before both, and each keep needs an
 * acquire before it. A failed flow stays in failure_ and makes acquire return null until reset;
 * acquire is noexcept, so rethrow_failure is what turns the stored flow into an exception.
 */
#include "pool_output.h"

#include "clip_time.h"
#include "picture_match.h"

namespace frc::gst {

namespace {

// More buffers than one input frame completes at the steepest rate change seen in practice; the
// queue only grows past this for extreme ratios.
constexpr std::size_t kReadyBuffers = 8;

}  // namespace

PoolOutput::~PoolOutput() {
    reset();
}

void PoolOutput::set_target(const Target& target) {
    // Runs before the target changes, so that no buffer of the old pool stays mapped or queued
    // under the new layout.
    reset();
    target_ = target;
    if (!target_.direct) scratch_.assign(static_cast<std::size_t>(target_.layout.frame_size), 0);
    ready_.reserve(kReadyBuffers);
}

GstFlowReturn PoolOutput::take_buffer(GstBuffer** buffer) {
    if (!target_.pool) return GST_FLOW_NOT_NEGOTIATED;
    // Without acquire parameters the call may wait for a buffer to come back when the pool has
    // reached its maximum.
    return gst_buffer_pool_acquire_buffer(target_.pool, buffer, nullptr);
}

std::uint8_t* PoolOutput::acquire(std::uint32_t size) noexcept {
    if (failure_ != GST_FLOW_OK) return nullptr;
    if (!target_.direct) {
        // The scratch picture is sized once for the negotiated layout.
        if (size > scratch_.size()) return nullptr;
        return scratch_.data();
    }
    // A picture the conversion left (past the end of the stream) leaves its buffer for the next.
    if (!held_) {
        GstBuffer* buffer = nullptr;
        const GstFlowReturn flow = take_buffer(&buffer);
        if (flow != GST_FLOW_OK) {
            failure_ = flow;
            return nullptr;
        }
        // A buffer reused by the pool can still carry the meta from an earlier round, and must not
        // get a second one.
        if (target_.add_meta && !gst_buffer_get_video_meta(buffer)) {
            const GstVideoInfo& info = target_.info;
            gsize offsets[GST_VIDEO_MAX_PLANES] = {};
            gint strides[GST_VIDEO_MAX_PLANES] = {};
            for (guint plane = 0; plane < target_.layout.plane_count; ++plane) {
                offsets[plane] = static_cast<gsize>(target_.layout.offset[plane]);
                strides[plane] = target_.layout.stride[plane];
            }
            GstVideoMeta* meta = gst_buffer_add_video_meta_full(
                buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_INFO_FORMAT(&info),
                GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                target_.layout.plane_count, offsets, strides);
            // The meta describes the pool's own layout, so it stays with the buffer.
            meta->meta.flags = static_cast<GstMetaFlags>(meta->meta.flags | GST_META_FLAG_POOLED);
        }
        if (!gst_buffer_map(buffer, &held_map_, GST_MAP_WRITE)) {
            gst_buffer_unref(buffer);
            failure_ = GST_FLOW_ERROR;
            return nullptr;
        }
        held_ = buffer;
    }
    // Checked on every direct call, because a buffer held over from an earlier acquire may now be
    // asked for a larger picture.
    if (held_map_.size < size) {
        release_held();
        failure_ = GST_FLOW_ERROR;
        return nullptr;
    }
    return held_map_.data;
}

void PoolOutput::keep(const frontend::ConvertedFrame& frame) {
    GstBuffer* buffer = nullptr;
    if (target_.direct) {
        buffer = held_;
        // Write access ends before the buffer is queued. The reference moves from held_ to ready_,
        // so a later reset drops it just once.
        gst_buffer_unmap(held_, &held_map_);
        held_ = nullptr;
    } else {
        const GstFlowReturn flow = take_buffer(&buffer);
        if (flow != GST_FLOW_OK) {
            failure_ = flow;
            throw FlowFailure{flow};
        }
        GstVideoFrame mapped;
        if (!gst_video_frame_map(&mapped, &target_.info, buffer, GST_MAP_WRITE)) {
            gst_buffer_unref(buffer);
            failure_ = GST_FLOW_ERROR;
            throw FlowFailure{GST_FLOW_ERROR};
        }
        copy_from_layout(scratch_.data(), target_.layout, mapped);
        gst_video_frame_unmap(&mapped);
    }
    const std::int64_t start =
        static_cast<std::int64_t>(base_) + nanoseconds_from_ticks(frame.start);
    // GstClockTime is unsigned, so a negative time would wrap to a huge one: a base of 1000 and a
    // start of -1500 ns give -500, which is sent as 0.
    GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(std::max<std::int64_t>(start, 0));
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(buffer) =
        static_cast<GstClockTime>(nanoseconds_from_ticks(frame.stop - frame.start));
    GST_BUFFER_OFFSET(buffer) = static_cast<guint64>(frame.index);
    GST_BUFFER_OFFSET_END(buffer) = static_cast<guint64>(frame.index + 1);
    // The interlaced flag without TFF means bottom field first, so that order needs no flag of its
    // own.
    if (woven_ && !frame.origin.whole()) {
        GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED);
        if (!bottom_field_first_) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF);
    }
    if (discont_) {
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
        discont_ = false;
    }
    ready_.push_back(buffer);
}

void PoolOutput::rethrow_failure() {
    if (failure_ != GST_FLOW_OK) throw FlowFailure{failure_};
}

GstBuffer* PoolOutput::pop() {
    if (next_ == ready_.size()) return nullptr;
    GstBuffer* buffer = ready_[next_++];
    // Rewinds only once the queue is drained, which keeps the vector's capacity: with three
    // buffers next_ goes 1, 2, 3 and then back to 0.
    if (next_ == ready_.size()) {
        ready_.clear();
        next_ = 0;
    }
    return buffer;
}

void PoolOutput::release_held() {
    if (!held_) return;
    gst_buffer_unmap(held_, &held_map_);
    gst_buffer_unref(held_);
    held_ = nullptr;
}

void PoolOutput::reset() {
    release_held();
    // Entries before next_ already belong to whoever popped them, so dropping starts there.
    for (std::size_t index = next_; index < ready_.size(); ++index) gst_buffer_unref(ready_[index]);
    ready_.clear();
    next_ = 0;
    failure_ = GST_FLOW_OK;
    discont_ = true;
}

}  // namespace frc::gst
