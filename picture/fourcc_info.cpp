/*
 * Holds the table of supported colour formats and answers lookups by format code. Each format is
 * written once in kRows together with its plane family; at compile time those rows are split into
 * two arrays of equal length and order, kTable for the 48-byte records and kFamilies for the
 * families. Static assertions then check both arrays, so a malformed or duplicate row stops the
 * build. At run time find_fourcc_entry scans kTable and pairs the hit with the family at the same
 * index, and find_fourcc_info keeps only the record of that result. All data is constant, so the
 * lookups need no setup and no particular order of calls.
 */
#include "picture/fourcc_info.h"

#include <array>
#include <cstddef>
#include <iterator>

#include "picture/fourcc.h"

namespace frc {

namespace {

// The row as the table is read as data: 48 bytes, fields in this order, no padding.
static_assert(sizeof(FourccInfo) == 48);
// The size check alone would miss two fields of equal size changing places, so each offset is
// pinned as well. The six numeric fields lie at 0 to 20 in steps of four bytes. The rows below
// fill the fields by position, so a changed field order would also put their values under the
// wrong names.
static_assert(offsetof(FourccInfo, fourcc) == 0);
static_assert(offsetof(FourccInfo, color_model) == 4);
static_assert(offsetof(FourccInfo, bit_depth) == 8);
static_assert(offsetof(FourccInfo, subsampling) == 12);
static_assert(offsetof(FourccInfo, bits_per_pixel) == 16);
static_assert(offsetof(FourccInfo, width_align) == 20);
// The name has the 12 bytes from 24 up to alt_name at 36, which leaves room for 11 characters and
// the closing zero.
static_assert(offsetof(FourccInfo, name) == 24);
// The second name has the last 12 bytes, 36 + 12 = 48. "A2R10G10B10", with 11 characters and its
// zero, fills them exactly, so a longer name needs a larger record and new offsets here.
static_assert(offsetof(FourccInfo, alt_name) == 36);

// Keeps a format's record and its family on one source line, so that neither can be added without
// the other. The type serves only as the form in which kRows is written; the lookups work on the
// two arrays split from it.
struct TableRow {
    FourccInfo info;
    // Has to be stated for each row because the other columns do not determine it. AYUV, v216 and
    // P210 all have 32 bits per pixel, yet P210 is kSemi422_16 while the other two are kPacked32;
    // " Y10" counts 10 bits per pixel but belongs to kPacked16.
    PictureFamily family;
};

using enum PictureFamily;

// Every supported format, in stored order. The last column is not part of the 48-byte row: it
// tells the layout computation how the format's planes lie, so that the code is looked up once.
// clang-format off
constexpr TableRow kRows[] = {
//    code             model bits subsampling    bpp align name      alt_name        family
    {{fourcc("AYUV"),  kYuv,  8, kChroma444,      32, 1, "AYUV",     ""},            kPacked32},
    {{fourcc("VUYA"),  kYuv,  8, kChroma444,      32, 1, "VUYA",     ""},            kPacked32},
    {{fourcc("YUY2"),  kYuv,  8, kChroma422,      16, 2, "YUY2",     ""},            kPacked16},
    {{fourcc("YUYV"),  kYuv,  8, kChroma422,      16, 2, "YUYV",     ""},            kPacked16},
    {{fourcc("YuYv"),  kYuv,  8, kChroma422,      16, 2, "YuYv",     "YUYVC"},       kPacked16},
    {{fourcc("UYVY"),  kYuv,  8, kChroma422,      16, 2, "UYVY",     ""},            kPacked16},
    {{fourcc("UyVy"),  kYuv,  8, kChroma422,      16, 2, "UyVy",     "UYVYC"},       kPacked16},
    {{fourcc("YVYU"),  kYuv,  8, kChroma422,      16, 2, "YVYU",     ""},            kPacked16},
    {{fourcc("VYUY"),  kYuv,  8, kChroma422,      16, 2, "VYUY",     ""},            kPacked16},
    {{fourcc("Y41P"),  kYuv,  8, kChroma411,      12, 8, "Y41P",     ""},            kPackedY41P},
    {{fourcc("Y411"),  kYuv,  8, kChroma411,      12, 8, "Y411",     ""},            kPackedY41P},
    {{fourcc("Y211"),  kYuv,  8, kChroma211,       8, 4, "Y211",     ""},            kPacked8},
    {{fourcc("CLJR"),  kYuv,  6, kChroma411,       8, 4, "CLJR",     ""},            kPacked8},
    {{fourcc("YVU9"),  kYuv,  8, kChromaQuarter,   9, 4, "YVU9",     ""},            kPlanar9},
    {{fourcc("YUV9"),  kYuv,  8, kChromaQuarter,   9, 4, "YUV9",     ""},            kPlanar9},
    {{fourcc("YV12"),  kYuv,  8, kChroma420,      12, 2, "YV12",     ""},            kPlanar420_8},
    {{fourcc("IYUV"),  kYuv,  8, kChroma420,      12, 2, "IYUV",     ""},            kPlanar420_8},
    {{fourcc("I420"),  kYuv,  8, kChroma420,      12, 2, "I420",     ""},            kPlanar420_8},
    {{fourcc("YV16"),  kYuv,  8, kChroma422,      16, 2, "YV16",     ""},            kPlanar422_8},
    {{fourcc("I422"),  kYuv,  8, kChroma422,      16, 2, "I422",     ""},            kPlanar422_8},
    {{fourcc("YV24"),  kYuv,  8, kChroma444,      24, 1, "YV24",     ""},            kPlanar444_8},
    {{fourcc("NV24"),  kYuv,  8, kChroma444,      24, 1, "NV24",     ""},            kSemi444_8},
    {{fourcc("I444"),  kYuv,  8, kChroma444,      24, 1, "I444",     ""},            kPlanar444_8},
    {{fourcc("B32F"),  kRgb, 32, kChroma444,     128, 1, "BGRA32F",  "BGRAFP"},      kPacked128},
    {{fourcc("Y32F"),  kYuv, 32, kChroma444,     128, 1, "VUYA32F",  "VUYAFP"},      kPacked128},
    {{fourcc("NV12"),  kYuv,  8, kChroma420,      12, 2, "NV12",     ""},            kSemi420_8},
    {{fourcc("NV21"),  kYuv,  8, kChroma420,      12, 2, "NV21",     ""},            kSemi420_8},
    {{fourcc("IMC1"),  kYuv,  8, kChroma420,      12, 2, "IMC1",     ""},            kImcSeparate},
    {{fourcc("IMC2"),  kYuv,  8, kChroma420,      12, 2, "IMC2",     ""},            kImcShared},
    {{fourcc("IMC3"),  kYuv,  8, kChroma420,      12, 2, "IMC3",     ""},            kImcSeparate},
    {{fourcc("IMC4"),  kYuv,  8, kChroma420,      12, 2, "IMC4",     ""},            kImcShared},
    {{fourcc("v210"),  kYuv, 10, kChroma422,      20, 6, "v210",     "V210"},        kPackedV210},
    {{fourcc("v216"),  kYuv, 16, kChroma422,      32, 2, "v216",     "V216"},        kPacked32},
    {{fourcc("Y210"),  kYuv, 10, kChroma422,      32, 2, "Y210",     ""},            kPacked32},
    {{fourcc("Y216"),  kYuv, 16, kChroma422,      32, 2, "Y216",     ""},            kPacked32},
    {{fourcc("Y410"),  kYuv, 10, kChroma444,      32, 1, "Y410",     ""},            kPacked32},
    {{fourcc("Y416"),  kYuv, 16, kChroma444,      64, 1, "Y416",     ""},            kPacked64},
    {{fourcc("010P"),  kYuv, 10, kChroma420,      24, 2, "010P",     ""},            kSemi420_16},
    {{fourcc("P010"),  kYuv, 10, kChroma420,      24, 2, "P010",     ""},            kSemi420_16},
    {{fourcc("P016"),  kYuv, 16, kChroma420,      24, 2, "P016",     ""},            kSemi420_16},
    {{fourcc("210P"),  kYuv, 10, kChroma422,      32, 2, "210P",     ""},            kSemi422_16},
    {{fourcc("P210"),  kYuv, 10, kChroma422,      32, 2, "P210",     ""},            kSemi422_16},
    {{fourcc("P216"),  kYuv, 16, kChroma422,      32, 2, "P216",     ""},            kSemi422_16},
    {{fourcc("W009"),  kYuv,  9, kChroma420,      24, 2, "W009",     ""},            kPlanar420_16},
    {{fourcc("W010"),  kYuv, 10, kChroma420,      24, 2, "W010",     ""},            kPlanar420_16},
    {{fourcc("W011"),  kYuv, 11, kChroma420,      24, 2, "W011",     ""},            kPlanar420_16},
    {{fourcc("W012"),  kYuv, 12, kChroma420,      24, 2, "W012",     ""},            kPlanar420_16},
    {{fourcc("W013"),  kYuv, 13, kChroma420,      24, 2, "W013",     ""},            kPlanar420_16},
    {{fourcc("W014"),  kYuv, 14, kChroma420,      24, 2, "W014",     ""},            kPlanar420_16},
    {{fourcc("W015"),  kYuv, 15, kChroma420,      24, 2, "W015",     ""},            kPlanar420_16},
    {{fourcc("W016"),  kYuv, 16, kChroma420,      24, 2, "W016",     ""},            kPlanar420_16},
    {{fourcc("W209"),  kYuv,  9, kChroma422,      32, 2, "W209",     ""},            kPlanar422_16},
    {{fourcc("W210"),  kYuv, 10, kChroma422,      32, 2, "W210",     ""},            kPlanar422_16},
    {{fourcc("W211"),  kYuv, 11, kChroma422,      32, 2, "W211",     ""},            kPlanar422_16},
    {{fourcc("W212"),  kYuv, 12, kChroma422,      32, 2, "W212",     ""},            kPlanar422_16},
    {{fourcc("W213"),  kYuv, 13, kChroma422,      32, 2, "W213",     ""},            kPlanar422_16},
    {{fourcc("W214"),  kYuv, 14, kChroma422,      32, 2, "W214",     ""},            kPlanar422_16},
    {{fourcc("W215"),  kYuv, 15, kChroma422,      32, 2, "W215",     ""},            kPlanar422_16},
    {{fourcc("W216"),  kYuv, 16, kChroma422,      32, 2, "W216",     ""},            kPlanar422_16},
    {{fourcc("W409"),  kYuv,  9, kChroma444,      48, 1, "W409",     ""},            kPlanar444_16},
    {{fourcc("W410"),  kYuv, 10, kChroma444,      48, 1, "W410",     ""},            kPlanar444_16},
    {{fourcc("W411"),  kYuv, 11, kChroma444,      48, 1, "W411",     ""},            kPlanar444_16},
    {{fourcc("W412"),  kYuv, 12, kChroma444,      48, 1, "W412",     ""},            kPlanar444_16},
    {{fourcc("W413"),  kYuv, 13, kChroma444,      48, 1, "W413",     ""},            kPlanar444_16},
    {{fourcc("W414"),  kYuv, 14, kChroma444,      48, 1, "W414",     ""},            kPlanar444_16},
    {{fourcc("W415"),  kYuv, 15, kChroma444,      48, 1, "W415",     ""},            kPlanar444_16},
    {{fourcc("W416"),  kYuv, 16, kChroma444,      48, 1, "W416",     ""},            kPlanar444_16},
    {{fourcc("X009"),  kYuv,  9, kChroma420,      24, 2, "X009",     ""},            kPlanar420_16},
    {{fourcc("X010"),  kYuv, 10, kChroma420,      24, 2, "X010",     ""},            kPlanar420_16},
    {{fourcc("X011"),  kYuv, 11, kChroma420,      24, 2, "X011",     ""},            kPlanar420_16},
    {{fourcc("X012"),  kYuv, 12, kChroma420,      24, 2, "X012",     ""},            kPlanar420_16},
    {{fourcc("X013"),  kYuv, 13, kChroma420,      24, 2, "X013",     ""},            kPlanar420_16},
    {{fourcc("X014"),  kYuv, 14, kChroma420,      24, 2, "X014",     ""},            kPlanar420_16},
    {{fourcc("X015"),  kYuv, 15, kChroma420,      24, 2, "X015",     ""},            kPlanar420_16},
    {{fourcc("X016"),  kYuv, 16, kChroma420,      24, 2, "X016",     ""},            kPlanar420_16},
    {{fourcc("X209"),  kYuv,  9, kChroma422,      32, 2, "X209",     ""},            kPlanar422_16},
    {{fourcc("X210"),  kYuv, 10, kChroma422,      32, 2, "X210",     ""},            kPlanar422_16},
    {{fourcc("X211"),  kYuv, 11, kChroma422,      32, 2, "X211",     ""},            kPlanar422_16},
    {{fourcc("X212"),  kYuv, 12, kChroma422,      32, 2, "X212",     ""},            kPlanar422_16},
    {{fourcc("X213"),  kYuv, 13, kChroma422,      32, 2, "X213",     ""},            kPlanar422_16},
    {{fourcc("X214"),  kYuv, 14, kChroma422,      32, 2, "X214",     ""},            kPlanar422_16},
    {{fourcc("X215"),  kYuv, 15, kChroma422,      32, 2, "X215",     ""},            kPlanar422_16},
    {{fourcc("X216"),  kYuv, 16, kChroma422,      32, 2, "X216",     ""},            kPlanar422_16},
    {{fourcc("X409"),  kYuv,  9, kChroma444,      48, 1, "X409",     ""},            kPlanar444_16},
    {{fourcc("X410"),  kYuv, 10, kChroma444,      48, 1, "X410",     ""},            kPlanar444_16},
    {{fourcc("X411"),  kYuv, 11, kChroma444,      48, 1, "X411",     ""},            kPlanar444_16},
    {{fourcc("X412"),  kYuv, 12, kChroma444,      48, 1, "X412",     ""},            kPlanar444_16},
    {{fourcc("X413"),  kYuv, 13, kChroma444,      48, 1, "X413",     ""},            kPlanar444_16},
    {{fourcc("X414"),  kYuv, 14, kChroma444,      48, 1, "X414",     ""},            kPlanar444_16},
    {{fourcc("X415"),  kYuv, 15, kChroma444,      48, 1, "X415",     ""},            kPlanar444_16},
    {{fourcc("X416"),  kYuv, 16, kChroma444,      48, 1, "X416",     ""},            kPlanar444_16},
    {{fourcc("GRAY"),  kYuv,  8, kNoChroma,        8, 2, "GRAY",     ""},            kPacked8},
    {{fourcc(" Y09"),  kYuv,  9, kNoChroma,        9, 2, "Y09",      ""},            kPacked16},
    {{fourcc(" Y10"),  kYuv, 10, kNoChroma,       10, 2, "Y10",      ""},            kPacked16},
    {{fourcc(" Y11"),  kYuv, 11, kNoChroma,       11, 2, "Y11",      ""},            kPacked16},
    {{fourcc(" Y12"),  kYuv, 12, kNoChroma,       12, 2, "Y12",      ""},            kPacked16},
    {{fourcc(" Y13"),  kYuv, 13, kNoChroma,       13, 2, "Y13",      ""},            kPacked16},
    {{fourcc(" Y14"),  kYuv, 14, kNoChroma,       14, 2, "Y14",      ""},            kPacked16},
    {{fourcc(" Y15"),  kYuv, 15, kNoChroma,       15, 2, "Y15",      ""},            kPacked16},
    {{fourcc(" Y16"),  kYuv, 16, kNoChroma,       16, 2, "Y16",      ""},            kPacked16},
    {{fourcc("410P"),  kYuv,  8, kChroma410,      10, 4, "410P",     "yvu410"},      kPlanar410},
    {{fourcc("411P"),  kYuv,  8, kChroma411,      12, 4, "411P",     "yvu411"},      kPlanar411},
    {{fourcc("211P"),  kYuv,  8, kChroma211,       8, 4, "211P",     "yvu211"},      kPlanar211},
    {{0x10594150,      kYuv, 16, kChroma444,      64, 1, "PLAYUV16", "PL_AYUV16"},   kPlanar4444_16},  // P, A, Y, 0x10
    {{fourcc("ARGB"),  kRgb,  8, kChroma444,      32, 1, "ARGB",     ""},            kPacked32},
    {{fourcc("argb"),  kRgb,  8, kChroma444,      32, 1, "argb",     ""},            kPacked32},
    {{fourcc("BGRA"),  kRgb,  8, kChroma444,      32, 1, "BGRA",     "ARGB32"},      kPacked32},
    {{fourcc("RGBA"),  kRgb,  8, kChroma444,      32, 1, "RGBA",     ""},            kPacked32},
    {{fourcc("BGR4"),  kRgb,  8, kChroma444,      32, 1, "BGR4",     "RGB32"},       kPacked32},
    {{fourcc("BGR3"),  kRgb,  8, kChroma444,      24, 1, "BGR3",     "RGB24"},       kPacked24},
    {{fourcc("R565"),  kRgb,  6, kChroma444,      16, 1, "R565",     "RGB565"},      kPacked16},
    {{fourcc("R555"),  kRgb,  5, kChroma444,      16, 1, "R555",     "RGB555"},      kPacked16},
    {{fourcc("RGB3"),  kRgb,  8, kChroma444,      24, 1, "RGB3",     ""},            kPacked24},
    {{fourcc("R24C"),  kRgb,  8, kChroma444,      24, 1, "R24C",     ""},            kPacked24},
    {{fourcc("R32C"),  kRgb,  8, kChroma444,      32, 1, "R32C",     ""},            kPacked32},
    {{fourcc("b64a"),  kRgb, 16, kChroma444,      64, 1, "b64a",     ""},            kPacked64},
    {{fourcc("A64L"),  kRgb, 16, kChroma444,      64, 1, "A64L",     ""},            kPacked64},
    {{fourcc("R24P"),  kRgb,  8, kChroma444,      24, 1, "R24P",     "rgb444"},      kPlanar444_8},
    {{fourcc("R27P"),  kRgb,  9, kChroma444,      48, 1, "R27P",     ""},            kPlanar444_16},
    {{fourcc("R30P"),  kRgb, 10, kChroma444,      48, 1, "R30P",     ""},            kPlanar444_16},
    {{fourcc("R33P"),  kRgb, 11, kChroma444,      48, 1, "R33P",     ""},            kPlanar444_16},
    {{fourcc("R36P"),  kRgb, 12, kChroma444,      48, 1, "R36P",     ""},            kPlanar444_16},
    {{fourcc("R39P"),  kRgb, 13, kChroma444,      48, 1, "R39P",     ""},            kPlanar444_16},
    {{fourcc("R42P"),  kRgb, 14, kChroma444,      48, 1, "R42P",     ""},            kPlanar444_16},
    {{fourcc("R45P"),  kRgb, 15, kChroma444,      48, 1, "R45P",     ""},            kPlanar444_16},
    {{fourcc("R48P"),  kRgb, 16, kChroma444,      48, 1, "R48P",     "R16G16B16P"},  kPlanar444_16},
    {{fourcc("AR10"),  kRgb, 10, kChroma444,      32, 1, "AR10",     "A2R10G10B10"}, kPacked32},
    {{fourcc("AB10"),  kRgb, 10, kChroma444,      32, 1, "AB10",     "A2B10G10R10"}, kPacked32},
    {{0x0A585044,      kRgb, 10, kChroma444,      32, 1, "DPX10",    "DPXA"},        kPacked32},  // D, P, X, 0x0A
    {{0x085A5958,      kXyz,  8, kChroma444,      24, 1, "XYZ8",     ""},            kPacked24},  // X, Y, Z, 0x08
    {{0x0C5A5958,      kXyz, 12, kChroma444,      48, 1, "XYZ12",    "XYZC"},        kPacked48},  // X, Y, Z, 0x0C
    {{0x08595850,      kXyz,  8, kChroma444,      24, 1, "PLXYZ8",   "PL_XYZ8"},     kPlanar444_8},  // P, X, Y, 0x08
    {{0x09595850,      kXyz,  9, kChroma444,      48, 1, "PLXYZ9",   "PL_XYZ9"},     kPlanar444_16},  // P, X, Y, 0x09
    {{0x0A595850,      kXyz, 10, kChroma444,      48, 1, "PLXYZ10",  "PL_XYZ10"},    kPlanar444_16},  // P, X, Y, 0x0A
    {{0x0B595850,      kXyz, 11, kChroma444,      48, 1, "PLXYZ11",  "PL_XYZ11"},    kPlanar444_16},  // P, X, Y, 0x0B
    {{0x0C595850,      kXyz, 12, kChroma444,      48, 1, "PLXYZ12",  "PL_XYZ12"},    kPlanar444_16},  // P, X, Y, 0x0C
    {{0x0D595850,      kXyz, 13, kChroma444,      48, 1, "PLXYZ13",  "PL_XYZ13"},    kPlanar444_16},  // P, X, Y, 0x0D
    {{0x0E595850,      kXyz, 14, kChroma444,      48, 1, "PLXYZ14",  "PL_XYZ14"},    kPlanar444_16},  // P, X, Y, 0x0E
    {{0x0F595850,      kXyz, 15, kChroma444,      48, 1, "PLXYZ15",  "PL_XYZ15"},    kPlanar444_16},  // P, X, Y, 0x0F
    {{0x10595850,      kXyz, 16, kChroma444,      48, 1, "PLXYZ16",  "PL_XYZ16"},    kPlanar444_16},  // P, X, Y, 0x10
};
// clang-format on

constexpr std::size_t kRowCount = std::size(kRows);

// Copies the record out of every row during compilation. The index sequence 0 to kRowCount - 1
// expands into one braced list, kRows[0].info, kRows[1].info and so on, so element i of the result
// comes from row i. The argument carries no data; it only lets the compiler deduce the indices.
template <std::size_t... I>
constexpr std::array<FourccInfo, kRowCount> infos_of(std::index_sequence<I...>) {
    return {kRows[I].info...};
}
// The same expansion for the family column. It must run over the same full sequence as infos_of,
// since equal positions are the only link between the two results.
template <std::size_t... I>
constexpr std::array<PictureFamily, kRowCount> families_of(std::index_sequence<I...>) {
    return {kRows[I].family...};
}

// The table proper, one 48-byte row per code, and the family of each row beside it.
constexpr std::array<FourccInfo, kRowCount> kTable =
    infos_of(std::make_index_sequence<kRowCount>());
// Runs parallel to kTable: kFamilies[i] describes kTable[i]. Both are derived from kRows, so a new
// or moved row changes them together; sorting or filtering just one of them would give formats the
// wrong plane layout.
constexpr std::array<PictureFamily, kRowCount> kFamilies =
    families_of(std::make_index_sequence<kRowCount>());

// Compares every pair of codes, 140 * 139 / 2 = 9730 comparisons, all at compile time. The lookup
// returns the first match, so a second row with the same code could never be found. Codes that
// differ only in case, such as "YUYV" and "YuYv" or "ARGB" and "argb", are different values and
// pass.
constexpr bool codes_are_unique() {
    for (std::size_t i = 0; i < kRowCount; ++i) {
        // Starting after i keeps a row from being compared with itself and visits each pair once.
        for (std::size_t j = i + 1; j < kRowCount; ++j) {
            if (kTable[i].fourcc == kTable[j].fourcc) return false;
        }
    }
    return true;
}

// Checks the ranges that the field types alone do not enforce. It is evaluated in a static
// assertion, and false does not tell which row failed, so after a build error look first at the
// rows that were just edited.
constexpr bool rows_are_well_formed() {
    for (const FourccInfo& row : kTable) {
        // A zero alignment would make every width fail the divisibility test by division by 0.
        if (row.width_align < 1) return false;
        // The bound relies on kChromaQuarter having the highest value a row may use. A subsampling
        // constant numbered above it would be rejected here until the bound is moved.
        if (row.subsampling > kChromaQuarter) return false;
        // Both ends are accepted, and kRgb passes because its value lies within them. The test
        // depends on the numeric order of the constants, so renumbering the models affects it.
        if (row.color_model < kYuv || row.color_model > kXyz) return false;
        // Names are read as C strings: the last byte of each must stay zero.
        if (row.name[sizeof row.name - 1] != 0 || row.alt_name[sizeof row.alt_name - 1] != 0) {
            return false;
        }
    }
    // Families live in their own array, so they need a second loop. A row that uses a family
    // numbered at or above kPictureFamilyCount stops the build, which forces the count to grow
    // along with the enumeration.
    for (const PictureFamily family : kFamilies) {
        if (static_cast<int>(family) >= kPictureFamilyCount) return false;
    }
    return true;
}

// Adding or removing a row must be confirmed by changing this number, and the index of the last
// row in the check below with it.
static_assert(kRowCount == 140);
static_assert(codes_are_unique());
static_assert(rows_are_well_formed());
// Two fixed points guard the stored order, which the count cannot do. A row inserted anywhere
// before v210 would move it from index 31 to 32, and a row appended at the end would leave the
// PLXYZ16 code at 139 but no longer last.
static_assert(kTable[31].fourcc == fourcc("v210") && kTable[139].fourcc == 0x10595850u);

}  // namespace

// Returns a view of kTable itself, not a copy. The array has static storage, so the span and
// pointers into it stay valid for the whole run of the program. Rows come in stored order and
// without their family, which has to be obtained through find_fourcc_entry.
std::span<const FourccInfo> fourcc_table() {
    return kTable;
}

// Searches from the first row and compares the full 32-bit code; the names play no part. For
// 0x30313276 ("v210") the loop stops at i = 31 and returns the address of kTable[31] with
// kPackedV210. The upper-case code "V210", 0x30313256, finds nothing, although "V210" is that
// row's second name. The returned pointer refers to the static table and must not be freed.
FourccEntry find_fourcc_entry(std::uint32_t code) {
    for (std::size_t i = 0; i < kRowCount; ++i) {
        // One index serves both arrays, which is correct only as long as they keep the same order.
        if (kTable[i].fourcc == code) return {&kTable[i], kFamilies[i]};
    }
    // On a miss the null record is the only sign of failure. kPacked8 merely fills the second
    // member and is also the real family of GRAY, Y211 and CLJR, so a caller has to test the
    // pointer before using the family.
    return {nullptr, PictureFamily::kPacked8};
}

// For callers that do not need the plane family. It goes through find_fourcc_entry, so both
// lookups agree on every code, and an unknown code gives null here too.
const FourccInfo* find_fourcc_info(std::uint32_t code) {
    return find_fourcc_entry(code).info;
}

}  // namespace frc
