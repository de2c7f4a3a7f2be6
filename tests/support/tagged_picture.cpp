/*
 * Fills pictures with bytes computed from frame, plane, line and position, and checks output lines
 * by computing the same bytes again. tagged_picture and matches both go through tag_byte, so no
 * reference picture has to be kept. When a line does not match, line_holds searches the source
 * frames for the line it holds instead.
 */
#include "tests/support/tagged_picture.h"

#include <algorithm>
#include <sstream>

namespace frc::test {

std::uint8_t tag_byte(std::uint32_t frame, std::uint32_t plane, std::uint32_t line,
                      std::uint32_t x) {
    // The added constants keep plane, line and x from contributing a zero term at index 0.
    // Multiplication binds tighter than ^, so each index is scaled before the terms are mixed.
    std::uint32_t h = frame * 0x9E3779B1u ^ (plane + 1) * 0x85EBCA77u ^ (line + 7) * 0xC2B2AE3Du ^
                      (x + 3) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<std::uint8_t>(h >> 24);
}

std::vector<std::uint8_t> tagged_picture(const PictureDesc& desc, std::uint32_t frame) {
    const PictureGeometry geometry = picture_geometry(desc);
    // Bytes that no line owns, such as padding between lines, keep 0xEE.
    std::vector<std::uint8_t> block(geometry.size, 0xEE);
    for (std::uint32_t p = 0; p < geometry.map.plane_count; ++p) {
        const PlaneLines& plane = geometry.map.plane[p];
        for (std::uint32_t l = 0; l < plane.lines; ++l) {
            std::uint8_t* row = block.data() + plane.first + plane.step * l;
            for (std::uint32_t x = 0; x < plane.bytes; ++x) row[x] = tag_byte(frame, p, l, x);
        }
    }
    return block;
}

namespace {

bool matches(const std::uint8_t* row, std::uint32_t bytes, std::uint32_t frame, std::uint32_t plane,
             std::uint32_t line) {
    for (std::uint32_t x = 0; x < bytes; ++x) {
        if (row[x] != tag_byte(frame, plane, line, x)) return false;
    }
    return true;
}

}  // namespace

testing::AssertionResult line_holds(const PictureDesc& desc, const std::vector<std::uint8_t>& block,
                                    std::uint32_t plane, std::uint32_t line, LineSource expected,
                                    const PictureDesc& source, std::uint32_t frames) {
    const PictureGeometry out = picture_geometry(desc);
    const PictureGeometry in = picture_geometry(source);
    // Checked before any line is addressed, since the offsets below assume a block of this size.
    // Plane and line are not checked; the caller must pass ones that exist.
    if (block.size() != out.size) {
        return testing::AssertionFailure()
               << "picture of " << block.size() << " bytes, expected " << out.size;
    }
    const PlaneLines& o = out.map.plane[plane];
    // Input and output may own different numbers of bytes per line, so only the shorter length is
    // compared.
    const std::uint32_t bytes = std::min(o.bytes, in.map.plane[plane].bytes);
    const std::uint8_t* row = block.data() + o.first + o.step * line;
    if (matches(row, bytes, expected.frame, plane, expected.line)) {
        return testing::AssertionSuccess();
    }
    std::ostringstream found;
    found << "plane " << plane << " line " << line << ": expected frame " << expected.frame
          << " line " << expected.line << ", found ";
    // Frames are tried from 0 upwards and the first match is named.
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::uint32_t l = 0; l < in.map.plane[plane].lines; ++l) {
            if (matches(row, bytes, f, plane, l)) {
                found << "frame " << f << " line " << l;
                return testing::AssertionFailure() << found.str();
            }
        }
    }
    // 0xA5 is the fill value of RecordingStream; only the first byte is looked at, after no source
    // line has matched.
    found << (row[0] == 0xA5 ? "an untouched line" : "bytes of no source line");
    return testing::AssertionFailure() << found.str();
}

}  // namespace frc::test
