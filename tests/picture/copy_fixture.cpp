#include "tests/picture/copy_fixture.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

#include "tests/support/tagged_picture.h"

namespace frc::test {

// new[] leaves the bytes uninitialised; the three fills below cover the whole allocation of size +
// 2 * kGuard bytes between them.
GuardedBlock::GuardedBlock(std::size_t size)
    : bytes_(new std::uint8_t[size + 2 * kGuard]), size_(size) {
    std::memset(bytes_.get(), kSentinel, kGuard);
    std::memset(bytes_.get() + kGuard, kUntouchedByte, size);
    std::memset(bytes_.get() + kGuard + size, kSentinel, kGuard);
}

testing::AssertionResult GuardedBlock::guards_intact() const {
    // The front guard is scanned from its far end, so i = 0 reports a write 256 bytes before the
    // picture and i = 255 one byte before it.
    for (std::size_t i = 0; i < kGuard; ++i) {
        if (bytes_[i] != kSentinel) {
            return testing::AssertionFailure() << "written " << kGuard - i << " bytes before";
        }
        if (bytes_[kGuard + size_ + i] != kSentinel) {
            return testing::AssertionFailure() << "written " << i << " bytes past the end";
        }
    }
    return testing::AssertionSuccess();
}

LineZeroPicture line_zero_picture(std::uint32_t width, std::uint32_t height, std::uint32_t fourcc,
                                  std::int32_t stride) {
    // EXPECT_EQ rather than ASSERT_EQ, because the fatal form can only be used in a function
    // returning void.
    LineZeroPicture picture{};
    EXPECT_EQ(get_picture_layout(&picture.layout, width, height, fourcc, stride), 0);
    picture.map = map_from_line0(picture.layout);
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = 0;
    for (std::uint32_t p = 0; p < picture.map.plane_count; ++p) {
        const PlaneLines& plane = picture.map.plane[p];
        // For a negative step the last line is the lowest, so both ends of the plane enter the
        // minimum and maximum. One plane with first 0, step -4 and 4 lines of 4 bytes gives last =
        // -12, low = -12, high = 4 and a size of 16. A plane needs at least one line here.
        const std::ptrdiff_t last = plane.first + plane.step * (plane.lines - 1);
        low = std::min({low, plane.first, last});
        high = std::max({high, plane.first + plane.bytes, last + plane.bytes});
    }
    picture.low = low;
    picture.size = static_cast<std::size_t>(high - low);
    return picture;
}

bool lines_overlap(const PictureMap& map) {
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> spans;
    for (std::uint32_t p = 0; p < map.plane_count; ++p) {
        const PlaneLines& plane = map.plane[p];
        for (std::uint32_t l = 0; l < plane.lines; ++l) {
            const std::ptrdiff_t start = plane.first + plane.step * l;
            // A line without bytes owns nothing; kept as an empty span inside another line, it
            // would count as an overlap.
            if (plane.bytes > 0) spans.emplace_back(start, start + plane.bytes);
        }
    }
    // Once the spans are sorted by start, any overlap shows up between two neighbours, so one pass
    // is enough. The ends are exclusive: 0 to 4 followed by 4 to 8 does not overlap.
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first < spans[i - 1].second) return true;
    }
    return false;
}

void tag_lines(std::uint8_t* origin, const PictureMap& map, std::uint32_t frame) {
    for (std::uint32_t p = 0; p < map.plane_count; ++p) {
        const PlaneLines& plane = map.plane[p];
        for (std::uint32_t l = 0; l < plane.lines; ++l) {
            std::uint8_t* row = origin + plane.first + plane.step * l;
            for (std::uint32_t x = 0; x < plane.bytes; ++x) row[x] = tag_byte(frame, p, l, x);
        }
    }
}

ExpectedPicture::ExpectedPicture(std::size_t size, std::ptrdiff_t origin, const PictureMap& map)
    : bytes_(size, kUntouchedByte), origin_(origin), map_(map) {}

void ExpectedPicture::put(std::uint32_t plane, std::uint32_t line, std::uint32_t bytes,
                          std::uint32_t frame, std::uint32_t source_line) {
    const PlaneLines& lines = map_.plane[plane];
    const std::ptrdiff_t start = origin_ + lines.first + lines.step * line;
    for (std::uint32_t x = 0; x < bytes; ++x) {
        // at() checks the range: a position before the block turns into a huge index and throws,
        // as does one past the end.
        bytes_.at(static_cast<std::size_t>(start + x)) = tag_byte(frame, plane, source_line, x);
    }
}

namespace {

// Which source line a destination line holds, judged by its first bytes.
std::string what_line_holds(const std::uint8_t* row, std::uint32_t bytes, std::uint32_t plane) {
    const std::uint32_t n = std::min<std::uint32_t>(bytes, 16);
    if (n == 0) return "nothing";
    bool untouched = true;
    for (std::uint32_t x = 0; x < n; ++x) untouched = untouched && row[x] == kUntouchedByte;
    if (untouched) return "untouched bytes";
    for (std::uint32_t frame = 0; frame < 8; ++frame) {
        for (std::uint32_t line = 0; line < 4096; ++line) {
            bool same = true;
            for (std::uint32_t x = 0; x < n && same; ++x) {
                same = row[x] == tag_byte(frame, plane, line, x);
            }
            if (same) {
                std::ostringstream out;
                out << "frame " << frame << " line " << line;
                return out.str();
            }
        }
    }
    return "bytes of no source line";
}

}  // namespace

testing::AssertionResult ExpectedPicture::matches(const std::uint8_t* block) const {
    // The block must hold at least as many bytes as the model, since mismatch takes no end for it.
    const auto mismatch = std::mismatch(bytes_.begin(), bytes_.end(), block);
    if (mismatch.first == bytes_.end()) return testing::AssertionSuccess();
    const auto at = static_cast<std::ptrdiff_t>(mismatch.first - bytes_.begin());
    std::ostringstream out;
    // The braces widen each byte to int, which prints as a number rather than a character;
    // std::dec is needed because std::hex stays in force on the stream.
    out << "byte " << at << ": expected 0x" << std::hex << int{*mismatch.first} << ", found 0x"
        << int{*mismatch.second} << std::dec;
    for (std::uint32_t p = 0; p < map_.plane_count; ++p) {
        const PlaneLines& plane = map_.plane[p];
        for (std::uint32_t l = 0; l < plane.lines; ++l) {
            const std::ptrdiff_t start = origin_ + plane.first + plane.step * l;
            if (at < start || at >= start + plane.bytes) continue;
            out << " (plane " << p << " line " << l << " byte " << at - start << "; the line holds "
                << what_line_holds(block + start, plane.bytes, p) << ", expected "
                << what_line_holds(bytes_.data() + start, plane.bytes, p) << ")";
            return testing::AssertionFailure() << out.str();
        }
    }
    // The byte belongs to no line, so the model holds kUntouchedByte there and the copy wrote into
    // padding or a gap.
    return testing::AssertionFailure() << out.str() << " (outside every line)";
}

}  // namespace frc::test
