#pragma once

#include <cstdint>

namespace frc::bench {

// A picture size and format that every case is run at.
struct BenchFormat {
    const char* name;
    std::uint32_t fourcc;
    std::int32_t width;
    std::int32_t height;
};

// Plane-0 stride of the format's default layout, and the bytes of one picture at that stride.
std::int32_t default_stride(const BenchFormat& format);
std::uint32_t frame_bytes(const BenchFormat& format);

// Distinct input pictures that the cases cycle through, so that input comes from memory rather
// than from the cache, as it does from a decoder; and output pictures the host reuses, so that
// page faults of fresh memory are not what is measured.
inline constexpr int kInputPictures = 8;
inline constexpr int kOutputPictures = 4;

void register_copy_cases(const BenchFormat& format);
void register_interface_cases(const BenchFormat& format);

}  // namespace frc::bench
