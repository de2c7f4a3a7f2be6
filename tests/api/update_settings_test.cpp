// FRCOutVideoUpdateSettings: a usable record takes effect from the next frame, with the running
// time carried on; a refused one leaves the instance exactly as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/fourcc.h"
#include "tests/support/recording_stream.h"
#include "tests/support/tagged_picture.h"
#include "tests/support/test_host.h"

namespace frc::test {
namespace {

class UpdateSettings : public testing::Test {
  protected:
    void SetUp() override {
        settings = field_doubling_settings(fourcc("GRAY"), 8, 4, 8, 8);
        instance = attached_instance(settings, stream);
        ASSERT_NE(instance, nullptr);
    }

    // Puts frame `frame` of the current input picture in time mode 1 and answers its times.
    frc_frame_times put(const frc_v_settings& current, std::uint32_t frame) {
        const std::vector<std::uint8_t> data = tagged_picture(input_desc(current), frame);
        frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
        EXPECT_EQ(FRCOutVideoPutFrame(instance.get(), data.data(),
                                      static_cast<std::int32_t>(data.size()), &times),
                  0);
        return times;
    }

    frc_v_settings settings;
    RecordingStream stream;
    Instance instance;
};

TEST_F(UpdateSettings, UsableRecordAppliesFromTheNextFrame) {
    put(settings, 0);
    frc_v_settings next = settings;
    next.out_stride = 16;
    next.out_bottom_up = 1;
    next.bottom_field_first = 1;
    next.in_rate_num = 50;
    next.field_doubling = 0;  // ignored: the engine kind stays
    ASSERT_EQ(FRCOutVideoUpdateSettings(instance.get(), &next), 0);
    stream.clear();

    const frc_frame_times times = put(next, 1);
    // The running time goes on from the first frame; the duration is the new rate's.
    EXPECT_EQ(times.start, 400'000);
    EXPECT_EQ(times.stop, 600'000);
    EXPECT_EQ(stream.calls(),
              (std::vector<std::string>{"get 64", "commit 64", "times 400000 500000", "end",
                                        "get 64", "commit 64", "times 500000 600000", "end"}));
    // Odd lines first now, written last line first with the new stride.
    const PictureDesc in = input_desc(next);
    const PictureDesc out = output_desc(next);
    for (std::uint32_t line = 0; line < 4; ++line) {
        const std::uint32_t base = line & ~1u;
        EXPECT_TRUE(line_holds(out, stream.frames()[0].picture, 0, line, {1, base + 1}, in));
        EXPECT_TRUE(line_holds(out, stream.frames()[1].picture, 0, line, {1, base}, in));
    }
}

TEST_F(UpdateSettings, PictureFormatAndSizeMayChange) {
    frc_v_settings next = field_doubling_settings(fourcc("I420"), 16, 6, 16, 32);
    ASSERT_EQ(FRCOutVideoUpdateSettings(instance.get(), &next), 0);
    // A frame of the old size is now short.
    std::vector<std::uint8_t> old_frame(32);
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    EXPECT_EQ(FRCOutVideoPutFrame(instance.get(), old_frame.data(), 32, &times), 1);
    EXPECT_TRUE(stream.calls().empty());

    put(next, 2);
    ASSERT_EQ(stream.frames().size(), 2u);
    EXPECT_EQ(stream.frames()[0].picture.size(), 32u * 6 * 3 / 2);
    EXPECT_TRUE(
        line_holds(output_desc(next), stream.frames()[0].picture, 1, 2, {2, 2}, input_desc(next)));
}

TEST_F(UpdateSettings, RefusedRecordLeavesTheOldSettings) {
    put(settings, 0);
    frc_v_settings refused = settings;
    refused.out_stride = 9;  // no "GRAY" line length: odd
    refused.bottom_field_first = 1;
    refused.in_rate_num = 50;
    EXPECT_EQ(FRCOutVideoUpdateSettings(instance.get(), &refused), 1);
    refused = settings;
    refused.in_rate_den = 0;
    refused.out_stride = 16;
    EXPECT_EQ(FRCOutVideoUpdateSettings(instance.get(), &refused), 1);
    stream.clear();

    const frc_frame_times times = put(settings, 1);
    EXPECT_EQ(times.start, 400'000);
    EXPECT_EQ(times.stop, 800'000);
    EXPECT_EQ(stream.calls(),
              (std::vector<std::string>{"get 32", "commit 32", "times 400000 600000", "end",
                                        "get 32", "commit 32", "times 600000 800000", "end"}));
    const PictureDesc in = input_desc(settings);
    EXPECT_TRUE(line_holds(output_desc(settings), stream.frames()[0].picture, 0, 1, {1, 0}, in));
    EXPECT_TRUE(line_holds(output_desc(settings), stream.frames()[1].picture, 0, 1, {1, 1}, in));
}

}  // namespace
}  // namespace frc::test
