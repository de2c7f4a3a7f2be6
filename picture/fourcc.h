#pragma once

#include <cstdint>

namespace frc {

// A FourCC holds its first character in the lowest byte; codes compare as whole values, so case
// and a leading space matter.
constexpr std::uint32_t fourcc(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

static_assert(fourcc("YUY2") == 0x32595559u);
static_assert(fourcc("v210") == 0x30313276u);
static_assert(fourcc(" Y10") == 0x30315920u);

}  // namespace frc
