// Writes the seed corpus of the fuzz targets: the cases that the tests hold in their tables,
// encoded as each target decodes its input. Usage: fuzz_seeds CORPUS_DIR (fuzz/corpus).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/layout_copy_case.h"
#include "picture/fourcc.h"
#include "picture/fourcc_info.h"

#if __has_include("fuzz/api_script.h")
#include "fuzz/api_script.h"
#define FRC_HAVE_API_SCRIPT 1
#endif

namespace fs = std::filesystem;
using frc::fourcc;
using namespace frc::fuzz;

namespace {

void write_seed(const fs::path& dir, const std::string& name, const FuzzOutput& out) {
    fs::create_directories(dir);
    std::ofstream file(dir / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.bytes().data()),
               static_cast<std::streamsize>(out.bytes().size()));
}

void layout_seed(const fs::path& dir, const std::string& name, const LayoutCopyCase& c) {
    FuzzOutput out;
    encode_layout_copy_case(out, c);
    write_seed(dir, name, out);
}

void write_layout_copy_seeds(const fs::path& dir) {
    struct Named {
        const char* name;
        LayoutCopyCase c;
    };
    // The layout computation's own edge cases, at their sizes (the large ones are only laid
    // out, not copied, by the fuzzer).
    const Named cases[] = {
        {"i420-720x576-default", {fourcc("I420"), 720, 576, 0, -720, kFirstLineB}},
        {"i420-720x576-721", {fourcc("I420"), 720, 576, 721, -721, kSrcBottomUp}},
        {"v210-1920x1080", {fourcc("v210"), 1920, 1080, 0, 5120, 0}},
        {"v210-1282", {fourcc("v210"), 1282, 4, 0, 0, kDstBottomUp}},
        {"v210-1281", {fourcc("v210"), 1281, 4, 0, 0, 0}},
        {"y41p-720", {fourcc("Y41P"), 720, 6, 0, 0, 0}},
        {"y41p-68", {fourcc("Y41P"), 68, 6, 0, 0, 0}},
        {"yvu9-720x576", {fourcc("YVU9"), 720, 576, 0, 0, kSrcBottomUp | kDstBottomUp}},
        {"yvu9-574", {fourcc("YVU9"), 720, 574, 0, 0, 0}},
        {"yvu9-721x4", {fourcc("YVU9"), 720, 4, 721, -721, 0}},
        {"imc1-64x100", {fourcc("IMC1"), 64, 100, 0, 0, kDstBottomUp | kFirstLineA}},
        {"imc2-720x576", {fourcc("IMC2"), 720, 576, 0, -720, kSrcBottomUp}},
        {"211p-720x576", {fourcc("211P"), 720, 576, 0, 0, kDstBottomUp}},
        {"nv24-720x576", {fourcc("NV24"), 720, 576, 0, -720, kSrcBottomUp}},
        {"p010-1920x1080", {fourcc("P010"), 1920, 1080, 0, 0, 0}},
        {"playuv16-720x576", {0x10594150u, 720, 576, 0, 0, kDstBottomUp}},
        {"yuy2-64x31", {fourcc("YUY2"), 64, 31, 0, 0, kFirstLineA | kFirstLineB}},
        {"yuy2-63x32", {fourcc("YUY2"), 63, 32, 0, 0, 0}},
        {"nv12-64x31", {fourcc("NV12"), 64, 31, 0, 0, 0}},
        {"gray-720x575", {fourcc("GRAY"), 720, 575, 0, 0, kFirstLineA}},
        {"yuy2-stride-10", {fourcc("YUY2"), 64, 32, 10, -10, 0}},
        {"width-0", {fourcc("I420"), 0, 576, 0, 0, 0}},
        {"h264", {fourcc("H264"), 720, 576, 0, 0, 0}},
        {"capital-v210", {fourcc("V210"), 1920, 1080, 0, 0, 0}},
        // The copy routines' cases.
        {"i420-720x486-fields", {fourcc("I420"), 720, 486, 0, 0, kSameSource}},
        {"i420-720x486-odd-fields",
         {fourcc("I420"), 720, 486, 0, 0, kSameSource | kFirstLineA | kFirstLineB}},
        {"i420-height-2", {fourcc("I420"), 16, 2, 0, 0, kFirstLineA | kFirstLineB}},
        {"i420-2048-to-1920", {fourcc("I420"), 192, 108, 2048, 1920, kFirstLineB}},
        {"bgr4-640x480-bottom-up", {fourcc("BGR4"), 64, 48, 256, -256, kDstBottomUp}},
        {"extreme-stride", {fourcc("GRAY"), 2, 1, INT32_MIN, INT32_MAX, 0}},
        {"extreme-width", {fourcc("GRAY"), 0xFFFFFFFEu, 1, 16, 16, 0}},
    };
    for (const Named& n : cases) layout_seed(dir, n.name, n.c);

    // Every row of the table at a small size that every format accepts, in both line orders,
    // with a padded stride on one side.
    const auto table = frc::fourcc_table();
    for (std::uint32_t row = 0; row < table.size(); ++row) {
        const std::string name = "row-" + std::to_string(row);
        layout_seed(dir, name, {row, 48, 8, 0, 0, kCodeIsRow | kFirstLineB});
        layout_seed(dir, name + "-bottom-up",
                    {row, 48, 12, 0, 0, kCodeIsRow | kSrcBottomUp | kDstBottomUp | kFirstLineA});
        layout_seed(dir, name + "-padded", {row, 48, 4, 1024, 0, kCodeIsRow | kDstBottomUp});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    write_layout_copy_seeds(root / "layout_copy");
#ifdef FRC_HAVE_API_SCRIPT
    write_api_seeds(root / "api");
#endif
    return 0;
}
