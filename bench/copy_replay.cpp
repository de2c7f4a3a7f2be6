#include "bench/copy_replay.h"

#include <algorithm>
#include <cstring>

namespace frc::bench {

namespace {

constexpr std::uintptr_t kPageSize = 4096;
// Stretches closer than this share one twin, as they do one picture: more than any line.
constexpr std::uintptr_t kLargestGap = 1 << 16;

struct Region {
    std::uintptr_t begin;
    std::uintptr_t end;
    std::uint8_t* twin;  // where `begin` lies in the replay's own memory
};

std::uintptr_t address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

}  // namespace

CopyReplay::CopyReplay(const std::vector<CopyCall>& calls) {
    std::vector<Region> regions;
    for (const CopyCall& call : calls) {
        if (call.bytes == 0) continue;
        regions.push_back({address(call.dst), address(call.dst) + call.bytes, nullptr});
        regions.push_back({address(call.src), address(call.src) + call.bytes, nullptr});
    }
    std::sort(regions.begin(), regions.end(),
              [](const Region& a, const Region& b) { return a.begin < b.begin; });
    std::vector<Region> merged;
    for (const Region& r : regions) {
        // Lines of one field leave a line's gap between them; they belong to one picture.
        if (!merged.empty() && r.begin <= merged.back().end + kLargestGap) {
            merged.back().end = std::max(merged.back().end, r.end);
        } else {
            merged.push_back(r);
        }
    }
    for (Region& r : merged) {
        const std::size_t size = r.end - r.begin;
        auto& block = regions_.emplace_back(new std::uint8_t[size + 2 * kPageSize]);
        const std::uintptr_t base = (address(block.get()) + kPageSize - 1) & ~(kPageSize - 1);
        r.twin = reinterpret_cast<std::uint8_t*>(base + (r.begin & (kPageSize - 1)));
        // Touch every page now, so the timed replays pay no page faults.
        std::memset(r.twin, 0x5A, size);
    }
    const auto twin_of = [&merged](const void* p) {
        const auto found =
            std::upper_bound(merged.begin(), merged.end(), address(p),
                             [](std::uintptr_t a, const Region& r) { return a < r.begin; });
        const Region& r = *(found - 1);
        return r.twin + (address(p) - r.begin);
    };
    for (const CopyCall& call : calls) {
        if (call.bytes == 0) continue;
        std::uint8_t* const dst = twin_of(call.dst);
        const std::uint8_t* const src = twin_of(call.src);
        bytes_ += call.bytes;
        ++calls_;
        if (!runs_.empty()) {
            Run& run = runs_.back();
            const std::ptrdiff_t dst_step = dst - run.dst;
            const std::ptrdiff_t src_step = src - run.src;
            if (run.bytes == call.bytes && run.count == 1) {
                run.dst_step = dst_step;
                run.src_step = src_step;
                run.count = 2;
                continue;
            }
            const auto next = static_cast<std::ptrdiff_t>(run.count);
            if (run.bytes == call.bytes && dst_step == next * run.dst_step &&
                src_step == next * run.src_step) {
                ++run.count;
                continue;
            }
        }
        runs_.push_back({dst, src, 0, 0, call.bytes, 1});
    }
}

void CopyReplay::run() const {
    for (const Run& run : runs_) {
        for (std::size_t i = 0; i < run.count; ++i) {
            const auto line = static_cast<std::ptrdiff_t>(i);
            std::memcpy(run.dst + line * run.dst_step, run.src + line * run.src_step, run.bytes);
        }
    }
}

}  // namespace frc::bench
