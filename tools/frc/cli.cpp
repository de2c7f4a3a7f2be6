/*
 * Turns the command line into one of three argument structs and hands it to the function that does
 * the work. CLI11 options are bound by reference to the structs' fields, so parsing fills them in
 * and nothing is converted until the whole line has been accepted. Rules between options that
 * CLI11 can express are declared with them; the rest are checked after parsing, here or in the run
 * functions, and raise UsageError. The outcome is an exit code: errors caught here become a
 * message on standard error, followed by the usage text when the arguments were at fault.
 */
#include "frc/cli.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <new>

#include "frc/commands.h"
#include "frc/errors.h"
#include "frc/options.h"
#include "frc/system.h"

namespace frc::tool {

namespace {

// Follows the message of a usage error. It ends with its own newline because report_usage adds
// none.
constexpr const char* kUsage =
    "usage: frc [options] INPUT OUTPUT      convert (YUV4MPEG2 or --raw; - for a pipe)\n"
    "       frc cadence [options]           show how output frames are made\n"
    "       frc demo [options]              convert a built-in clip to frc-demo.y4m\n"
    "       frc formats                     list the colour formats of --raw\n"
    "run 'frc --help' or 'frc COMMAND --help' for every option\n";

constexpr const char* kDescription =
    "frc converts the frame rate of raw video with bk_trans_video_framerate: frames are repeated,\n"
    "dropped or woven from the fields of two frames, never interpolated. Input and output are\n"
    "YUV4MPEG2 streams, or raw frames with --raw; '-' is standard input or output:\n\n"
    "  ffmpeg -i in.mp4 -f yuv4mpegpipe - | frc --rate 30000/1001 - - | ffmpeg -f yuv4mpegpipe -i "
    "- out.mp4\n";

// These rules are carried out elsewhere, so a change there needs one here, including the exit
// statuses behind kExitFailure and kExitUsage. The frame count example works out as 240 * 1001 /
// 24000 = 10.01 s of input, and 10.01 * 30000 / 1001 = 300 output frames.
constexpr const char* kFooter =
    "\nRates: N/D (30000/1001), an integer (25), a decimal (12.5; 23.976, 29.97 and 59.94 name "
    "the\n"
    "/1001 rates) or ntsc, pal, film, ntsc-film.\n"
    "Colour spaces of YUV4MPEG2 input: mono, 420jpeg, 420mpeg2, 420paldv, 420, 422, 444, 411 and\n"
    "the 9 to 16 bit forms (420p10, 422p12, 444p16, mono16, ...). The output header carries the\n"
    "output rate, the input's other tags and its true interlacing: Ip for whole-frame output and\n"
    "field doubling, It or Ib (the field order) for woven frames.\n"
    "End of stream: every output frame that starts before the end of the last input frame is\n"
    "written, so 240 frames at 23.976 give 300 at 29.97.\n"
    "Stretches: --from and --to (seconds, or h:mm:ss.fff, on the input's timeline) write the "
    "output\n"
    "frames of the whole pass that start in [from, to), so stretches joined give the whole pass;\n"
    "in a file frc seeks to the frames it needs, from a pipe it reads and drops up to there.\n"
    "A summary goes to standard error at the end, and a progress line while converting when it\n"
    "is a terminal. Exit status: 0 done, 1 failed (bad input, unwritable output), 2 bad arguments.";

// Shared by conversion, cadence and demo, each with its own `flags`, so that a flag means the same
// in all three.
void add_flags(CLI::App& app, frontend::ConversionFlags& flags) {
    app.add_flag("--progressive", flags.progressive,
                 "input frames are whole pictures: fields always keep their line parity");
    auto* whole = app.add_flag("--whole-frames", flags.whole_frames,
                               "every output frame is one whole input frame (repeated or dropped, "
                               "never woven); needs --progressive");
    // get_option finds options by name and throws for an unknown one, so --progressive has to be
    // added before this. The need runs one way: --progressive alone is accepted.
    auto* progressive = app.get_option("--progressive");
    whole->needs(progressive);
    app.add_flag("--keep-field-parity", flags.keep_field_parity,
                 "fields keep their line parity, frames may still be woven");
    auto* bff = app.add_flag_callback(
        "--bff", [&flags] { flags.bottom_field_first = true; },
        "bottom field first: the odd lines are the earlier field");
    auto* tff = app.add_flag_callback(
        "--tff", [&flags] { flags.bottom_field_first = false; },
        "top field first (the default unless the input's I tag says Ib)");
    // An exclusion holds in both directions in CLI11, so one call covers both flags.
    bff->excludes(tff);
    app.add_flag("--field-doubling", flags.field_doubling,
                 "each frame becomes two line-doubled field pictures at twice the rate "
                 "(no --rate)");
}

// The times stay text here; stretch_argument reads them when the command runs. As the end is
// exclusive, --from 1 --to 2 at 25 fps output covers the starts 1.00 to 1.96, and a next stretch
// from 2 repeats no frame.
void add_stretch(CLI::App& app, std::string& from, std::string& to) {
    app.add_option("--from", from,
                   "write only the output frames that start at or after this time of the input "
                   "(seconds such as 12.5, or h:mm:ss.fff)");
    app.add_option("--to", to, "write only the output frames that start before this time");
}

// `defaults` puts the strings' present values into the help as defaults, so they must be set
// before this call. Conversion passes false: there an empty string means "not given", which is an
// error for --rate and sends --in-rate to the input's header.
void add_rates(CLI::App& app, std::string& in_rate, std::string& rate, bool defaults) {
    auto* input = app.add_option("--in-rate", in_rate, "input frame rate");
    auto* output = app.add_option("-r,--rate", rate, "output frame rate");
    if (defaults) {
        input->capture_default_str();
        output->capture_default_str();
    }
}

// An existing file, looked up through the system's own names (UTF-8 on every system), with the
// messages of CLI11's ExistingFile.
CLI::Validator existing_file() {
    // CLI11 takes an empty result as valid and any other text as the error message. A path refused
    // here is therefore a usage error, reported before any command starts.
    return CLI::Validator(
        [](std::string& path) -> std::string {
            switch (path_kind(path)) {
                case PathKind::missing:
                    return "File does not exist: " + path;
                case PathKind::folder:
                    return "File is actually a directory: " + path;
                case PathKind::file:
                    break;
            }
            return {};
        },
        "FILE");
}

// The message goes through "%s", so a percent sign in a file name is printed as it stands.
int report_failure(const char* message) {
    std::fprintf(stderr, "frc: error: %s\n", message);
    return kExitFailure;
}

int report_usage(const char* message) {
    std::fprintf(stderr, "frc: error: %s\n%s", message, kUsage);
    return kExitUsage;
}

}  // namespace

int run_cli(int argc, char** argv) {
    CLI::App app(kDescription, "frc");
    app.footer(kFooter);
    app.set_version_flag("--version", "frc " FRC_VERSION_TEXT " (bk_trans_video_framerate)");
    // No command at all is allowed, since that is how a conversion is asked for.
    app.require_subcommand(0, 1);

    // The options keep references to this struct, as those below do to `cadence` and `demo`, so
    // all three live until the command returns. INPUT and OUTPUT are not marked required, because
    // "frc formats" and the other commands have neither; they are checked after parsing.
    ConvertArguments convert;
    app.add_option("INPUT", convert.input, "input file, or - for standard input");
    app.add_option("OUTPUT", convert.output, "output file, or - for standard output");
    add_rates(app, convert.in_rate, convert.rate, false);
    // add_rates gives the option a general text; only here does it depend on --raw, so the text is
    // replaced.
    app.get_option("--in-rate")
        ->description("input frame rate (required with --raw; YUV4MPEG2: overrides the F tag)");
    auto* raw = app.add_flag("--raw", convert.raw, "raw frames in and out, no YUV4MPEG2 headers");
    // needs(raw) refuses a raw-only option without --raw. The opposite rule, that --raw needs a
    // format, a size and a rate, is checked before run_convert is called.
    app.add_option("--fourcc", convert.fourcc,
                   "colour format of --raw: its code (\"I420\", \" Y10\"), 0x hex value or name "
                   "(RGB32, V210); 'frc formats' lists them")
        ->needs(raw);
    app.add_option("--size", convert.size, "picture size of --raw, WxH")->needs(raw);
    app.add_option("--in-stride", convert.in_stride, "bytes per input line (default: the format's)")
        ->needs(raw)
        ->check(CLI::PositiveNumber);
    app.add_option("--out-stride", convert.out_stride,
                   "bytes per output line (default: the format's)")
        ->needs(raw)
        ->check(CLI::PositiveNumber);
    app.add_flag("--in-bottom-up", convert.in_bottom_up,
                 "input pictures are stored last line first")
        ->needs(raw);
    app.add_flag("--out-bottom-up", convert.out_bottom_up, "write output pictures last line first")
        ->needs(raw);
    add_flags(app, convert.flags);
    app.add_option("--timestamps", convert.timestamps,
                   "start time of each input frame, timecode format v2 (milliseconds); the output "
                   "is at a constant rate")
        ->check(existing_file());
    app.add_option("--timings", convert.timings,
                   "write one CSV line per output frame: times and the input fields it shows");
    add_stretch(app, convert.from, convert.to);
    app.add_flag("-q,--quiet", convert.quiet, "no progress line and no summary");

    CadenceArguments cadence;
    CLI::App* cadence_command = app.add_subcommand(
        "cadence",
        "print, per output frame, its times and which input frame and field serve its "
        "even and its odd lines (no video needed)");
    add_rates(*cadence_command, cadence.in_rate, cadence.rate, true);
    // No default is captured because it depends on another option: unset, a timestamps file with
    // 100 times gives 100 frames, and no file gives 8.
    cadence_command->add_option("--frames", cadence.frames,
                                "input frames to convert (default 8, or one per timestamp)");
    add_flags(*cadence_command, cadence.flags);
    cadence_command
        ->add_option("--timestamps", cadence.timestamps,
                     "start times of the input frames, timecode format v2")
        ->check(existing_file());
    cadence_command->add_option("--svg", cadence.svg, "also draw the cadence into this SVG file");
    add_stretch(*cadence_command, cadence.from, cadence.to);

    DemoArguments demo;
    CLI::App* demo_command = app.add_subcommand(
        "demo",
        "make a short synthetic clip (moving bars, frame numbers), convert it from 23.976 "
        "to 29.97 fps and write it with its cadence");
    demo_command->add_option("-o,--output", demo.output, "the converted clip")
        ->capture_default_str();
    demo_command->add_option("--frames", demo.frames, "frames of the clip")->capture_default_str();
    demo_command->add_option("--size", demo.size, "picture size, WxH")->capture_default_str();
    add_rates(*demo_command, demo.in_rate, demo.rate, true);
    add_flags(*demo_command, demo.flags);
    demo_command->add_flag("-q,--quiet", demo.quiet, "no progress line");

    CLI::App* formats_command = app.add_subcommand("formats", "list the colour formats of --raw");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 also reports --help and --version by throwing, with exit code 0. exit() prints
        // their text and returns 0; real parse errors get the tool's own message and usage
        // instead.
        if (error.get_exit_code() == 0) return app.exit(error);
        return report_usage(error.what());
    }

    try {
        if (cadence_command->parsed()) return run_cadence(cadence);
        if (demo_command->parsed()) return run_demo(demo);
        if (formats_command->parsed()) return run_formats();
        // Reached when no command was named, so a bare "frc" ends here with the usage text.
        if (convert.input.empty() || convert.output.empty()) {
            throw UsageError("give an INPUT and an OUTPUT (- for standard input or output)");
        }
        if (convert.raw &&
            (convert.fourcc.empty() || convert.size.empty() || convert.in_rate.empty())) {
            throw UsageError("--raw needs --fourcc, --size and --in-rate");
        }
        return run_convert(convert);
    } catch (const UsageError& error) {
        return report_usage(error.what());
    } catch (const Failure& error) {
        // A Failure arises while a command runs, such as an input that cannot be opened, so the
        // usage text would not help and is left out.
        return report_failure(error.what());
    } catch (const std::bad_alloc&) {
        // Has to stand before std::exception, its base class, which would otherwise catch it and
        // print the library's own wording.
        return report_failure("out of memory");
    } catch (const std::exception& error) {
        return report_failure(error.what());
    }
}

}  // namespace frc::tool
