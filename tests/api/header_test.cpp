// The records cross the library boundary: their byte layouts are pinned here, once as a C++
// compiler sees the header and once as a strict C99 compiler does (header_c99.c).

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "bk_trans_video_framerate.h"

extern "C" {
std::size_t frc_c_record_layout(std::size_t* values, std::size_t capacity);
int frc_c_field_doubling_frames(void);
}

namespace {

// The same order as frc_c_record_layout, with the offsets the hosts are built against.
const std::vector<std::size_t> kPinnedLayout = {
    // frc_v_settings: sixteen 32-bit fields
    64, 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60,
    // frc_callbacks: 28 slots of 8 bytes; context, print_error, reserved7, print_extra, print_info
    224, 0, 48, 56, 64, 72,
    // frc_frame_times
    24, 0, 8, 16,
    // frc_out_stream
    48, 8, 16, 40};

TEST(PublicHeader, CppLayoutIsPinned) {
    const std::vector<std::size_t> cpp = {
#include "record_layout.inc"
    };
    EXPECT_EQ(cpp, kPinnedLayout);
}

TEST(PublicHeader, CLayoutMatchesCpp) {
    std::vector<std::size_t> c(kPinnedLayout.size() + 1, 0);
    c.resize(frc_c_record_layout(c.data(), c.size()));
    EXPECT_EQ(c, kPinnedLayout);
}

TEST(PublicHeader, CHostConvertsAFrame) {
    EXPECT_EQ(frc_c_field_doubling_frames(), 2);
}

TEST(PublicHeader, InfoIdentifiers) {
    EXPECT_EQ(FRC_INFO_SAMPLE_TIMES, 0x0F000000u);
    EXPECT_EQ(FRC_INFO_FRAME_END, 0x000F0001u);
    EXPECT_EQ(FRC_TICKS_PER_SECOND, 10'000'000);
}

}  // namespace
