// The layout computation and the copy routines under any width, height, code and stride.
//
// Each input names a picture and two strides. The fuzzer checks the layout's invariants for
// both strides, their mirror images and the default, then copies between pictures held in heap
// blocks of exactly frame_size bytes, so that one byte outside is a sanitizer report, and
// compares every destination byte with a second, deliberately plain computation made here from
// the top-down layout: a picture stored last line first holds the rows of the top-down picture
// in reverse order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/layout_copy_case.h"
#include "picture/fourcc.h"
#include "picture/fourcc_info.h"
#include "picture/picture_copy.h"
#include "picture/picture_layout.h"
#include "picture/picture_map.h"

namespace frc::fuzz {
namespace {

// Pictures above this size have their layouts checked but are not copied: the copies would
// only repeat the same lines more often.
constexpr std::int64_t kMaxCopiedPicture = std::int64_t{1} << 18;

constexpr std::uint8_t kUntouched = 0xA5;

bool layout_is_zero(const PictureLayout& layout) {
    const PictureLayout zero{};
    return std::memcmp(&layout, &zero, sizeof layout) == 0;
}

bool shared_chroma_lines(std::uint32_t code) {
    return code == fourcc("IMC2") || code == fourcc("IMC4");
}

std::int64_t magnitude(std::int64_t v) {
    return v < 0 ? -v : v;
}

// The bytes that line `line` of plane `plane` owns.
std::int64_t line_bytes(const PictureLayout& layout, std::uint32_t plane) {
    const std::int64_t bytes = magnitude(layout.stride[plane]);
    return shared_chroma_lines(layout.fourcc) && plane > 0 ? bytes / 2 : bytes;
}

// Where a line lies in the block of a top-down picture: its plane's offset plus whole strides.
std::int64_t top_down_line(const PictureLayout& top_down, std::uint32_t plane, std::int64_t line) {
    return top_down.offset[plane] + line * top_down.stride[plane];
}

// Where the same line lies in a block stored last line first: every row of the top-down
// picture reversed in order with its bytes kept. The chroma planes of "IMC2" and "IMC4" share
// their rows, so a line of plane 2 is the second half of a row of plane 1.
std::int64_t bottom_up_line(const PictureLayout& top_down, std::uint32_t plane, std::int64_t line) {
    const std::int64_t n = top_down.frame_size;
    const bool shared = shared_chroma_lines(top_down.fourcc) && plane > 0;
    const std::int64_t row_len = top_down.stride[plane];
    const std::int64_t row_base = (shared ? top_down.offset[1] : top_down.offset[plane]);
    const std::int64_t within = top_down.offset[plane] - row_base;
    return n - (row_base + line * row_len) - row_len + within;
}

// Where a line lies when the picture is addressed as the copy requests do: line 0 of plane 0 at
// the block start for a positive stride, at the last |stride| bytes for a negative one, and
// every plane at its signed offset and step from there.
std::int64_t signed_line(const PictureLayout& layout, std::uint32_t plane, std::int64_t line) {
    const std::int64_t line0 = layout.stride[0] > 0 ? 0 : layout.frame_size + layout.stride[0];
    return line0 + layout.offset[plane] + line * layout.stride[plane];
}

enum class Addressing { kTopDown, kBottomUp, kSigned };

std::int64_t line_at(const PictureLayout& layout, Addressing how, std::uint32_t plane,
                     std::int64_t line) {
    switch (how) {
        case Addressing::kTopDown:
            return top_down_line(layout, plane, line);
        case Addressing::kBottomUp:
            return bottom_up_line(layout, plane, line);
        case Addressing::kSigned:
            return signed_line(layout, plane, line);
    }
    return 0;
}

// Whether every line of every plane lies inside the block and no two lines share a byte. A map
// used by the engines must always pass; the signed addressing of some bottom-up formats does
// not, and those are not copied that way.
bool lines_fit_block(const PictureLayout& layout, Addressing how) {
    const std::int64_t n = layout.frame_size;
    std::vector<bool> owned(static_cast<std::size_t>(n), false);
    for (std::uint32_t p = 0; p < layout.plane_count; ++p) {
        const std::int64_t bytes = line_bytes(layout, p);
        for (std::int64_t l = 0; l < layout.plane_height[p]; ++l) {
            const std::int64_t at = line_at(layout, how, p, l);
            if (at < 0 || at + bytes > n) return false;
            for (std::int64_t b = at; b < at + bytes; ++b) {
                if (owned[static_cast<std::size_t>(b)]) return false;
                owned[static_cast<std::size_t>(b)] = true;
            }
        }
    }
    return true;
}

// The same check without walking every byte, for layouts too large to copy: lines of a plane
// are evenly spaced, so the first and the last decide.
void check_top_down_bounds(const PictureLayout& layout) {
    std::int64_t previous_offset = 0;
    for (std::uint32_t p = 0; p < layout.plane_count; ++p) {
        check(layout.offset[p] >= previous_offset, "offsets decrease for a positive stride");
        previous_offset = layout.offset[p];
        const std::int64_t lines = layout.plane_height[p];
        check(lines >= 1, "a plane without lines");
        const std::int64_t last = top_down_line(layout, p, lines - 1);
        check(layout.offset[p] >= 0 && last + line_bytes(layout, p) <= layout.frame_size,
              "a line of the top-down layout outside frame_size");
    }
}

// One get_picture_layout call with every invariant of its result. Returns the result code.
int checked_layout(PictureLayout& layout, std::uint32_t width, std::uint32_t height,
                   std::uint32_t code, std::int32_t stride) {
    std::memset(&layout, 0x5A, sizeof layout);
    const int result = get_picture_layout(&layout, width, height, code, stride);
    if (result != 0) {
        check(result == 1, "a layout failure other than 1");
        check(layout_is_zero(layout), "a failed layout left fields set");
        return result;
    }
    check(width != 0 && height != 0, "a layout of an empty picture");
    check(find_fourcc_info(code) != nullptr, "a layout of a code outside the table");
    check(layout.width == width && layout.height == height && layout.fourcc == code,
          "the layout does not repeat its arguments");
    check(layout.plane_count >= 1 && layout.plane_count <= kMaxPlanes, "plane count out of range");
    for (std::uint32_t p = layout.plane_count; p < kMaxPlanes; ++p) {
        check(layout.stride[p] == 0 && layout.offset[p] == 0 && layout.plane_height[p] == 0 &&
                  layout.plane_width[p] == 0,
              "an entry past the plane count is set");
    }
    check(layout.offset[0] == 0, "plane 0 does not start at line 0");
    check(layout.frame_size >= 1, "an empty picture");
    check(layout.plane_height[0] == height && layout.plane_width[0] == width,
          "plane 0 is not the picture");
    check(layout.stride[0] != 0, "a zero stride");
    if (stride != 0) check(layout.stride[0] == stride, "the given stride was not used");
    check(magnitude(layout.stride[0]) * height <= layout.frame_size,
          "frame_size smaller than the lines of plane 0");
    for (std::uint32_t p = 1; p < layout.plane_count; ++p) {
        // Halving or quartering a stride of a few bytes may leave chroma lines of none.
        check(layout.stride[p] == 0 || (layout.stride[p] < 0) == (layout.stride[0] < 0),
              "a chroma stride of another sign");
    }

    if (layout.stride[0] > 0) {
        check_top_down_bounds(layout);
    }
    // The mirror image: the same picture stored last line first.
    PictureLayout mirror;
    check(get_picture_layout(&mirror, width, height, code, -layout.stride[0]) == 0,
          "the negated stride is refused");
    for (std::uint32_t p = 0; p < kMaxPlanes; ++p) {
        check(mirror.stride[p] == -layout.stride[p] && mirror.offset[p] == -layout.offset[p] &&
                  mirror.plane_height[p] == layout.plane_height[p] &&
                  mirror.plane_width[p] == layout.plane_width[p],
              "the negated stride is not the mirror image");
    }
    check(mirror.frame_size == layout.frame_size, "the mirror image has another size");
    // The default stride is a stride like any other.
    if (stride == 0) {
        PictureLayout again;
        check(get_picture_layout(&again, width, height, code, layout.stride[0]) == 0 &&
                  std::memcmp(&again, &layout, sizeof layout) == 0,
              "the default stride given explicitly makes another layout");
    }
    return 0;
}

std::uint8_t pattern_byte(std::uint32_t picture, std::size_t at) {
    std::uint32_t h = static_cast<std::uint32_t>(at) * 0x9E3779B1u ^ (picture + 1) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return static_cast<std::uint8_t>(h >> 24);
}

// A picture block of exactly `size` bytes on the heap, so that ASan sees either end.
struct Block {
    explicit Block(std::int64_t size, std::uint32_t picture)
        : bytes(new std::uint8_t[static_cast<std::size_t>(size)]),
          size(static_cast<std::size_t>(size)) {
        for (std::size_t i = 0; i < this->size; ++i) {
            bytes[i] = picture == 0 ? kUntouched : pattern_byte(picture, i);
        }
    }
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size;
};

// One side of a copy: the layout that addresses it and how.
struct Side {
    const PictureLayout& layout;
    Addressing how;
};

// What the destination must hold after copying source lines onto it: each destination line
// gets the first min(own, source) bytes of the source line chosen by `source_line`, which
// answers the source (0 for A, 1 for B) and line, or -1 for a line that keeps its bytes.
template <class SourceLine>
std::vector<std::uint8_t> expected_copy(const Block& dst, Side d, const Block& a, const Block& b,
                                        Side s, SourceLine source_line) {
    std::vector<std::uint8_t> expected(dst.bytes.get(), dst.bytes.get() + dst.size);
    for (std::uint32_t p = 0; p < d.layout.plane_count; ++p) {
        const std::int64_t bytes = std::min(line_bytes(d.layout, p), line_bytes(s.layout, p));
        for (std::int64_t l = 0; l < d.layout.plane_height[p]; ++l) {
            int which = 0;
            const std::int64_t from = source_line(p, l, which);
            if (from < 0) continue;
            const std::uint8_t* src = (which == 0 ? a : b).bytes.get();
            std::memcpy(expected.data() + line_at(d.layout, d.how, p, l),
                        src + line_at(s.layout, s.how, p, from), static_cast<std::size_t>(bytes));
        }
    }
    return expected;
}

void check_holds(const Block& dst, const std::vector<std::uint8_t>& expected, const char* what) {
    check(std::memcmp(dst.bytes.get(), expected.data(), dst.size) == 0, what);
}

// The field rule: destination line 2j from line first_a + 2j of A, line 2j + 1 from line
// first_b + 2j of B, while the destination line is inside the plane and A's line exists.
std::int64_t field_source(std::int64_t line, std::int64_t lines, std::uint32_t first_a,
                          std::uint32_t first_b, int& which) {
    if (first_a >= lines) return -1;
    const std::int64_t passes = ((lines - first_a - 1) >> 1) + 1;
    const std::int64_t j = line / 2;
    if (j >= passes) return -1;
    which = line % 2;
    return which == 0 ? first_a + 2 * j : first_b + 2 * j;
}

// The engines' copies: both pictures addressed through map_in_block, with a positive stride and
// a line order flag.
void check_engine_copies(const LayoutCopyCase& c, const PictureLayout& src_td,
                         const PictureLayout& dst_td, std::uint32_t first_a,
                         std::uint32_t first_b) {
    const bool src_bottom_up = (c.flags & kSrcBottomUp) != 0;
    const bool dst_bottom_up = (c.flags & kDstBottomUp) != 0;
    const Side s{src_td, src_bottom_up ? Addressing::kBottomUp : Addressing::kTopDown};
    const Side d{dst_td, dst_bottom_up ? Addressing::kBottomUp : Addressing::kTopDown};
    check(lines_fit_block(src_td, s.how), "a source line outside its block or overlapping");
    check(lines_fit_block(dst_td, d.how), "a destination line outside its block or overlapping");

    const PictureMap src_map = map_in_block(src_td, src_bottom_up);
    const PictureMap dst_map = map_in_block(dst_td, dst_bottom_up);
    const Block a(src_td.frame_size, 1);
    const Block b(src_td.frame_size, 2);
    {
        const Block dst(dst_td.frame_size, 0);
        const auto expected =
            expected_copy(dst, d, a, a, s, [](std::uint32_t, std::int64_t l, int&) { return l; });
        copy_planes(dst.bytes.get(), dst_map, a.bytes.get(), src_map);
        check_holds(dst, expected, "copy_planes wrote other bytes than the lines it copies");
    }
    {
        const Block dst(dst_td.frame_size, 0);
        const Block& second = (c.flags & kSameSource) != 0 ? a : b;
        const auto expected =
            expected_copy(dst, d, a, second, s, [&](std::uint32_t p, std::int64_t l, int& which) {
                return field_source(l, dst_td.plane_height[p], first_a, first_b, which);
            });
        copy_field_planes(dst.bytes.get(), dst_map, a.bytes.get(), second.bytes.get(), src_map,
                          first_a, first_b);
        check_holds(dst, expected, "copy_field_planes wrote other bytes than its fields");
    }
}

// The request-level routines, addressed from line 0 with signed strides. For a negative stride
// of a format whose planes do not all have the stride of plane 0, this addressing leaves the
// block; the engines never use it so, and neither does this check.
void check_signed_copies(const LayoutCopyCase& c, const PictureLayout& src_l,
                         const PictureLayout& dst_l, std::uint32_t code, std::uint32_t first_a,
                         std::uint32_t first_b) {
    if (!lines_fit_block(src_l, Addressing::kSigned) ||
        !lines_fit_block(dst_l, Addressing::kSigned)) {
        return;
    }
    const Side s{src_l, Addressing::kSigned};
    const Side d{dst_l, Addressing::kSigned};
    const auto line0 = [](const Block& block, const PictureLayout& layout) {
        return block.bytes.get() + signed_line(layout, 0, 0);
    };
    const auto width = static_cast<std::int32_t>(c.width);
    const auto height = static_cast<std::int32_t>(c.height);
    const Block a(src_l.frame_size, 3);
    const Block b(src_l.frame_size, 4);
    {
        const Block dst(dst_l.frame_size, 0);
        const auto expected =
            expected_copy(dst, d, a, a, s, [](std::uint32_t, std::int64_t l, int&) { return l; });
        const PictureCopy request{line0(a, src_l),   width, height, c.src_stride,
                                  line0(dst, dst_l), width, height, c.dst_stride};
        check(copy_picture(request, code) == 0, "copy_picture refused a valid picture");
        check_holds(dst, expected, "copy_picture wrote other bytes than the lines it copies");
    }
    {
        const Block dst(dst_l.frame_size, 0);
        const Block& second = (c.flags & kSameSource) != 0 ? a : b;
        const auto expected =
            expected_copy(dst, d, a, second, s, [&](std::uint32_t p, std::int64_t l, int& which) {
                return field_source(l, dst_l.plane_height[p], first_a, first_b, which);
            });
        const FieldCopy request{line0(a, src_l), line0(second, src_l), line0(dst, dst_l), width,
                                height,          c.src_stride,         c.dst_stride};
        check(copy_fields(request, code, first_a, first_b) == 0,
              "copy_fields refused a valid picture");
        check_holds(dst, expected, "copy_fields wrote other bytes than its fields");
    }
}

// A layout that fails makes both routines return nonzero before touching anything: one-byte
// blocks show any access.
void check_refused_copies(const LayoutCopyCase& c, std::uint32_t code, std::uint32_t first_a,
                          std::uint32_t first_b) {
    const Block src(1, 5);
    const Block dst(1, 0);
    const auto width = static_cast<std::int32_t>(c.width);
    const auto height = static_cast<std::int32_t>(c.height);
    const PictureCopy picture{src.bytes.get(), width, height, c.src_stride,
                              dst.bytes.get(), width, height, c.dst_stride};
    check(copy_picture(picture, code) != 0, "copy_picture accepted a picture without layout");
    const FieldCopy fields{src.bytes.get(), src.bytes.get(), dst.bytes.get(), width,
                           height,          c.src_stride,    c.dst_stride};
    check(copy_fields(fields, code, first_a, first_b) != 0,
          "copy_fields accepted a picture without layout");
    check(dst.bytes[0] == kUntouched, "a refused copy wrote");
}

void run(const LayoutCopyCase& c) {
    const auto table = fourcc_table();
    const std::uint32_t code =
        (c.flags & kCodeIsRow) != 0 ? table[c.code % table.size()].fourcc : c.code;
    const std::uint32_t first_a = (c.flags & kFirstLineA) != 0 ? 1 : 0;
    const std::uint32_t first_b = (c.flags & kFirstLineB) != 0 ? 1 : 0;

    PictureLayout src_l;
    PictureLayout dst_l;
    const bool src_ok = checked_layout(src_l, c.width, c.height, code, c.src_stride) == 0;
    const bool dst_ok = checked_layout(dst_l, c.width, c.height, code, c.dst_stride) == 0;
    PictureLayout default_l;
    checked_layout(default_l, c.width, c.height, code, 0);
    if (!src_ok || !dst_ok) {
        check_refused_copies(c, code, first_a, first_b);
        return;
    }
    if (src_l.frame_size > kMaxCopiedPicture || dst_l.frame_size > kMaxCopiedPicture) return;

    // The engines' pictures have positive strides and a line order flag.
    PictureLayout src_td;
    PictureLayout dst_td;
    check(checked_layout(src_td, c.width, c.height, code, std::abs(src_l.stride[0])) == 0 &&
              checked_layout(dst_td, c.width, c.height, code, std::abs(dst_l.stride[0])) == 0,
          "the positive stride is refused");
    check_engine_copies(c, src_td, dst_td, first_a, first_b);
    check_signed_copies(c, src_l, dst_l, code, first_a, first_b);
}

}  // namespace
}  // namespace frc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    frc::fuzz::FuzzInput in(data, size);
    frc::fuzz::run(frc::fuzz::decode_layout_copy_case(in));
    return 0;
}
