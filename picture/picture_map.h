#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/picture_layout.h"

namespace frc {

// Where the lines of one plane lie, measured from an origin address.
struct PlaneLines {
    std::ptrdiff_t first;  // byte distance from the origin to line 0 (the top line)
    std::ptrdiff_t step;   // from one line to the next; negative when stored last line first
    std::uint32_t lines;   // line count
    std::uint32_t bytes;   // bytes a line owns: |stride|, half of it for shared chroma lines
};

// Every plane of one picture. The copy routines work only from maps, so a map is all that
// distinguishes top-down from bottom-up storage or one stride from another.
struct PictureMap {
    std::uint32_t plane_count;
    PlaneLines plane[kMaxPlanes];
};

// The planes of `layout` measured from line 0 of plane 0: plane i starts at offset[i] and
// steps by stride[i], whatever the sign of the stride.
PictureMap map_from_line0(const PictureLayout& layout);

// The planes of a picture held in a block of top_down.frame_size bytes, measured from the block
// start. `top_down` is the layout of the positive stride. Stored last line first, the block
// holds the rows of the top-down picture in reverse order, each row's bytes unchanged: a row at
// [a, a + len) of the top-down picture lies at [n - a - len, n - a). Where every plane has the
// stride of plane 0 this is the plain mirror image (line 0 at n - stride, offsets negated);
// elsewhere it keeps every line inside the block where the mirror image would not.
PictureMap map_in_block(const PictureLayout& top_down, bool bottom_up);

}  // namespace frc
