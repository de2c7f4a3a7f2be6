// Writes the seed corpus of the fuzz targets: the cases that the tests hold in their tables,
// encoded as each target decodes its input. Usage: fuzz_seeds [--help] OUTPUT_FOLDER
// (the repository's corpus is fuzz/corpus).

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/api_script.h"
#include "fuzz/frame_reader_case.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/layout_copy_case.h"
#include "picture/fourcc.h"
#include "picture/fourcc_info.h"
#include "picture/picture_layout.h"

namespace fs = std::filesystem;
using frc::fourcc;
using namespace frc::fuzz;

namespace {

// Exit codes of main: 1 when a seed can't be written, 2 when the command line is wrong, so that a
// calling script can tell the two apart.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kUsage = "usage: fuzz_seeds [--help] OUTPUT_FOLDER\n";

// Gives back the exit code so that main can end with `return report_usage(...)`. kUsage ends its
// own line, so the format adds no newline after it.
int report_usage(const char* message) {
    std::fprintf(stderr, "fuzz_seeds: error: %s\n%s", message, kUsage);
    return kExitUsage;
}

// Makes the folder and its missing parents, then replaces a file of the same name. Files of other
// names stay, so a seed that is renamed or dropped here leaves its old file behind. Any failure is
// thrown, and main turns it into kExitFailure.
void write_seed(const fs::path& dir, const std::string& name, const FuzzOutput& out) {
    fs::create_directories(dir);
    // Binary mode matters: in text mode, Windows would write each byte 0x0A as two bytes and so
    // change the encoded input.
    std::ofstream file(dir / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.bytes().data()),
               static_cast<std::streamsize>(out.bytes().size()));
    // Closed before the test because buffered bytes may reach the disk only here. A failed open,
    // write or close leaves the stream in a failed state, so the one check below covers all three.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + (dir / name).string());
}

// The bytes come from encode_layout_copy_case and are never laid out by hand here, so a change of
// the encoding needs no change in the tables below.
void layout_seed(const fs::path& dir, const std::string& name, const LayoutCopyCase& c) {
    FuzzOutput out;
    encode_layout_copy_case(out, c);
    write_seed(dir, name, out);
}

// Each case holds, in order, the code, width, height, two strides and the flags; the initialisers
// go by position, so that order must match LayoutCopyCase. Names become file names and must be
// unique, or the later seed overwrites the earlier one. The numbers in a name need not be the
// picture's size: i420-2048-to-1920 is a 192x108 picture with strides of 2048 and 1920.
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
    // kCodeIsRow goes with a table index in the place of the code. The file names carry the index
    // too, so a row inserted in the middle of the table moves the names of the formats after it.
    for (std::uint32_t row = 0; row < table.size(); ++row) {
        const std::string name = "row-" + std::to_string(row);
        // The heights of the three seeds are 8, 12 and 4 lines, so a single field has 4, 6 and 2
        // lines.
        layout_seed(dir, name, {row, 48, 8, 0, 0, kCodeIsRow | kFirstLineB});
        layout_seed(dir, name + "-bottom-up",
                    {row, 48, 12, 0, 0, kCodeIsRow | kSrcBottomUp | kDstBottomUp | kFirstLineA});
        // 1024 bytes are more than a line of 48 pixels takes even at 16 bytes a pixel (768), so
        // one stride serves as padding for the whole table.
        layout_seed(dir, name + "-padded", {row, 48, 4, 1024, 0, kCodeIsRow | kDstBottomUp});
    }
}

// ---- The public interface ----

std::uint32_t row_of(std::uint32_t code) {
    const auto table = frc::fourcc_table();
    // A linear search is enough for a table this small in use; if two rows shared a code, the
    // first would win.
    for (std::uint32_t row = 0; row < table.size(); ++row) {
        if (table[row].fourcc == code) return row;
    }
    // A code that the table lacks, such as H264 if it has no row, gives the number one past the
    // last row. Script::settings hands the same number to encode_settings as the table's size, so
    // the two must stay equal.
    return static_cast<std::uint32_t>(table.size());
}

// A script under construction, in the language of fuzz/api_script.h.
class Script {
  public:
    // The run flags and the settings come first in the script, and each later call appends its
    // operation, so the order of the chained calls is the order of the bytes. Nothing separates
    // the fields: a field added, dropped or moved here shifts what is read after it.
    explicit Script(const frc_v_settings& s, std::uint8_t run_flags = 0,
                    std::uint16_t allocations = 0) {
        out_.byte(run_flags);
        // The count is written only together with its flag; without kShortMemory the argument is
        // ignored. A count of 0 is still written, as fd-short-memory needs.
        if ((run_flags & kShortMemory) != 0) out_.put(allocations);
        settings(s);
    }
    // Like the other operations, it returns the script itself for chaining. A chain on a temporary
    // is valid only until the end of the full expression, so pass it straight to seed() and don't
    // keep the reference.
    Script& init(std::uint8_t stream = 0) {
        op(Op::kInit);
        out_.byte(stream);
        return *this;
    }
    // One frame: its size, times and mode, and which of the call's buffers the stream refuses.
    Script& put(TimeArg start, TimeArg stop, std::int32_t mode, std::uint8_t refuse_mask = 0,
                SizeChoice size = SizeChoice::kExact, std::int32_t size_value = 0) {
        // The fields follow in a fixed order: size choice, its value if it has one, start, stop,
        // mode, refusal mask and request limit.
        op(Op::kPutFrame);
        out_.byte(static_cast<std::uint8_t>(size));
        // Only three choices carry a value. For kLonger and kShorter it is cut to one byte, so 200
        // is kept but 256 would become 0; kRaw writes all 32 bits. With the other choices
        // size_value is ignored.
        if (size == SizeChoice::kLonger || size == SizeChoice::kShorter) {
            out_.byte(static_cast<std::uint8_t>(size_value));
        } else if (size == SizeChoice::kRaw) {
            out_.put(size_value);
        }
        encode_time(out_, start);
        encode_time(out_, stop);
        // Modes 0 to 2 fit in one byte as they are. Any other value, negative ones included, is
        // announced by kRawMode and follows in full: mode 3 becomes kRawMode and then 3.
        if (mode >= 0 && mode < 3) {
            out_.byte(static_cast<std::uint8_t>(mode));
        } else {
            out_.byte(kRawMode);
            out_.put(mode);
        }
        out_.byte(refuse_mask);
        out_.byte(56);  // the largest request limit
        return *this;
    }
    // `count` frames in time mode 1: the engine's running time.
    Script& run(int count, std::uint8_t refuse_mask = 0) {
        // The mask goes with every frame of the run, so refusing a single frame takes a run of its
        // own. A count of 0 adds nothing.
        for (int i = 0; i < count; ++i)
            put({TimeChoice::kZero}, {TimeChoice::kZero}, 1, refuse_mask);
        return *this;
    }
    // `count` frames in time mode 0, each one nominal frame after the last, from `start` on.
    Script& timed(int count, std::int64_t start) {
        // Only the first frame states its time; the others refer to the anchor. It is written
        // before the loop, so a count of 0 still gives one frame.
        put({TimeChoice::kRaw, start}, {TimeChoice::kAnchor}, 0);
        for (int i = 1; i < count; ++i) put({TimeChoice::kAnchor}, {TimeChoice::kAnchor}, 0);
        return *this;
    }
    // The byte after the operation tells the two kinds of update apart: 0 means that complete
    // settings follow, and update_field writes 1 or more.
    Script& update(const frc_v_settings& s) {
        op(Op::kUpdate);
        out_.byte(0);
        settings(s);
        return *this;
    }
    Script& update_field(std::uint8_t field, std::int32_t value) {
        op(Op::kUpdate);
        // The shift by one keeps 0 free for the complete update: field 0 is written as 1 and field
        // 11 as 12. Field 255 would wrap round to 0 and be taken for a complete update, so 254 is
        // the highest that works.
        out_.byte(static_cast<std::uint8_t>(1 + field));
        encode_int32(out_, value);
        return *this;
    }
    Script& done() {
        op(Op::kDone);
        encode_int32(out_, 0);
        return *this;
    }
    Script& null_put(std::uint8_t which) {
        op(Op::kNullPut);
        out_.byte(which);
        return *this;
    }
    // Writes the settings as the constructor does but no run flags, which stand once at the head
    // of the script. The seed that uses it calls init() again before its next frames.
    Script& recreate(const frc_v_settings& s) {
        op(Op::kRecreate);
        settings(s);
        return *this;
    }
    // A reference into the script, to be used while the script lives.
    const FuzzOutput& output() const { return out_; }

  private:
    void op(Op o) { out_.byte(static_cast<std::uint8_t>(o)); }
    // Hands row_of over as a function, so that the encoder can turn the settings' code into a row
    // of the table.
    void settings(const frc_v_settings& s) {
        encode_settings(out_, s, row_of, static_cast<std::uint32_t>(frc::fourcc_table().size()));
    }
    FuzzOutput out_;
};

frc_v_settings picture(std::uint32_t code, std::int32_t width, std::int32_t height,
                       std::int32_t in_stride, std::int32_t out_stride) {
    // The braces set everything not assigned below to 0: no rates, no field doubling, top-down
    // lines on both sides. rates() or doubling() has to add the rates.
    frc_v_settings s{};
    s.fourcc = code;
    s.width = width;
    s.height = height;
    s.in_stride = in_stride;
    s.out_stride = out_stride;
    return s;
}

// Takes the settings by value, so that one base picture can serve many seeds unchanged.
frc_v_settings rates(frc_v_settings s, Rate in, Rate out) {
    s.in_rate_num = in.num;
    s.in_rate_den = in.den;
    s.out_rate_num = out.num;
    s.out_rate_den = out.den;
    return s;
}

frc_v_settings doubling(frc_v_settings s, Rate in) {
    // The output rate is left at 0/0, with the flag below asking for field doubling. To go back to
    // conversion, clear the flag and set both rates, as the loop over the formats does.
    s = rates(s, in, {0, 0});
    s.field_doubling = 1;
    return s;
}

void write_api_seeds(const fs::path& dir) {
    // A script is complete only when its whole chain has run, and that happens before this call,
    // so the file holds every operation.
    const auto seed = [&](const std::string& name, const Script& script) {
        write_seed(dir, name, script.output());
    };
    const frc_v_settings i420 = picture(fourcc("I420"), 64, 48, 64, 64);
    // 38 lines give 4:2:0 chroma of 19 lines, which don't split evenly: one field gets 10 and the
    // other 9. The 48 lines of i420 give 24, or 12 for each field.
    const frc_v_settings i420_odd_chroma = picture(fourcc("I420"), 64, 38, 64, 64);
    // 32 pixels of 4 bytes make lines of exactly 128 bytes, so neither side is padded.
    frc_v_settings bgr4_up = picture(fourcc("BGR4"), 32, 24, 128, 128);
    bgr4_up.out_bottom_up = 1;
    const Rate r25{25, 1};
    // The NTSC rates are kept as exact fractions; 2997/100 would be another rate and would drift
    // from it.
    const Rate r2997{30000, 1001};
    const Rate r23976{24000, 1001};
    const Rate r50{50, 1};

    // Field doubling.
    seed("fd-25-mode1", Script(doubling(i420, r25)).init().run(3));
    frc_v_settings bff = doubling(i420, r2997);
    bff.bottom_field_first = 1;
    seed("fd-2997-bff", Script(bff).init().run(3));
    // Both spans are odd, 3 ticks and -3 ticks, so they can't be halved evenly between two fields;
    // the second frame also stops before it starts.
    seed("fd-mode0-odd-spans", Script(doubling(i420, r25))
                                   .init()
                                   .put({TimeChoice::kRaw, 1000}, {TimeChoice::kRaw, 1003}, 0)
                                   .put({TimeChoice::kRaw, 1000}, {TimeChoice::kRaw, 997}, 0));
    // Mode 3 lies outside the range that put() writes in one byte, so this seed also covers the
    // kRawMode form. The frame in mode 1 at the end shows how the stream goes on after it.
    seed("fd-mode2-and-3", Script(doubling(i420, r2997))
                               .init()
                               .put({TimeChoice::kRaw, 5000000}, {TimeChoice::kZero}, 2)
                               .put({TimeChoice::kRaw, 7}, {TimeChoice::kRaw, 3}, 3)
                               .run(1));
    // Masks 1 and 2 refuse a different buffer of the call each, and the last frame, refused
    // nowhere, shows that the stream goes on.
    seed("fd-refusals", Script(doubling(i420, r25)).init().run(1, 1).run(1, 2).run(1));
    seed("fd-bottom-up", Script(doubling(bgr4_up, r25)).init().run(2));
    seed("fd-odd-chroma", Script(doubling(i420_odd_chroma, r25)).init().run(2));
    // The complete update changes format, size, strides and rate at once: 32 pixels of YUY2 take
    // 64 bytes, so the output stride of 80 has 16 bytes of padding. After it come a single-field
    // update, another init and a frame sent after done().
    seed("fd-update", Script(doubling(i420, r25))
                          .init()
                          .run(1)
                          .update(doubling(picture(fourcc("YUY2"), 32, 16, 64, 80), r50))
                          .run(1)
                          .update_field(11, 0)
                          .run(1)
                          .init(1)
                          .run(1)
                          .done()
                          .run(1));
    // Every format at a small size, each way round.
    const auto table = frc::fourcc_table();
    for (std::uint32_t row = 0; row < table.size(); ++row) {
        // The strides are 0 only until the layout below supplies them.
        frc_v_settings s = doubling(picture(table[row].fourcc, 48, 8, 0, 0), r25);
        frc::PictureLayout layout;
        // A row whose format can't be laid out at 48x8 is skipped, so the numbers in the file
        // names may have gaps.
        if (frc::get_picture_layout(&layout, 48, 8, s.fourcc, 0) != 0) continue;
        // The interface is given real strides, since a stride of 0 is among the refused settings
        // below. The layout asked for with stride 0 supplies one that fits the format.
        s.in_stride = s.out_stride = layout.stride[0];
        s.in_bottom_up = 1;
        seed("fd-row-" + std::to_string(row), Script(s).init().run(1));
        s.in_bottom_up = 0;
        s.out_bottom_up = 1;
        // From here on the same settings are changed for the conversion seed: the output lines run
        // the other way than in the first seed's input and are 16 bytes longer than those of the
        // input.
        s.out_stride += 16;
        // Must be cleared, or the second seed would still ask for field doubling. rates() then
        // replaces the 0/0 output rate that doubling() left.
        s.field_doubling = 0;
        s = rates(s, r25, r50);
        seed("frc-row-" + std::to_string(row), Script(s).init().run(2));
    }

    // Conversion.
    seed("frc-23976-to-2997", Script(rates(i420, r23976, r2997)).init().run(8));
    frc_v_settings progressive = rates(i420, r2997, r25);
    progressive.progressive_input = 1;
    // The first frame sets the start at 10000000 ticks, one second, and the nine after it follow
    // on the running time.
    seed("frc-2997-to-25-progressive",
         Script(progressive)
             .init()
             .put({TimeChoice::kRaw, 10000000}, {TimeChoice::kZero}, 2)
             .run(9));
    frc_v_settings whole = rates(i420, r50, r25);
    // Whole frames are asked for together with progressive input. The seed is otherwise the same
    // as frc-50-to-25, so the two differ only in these settings.
    whole.progressive_input = whole.whole_frames = 1;
    seed("frc-50-to-25", Script(rates(i420, r50, r25)).init().timed(6, 10000000));
    seed("frc-50-to-25-whole", Script(whole).init().timed(6, 10000000));
    seed("frc-25-to-50", Script(rates(i420, r25, r50)).init().timed(3, 10000000));
    // At 25 frames a second a frame lasts 400000 ticks. The first frame has exactly that span, the
    // second starts 100000 ticks after the first one's stop and lasts only 100000, and the third
    // goes back to tick 1 with no length and has a buffer refused.
    seed("frc-pass-through", Script(rates(i420, r25, r25))
                                 .init()
                                 .put({TimeChoice::kRaw, 10000000}, {TimeChoice::kRaw, 10400000}, 0)
                                 .put({TimeChoice::kRaw, 10500000}, {TimeChoice::kRaw, 10600000}, 0)
                                 .put({TimeChoice::kRaw, 1}, {TimeChoice::kRaw, 1}, 0, 1));
    // The second frame comes one period of 400000 ticks after the first, the third 1600000 ticks
    // after the second: four periods, so three frames are missing between them.
    seed("frc-equal-rates-jump", Script(rates(i420, r25, r25))
                                     .init()
                                     .put({TimeChoice::kRaw, 10000000}, {TimeChoice::kZero}, 2)
                                     .put({TimeChoice::kRaw, 10400000}, {TimeChoice::kZero}, 2)
                                     .put({TimeChoice::kRaw, 12000000}, {TimeChoice::kZero}, 2));
    frc_v_settings keep = rates(i420_odd_chroma, r23976, r2997);
    keep.keep_field_parity = keep.bottom_field_first = 1;
    keep.in_bottom_up = 1;
    seed("frc-keep-parity-bff", Script(keep).init().run(8));
    // First every buffer that the mask can name is refused, then only the first, then none, so the
    // seed passes from total refusal back to normal running.
    seed("frc-refused-and-retried",
         Script(rates(i420, r25, r50)).init().run(2, 0xFF).run(2, 1).run(2));
    // The jump goes to the top of the time range, where adding a duration can overflow; the two
    // frames after it have to be timed from there.
    seed("frc-huge-jump", Script(rates(i420, r25, r50))
                              .init()
                              .run(2)
                              .put({TimeChoice::kNearMaximum, 0}, {TimeChoice::kAnchor}, 2)
                              .run(2));
    // Starts at 5 seconds to leave room for the jump back, then goes to the bottom of the time
    // range and on in running time.
    seed("frc-jump-back", Script(rates(i420, r2997, r25))
                              .init()
                              .timed(3, 50000000)
                              .put({TimeChoice::kJumpBack, 1000000}, {TimeChoice::kAnchor}, 0)
                              .put({TimeChoice::kNearMinimum, 0}, {TimeChoice::kAnchor}, 0)
                              .run(2));
    // Covers state that must not leak: settings changed between frames, a second and a third
    // stream, and a new instance with another format and size.
    seed("frc-update-and-second-stream", Script(rates(i420, r2997, r25))
                                             .init()
                                             .run(3)
                                             .update(rates(i420_odd_chroma, r25, r2997))
                                             .run(2)
                                             .update_field(0, 0)
                                             .run(1)
                                             .init(1)
                                             .run(3)
                                             .init(2)
                                             .run(1)
                                             .recreate(rates(bgr4_up, r50, r23976))
                                             .init()
                                             .run(3));
    seed("frc-short-memory", Script(rates(i420, r25, r25), kShortMemory, 3).init().run(3));
    seed("fd-short-memory", Script(doubling(i420, r25), kShortMemory, 0).init().run(1));

    // What must be refused.
    seed("refused-frames",
         Script(rates(i420, r25, r50))
             .run(1)
             .init()
             .put({TimeChoice::kZero}, {TimeChoice::kZero}, 1, 0, SizeChoice::kShorter, 0)
             .put({TimeChoice::kZero}, {TimeChoice::kZero}, 1, 0, SizeChoice::kZero)
             .put({TimeChoice::kOutside}, {TimeChoice::kZero}, 2)
             .put({TimeChoice::kZero}, {TimeChoice::kOutside}, 0)
             .put({TimeChoice::kOutside}, {TimeChoice::kOutside}, 1)
             .put({TimeChoice::kZero}, {TimeChoice::kZero}, 1, 0, SizeChoice::kLonger, 200)
             .null_put(0)
             .null_put(1)
             .null_put(3));
    // Each row is one fault in settings that are otherwise usable. INT32_MIN is there because its
    // magnitude doesn't fit in 32 signed bits, 129 because YUY2 lines of 64 pixels take 128 bytes
    // in pairs, and 65536 x 32768 because it makes 2147483648 bytes, one more than INT32_MAX.
    const struct {
        const char* name;
        frc_v_settings settings;
    } refused[] = {
        {"zero-stride", rates(picture(fourcc("I420"), 64, 48, 0, 64), r25, r50)},
        {"negative-stride", rates(picture(fourcc("I420"), 64, 48, 64, -64), r25, r50)},
        {"minimum-stride", rates(picture(fourcc("GRAY"), 64, 48, INT32_MIN, 64), r25, r50)},
        {"odd-stride", rates(picture(fourcc("YUY2"), 64, 48, 129, 128), r25, r50)},
        {"zero-rate", rates(i420, {0, 1}, r50)},
        {"negative-rate", rates(i420, r25, {-25, 1})},
        {"tiny-rate", rates(i420, {INT32_MAX, 1}, r50)},
        {"huge-rate", rates(i420, {1, INT32_MAX}, r50)},
        {"fd-zero-output-rate", doubling(i420, r25)},
        {"fd-zero-rate", doubling(i420, {0, 0})},
        {"unknown-code", rates(picture(fourcc("H264"), 64, 48, 64, 64), r25, r50)},
        {"2gib-picture", rates(picture(fourcc("GRAY"), 65536, 32768, 65536, 65536), r25, r50)},
    };
    for (const auto& r : refused) {
        seed(std::string("new-") + r.name, Script(r.settings).init().run(1));
        // The same settings arrive as an update of a running conversion. The two frames after it
        // show the state that the update leaves behind.
        seed(std::string("update-") + r.name,
             Script(rates(i420, r25, r50)).init().run(1).update(r.settings).run(2));
    }
}

void write_frame_reader_seeds(const fs::path& dir) {
    // Streams of 4x2 4:2:0 frames (12 bytes) whose bytes tell the frames apart.
    const std::string header = "YUV4MPEG2 W4 H2 F25:1 Ip C420jpeg\n";
    // Repeats the given header before each frame and fills the frames with 'a', 'b', 'c' and so
    // on, so a frame read from the wrong offset shows in its bytes.
    const auto frames = [](int count, const std::string& frame_header) {
        std::string text;
        for (int frame = 0; frame < count; ++frame)
            text += frame_header + std::string(12, static_cast<char>('a' + frame));
        return text;
    };
    // A frame takes 18 bytes here, 6 of header and 12 of picture. Cutting 15 from the end leaves
    // "FRA" of the last header; cutting 5 leaves the header and 7 of the 12 picture bytes.
    const std::string whole = header + frames(3, "FRAME\n");
    // Sizes are chosen to match their headers: ten-bit has 4x2 pixels of three samples at two
    // bytes, 48 in all, and every-tag has 64x48x3/2 = 4608. huge-frame announces 2147287044 bytes,
    // just below INT32_MAX, and brings 64.
    const struct {
        const char* name;
        std::string stream;
    } streams[] = {
        {"three-frames", whole},
        {"frame-parameters", header + frames(2, "FRAME Ixyz XA=1\n")},
        {"cut-in-frame-header", whole.substr(0, whole.size() - 15)},
        {"cut-in-frame", whole.substr(0, whole.size() - 5)},
        {"broken-frame-header", header + "FRAMX\n" + std::string(12, 'a')},
        {"empty", ""},
        {"not-y4m", "RIFF....AVI LIST"},
        {"no-header-end", "YUV4MPEG2 W64 H48"},
        {"no-width", "YUV4MPEG2 H48 F25:1\n"},
        {"bad-rate-tag", "YUV4MPEG2 W64 H48 F25\n"},
        {"bad-interlace", "YUV4MPEG2 W64 H48 F25:1 Iz\n"},
        {"colour-space", "YUV4MPEG2 W64 H48 F25:1 C444alpha\n"},
        {"odd-width", "YUV4MPEG2 W63 H48 F25:1 C420jpeg\n"},
        {"every-tag", "YUV4MPEG2 W64 H48 F30000:1001 It A1:1 C420mpeg2 XYSCSS=420MPEG2\n" +
                          std::string("FRAME\n") + std::string(64 * 48 * 3 / 2, 'f')},
        {"ten-bit", "YUV4MPEG2 W4 H2 F25:1 C444p10\nFRAME\n" + std::string(48, 'p')},
        {"huge-frame", "YUV4MPEG2 W65534 H32766 F25:1 Cmono\nFRAME\n" + std::string(64, 'h')},
    };
    // Every stream is written once for each of these ways of reading. Empty braces fill all eight
    // cuts with 0.
    const struct {
        const char* name;
        std::uint8_t flags;
        std::uint8_t cuts[8];
    } ways[] = {
        {"file", 0, {}},
        {"pipe", kCutReads, {}},
        {"pipe-cut", kCutReads, {1, 5, 0, 7, 2, 0, 13, 3}},
    };
    for (const auto& way : ways) {
        for (const auto& s : streams) {
            FrameReaderCase c;
            c.flags = way.flags;
            // Copies all eight cuts, so the array in FrameReaderCase must hold at least that many.
            std::copy(std::begin(way.cuts), std::end(way.cuts), std::begin(c.cuts));
            c.stream = s.stream;
            FuzzOutput out;
            encode_frame_reader_case(out, c);
            write_seed(dir, std::string(s.name) + "-" + way.name, out);
        }
        // Raw frames have no header, so the size comes from the case: 34 bytes at 10 a frame are
        // three whole frames and 4 bytes of a fourth.
        FrameReaderCase raw;
        raw.flags = static_cast<std::uint8_t>(way.flags | kRawFrames);
        std::copy(std::begin(way.cuts), std::end(way.cuts), std::begin(raw.cuts));
        raw.raw_frame_size = 10;
        raw.stream = std::string(34, 'r');
        FuzzOutput out;
        encode_frame_reader_case(out, raw);
        write_seed(dir, std::string("raw-truncated-") + way.name, out);
    }
}

}  // namespace

// Works in two stages, each with its own try block: nothing is written until the command line has
// been accepted, so a usage error leaves the disk untouched.
int main(int argc, char** argv) {
    CLI::App app(
        "Writes the seed corpus of every fuzz target into OUTPUT_FOLDER/TARGET/, from the cases\n"
        "of the tests' tables. The repository keeps it in fuzz/corpus.",
        "fuzz_seeds");
    // The option below is bound to this variable by reference and fills it during parse(), so it
    // must not be read before that.
    std::string root;
    app.add_option("OUTPUT_FOLDER", root, "folder of the corpus (fuzz/corpus in the repository)")
        ->required()
        ->check([](const std::string& folder) {
            // An empty name would put the corpus into the current folder.
            return folder.empty() ? std::string("the folder name is empty") : std::string();
        });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help is the one "error" that succeeds; anything else, a mistyped option above all,
        // must not be taken for a folder to write into.
        if (error.get_exit_code() == 0) return app.exit(error);
        // CLI11 reports a missing folder before an unknown option given in its place
        // ("fuzz_seeds -x"): the option is the mistake to name.
        if (!app.remaining().empty()) return report_usage(CLI::ExtrasError(app.remaining()).what());
        // Every mistake on the command line ends with kExitUsage instead of CLI11's own code for
        // it.
        return report_usage(error.what());
    }

    // The first failure ends the run; the seeds written before it stay. Running again overwrites
    // them.
    try {
        write_layout_copy_seeds(fs::path(root) / "layout_copy");
        write_api_seeds(fs::path(root) / "api");
        write_frame_reader_seeds(fs::path(root) / "frame_reader");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.what());
        return kExitFailure;
    }
    return 0;
}
