#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace frc::tool {

// Uninitialised bytes that start on a kBufferAlignment boundary. The tool's input and output
// buffers place large pictures on such a boundary: the library's copies of whole planes then run
// between equally aligned addresses, where the processor's block copy is at its fastest (a
// frame 6 bytes off the boundary, as the frame header leaves it, takes a quarter longer per
// conversion of a 1080p clip).
inline constexpr std::size_t kBufferAlignment = 64;

class AlignedBuffer {
  public:
    AlignedBuffer() = default;
    explicit AlignedBuffer(std::size_t size)
        : data_(static_cast<std::uint8_t*>(
              ::operator new[](size, std::align_val_t{kBufferAlignment}))),
          size_(size) {}

    std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

    // The offset from `position` to the next one whose byte `lead` lies on the boundary.
    static std::size_t gap_before(std::size_t position, std::size_t lead) {
        return (kBufferAlignment - (position + lead) % kBufferAlignment) % kBufferAlignment;
    }

  private:
    struct Delete {
        void operator()(std::uint8_t* data) const {
            ::operator delete[](data, std::align_val_t{kBufferAlignment});
        }
    };
    std::unique_ptr<std::uint8_t[], Delete> data_;
    std::size_t size_ = 0;
};

}  // namespace frc::tool
