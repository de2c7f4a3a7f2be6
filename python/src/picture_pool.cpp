#include "picture_pool.h"

#include <new>
#include <utility>

namespace frc::python {

std::unique_ptr<std::uint8_t[]> PicturePool::take(std::size_t size) noexcept {
    {
        const std::lock_guard lock(mutex_);
        if (size == size_ && !spares_.empty()) {
            std::unique_ptr<std::uint8_t[]> bytes = std::move(spares_.back());
            spares_.pop_back();
            return bytes;
        }
    }
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

void PicturePool::give_back(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size) noexcept {
    const std::lock_guard lock(mutex_);
    if (size != size_) {
        // The pictures changed size: the old spares serve no more.
        spares_.clear();
        size_ = size;
    }
    if (spares_.size() < kSpares) {
        try {
            spares_.push_back(std::move(bytes));
        } catch (...) {
            // No room to keep it: the memory is freed with `bytes`.
        }
    }
}

}  // namespace frc::python
