/*
 * Pins the colour format table that fourcc_table returns and the lookup that find_fourcc_info does
 * on it. Some tests look codes up and check which ones are found, including near misses in case,
 * spacing and numbering. Others read rows by position, either against literal values or against
 * the rule that generates a numbered series. Because positions are part of what is checked,
 * inserting or moving a row breaks these tests even if each lookup still works.
 */
#include "picture/fourcc_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "picture/fourcc.h"

namespace frc {
namespace {

// The first character goes into the lowest byte. c3 is a number so that codes ending in a raw
// depth can be built: 'P', 'X', 'Y', 16 gives 0x10595850. It is widened to unsigned before the
// shift by 24, where an int could overflow into its sign bit.
std::uint32_t code_of(char c0, char c1, char c2, std::uint8_t c3) {
    return static_cast<std::uint8_t>(c0) | static_cast<std::uint8_t>(c1) << 8 |
           static_cast<std::uint8_t>(c2) << 16 | std::uint32_t{c3} << 24;
}

TEST(FourccTable, HasOneRowPerCodeAndEveryRowIsFoundAtItsOwnPlace) {
    const auto table = fourcc_table();
    ASSERT_EQ(table.size(), 140u);
    for (const FourccInfo& row : table) {
        // Comparing addresses, not contents, also catches duplicates: of two rows with the same
        // code, the lookup could return only one.
        EXPECT_EQ(find_fourcc_info(row.fourcc), &row) << row.name;
        EXPECT_GE(row.width_align, 1u) << row.name;
    }
}

// Names and second names of four letters or less that differ from their row's code.
TEST(FourccTable, NamesThatAreNotCodesFindNothing) {
    // "V210", "DPXA" and "XYZC" are second names of rows stored under other codes. The 10-bit grey
    // format is stored with a leading space, so neither a trailing space nor a trailing zero byte
    // finds it.
    for (const std::uint32_t code :
         {fourcc("V210"), fourcc("V216"), fourcc("XYZ8"), fourcc("XYZC"), fourcc("DPXA"),
          code_of('Y', '1', '0', 0), fourcc("Y10 "), fourcc("H264"), 0u, 0xFFFFFFFFu}) {
        EXPECT_EQ(find_fourcc_info(code), nullptr) << std::hex << code;
    }
}

TEST(FourccTable, LeadingSpaceIsPartOfTheCode) {
    // From the lowest byte up, 0x30315920 reads 20 59 31 30, which is " Y10"; the row's name drops
    // the space.
    const FourccInfo* row = find_fourcc_info(0x30315920u);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->fourcc, fourcc(" Y10"));
    EXPECT_EQ(row->bit_depth, 10u);
    EXPECT_STREQ(row->name, "Y10");
}

TEST(FourccTable, NumberedPlanarXyzSeriesEndsAtSixteen) {
    // The top byte of these codes is the bit depth as a number: 0x10 is 16. The neighbours tried
    // below, 0x11 and 0x07, stand for depths of 17 and 7, which have no row.
    const FourccInfo* last = find_fourcc_info(0x10595850u);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->bit_depth, 16u);
    EXPECT_STREQ(last->name, "PLXYZ16");
    EXPECT_STREQ(last->alt_name, "PL_XYZ16");
    EXPECT_EQ(find_fourcc_info(0x11595850u), nullptr);
    EXPECT_EQ(find_fourcc_info(0x07595850u), nullptr);
}

TEST(FourccTable, CaseMattersOnlyArgbAndLowerCaseArgbExist) {
    const std::string letters = "ARGB";
    int found = 0;
    // Each bit of the mask puts one letter in lower case, so the 16 masks cover every spelling: 0
    // is "ARGB", 5 is "aRgB" and 15 is "argb".
    for (unsigned mask = 0; mask < 16; ++mask) {
        std::string code = letters;
        for (int i = 0; i < 4; ++i) {
            if (mask & (1u << i)) code[i] = static_cast<char>(code[i] - 'A' + 'a');
        }
        const FourccInfo* row = find_fourcc_info(
            code_of(code[0], code[1], code[2], static_cast<std::uint8_t>(code[3])));
        if (code == "ARGB" || code == "argb") {
            ASSERT_NE(row, nullptr) << code;
            EXPECT_STREQ(row->name, code.c_str());
            ++found;
        } else {
            EXPECT_EQ(row, nullptr) << code;
        }
    }
    EXPECT_EQ(found, 2);
    // The two spellings must lead to separate rows, not to one shared entry.
    EXPECT_NE(find_fourcc_info(fourcc("ARGB")), find_fourcc_info(fourcc("argb")));
}

// Rows pinned field by field at their stored positions, one of each kind of row.
struct RowCase {
    // Index into fourcc_table(); a row inserted earlier in the table shifts it.
    std::size_t position;
    std::uint32_t code;
    std::uint32_t color_model, bit_depth, subsampling, bits_per_pixel, width_align;
    const char* name;
    const char* alt_name;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RowCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << "row " << c.position << ", " << c.name;
}

class FourccRow : public testing::TestWithParam<RowCase> {};

TEST_P(FourccRow, HoldsItsStoredValues) {
    const RowCase& c = GetParam();
    const FourccInfo& row = fourcc_table()[c.position];
    EXPECT_EQ(row.fourcc, c.code);
    EXPECT_EQ(row.color_model, c.color_model);
    EXPECT_EQ(row.bit_depth, c.bit_depth);
    EXPECT_EQ(row.subsampling, c.subsampling);
    EXPECT_EQ(row.bits_per_pixel, c.bits_per_pixel);
    EXPECT_EQ(row.width_align, c.width_align);
    EXPECT_STREQ(row.name, c.name);
    // A format without a second name must store an empty string: EXPECT_STREQ treats a null
    // pointer as different from "".
    EXPECT_STREQ(row.alt_name, c.alt_name);
}

// Codes whose last byte is a number rather than a character are written in hex, as fourcc() is
// given only printable text here.
INSTANTIATE_TEST_SUITE_P(
    StoredOrder, FourccRow,
    testing::Values(RowCase{0, fourcc("AYUV"), 1, 8, 3, 32, 1, "AYUV", ""},
                    RowCase{4, fourcc("YuYv"), 1, 8, 2, 16, 2, "YuYv", "YUYVC"},
                    RowCase{12, fourcc("CLJR"), 1, 6, 6, 8, 4, "CLJR", ""},
                    RowCase{14, fourcc("YUV9"), 1, 8, 7, 9, 4, "YUV9", ""},
                    RowCase{23, fourcc("B32F"), 2, 32, 3, 128, 1, "BGRA32F", "BGRAFP"},
                    RowCase{31, fourcc("v210"), 1, 10, 2, 20, 6, "v210", "V210"},
                    RowCase{46, fourcc("W012"), 1, 12, 1, 24, 2, "W012", ""},
                    RowCase{90, fourcc("X416"), 1, 16, 3, 48, 1, "X416", ""},
                    RowCase{91, fourcc("GRAY"), 1, 8, 0, 8, 2, "GRAY", ""},
                    RowCase{92, fourcc(" Y09"), 1, 9, 0, 9, 2, "Y09", ""},
                    RowCase{100, fourcc("410P"), 1, 8, 5, 10, 4, "410P", "yvu410"},
                    RowCase{103, 0x10594150u, 1, 16, 3, 64, 1, "PLAYUV16", "PL_AYUV16"},
                    RowCase{106, fourcc("BGRA"), 2, 8, 3, 32, 1, "BGRA", "ARGB32"},
                    RowCase{118, fourcc("R27P"), 2, 9, 3, 48, 1, "R27P", ""},
                    RowCase{125, fourcc("R48P"), 2, 16, 3, 48, 1, "R48P", "R16G16B16P"},
                    RowCase{126, fourcc("AR10"), 2, 10, 3, 32, 1, "AR10", "A2R10G10B10"},
                    RowCase{128, 0x0A585044u, 2, 10, 3, 32, 1, "DPX10", "DPXA"},
                    RowCase{130, 0x0C5A5958u, 3, 12, 3, 48, 1, "XYZ12", "XYZC"},
                    RowCase{131, 0x08595850u, 3, 8, 3, 24, 1, "PLXYZ8", "PL_XYZ8"},
                    RowCase{139, 0x10595850u, 3, 16, 3, 48, 1, "PLXYZ16", "PL_XYZ16"}));

// The numbered series follow rules that the stored rows must match one by one.
TEST(FourccTable, NumberedSeriesFollowTheirRules) {
    const auto table = fourcc_table();
    const std::string prefixes[] = {"W0", "W2", "W4", "X0", "X2", "X4"};
    const std::uint32_t subsampling[] = {1, 2, 3};
    const std::uint32_t bits[] = {24, 32, 48};
    const std::uint32_t align[] = {2, 2, 1};
    // Six series of eight depths fill positions 43 to 90 without a gap; position runs on across
    // both loops, so depth 12 of "W0" is row 46 and depth 16 of "X4" is row 90.
    std::size_t position = 43;
    for (int series = 0; series < 6; ++series) {
        for (int depth = 9; depth <= 16; ++depth, ++position) {
            // The zero padding keeps each name at four characters, "W009" to "X416", so name[3] is
            // its last digit.
            const std::string name =
                prefixes[series] + (depth < 10 ? "0" : "") + std::to_string(depth);
            const FourccInfo& row = table[position];
            EXPECT_EQ(row.fourcc,
                      code_of(name[0], name[1], name[2], static_cast<std::uint8_t>(name[3])))
                << name;
            EXPECT_EQ(row.bit_depth, static_cast<std::uint32_t>(depth)) << name;
            // The W and X prefixes repeat the same three kinds, hence series % 3: "W4" and "X4"
            // both take index 2, which is subsampling 3, 48 bits and alignment 1.
            EXPECT_EQ(row.subsampling, subsampling[series % 3]) << name;
            EXPECT_EQ(row.bits_per_pixel, bits[series % 3]) << name;
            EXPECT_EQ(row.width_align, align[series % 3]) << name;
            EXPECT_EQ(row.name, name);
        }
    }
    for (int depth = 9; depth <= 16; ++depth) {
        // Rows 92 to 99, " Y09" to " Y16". Their bits per pixel equal the depth and are not
        // rounded up to whole bytes.
        const FourccInfo& grey = table[92 + depth - 9];
        EXPECT_EQ(grey.fourcc, code_of(' ', 'Y', static_cast<char>('0' + depth / 10),
                                       static_cast<std::uint8_t>('0' + depth % 10)));
        EXPECT_EQ(grey.bit_depth, static_cast<std::uint32_t>(depth));
        EXPECT_EQ(grey.bits_per_pixel, static_cast<std::uint32_t>(depth));

        const FourccInfo& rgb = table[118 + depth - 9];
        // The number in these codes is the sum over three components: depth 9 gives "R27P" at row
        // 118, depth 16 gives "R48P" at row 125.
        const int digits = 3 * depth;
        EXPECT_EQ(rgb.fourcc, code_of('R', static_cast<char>('0' + digits / 10),
                                      static_cast<char>('0' + digits % 10), 'P'));
        EXPECT_EQ(rgb.bit_depth, static_cast<std::uint32_t>(depth));

        // Rows 132 to 139; the last byte of the code is the depth itself, not a digit.
        const FourccInfo& xyz = table[132 + depth - 9];
        EXPECT_EQ(xyz.fourcc, code_of('P', 'X', 'Y', static_cast<std::uint8_t>(depth)));
        EXPECT_EQ(xyz.bit_depth, static_cast<std::uint32_t>(depth));
        EXPECT_EQ(std::string(xyz.name), "PLXYZ" + std::to_string(depth));
        EXPECT_EQ(std::string(xyz.alt_name), "PL_XYZ" + std::to_string(depth));
    }
}

}  // namespace
}  // namespace frc
