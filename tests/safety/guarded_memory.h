#pragma once

#include <cstddef>
#include <cstdint>

namespace frc::test {

// A block of exactly `size` bytes that touches an inaccessible page on one side, so that one
// byte read or written past that side faults in any build, with or without a sanitizer.
class PageGuardedBlock {
  public:
    enum class Guarded { kAfterEnd, kBeforeStart };

    PageGuardedBlock(std::size_t size, Guarded side);
    ~PageGuardedBlock();
    PageGuardedBlock(const PageGuardedBlock&) = delete;
    PageGuardedBlock& operator=(const PageGuardedBlock&) = delete;

    std::uint8_t* data() { return data_; }
    std::size_t size() const { return size_; }

  private:
    void* mapping_ = nullptr;
    std::size_t mapping_size_ = 0;
    std::uint8_t* data_ = nullptr;
    std::size_t size_;
};

}  // namespace frc::test
