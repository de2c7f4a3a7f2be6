// memcpy_limit.cpp - what one thread's memcpy moves on this machine, the limit of every
// conversion: from the cache (a block that stays in the core's L2, copied over and over) and
// from main memory (blocks far larger than the last-level cache, each copied once per pass).
// bench/compare-tools.sh builds it and prints its line beside the whole-process times, so that
// both come from the same run under the same load.
//
// Build:  g++ -O2 -std=c++17 -o memcpy_limit memcpy_limit.cpp
// Run:    memcpy_limit        prints "cache G main G" in GB/s, the best of a few passes each

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Bytes per second of memcpy between two buffers of `size` bytes, best of `passes`, each pass
// copying at least `per_pass` bytes.
double copy_rate(std::size_t size, std::size_t per_pass, int passes) {
    std::vector<std::uint8_t> from(size, 1);
    std::vector<std::uint8_t> to(size, 2);  // written once, so no pass pays for page faults
    const std::size_t copies = std::max<std::size_t>(1, per_pass / size);
    double best = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < copies; ++i) {
            std::memcpy(to.data(), from.data(), size);
            // Keeps the copies from being merged or dropped.
            asm volatile("" : : "r"(to.data()) : "memory");
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::max(best, static_cast<double>(size * copies) / took.count());
    }
    return best;
}

}  // namespace

int main() {
    constexpr std::size_t kCacheBlock = std::size_t{256} << 10;
    constexpr std::size_t kMainBlock = std::size_t{512} << 20;
    const double cache = copy_rate(kCacheBlock, std::size_t{4} << 30, 5);
    const double main_memory = copy_rate(kMainBlock, kMainBlock, 5);
    std::printf("cache %.1f main %.1f\n", cache / 1e9, main_memory / 1e9);
    return 0;
}
