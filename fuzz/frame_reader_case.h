#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"

namespace frc::fuzz {

// One input of the frame reader fuzzer: how the bytes reach the reader, then the bytes.
struct FrameReaderCase {
    std::uint8_t flags = 0;
    // The lengths that successive reads of a cut source return, in turn: 0 returns all that was
    // asked for, any other value at most that many bytes.
    std::uint8_t cuts[8] = {};
    std::uint16_t raw_frame_size = 0;  // with kRawFrames; 0 reads as 1
    std::string stream;
};

enum FrameReaderFlags : std::uint8_t {
    kCutReads = 1,   // through a source whose reads return `cuts`, as a pipe does; else a file
    kRawFrames = 2,  // headerless frames of `raw_frame_size` bytes; else YUV4MPEG2
    // Bits 2 to 4: how many frames are skipped (FrameReader::skip) before the first is read.
    kSkipShift = 2,
    kSkipMask = 7,
};

inline FrameReaderCase decode_frame_reader_case(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    FrameReaderCase c;
    c.flags = in.byte();
    for (std::uint8_t& cut : c.cuts) cut = in.byte();
    c.raw_frame_size = in.take<std::uint16_t>();
    constexpr std::size_t kFixed = 1 + sizeof c.cuts + sizeof c.raw_frame_size;
    if (size > kFixed) c.stream.assign(reinterpret_cast<const char*>(data) + kFixed, size - kFixed);
    return c;
}

inline void encode_frame_reader_case(FuzzOutput& out, const FrameReaderCase& c) {
    out.byte(c.flags);
    for (const std::uint8_t cut : c.cuts) out.byte(cut);
    out.put(c.raw_frame_size);
    for (const char byte : c.stream) out.byte(static_cast<std::uint8_t>(byte));
}

}  // namespace frc::fuzz
