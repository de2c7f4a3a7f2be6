#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace frc::python {

// Memory for output pictures, shared by a converter and the arrays it gave out. The memory of an
// array that is freed comes back here, and the next picture of the same size reuses it: fresh
// memory of picture size would come from the system page by page, each page faulted in as the
// library writes it, which costs more than the copy itself. Safe from any thread: arrays are
// freed wherever the interpreter drops them, pictures are taken while the library runs.
class PicturePool {
  public:
    // Memory of `size` bytes, or null when there is none to be had.
    std::unique_ptr<std::uint8_t[]> take(std::size_t size) noexcept;
    // Memory of `size` bytes that is no longer used; kept for reuse, or freed.
    void give_back(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size) noexcept;

    // Pictures kept for reuse at most: enough for the frames a caller holds between two pushes.
    static constexpr std::size_t kSpares = 4;

  private:
    std::mutex mutex_;
    std::size_t size_ = 0;  // the size of the spares
    std::vector<std::unique_ptr<std::uint8_t[]>> spares_;
};

}  // namespace frc::python
