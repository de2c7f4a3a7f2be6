/*
 * Draws numbered test pictures in planar 4:2:0, using one buffer that the constructor sizes and
 * every render overwrites. A render first paints the whole picture with colour bars shifted by the
 * frame number, then lays a box with that number over the middle. Both steps work out the plane
 * positions from the same format: luma, then u, then v, with no padding between lines.
 */
#include "frc/demo_clip.h"

#include <algorithm>
#include <string>

#include "picture/fourcc.h"

namespace frc::tool {

using frontend::input_layout;

namespace {

struct Yuv {
    std::uint8_t y, u, v;
};

// The eight 75% colour bars in BT.601 studio range: white, yellow, cyan, green, magenta, red,
// blue, black.
constexpr Yuv kBars[] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                         {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};
// Must match the number of entries in kBars, since bar_at yields indices up to kBarCount - 1.
constexpr int kBarCount = 8;
constexpr std::uint8_t kInk = 235;
constexpr std::uint8_t kPaper = 16;
constexpr std::uint8_t kNeutral = 128;

// Digits of 5 x 7 cells, one row per byte, the leftmost cell in bit 4.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr std::uint8_t kGlyphs[10][kGlyphHeight] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// The bars move by this fraction of the picture width per frame, so a repeated or dropped frame
// shows as a jerk.
constexpr int kFramesPerCrossing = 96;

}  // namespace

DemoClip::DemoClip(std::int32_t width, std::int32_t height) {
    format_.fourcc = fourcc("I420");
    format_.width = width;
    format_.height = height;
    // The layout is computed from the fields set above. The buffer is not resized afterwards, so
    // the pointer render returns stays the same while its contents change.
    frame_size_ = input_layout(format_).frame_size;
    picture_.resize(static_cast<std::size_t>(frame_size_));
}

void DemoClip::draw_bars(std::int64_t frame) {
    const std::int64_t width = format_.width;
    // Taking the remainder first keeps the shift below the width however large the frame number
    // is. At width 320, frame 24 gives 24 * 320 / 96 = 80, so column 0 shows bar 80 * 8 / 320 = 2
    // and the bars travel left; frame 96 is back at 0.
    const std::int64_t shift = frame % kFramesPerCrossing * width / kFramesPerCrossing;
    const auto bar_at = [&](std::int64_t x) {
        return kBars[(x + shift) % width * kBarCount / width];
    };
    std::uint8_t* luma = picture_.data();
    for (std::int64_t x = 0; x < width; ++x) luma[x] = bar_at(x).y;
    for (std::int32_t line = 1; line < format_.height; ++line) {
        std::copy_n(luma, width, luma + line * width);
    }
    const std::int64_t chroma_width = width / 2;
    const std::int64_t chroma_lines = format_.height / 2;
    std::uint8_t* u = luma + width * format_.height;
    std::uint8_t* v = u + chroma_width * chroma_lines;
    for (std::int64_t x = 0; x < chroma_width; ++x) {
        // A chroma sample spans two luma columns and takes its colour from the left one.
        u[x] = bar_at(2 * x).u;
        v[x] = bar_at(2 * x).v;
    }
    for (std::int64_t line = 1; line < chroma_lines; ++line) {
        std::copy_n(u, chroma_width, u + line * chroma_width);
        std::copy_n(v, chroma_width, v + line * chroma_width);
    }
}

void DemoClip::draw_number(std::int64_t frame) {
    const std::string digits = std::to_string(frame);
    const int count = static_cast<int>(digits.size());
    // Cells as large as the height allows, then narrowed until the number fits with a border.
    int cell = std::max(1, format_.height / (2 * kGlyphHeight));
    while (cell > 1 && (count * (kGlyphWidth + 1) + 1) * cell > format_.width) --cell;
    // Each digit takes a blank column plus its five, and one more blank closes the row. At 320 x
    // 240, "123" starts with cell 17, but 19 * 17 = 323 is too wide, so cell 16 gives a box of 304
    // x 144. A number too wide even at cell 1 is cut off at the right.
    const int box_width = std::min(format_.width, (count * (kGlyphWidth + 1) + 1) * cell);
    const int box_height = std::min(format_.height, (kGlyphHeight + 2) * cell);
    // Even corners keep the box on whole chroma samples.
    const int left = (format_.width - box_width) / 2 & ~1;
    const int top = (format_.height - box_height) / 2 & ~1;
    const std::int64_t width = format_.width;
    std::uint8_t* luma = picture_.data();
    std::uint8_t* u = luma + width * format_.height;
    std::uint8_t* v = u + (width / 2) * (format_.height / 2);
    for (int y = top; y < top + box_height; ++y) {
        for (int x = left; x < left + box_width; ++x) {
            const int column = (x - left) / cell;
            // Row -1 and row kGlyphHeight are the blank border above and below the digits, just as
            // cell_x -1 is the gap before a digit.
            const int row = (y - top) / cell - 1;
            const int glyph = column / (kGlyphWidth + 1);
            const int cell_x = column % (kGlyphWidth + 1) - 1;
            bool ink = false;
            if (glyph < count && row >= 0 && row < kGlyphHeight && cell_x >= 0) {
                ink = (kGlyphs[digits[glyph] - '0'][row] >> (kGlyphWidth - 1 - cell_x) & 1) != 0;
            }
            luma[y * width + x] = ink ? kInk : kPaper;
        }
    }
    for (int y = top / 2; y < (top + box_height) / 2; ++y) {
        std::fill_n(u + y * (width / 2) + left / 2, box_width / 2, kNeutral);
        std::fill_n(v + y * (width / 2) + left / 2, box_width / 2, kNeutral);
    }
}

const std::uint8_t* DemoClip::render(std::int64_t frame) {
    // The bars must come first: they repaint every line and so erase the previous frame's number.
    draw_bars(frame);
    draw_number(frame);
    return picture_.data();
}

}  // namespace frc::tool
