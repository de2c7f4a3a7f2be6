/*
 * Holds one room at a time for the library: acquire gets it from the pool, keep moves it with its
 * frame into the list, and take empties that list.
 */
#include "picture_store.h"

#include <utility>

namespace frc::python {

std::uint8_t* PictureStore::acquire(std::uint32_t size) noexcept {
    if (!room_ || room_size_ != size) {
        room_ = pool_->take(size);
        room_size_ = room_ ? size : 0;
        if (!room_) {
            failed_ = true;
            return nullptr;
        }
    }
    return room_.get();
}

void PictureStore::keep(const frontend::ConvertedFrame& frame) {
    // The move leaves room_ null, so the next acquire takes other memory.
    kept_.push_back({std::move(room_), room_size_, frame});
    room_size_ = 0;
}

void PictureStore::rethrow_failure() {
    // Reported once: the next frame is given fresh memory again.
    if (std::exchange(failed_, false)) throw std::bad_alloc();
}

std::vector<StoredPicture> PictureStore::take() {
    return std::exchange(kept_, {});
}

}  // namespace frc::python
