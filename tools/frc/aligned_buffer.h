#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace frc::tool {

// Uninitialised bytes that start on a page boundary, in which the tool's input and output
// buffers place large pictures at a fixed distance past a boundary, kPicturePlacement, so that
// every picture of a run lies the same way within its pages, wherever its header leaves it.
//
// Which distance makes no difference to speed on the machine this was measured on (a virtualised
// AMD EPYC): 1080p conversions to /dev/null took the same time, within noise, with pictures 0, 6,
// 16, 22, 64, 128 and 2048 bytes past a boundary (11 alternating runs each, 23.976 to 29.97 and
// 29.97 to 25). It stays at one cache line, so that a picture starts on one.
inline constexpr std::size_t kBufferAlignment = 4096;
inline constexpr std::size_t kPicturePlacement = 64;

class AlignedBuffer {
  public:
    AlignedBuffer() = default;
    explicit AlignedBuffer(std::size_t size)
        : data_(static_cast<std::uint8_t*>(
              ::operator new[](size, std::align_val_t{kBufferAlignment}))),
          size_(size) {}

    std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

    // The offset from `position` to the next one whose byte `lead` lies kPicturePlacement past
    // a boundary.
    static std::size_t gap_before(std::size_t position, std::size_t lead) {
        return (kBufferAlignment + kPicturePlacement - (position + lead) % kBufferAlignment) %
               kBufferAlignment;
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
