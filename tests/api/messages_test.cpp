// What the host's message functions receive: only FRCOutVideoNew sends anything, two kinds of
// error text and three information lines, always with the host's context.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/fourcc.h"
#include "tests/api/message_log.h"
#include "tests/support/recording_stream.h"
#include "tests/support/test_host.h"

namespace frc::test {
namespace {

using Lines = std::vector<std::string>;

const Lines kCreationLines = creation_lines();

frc_v_settings valid_settings() {
    return field_doubling_settings(fourcc("YUY2"), 64, 32, 128, 128);
}

TEST(Messages, NullSettingsGiveOneErrorAndNoInfo) {
    MessageLog log;
    const frc_callbacks callbacks = log.callbacks();
    EXPECT_EQ(FRCOutVideoNew(&callbacks, nullptr), nullptr);
    EXPECT_EQ(log.lines(), Lines{"error: Wrong frc_v_settings structure pointer."});
    // The text is the format itself: no conversion that would read a missing argument.
    EXPECT_EQ(log.messages()[0].format, "Wrong frc_v_settings structure pointer.");
}

TEST(Messages, UnknownFourccGivesOneErrorAndNoInfo) {
    MessageLog log;
    const frc_callbacks callbacks = log.callbacks();
    frc_v_settings settings = valid_settings();
    settings.fourcc = fourcc("H264");
    EXPECT_EQ(FRCOutVideoNew(&callbacks, &settings), nullptr);
    EXPECT_EQ(log.lines(), Lines{"error: Incorrect FOURCC."});
    EXPECT_EQ(log.messages()[0].format, "Incorrect FOURCC.");
}

TEST(Messages, CreationSendsThreeInfoLinesInOrder) {
    MessageLog log;
    const frc_callbacks callbacks = log.callbacks();
    const frc_v_settings settings = valid_settings();
    Instance instance(FRCOutVideoNew(&callbacks, &settings));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(log.lines(), kCreationLines);
    // Each line is a format with one text argument, blanks exactly as they stand.
    ASSERT_EQ(log.messages().size(), 3u);
    EXPECT_EQ(log.messages()[0].format, "Creating %s Frame Rate Converter ...");
    EXPECT_EQ(log.messages()[1].format, "  Version:  %s");
    EXPECT_EQ(log.messages()[2].format, "  Platform: %s");
}

TEST(Messages, NoOtherFunctionSendsAny) {
    MessageLog log;
    const frc_callbacks callbacks = log.callbacks();
    frc_v_settings settings = valid_settings();
    Instance instance(FRCOutVideoNew(&callbacks, &settings));
    ASSERT_NE(instance, nullptr);
    RecordingStream stream;
    ASSERT_EQ(FRCOutVideoInit(instance.get(), stream.stream()), 0);
    std::vector<std::uint8_t> frame(64 * 2 * 32);
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    EXPECT_EQ(FRCOutVideoPutFrame(instance.get(), frame.data(), 10, &times), 1);
    EXPECT_EQ(FRCOutVideoPutFrame(instance.get(), frame.data(), 4096, &times), 0);
    settings.out_stride = 0;
    EXPECT_EQ(FRCOutVideoUpdateSettings(instance.get(), &settings), 1);
    settings.out_stride = 256;
    EXPECT_EQ(FRCOutVideoUpdateSettings(instance.get(), &settings), 0);
    EXPECT_EQ(FRCOutVideoDone(instance.get(), 1), 0);
    instance.reset();
    EXPECT_EQ(log.lines(), kCreationLines);
}

TEST(Messages, NullPrintersAreReplacedSilently) {
    // With print_error null and the other two recording, a failing creation reaches nobody.
    MessageLog log;
    frc_callbacks callbacks = log.callbacks();
    callbacks.print_error = nullptr;
    EXPECT_EQ(FRCOutVideoNew(&callbacks, nullptr), nullptr);
    frc_v_settings settings = valid_settings();
    settings.fourcc = 0;
    EXPECT_EQ(FRCOutVideoNew(&callbacks, &settings), nullptr);
    EXPECT_TRUE(log.messages().empty());

    // With print_info null, a successful creation sends nothing either.
    callbacks = log.callbacks();
    callbacks.print_info = nullptr;
    settings = valid_settings();
    Instance instance(FRCOutVideoNew(&callbacks, &settings));
    EXPECT_NE(instance, nullptr);
    EXPECT_TRUE(log.messages().empty());
}

TEST(Messages, NullCallbacksAreNoError) {
    const frc_v_settings settings = valid_settings();
    Instance instance(FRCOutVideoNew(nullptr, &settings));
    EXPECT_NE(instance, nullptr);
    EXPECT_EQ(FRCOutVideoNew(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace frc::test
