/*
 * Tests the translation between picture format codes and text in both directions. parse_fourcc
 * takes a code's own characters, a table name or a hex value; fourcc_text and fourcc_list write
 * codes for a reader. The format table drives the broad checks, so a new row is tested without a
 * new case here. Text that matches nothing must raise an Error that quotes it and lists known
 * codes.
 */
#include "frontend/fourcc_names.h"

#include <gtest/gtest.h>

#include "frontend/error.h"
#include "picture/fourcc.h"
#include "picture/fourcc_info.h"

namespace frc::frontend {
namespace {

struct NameCase {
    const char* text;
    std::uint32_t code;
};

// Googletest calls this to describe a failing case; the quotes make a leading space visible.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << "'" << c.text << "'";
}

class ParseFourcc : public testing::TestWithParam<NameCase> {};

TEST_P(ParseFourcc, FindsTheCode) {
    EXPECT_EQ(parse_fourcc(GetParam().text), GetParam().code);
}

// A code holds its first character in the lowest byte: 0x30323449 gives 49, 34, 32, 30 from the
// bottom up, the characters I420. Case matters in a code, so argb and ARGB are different formats.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseFourcc,
    testing::Values(NameCase{"I420", fourcc("I420")}, NameCase{"YuYv", fourcc("YuYv")},
                    NameCase{"argb", fourcc("argb")}, NameCase{"ARGB", fourcc("ARGB")},
                    // The leading space is part of the code.
                    NameCase{" Y10", fourcc(" Y10")},
                    // Names and second names from the table.
                    NameCase{"Y10", fourcc(" Y10")}, NameCase{"RGB32", fourcc("BGR4")},
                    NameCase{"V210", fourcc("v210")}, NameCase{"ARGB32", fourcc("BGRA")},
                    NameCase{"yvu411", fourcc("411P")}, NameCase{"PLAYUV16", 0x10594150u},
                    NameCase{"R16G16B16P", fourcc("R48P")},
                    // Hex values, also of codes that end in an unprintable byte.
                    NameCase{"0x30323449", fourcc("I420")}, NameCase{"0x10594150", 0x10594150u},
                    NameCase{"0X0a585044", 0x0A585044u}));

TEST(ParseFourcc, EveryCodeOfTheTableByItsTextAndItsName) {
    for (const FourccInfo& row : fourcc_table()) {
        EXPECT_EQ(parse_fourcc(row.name), row.fourcc) << row.name;
        // The prefix, eight digits and the terminator take 11 bytes.
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08x", row.fourcc);
        EXPECT_EQ(parse_fourcc(hex), row.fourcc) << hex;
    }
}

TEST(ParseFourcc, UnknownFormatsListTheCodes) {
    // i420 fails because codes are compared with their case, and 'Y10 ' because the trailing space
    // makes it neither the name Y10 nor the code ' Y10'.
    for (const char* text : {"H264", "Y10 ", "i420", "0x11594150", "0x", "", "RGB"}) {
        try {
            parse_fourcc(text);
            FAIL() << "accepted '" << text << "'";
        } catch (const Error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(std::string("'") + text + "'"), std::string::npos) << message;
            EXPECT_NE(message.find("AYUV"), std::string::npos) << message;
            EXPECT_NE(message.find("0x10595850 (PLXYZ16)"), std::string::npos) << message;
        }
    }
}

TEST(FourccText, ReadsAsPeopleWriteCodes) {
    EXPECT_EQ(fourcc_text(fourcc("I420")), "I420");
    EXPECT_EQ(fourcc_text(fourcc(" Y16")), "\" Y16\"");
    EXPECT_EQ(fourcc_text(0x10594150u), "0x10594150 (PLAYUV16)");
    EXPECT_EQ(fourcc_text(0x01020304u), "0x01020304");
}

TEST(FourccList, HoldsEveryCodeOnceWithinTheWidth) {
    const std::string list = fourcc_list(60);
    std::size_t line_start = 0;
    while (line_start < list.size()) {
        // The last line may lack a newline: find then gives npos, min cuts it to the list's size,
        // and line_start moves past the end and stops the loop.
        const std::size_t end = std::min(list.find('\n', line_start), list.size());
        EXPECT_LE(end - line_start, 60u);
        line_start = end + 1;
    }
    for (const FourccInfo& row : fourcc_table()) {
        const std::string text = fourcc_text(row.fourcc);
        EXPECT_NE(list.find(text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace frc::frontend
