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

    std::size_t calls() const { return calls_; }

  private:
    // Calls of one size whose addresses advance by constant steps, as the lines of a plane do:
    // replayed by a loop as tight as the library's own, so the baseline does not read a record
    // per line (a line-by-line trace of a 1080p picture would fill the first-level cache).
    struct Run {
        std::uint8_t* dst;
        const std::uint8_t* src;
        std::ptrdiff_t dst_step;
        std::ptrdiff_t src_step;
        std::size_t bytes;
        std::size_t count;
    };

    std::vector<std::unique_ptr<std::uint8_t[]>> regions_;
    std::vector<Run> runs_;
    std::size_t bytes_ = 0;
    std::size_t calls_ = 0;
};

}  // namespace frc::bench
