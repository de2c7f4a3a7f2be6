// Every null pointer that the six functions can be given: the documented result, and nothing
// changed — no output, no message, no write into the host's records.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "picture/fourcc.h"
#include "tests/api/message_log.h"
#include "tests/support/recording_stream.h"
#include "tests/support/test_host.h"

namespace frc::test {
namespace {

// A created and attached instance, and the pieces a call may be given.
struct Host {
    MessageLog log;
    RecordingStream stream;
    frc_v_settings settings = field_doubling_settings(fourcc("GRAY"), 8, 4, 8, 8);
    // An 8x4 "GRAY" picture at stride 8 takes 32 bytes, the size that the PutFrame cases pass, so
    // the null pointer is the one thing wrong with their call.
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(32, 7);
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    // Declared last, so it is destroyed first, while the log and the stream whose pointers it was
    // given still exist.
    Instance instance;

    Host() {
        const frc_callbacks callbacks = log.callbacks();
        instance.reset(FRCOutVideoNew(&callbacks, &settings));
        EXPECT_NE(instance, nullptr);
        EXPECT_EQ(FRCOutVideoInit(instance.get(), stream.stream()), 0);
    }
};

// call gets its Host at run time, because the table is built before a Host exists; its return
// value is the library's answer.
struct NullCase {
    std::string name;
    std::function<std::int32_t(Host&)> call;
};

// googletest finds this function by its name and shows a failing case by its name instead of its
// raw bytes.
void PrintTo(const NullCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<NullCase> kNullCases = {
    {"InitNullInstance", [](Host& h) { return FRCOutVideoInit(nullptr, h.stream.stream()); }},
    {"InitNullStream", [](Host& h) { return FRCOutVideoInit(h.instance.get(), nullptr); }},
    {"InitBothNull", [](Host&) { return FRCOutVideoInit(nullptr, nullptr); }},
    {"DoneNullInstance", [](Host&) { return FRCOutVideoDone(nullptr, 0); }},
    {"DoneNullInstanceAbort", [](Host&) { return FRCOutVideoDone(nullptr, 1); }},
    {"PutFrameNullInstance",
     [](Host& h) { return FRCOutVideoPutFrame(nullptr, h.frame.data(), 32, &h.times); }},
    {"PutFrameNullData",
     [](Host& h) { return FRCOutVideoPutFrame(h.instance.get(), nullptr, 32, &h.times); }},
    {"PutFrameNullTimes",
     [](Host& h) { return FRCOutVideoPutFrame(h.instance.get(), h.frame.data(), 32, nullptr); }},
    {"UpdateNullInstance", [](Host& h) { return FRCOutVideoUpdateSettings(nullptr, &h.settings); }},
    {"UpdateNullSettings",
     [](Host& h) { return FRCOutVideoUpdateSettings(h.instance.get(), nullptr); }},
};

class NullArgument : public testing::TestWithParam<NullCase> {};

TEST_P(NullArgument, AnswersOneAndChangesNothing) {
    Host host;
    // Counted after Host's constructor, whose creation has already sent its information lines.
    const std::size_t messages = host.log.messages().size();
    EXPECT_EQ(GetParam().call(host), 1);
    EXPECT_TRUE(host.stream.calls().empty());
    EXPECT_EQ(host.times.start, 0);
    EXPECT_EQ(host.times.stop, 0);
    EXPECT_EQ(host.log.messages().size(), messages);

    // The instance goes on as before: its stream, its settings and its running time.
    frc_frame_times times = frame_times(0, 0, FRC_TIME_MODE_NONE);
    // Time mode 1 fills in the running time, so a start of 0 proves that the refused call did not
    // advance it. One frame at 25/1 lasts 10,000,000 / 25 = 400,000 ticks, and field doubling
    // delivers two output frames for it.
    EXPECT_EQ(FRCOutVideoPutFrame(host.instance.get(), host.frame.data(), 32, &times), 0);
    EXPECT_EQ(times.start, 0);
    EXPECT_EQ(times.stop, 400'000);
    EXPECT_EQ(host.stream.frames().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(EveryFunction, NullArgument, testing::ValuesIn(kNullCases),
                         [](const auto& info) { return info.param.name; });

TEST(NullArgument, FreeOfNullDoesNothing) {
    FRCOutVideoFree(nullptr);
}

TEST(NullArgument, NewWithoutSettingsFails) {
    EXPECT_EQ(FRCOutVideoNew(nullptr, nullptr), nullptr);
    // A zeroed record is a different input from a null pointer: its printers are null, so the
    // error has no receiver, and creation must still just return null.
    const frc_callbacks callbacks{};
    EXPECT_EQ(FRCOutVideoNew(&callbacks, nullptr), nullptr);
}

}  // namespace
}  // namespace frc::test
