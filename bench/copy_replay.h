#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/memcpy_trace.h"

namespace frc::bench {

// A recorded sequence of copies re-aimed at buffers of its own: every stretch of memory the
// calls touched gets a twin of the same size and the same offset within a page, so the replay
// moves the same bytes in the same blocks with the same alignment, long after the original
// memory is gone (the library may free a buffer it copied through).
class CopyReplay {
  public:
    explicit CopyReplay(const std::vector<CopyCall>& calls);

    // Makes every recorded copy again, in order.
    void run() const;

    std::size_t bytes() const { return bytes_; }
    std::size_t calls() const { return calls_.size(); }

  private:
    std::vector<std::unique_ptr<std::uint8_t[]>> regions_;
    std::vector<CopyCall> calls_;
    std::size_t bytes_ = 0;
};

}  // namespace frc::bench
