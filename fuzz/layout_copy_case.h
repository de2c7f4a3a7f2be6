#pragma once

#include <cstdint>

#include "fuzz/fuzz_support.h"

namespace frc::fuzz {

// One input of the layout and copy fuzzer: a picture size, a code, a stride for each side and
// how the two pictures are stored and combined.
struct LayoutCopyCase {
    std::uint32_t code;  // a raw FourCC, or with kCodeIsRow a row number of the format table
    std::uint32_t width;
    std::uint32_t height;
    std::int32_t src_stride;  // any value: 0 asks for the default, negative for last line first
    std::int32_t dst_stride;
    std::uint8_t flags;
};

enum LayoutCopyFlags : std::uint8_t {
    kCodeIsRow = 1,    // `code` modulo the row count picks a row of the table
    kSrcBottomUp = 2,  // the engines' way: positive stride, rows of the block in reverse order
    kDstBottomUp = 4,
    kFirstLineA = 8,   // the field copy starts source A at line 1
    kFirstLineB = 16,  // and source B at line 1
    kSameSource = 32,  // the field copy takes both fields from one picture
};

inline LayoutCopyCase decode_layout_copy_case(FuzzInput& in) {
    LayoutCopyCase c;
    c.code = in.take<std::uint32_t>();
    c.width = in.take<std::uint32_t>();
    c.height = in.take<std::uint32_t>();
    c.src_stride = in.take<std::int32_t>();
    c.dst_stride = in.take<std::int32_t>();
    c.flags = in.byte();
    return c;
}

inline void encode_layout_copy_case(FuzzOutput& out, const LayoutCopyCase& c) {
    out.put(c.code);
    out.put(c.width);
    out.put(c.height);
    out.put(c.src_stride);
    out.put(c.dst_stride);
    out.byte(c.flags);
}

}  // namespace frc::fuzz
