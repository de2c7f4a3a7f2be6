#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engines/picture_desc.h"

namespace frc::test {

// Pictures whose bytes name their frame, plane and line, so that a wrong output line can be
// decoded into "frame 3, plane 0, line 17" instead of a byte mismatch.
std::uint8_t tag_byte(std::uint32_t frame, std::uint32_t plane, std::uint32_t line,
                      std::uint32_t x);

// A block of picture_size(desc) bytes holding frame `frame`: every byte a line owns carries the
// tag of that line, whatever the storage order.
std::vector<std::uint8_t> tagged_picture(const PictureDesc& desc, std::uint32_t frame);

// A source line expected at one output line.
struct LineSource {
    std::uint32_t frame;
    std::uint32_t line;  // line number within the plane, counted from the top
};

// Checks that line `line` of plane `plane` of the output picture `block` (described by `desc`)
// holds line `expected.line` of frame `expected.frame`, comparing the bytes both lines own. On a
// mismatch it names what the line holds instead (searching frames up to `frames`).
testing::AssertionResult line_holds(const PictureDesc& desc, const std::vector<std::uint8_t>& block,
                                    std::uint32_t plane, std::uint32_t line, LineSource expected,
                                    const PictureDesc& source, std::uint32_t frames = 16);

}  // namespace frc::test
