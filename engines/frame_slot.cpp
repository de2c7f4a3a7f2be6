/*
 * Keeps an input frame's bytes and times in a reused heap block, which each store overwrites from
 * the start.
 */
#include "engines/frame_slot.h"

#include <cassert>
#include <cstring>
#include <new>

namespace frc {

std::unique_ptr<FrameSlot> FrameSlot::create(std::int32_t capacity) {
    assert(capacity > 0);
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow)
                                              std::uint8_t[static_cast<std::size_t>(capacity)]);
    if (!block) return nullptr;
    // If this allocation fails, the block is still freed by its owner.
    std::unique_ptr<FrameSlot> slot(new (std::nothrow) FrameSlot(std::move(block), capacity));
    return slot;
}

void FrameSlot::store(const std::uint8_t* data, std::int32_t size, const frc_frame_times& times) {
    assert(size >= 0 && size <= capacity_);
    // A size of 0 leaves the block untouched, but the times are still taken.
    if (size > 0) std::memcpy(buffer.get(), data, static_cast<std::size_t>(size));
    start = times.start;
    stop = times.stop;
}

}  // namespace frc
