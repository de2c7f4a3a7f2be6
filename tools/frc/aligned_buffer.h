#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace frc::tool {

// Uninitialised bytes that start on a page boundary, in which the tool's input and output
// buffers place large pictures at a fixed distance past a boundary, kPicturePlacement.
//
// Where a picture lies relative to the library's own copies of frames decides how fast the
// library copies it. A processor takes a load from an address 4 KiB apart from a store still in
// flight as depending on it, and stalls (4K aliasing): a copy whose destination lies a few bytes
// past its source, counted within a page, runs about half as fast. The library's frames come from
// the system's allocator, which places large blocks a few bytes past a page boundary (16 with
// glibc); a picture right on a boundary, or 6 bytes past one behind its frame header, is a few
// bytes before them and makes a 1080p conversion a third slower. One cache line past the
// boundary, each copy either starts behind its source or far ahead of it.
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
