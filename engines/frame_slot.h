#pragma once

#include <cstdint>
#include <memory>

#include "bk_trans_video_framerate.h"

namespace frc {

// One stored input frame of the conversion engine's history: a heap block of one input picture
// and the times the frame was taken with. The block is sized once, when the history is made,
// and never grows: every frame that reaches the history holds at least one whole picture, and
// nothing past one picture is ever read from it.
class FrameSlot {
  public:
    // A slot whose block holds `capacity` bytes (contents undefined until the first store), or
    // null when the memory cannot be had.
    static std::unique_ptr<FrameSlot> create(std::int32_t capacity);

    FrameSlot(const FrameSlot&) = delete;
    FrameSlot& operator=(const FrameSlot&) = delete;

    // Copies exactly `size` bytes of `data` to the start of the block and takes the record's
    // times. `size` is at most the capacity.
    void store(const std::uint8_t* data, std::int32_t size, const frc_frame_times& times);

    const std::uint8_t* bytes() const { return buffer.get(); }
    std::int32_t capacity() const { return capacity_; }

    std::int64_t start = 0;
    std::int64_t stop = 0;

  private:
    FrameSlot(std::unique_ptr<std::uint8_t[]> block, std::int32_t capacity)
        : buffer(std::move(block)), capacity_(capacity) {}

    std::unique_ptr<std::uint8_t[]> buffer;
    std::int32_t capacity_;
};

}  // namespace frc
