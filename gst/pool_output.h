#pragma once

#include <gst/video/video.h>

#include <cstdint>
#include <vector>

#include "frontend/conversion.h"
#include "picture/picture_layout.h"

namespace frc::gst {

// A flow return other than OK met while making output buffers (the pool is flushing, say): it
// ends the conversion of the frame and is passed back upstream.
struct FlowFailure {
    GstFlowReturn flow;
};

// Where the output pictures go: buffers of the negotiated pool, which the library writes
// straight into. When downstream reads neither the library's layout nor a video meta that
// describes it, the library writes into one reused picture instead, copied into each pool buffer
// in GStreamer's layout.
class PoolOutput final : public frontend::PictureOutput {
  public:
    struct Target {
        GstBufferPool* pool = nullptr;  // active, owned by the caller for as long as it is set
        GstVideoInfo info{};            // the output as downstream reads it
        PictureLayout layout{};         // the library's output picture
        bool direct = true;             // the library writes into the pool buffers
        bool add_meta = false;          // describe the library's layout with a video meta
    };
    PoolOutput() = default;
    ~PoolOutput() override;
    PoolOutput(const PoolOutput&) = delete;
    PoolOutput& operator=(const PoolOutput&) = delete;

    // Drops every buffer not yet handed on and takes the new target.
    void set_target(const Target& target);
    bool has_pool() const { return target_.pool != nullptr; }

    // Output times are `base` nanoseconds (the segment start) plus the library's ticks.
    void set_base_time(GstClockTime base) { base_ = base; }
    // Woven output: each buffer whose fields are not one whole input frame is flagged interlaced,
    // with its field order.
    void set_interlacing(bool woven, bool bottom_field_first) {
        woven_ = woven;
        bottom_field_first_ = bottom_field_first;
    }
    // The next buffer starts a new stream.
    void mark_discont() { discont_ = true; }

    std::uint8_t* acquire(std::uint32_t size) noexcept override;
    void keep(const frontend::ConvertedFrame& frame) override;
    void rethrow_failure() override;

    // The oldest finished buffer (the caller takes the reference), or null.
    GstBuffer* pop();
    bool has_ready() const { return next_ < ready_.size(); }
    // Drops every buffer not yet handed on and forgets a failure (a flush).
    void reset();

  private:
    GstFlowReturn take_buffer(GstBuffer** buffer);
    void release_held();

    Target target_;
    GstClockTime base_ = 0;
    bool woven_ = false;
    bool bottom_field_first_ = false;
    bool discont_ = true;

    GstBuffer* held_ = nullptr;  // the buffer the library writes into, mapped while held
    GstMapInfo held_map_{};
    std::vector<std::uint8_t> scratch_;  // the picture when the library cannot write in place
    std::vector<GstBuffer*> ready_;      // finished, in order; ready_[next_] goes out next
    std::size_t next_ = 0;
    GstFlowReturn failure_ = GST_FLOW_OK;
};

}  // namespace frc::gst
