#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "picture/picture_layout.h"
#include "picture/picture_map.h"

namespace frc::test {

inline constexpr std::uint8_t kUntouchedByte = 0xA5;

// A heap block holding a picture between two runs of sentinel bytes, so that a write outside
// the picture shows even without a sanitizer. The picture bytes start as kUntouchedByte.
class GuardedBlock {
  public:
    static constexpr std::size_t kGuard = 256;
    static constexpr std::uint8_t kSentinel = 0x3C;

    explicit GuardedBlock(std::size_t size);
    std::uint8_t* data() { return bytes_.get() + kGuard; }
    const std::uint8_t* data() const { return bytes_.get() + kGuard; }
    std::size_t size() const { return size_; }
    testing::AssertionResult guards_intact() const;

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_;
};

// A picture addressed the way the copy routines take it: line 0 of plane 0 and the signed
// offsets of its layout. `low` is where the lowest line of any plane begins relative to line 0,
// `size` the bytes from there to the end of the highest line.
struct LineZeroPicture {
    PictureLayout layout;
    PictureMap map;  // from line 0
    std::ptrdiff_t low;
    std::size_t size;
};

// The layout of the arguments, which must be accepted, and the span its lines cover.
LineZeroPicture line_zero_picture(std::uint32_t width, std::uint32_t height, std::uint32_t fourcc,
                                  std::int32_t stride);

// Whether two lines of the map (of any planes) share a byte.
bool lines_overlap(const PictureMap& map);

// Writes the tag of every line a map describes: all bytes the line owns.
void tag_lines(std::uint8_t* origin, const PictureMap& map, std::uint32_t frame);

// What a destination block should hold after a copy: kUntouchedByte everywhere, except where a
// line was given the first `bytes` bytes of a tagged source line.
class ExpectedPicture {
  public:
    ExpectedPicture(std::size_t size, std::ptrdiff_t origin, const PictureMap& map);
    void put(std::uint32_t plane, std::uint32_t line, std::uint32_t bytes, std::uint32_t frame,
             std::uint32_t source_line);
    // Compares the whole block; on a mismatch names the byte, its line and what the line holds.
    testing::AssertionResult matches(const std::uint8_t* block) const;

  private:
    std::vector<std::uint8_t> bytes_;
    std::ptrdiff_t origin_;
    PictureMap map_;
};

}  // namespace frc::test
