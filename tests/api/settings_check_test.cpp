// The settings that creation and updates refuse, and why: a picture that the layout rejects
// with one of the strides, a stride that is not a usable line length, a rate that the chosen
// engine cannot time frames with.

#include "api/settings_check.h"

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

using Problem = SettingsProblem;

// One edit to a usable record and the first problem it must lead to. field_doubling chooses the
// engine both in the record and in the direct call of check_settings.
struct SettingsCase {
    std::string name;
    bool field_doubling;
    std::function<void(frc_v_settings&)> change;
    Problem expected;
};

// Lets googletest print a failing case by name; the change function has no readable form.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

// 64x32 "YUY2" with both strides 128, 25/1 in and out: usable by either engine.
frc_v_settings base_settings(bool field_doubling) {
    // A "YUY2" pixel takes 2 bytes, so 64 pixels fill a stride of 128 exactly. The output rate is
    // set below for the conversion engine, which needs a usable one.
    frc_v_settings settings = field_doubling_settings(fourcc("YUY2"), 64, 32, 128, 128);
    settings.out_rate_num = 25;
    settings.out_rate_den = 1;
    settings.field_doubling = field_doubling ? 1 : 0;
    return settings;
}

// Replaces the whole picture for cases with another format, so the base size and strides do not
// mix with the new code. The array reference accepts a literal of exactly four characters plus its
// terminator.
void picture(frc_v_settings& s, const char (&code)[5], int w, int h, int in_stride,
             int out_stride) {
    s.fourcc = fourcc(code);
    s.width = w;
    s.height = h;
    s.in_stride = in_stride;
    s.out_stride = out_stride;
}

// The engine decides which rate rules apply. For field doubling, twice the numerator must fit in
// 32 signed bits: 2^30 gives 2^31 and fails, 2^30 - 1 passes. Conversion takes 2^30 over
// 1,000,000. Both cap the input frame at 2^31 - 1 ticks: at 1/215 it lasts 2,150,000,000 and
// fails, at 1/214 it lasts 2,140,000,000 and passes.
constexpr bool kFd = true;
constexpr bool kConv = false;

// Many limits are tested from both sides. A stride of 2^26 times 32 lines is 2^31 bytes and fails;
// 2^26 - 2 gives 2^31 - 64 and passes. "Y41P" takes a stride of 80 but not 76, which is no
// multiple of 8. For conversion, 10,000,000 / 20,000,000 is half a tick, which counts as one and
// passes, while a numerator of 20,000,001 falls below half and fails. Field doubling applies this
// to half a frame, where a numerator of 10,000,000 already gives half a tick.
const std::vector<SettingsCase> kCases = {
    // Pictures the layout computation refuses with either stride.
    {"UnknownFourcc", kFd, [](auto& s) { s.fourcc = fourcc("H264"); }, Problem::kLayout},
    {"AltNameIsNoCode", kFd, [](auto& s) { picture(s, "V210", 48, 4, 128, 128); },
     Problem::kLayout},
    {"ZeroWidth", kFd, [](auto& s) { s.width = 0; }, Problem::kLayout},
    {"ZeroHeight", kFd, [](auto& s) { s.height = 0; }, Problem::kLayout},
    {"NegativeHeight", kFd, [](auto& s) { s.height = -32; }, Problem::kLayout},
    {"OddWidth", kConv, [](auto& s) { s.width = 63; }, Problem::kLayout},
    {"OddHeight420", kFd, [](auto& s) { picture(s, "I420", 64, 31, 64, 64); }, Problem::kLayout},
    {"OutPictureOf2To31Bytes", kFd, [](auto& s) { s.out_stride = 1 << 26; }, Problem::kLayout},
    {"InPictureOf2To31Bytes", kConv, [](auto& s) { s.in_stride = 1 << 26; }, Problem::kLayout},
    {"PictureJustBelow2To31Bytes", kFd, [](auto& s) { s.in_stride = (1 << 26) - 2; },
     Problem::kNone},

    // Strides: positive, and a line length the format takes as a width.
    {"ZeroInStride", kFd, [](auto& s) { s.in_stride = 0; }, Problem::kStride},
    {"ZeroOutStride", kConv, [](auto& s) { s.out_stride = 0; }, Problem::kStride},
    {"NegativeInStride", kConv, [](auto& s) { s.in_stride = -128; }, Problem::kStride},
    {"NegativeOutStride", kFd, [](auto& s) { s.out_stride = -128; }, Problem::kStride},
    {"OddStridePacked422", kFd, [](auto& s) { s.in_stride = 129; }, Problem::kStride},
    {"OddStrideV210", kFd, [](auto& s) { picture(s, "v210", 48, 4, 128, 129); }, Problem::kStride},
    {"Y41PStrideNotMultipleOf8", kFd, [](auto& s) { picture(s, "Y41P", 48, 4, 72, 76); },
     Problem::kStride},
    {"Y41PStrideMultipleOf8", kFd, [](auto& s) { picture(s, "Y41P", 48, 4, 72, 80); },
     Problem::kNone},
    {"StrideShorterThanALine", kFd, [](auto& s) { s.in_stride = s.out_stride = 16; },
     Problem::kNone},

    // Field doubling reads the input rate only, with twice its numerator in 32 bits.
    {"FdZeroInNum", kFd, [](auto& s) { s.in_rate_num = 0; }, Problem::kRate},
    {"FdZeroInDen", kFd, [](auto& s) { s.in_rate_den = 0; }, Problem::kRate},
    {"FdNegativeInNum", kFd, [](auto& s) { s.in_rate_num = -25; }, Problem::kRate},
    {"FdNegativeInDen", kFd, [](auto& s) { s.in_rate_den = -1; }, Problem::kRate},
    {"FdTwiceNumBeyond32Bits", kFd,
     [](auto& s) { s.in_rate_num = 1 << 30, s.in_rate_den = 1'000'000; }, Problem::kRate},
    {"FdLargestNum", kFd, [](auto& s) { s.in_rate_num = (1 << 30) - 1, s.in_rate_den = 1'000'000; },
     Problem::kNone},
    {"FdHalfFrameBelowOneTick", kFd, [](auto& s) { s.in_rate_num = 20'000'001; }, Problem::kRate},
    {"FdHalfFrameOfOneTick", kFd, [](auto& s) { s.in_rate_num = 10'000'000; }, Problem::kNone},
    {"FdFrameBeyond32Bits", kFd, [](auto& s) { s.in_rate_num = 1, s.in_rate_den = 215; },
     Problem::kRate},
    {"FdLongestFrame", kFd, [](auto& s) { s.in_rate_num = 1, s.in_rate_den = 214; },
     Problem::kNone},
    {"FdIgnoresZeroOutRate", kFd, [](auto& s) { s.out_rate_num = s.out_rate_den = 0; },
     Problem::kNone},
    {"FdIgnoresNegativeOutRate", kFd, [](auto& s) { s.out_rate_num = s.out_rate_den = -1; },
     Problem::kNone},

    // The conversion engine reads both rates, each a duration of 1 to 2^31 - 1 ticks.
    {"ConvZeroInNum", kConv, [](auto& s) { s.in_rate_num = 0; }, Problem::kRate},
    {"ConvNegativeInDen", kConv, [](auto& s) { s.in_rate_den = -1; }, Problem::kRate},
    {"ConvZeroOutNum", kConv, [](auto& s) { s.out_rate_num = 0; }, Problem::kRate},
    {"ConvZeroOutDen", kConv, [](auto& s) { s.out_rate_den = 0; }, Problem::kRate},
    {"ConvNegativeOutNum", kConv, [](auto& s) { s.out_rate_num = -30; }, Problem::kRate},
    {"ConvOutDurationBelowOneTick", kConv, [](auto& s) { s.out_rate_num = 20'000'001; },
     Problem::kRate},
    {"ConvOutDurationOfOneTick", kConv, [](auto& s) { s.out_rate_num = 20'000'000; },
     Problem::kNone},
    {"ConvInDurationBeyond32Bits", kConv, [](auto& s) { s.in_rate_num = 1, s.in_rate_den = 215; },
     Problem::kRate},
    {"ConvOutDurationBeyond32Bits", kConv,
     [](auto& s) { s.out_rate_num = 1, s.out_rate_den = 215; }, Problem::kRate},
    {"ConvLongestDuration", kConv, [](auto& s) { s.in_rate_num = 1, s.in_rate_den = 214; },
     Problem::kNone},
    {"ConvTwiceNumBeyond32BitsIsFine", kConv,
     [](auto& s) { s.in_rate_num = 1 << 30, s.in_rate_den = 1'000'000; }, Problem::kNone},

    // The checks run in this order, so the first problem found names the message.
    {"LayoutBeforeStride", kFd, [](auto& s) { s.fourcc = 0, s.in_stride = 0; }, Problem::kLayout},
    {"StrideBeforeRate", kConv, [](auto& s) { s.out_stride = -1, s.out_rate_num = 0; },
     Problem::kStride},
};

// Copies the matching rows in table order, so the suites below share one table and a new row
// reaches each suite whose filter accepts it.
std::vector<SettingsCase> cases_where(const std::function<bool(const SettingsCase&)>& keep) {
    std::vector<SettingsCase> kept;
    for (const SettingsCase& c : kCases) {
        if (keep(c)) kept.push_back(c);
    }
    return kept;
}

// Starts from a new base record on each call, so one case's edit cannot reach another. The change
// runs last and may override anything the base has set.
frc_v_settings settings_of(const SettingsCase& c) {
    frc_v_settings s = base_settings(c.field_doubling);
    c.change(s);
    return s;
}

// The expected text in the form that MessageLog::lines() gives, with the printer's name in front.
// kNone has no message, and CreationCheck asks for one just in its refused branch.
const char* message_of(Problem problem) {
    switch (problem) {
        case Problem::kLayout:
            return "error: Incorrect FOURCC.";
        case Problem::kStride:
            return "error: Incorrect stride.";
        case Problem::kRate:
            return "error: Incorrect frame rate.";
        case Problem::kNone:
            break;
    }
    return "";
}

class SettingsCheck : public testing::TestWithParam<SettingsCase> {};

// Calls the check directly, without an instance. The engine is an argument of its own, here in
// agreement with the record; UpdateCheck covers records that disagree.
TEST_P(SettingsCheck, FindsTheFirstProblem) {
    EXPECT_EQ(check_settings(settings_of(GetParam()), GetParam().field_doubling),
              GetParam().expected);
}

// The last argument names each test after its case. googletest needs these names to be unique and
// made of letters and digits, so a new row must follow that.
INSTANTIATE_TEST_SUITE_P(Table, SettingsCheck, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Every refused record, and the accepted ones for field doubling (creating a conversion engine
// is the business of that engine's own tests).
class CreationCheck : public testing::TestWithParam<SettingsCase> {};

TEST_P(CreationCheck, ReportsTheProblemOnce) {
    const SettingsCase& c = GetParam();
    MessageLog log;
    const frc_callbacks callbacks = log.callbacks();
    const frc_v_settings s = settings_of(c);
    Instance instance(FRCOutVideoNew(&callbacks, &s));
    if (c.expected == Problem::kNone) {
        EXPECT_NE(instance, nullptr);
        EXPECT_EQ(log.lines().size(), 3u);
        // With the count of three above, this rules out that an error or extra message stands in
        // for an information line.
        for (const Message& message : log.messages()) EXPECT_EQ(message.printer, "info");
    } else {
        EXPECT_EQ(instance, nullptr);
        // Comparing the whole list proves that no information line came before the error, and that
        // a record with two faults, such as LayoutBeforeStride, is reported once.
        EXPECT_EQ(log.lines(), std::vector<std::string>{message_of(c.expected)});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CreationCheck,
                         testing::ValuesIn(cases_where([](const SettingsCase& c) {
                             // Drops the accepted conversion rows, such as ConvLongestDuration;
                             // refused rows stay for both engines.
                             return c.field_doubling || c.expected != Problem::kNone;
                         })),
                         [](const auto& info) { return info.param.name; });

// An update of a field-doubling instance checks the record for that engine, whatever its
// field_doubling says, and reports nothing.
class UpdateCheck : public testing::TestWithParam<SettingsCase> {};

TEST_P(UpdateCheck, RefusesSilently) {
    const SettingsCase& c = GetParam();
    MessageLog log;
    const frc_callbacks callbacks = log.callbacks();
    // The instance starts from valid settings in each case, so the answer to the update depends on
    // the case's record alone.
    const frc_v_settings original = base_settings(kFd);
    Instance instance(FRCOutVideoNew(&callbacks, &original));
    ASSERT_NE(instance, nullptr);
    // Counted after creation, which has already sent its information lines; the update must add
    // none.
    const std::size_t messages = log.messages().size();
    frc_v_settings s = settings_of(c);
    // Makes the record name the other engine. FdIgnoresZeroOutRate shows the effect: the
    // conversion rules would refuse its output rate of 0/0, yet the update must answer 0 because
    // the instance doubles fields.
    s.field_doubling = 0;
    EXPECT_EQ(FRCOutVideoUpdateSettings(instance.get(), &s), c.expected == Problem::kNone ? 0 : 1);
    EXPECT_EQ(log.messages().size(), messages);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateCheck,
                         testing::ValuesIn(cases_where([](const SettingsCase& c) {
                             // Conversion rows do not fit here: ConvZeroOutNum expects kRate, but
                             // field doubling does not read the output rate and would accept the
                             // record.
                             return c.field_doubling;
                         })),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace frc::test
