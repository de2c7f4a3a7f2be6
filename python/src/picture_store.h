#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "frontend/conversion.h"
#include "picture_pool.h"

namespace frc::python {

// One output picture in memory of its own, which becomes the memory of one numpy array.
struct StoredPicture {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    frontend::ConvertedFrame frame;
};

// Gives the library memory of its own for each output picture, from `pool`, and keeps the
// pictures of the output frames until they are taken. It touches no Python object, so the
// library may run without the interpreter's lock.
class PictureStore final : public frontend::PictureOutput {
  public:
    explicit PictureStore(std::shared_ptr<PicturePool> pool) : pool_(std::move(pool)) {}
    const std::shared_ptr<PicturePool>& pool() const { return pool_; }

    std::uint8_t* acquire(std::uint32_t size) noexcept override;
    void keep(const frontend::ConvertedFrame& frame) override;
    // Throws std::bad_alloc when the last acquire found no memory.
    void rethrow_failure() override;

    // The pictures kept since the last call, in output order.
    std::vector<StoredPicture> take();

  private:
    std::shared_ptr<PicturePool> pool_;
    // A picture that was not kept (one past the end of the stream) leaves its room to the next.
    std::unique_ptr<std::uint8_t[]> room_;
    std::size_t room_size_ = 0;
    std::vector<StoredPicture> kept_;
    bool failed_ = false;
};

}  // namespace frc::python
