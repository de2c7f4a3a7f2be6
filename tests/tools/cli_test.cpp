// The frc program run as users run it: arguments, files, pipes, exit codes and messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "cli_support.h"

namespace frc::tool::test {
namespace {

// Exit codes the program has to keep: 1 when the work itself fails, such as on a bad stream or an
// output that cannot be written, and 2 when the arguments are wrong.
constexpr int kFailure = 1;
constexpr int kUsage = 2;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Cli, HelpDocumentsEveryOption) {
    TempDir dir;
    const Result help = dir.run("$FRC --help");
    EXPECT_EQ(help.exit_code, 0);
    // The list is kept by hand. An option missing from both this list and the help text goes
    // unnoticed, so add new options here.
    for (const char* option : {"--rate",        "--in-rate",      "--raw",
                               "--fourcc",      "--size",         "--in-stride",
                               "--out-stride",  "--in-bottom-up", "--out-bottom-up",
                               "--progressive", "--whole-frames", "--keep-field-parity",
                               "--bff",         "--tff",          "--field-doubling",
                               "--timestamps",  "--timings",      "--quiet",
                               "--from",        "--to",           "--version",
                               "cadence",       "demo",           "formats"}) {
        EXPECT_TRUE(contains(help.out, option)) << option;
    }
    const Result cadence = dir.run("$FRC cadence --help");
    EXPECT_EQ(cadence.exit_code, 0);
    EXPECT_TRUE(contains(cadence.out, "--svg"));
    const Result version = dir.run("$FRC --version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_TRUE(contains(version.out, "frc 11.4.0.3567")) << version.out;
}

TEST(Cli, FormatsListsTheTable) {
    TempDir dir;
    const Result formats = dir.run("$FRC formats");
    EXPECT_EQ(formats.exit_code, 0);
    EXPECT_TRUE(contains(formats.out, "v210"));
    // The line must show the number and the name together, in just this form.
    EXPECT_TRUE(contains(formats.out, "0x10595850 (PLXYZ16)"));
}

struct UsageCase {
    // Pasted behind "$FRC " as shell text, so spaces separate arguments.
    const char* arguments;
    // A part of the expected message, not the whole of it.
    const char* message;
};

// GoogleTest finds this function by the type's namespace and uses it to name a failing case.
// Without it the report would show the bytes of the struct.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.arguments;
}

// An empty fixture that ties the TEST_P body to the list of cases further down; the same is done
// for each of the other tables in this file.
class BadArguments : public testing::TestWithParam<UsageCase> {};

// Each mistake gives one line naming it, then the usage, and exit status 2; nothing is written.
TEST_P(BadArguments, ExitWithUsage) {
    TempDir dir;
    // A good input is in place, so that a refusal comes from the arguments and not from the clip.
    write_file(dir.file("in.y4m"), tagged_clip({}));
    const Result result = dir.run(std::string("$FRC ") + GetParam().arguments);
    EXPECT_EQ(result.exit_code, kUsage) << result.err;
    EXPECT_TRUE(result.err.starts_with("frc: error: ")) << result.err;
    EXPECT_TRUE(contains(result.err, GetParam().message)) << result.err;
    EXPECT_TRUE(contains(result.err, "usage: frc")) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
    // read_file gives an empty string for a file that does not exist, so this holds when the
    // output was never created.
    EXPECT_TRUE(read_file(dir.file("out.y4m")).empty());
}

// Each case is meant to hold a single mistake, as the message is searched for that one. A missing
// timestamps file counts as a usage error here, while a missing input further down gives exit code
// 1. The messages about --from and --to quote the times as they were typed: 0:01.5 is 1.5 s and so
// lies before 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadArguments,
    testing::Values(
        UsageCase{"", "give an INPUT and an OUTPUT"},
        UsageCase{"in.y4m", "give an INPUT and an OUTPUT"},
        UsageCase{"--frobnicate in.y4m out.y4m", "--frobnicate"},
        UsageCase{"in.y4m out.y4m", "--rate is required"},
        UsageCase{"--rate 30x in.y4m out.y4m", "bad rate '30x'"},
        UsageCase{"--rate 0 in.y4m out.y4m", "bad rate '0'"},
        UsageCase{"--rate 25 --in-rate 1/0 in.y4m out.y4m", "bad rate '1/0'"},
        UsageCase{"--rate 25 --bff --tff in.y4m out.y4m", "--bff"},
        UsageCase{"--rate 25 --whole-frames in.y4m out.y4m", "--progressive"},
        UsageCase{"--rate 25 --fourcc I420 in.y4m out.y4m", "--raw"},
        UsageCase{"--rate 25 --in-stride 64 in.y4m out.y4m", "--raw"},
        UsageCase{"--rate 25 --raw --fourcc I420 --in-rate 25 in.y4m out.y4m", "--raw needs"},
        UsageCase{"--rate 25 --raw --fourcc I420 --size 64x48 in.y4m out.y4m", "--raw needs"},
        UsageCase{"--rate 25 --raw --fourcc H264 --size 64x48 --in-rate 25 in.y4m out.y4m",
                  "unknown colour format 'H264'"},
        UsageCase{"--rate 25 --raw --fourcc I420 --size 64by48 --in-rate 25 in.y4m out.y4m",
                  "bad size '64by48'"},
        UsageCase{"--rate 25 --raw --fourcc I420 --size 64x48 --in-rate 25 --in-stride -64 "
                  "in.y4m out.y4m",
                  "--in-stride"},
        UsageCase{"--rate 25 --timestamps missing.txt in.y4m out.y4m", "missing.txt"},
        UsageCase{"--rate 25 --from 1:75 in.y4m out.y4m", "bad time '1:75' for --from"},
        UsageCase{"--rate 25 --to -2 in.y4m out.y4m", "bad time '-2' for --to"},
        UsageCase{"--rate 25 --from 2 --to 0:01.5 in.y4m out.y4m",
                  "--from (2) must lie before --to (0:01.5)"},
        UsageCase{"cadence --from 1 --to 1", "--from (1) must lie before --to (1)"},
        UsageCase{"cadence --rate abc", "bad rate 'abc'"},
        UsageCase{"cadence --frames 0", "--frames must be above zero"},
        UsageCase{"demo --size 0x48 -o out.y4m", "bad size '0x48'"}));

TEST(Cli, UnknownColourFormatsListTheCodes) {
    TempDir dir;
    // Input comes from /dev/null, so the list of codes has to appear without any picture data to
    // look at.
    const Result result =
        dir.run("$FRC --raw --fourcc XXXX --size 16x16 --in-rate 25 --rate 50 - - </dev/null");
    EXPECT_EQ(result.exit_code, kUsage);
    EXPECT_TRUE(contains(result.err, "AYUV VUYA YUY2")) << result.err;
    // This code starts with a space. The list separates codes by spaces, so the quotes are needed
    // to show that the space belongs to the code.
    EXPECT_TRUE(contains(result.err, "\" Y10\"")) << result.err;
}

struct InputCase {
    const char* name;
    std::string input;  // the bytes of in.y4m
    const char* message;
};

// Prints the name alone, as the input holds newlines and would make the report hard to read.
void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class BadInput : public testing::TestWithParam<InputCase> {};

// The counterpart of ExitWithUsage: the arguments are right and the stream is wrong, so the exit
// code is 1 and the usage text must stay away.
TEST_P(BadInput, FailsWithOneLine) {
    TempDir dir;
    write_file(dir.file("in.y4m"), GetParam().input);
    const Result result = dir.run("$FRC --rate 30000/1001 in.y4m out.y4m");
    EXPECT_EQ(result.exit_code, kFailure) << result.err;
    EXPECT_TRUE(result.err.starts_with("frc: error: ")) << result.err;
    EXPECT_TRUE(contains(result.err, GetParam().message)) << result.err;
    EXPECT_FALSE(contains(result.err, "usage:")) << result.err;
}

// Each stream is broken in one place only. In bad_frame a 4x2 picture needs 8 luma and 2 + 2
// chroma bytes, and exactly those 12 follow, so the misspelt frame header is the sole mistake. In
// no_rate the header itself can be read, but neither it nor the command line gives an input rate.
// The colour_space case expects the message to go on with the list of supported names.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    testing::Values(
        InputCase{"empty", "", "is empty"},
        InputCase{"not_y4m", "RIFF....AVI LIST", "not a YUV4MPEG2 stream"},
        InputCase{"no_header_end", "YUV4MPEG2 W64 H48", "ends inside its YUV4MPEG2 header"},
        InputCase{"no_width", "YUV4MPEG2 H48 F25:1\n", "no width"},
        InputCase{"bad_rate_tag", "YUV4MPEG2 W64 H48 F25\n", "bad tag 'F25'"},
        InputCase{"bad_interlace", "YUV4MPEG2 W64 H48 F25:1 Iz\n", "bad tag 'Iz'"},
        InputCase{"colour_space", "YUV4MPEG2 W64 H48 F25:1 C444alpha\n",
                  "unsupported colour space '444alpha'; supported: 420jpeg"},
        InputCase{"odd_width", "YUV4MPEG2 W63 H48 F25:1 C420jpeg\n",
                  "not possible in colour space"},
        InputCase{"no_rate", "YUV4MPEG2 W64 H48\nFRAME\n", "no frame rate"},
        InputCase{"bad_frame", "YUV4MPEG2 W4 H2 F25:1\nFRAMX\n123456789012", "input frame 0"}));

TEST(Cli, MissingInputAndUnwritableOutputAreNamed) {
    TempDir dir;
    const Result missing = dir.run("$FRC --rate 25 nothing.y4m out.y4m");
    EXPECT_EQ(missing.exit_code, kFailure);
    EXPECT_TRUE(contains(missing.err, "cannot open input 'nothing.y4m'")) << missing.err;

    write_file(dir.file("in.y4m"), tagged_clip({}));
    const Result folder = dir.run("$FRC --rate 25 in.y4m no/such/folder/out.y4m");
    EXPECT_EQ(folder.exit_code, kFailure);
    EXPECT_TRUE(contains(folder.err, "cannot open output 'no/such/folder/out.y4m'")) << folder.err;

    // On Linux /dev/full opens normally and fails each write for lack of space. This reaches the
    // write error, where the folder above stops at opening.
    const Result full = dir.run("$FRC --field-doubling in.y4m /dev/full");
    EXPECT_EQ(full.exit_code, kFailure);
    EXPECT_TRUE(contains(full.err, "cannot write output '/dev/full'")) << full.err;

    const Result same = dir.run("$FRC --rate 25 in.y4m in.y4m");
    EXPECT_EQ(same.exit_code, kFailure);
    EXPECT_TRUE(contains(same.err, "the same file")) << same.err;
    // Opening the output for writing would empty the input, so the refusal has to come before
    // that. The comparison shows that the clip is still whole.
    EXPECT_EQ(read_file(dir.file("in.y4m")), tagged_clip({}));
}

TEST(Cli, AClosedOutputPipeIsAWriteError) {
    TempDir dir;
    // 200 frames of 4614 bytes with their headers are doubled to about 1.8 MB of output. That is
    // far more than a pipe holds by default, so frc is still writing when head has gone.
    write_file(dir.file("in.y4m"), tagged_clip({64, 48, "25:1", "", 200}));
    // Writing to a closed pipe raises SIGPIPE, which ends a process by default. The message can
    // appear only if the program lives on and sees the failed write.
    const Result result = dir.run("$FRC --field-doubling in.y4m - | head -c 10 >/dev/null");
    // The shell reports the last command of the pipe; frc's message is on standard error.
    EXPECT_TRUE(contains(result.err, "cannot write output standard output")) << result.err;
}

// A frame cut short is named and not converted; every frame before it is written whole.
TEST(Cli, ATruncatedLastFrameIsNamed) {
    TempDir dir;
    std::string clip = tagged_clip({64, 48, "25:1", "", 10});
    // Takes 100 of the 4608 picture bytes from the last frame and leaves its header, so frames 0
    // to 8 are whole and frame 9 is short.
    clip.resize(clip.size() - 100);
    write_file(dir.file("in.y4m"), clip);
    const Result result = dir.run("$FRC --field-doubling in.y4m out.y4m");
    EXPECT_EQ(result.exit_code, kFailure);
    EXPECT_TRUE(contains(result.err, "input ends inside frame 9 (frames count from 0)"))
        << result.err;
    const Y4m output = parse_y4m(read_file(dir.file("out.y4m")));
    // Nine whole frames doubled make 18. parse_y4m also reports a failure if the output itself
    // ends inside a frame.
    EXPECT_EQ(output.frames.size(), 18u);
}

TEST(Cli, FieldDoublingDoublesTheRateAndSaysProgressive) {
    TempDir dir;
    write_file(dir.file("in.y4m"),
               tagged_clip({64, 48, "25:1", "It A1:1 C420jpeg XYSCSS=420JPEG", 6}));
    const Result result = dir.run("$FRC --field-doubling --timings t.csv in.y4m out.y4m");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const Y4m output = parse_y4m(read_file(dir.file("out.y4m")));
    EXPECT_EQ(output.header, "YUV4MPEG2 W64 H48 F50:1 Ip A1:1 C420jpeg XYSCSS=420JPEG");
    const std::vector<Timing> timings = parse_timings(read_file(dir.file("t.csv")));
    // Must stop the test when the size is wrong, because the lines below read element 1.
    ASSERT_EQ(timings.size(), 12u);
    // At 50 frames per second each output frame lasts 20 ms, or 200000 ticks of 100 ns, so the
    // second one runs from 200000 to 400000. The input is marked It, so frame 0 shows its even
    // field first and its odd field second.
    EXPECT_EQ(timings[1].start, 200000);
    EXPECT_EQ(timings[1].stop, 400000);
    EXPECT_EQ(timings[1].start_seconds, "0.0200000");
    EXPECT_EQ(timings[1].even_frame, 0);
    EXPECT_EQ(timings[1].even_field, "odd");
    expect_lines_follow_timings(output, timings);
    EXPECT_TRUE(contains(result.err, "frc: 6 input frames, 12 output frames")) << result.err;
}

// Standard input and output as pipes give the same stream as files do.
TEST(Cli, PipesAndFilesGiveTheSameBytes) {
    TempDir dir;
    write_file(dir.file("in.y4m"), tagged_clip({64, 48, "30000:1001", "Ib", 30}));
    for (const char* flags :
         {"--field-doubling", "--rate 24000/1001", "--rate 60000/1001 --progressive"}) {
        const Result files = dir.run(std::string("$FRC -q ") + flags + " in.y4m out.y4m");
        ASSERT_EQ(files.exit_code, 0) << flags << files.err;
        // Here both ends are real pipes, which cannot seek. The exit code is that of the last cat,
        // so a failure of frc shows up in the comparison of the bytes below.
        const Result pipes =
            dir.run(std::string("cat in.y4m | $FRC -q ") + flags + " - - | cat >piped.y4m");
        ASSERT_EQ(pipes.exit_code, 0) << flags << pipes.err;
        // The same "-" arguments, but now standard input and output are ordinary files.
        const Result redirected =
            dir.run(std::string("$FRC -q ") + flags + " - - <in.y4m >redirected.y4m");
        ASSERT_EQ(redirected.exit_code, 0) << flags << redirected.err;
        const std::string expected = read_file(dir.file("out.y4m"));
        // Two missing or empty files would compare as equal, so the reference must hold something
        // first.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(read_file(dir.file("piped.y4m")), expected) << flags;
        EXPECT_EQ(read_file(dir.file("redirected.y4m")), expected) << flags;
        EXPECT_TRUE(files.err.empty()) << files.err;
    }
}

struct HeaderCase {
    const char* flags;
    // Further tags for the input header, joined behind its size and rate; interlacing is among
    // them when the case gives any.
    const char* input_tags;
    const char* header;  // the output header expected
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.flags << " / " << c.input_tags;
}

class OutputHeader : public testing::TestWithParam<HeaderCase> {};

// The output header carries the output rate, the input's other tags and the interlacing that the
// output really has.
TEST_P(OutputHeader, TellsTheTruth) {
    TempDir dir;
    // The input rate is the same for every case, so a different rate in the output header comes
    // from the flags.
    write_file(dir.file("in.y4m"), tagged_clip({64, 48, "24000:1001", GetParam().input_tags, 12}));
    const Result result = dir.run(std::string("$FRC -q ") + GetParam().flags + " in.y4m out.y4m");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(parse_y4m(read_file(dir.file("out.y4m"))).header, GetParam().header);
}

// An output marked Ip needs pictures that are not mixed from two fields, so here it comes only
// with --whole-frames or --field-doubling. --progressive alone still gives It, even for an Ip
// input, as it can put lines of two frames into one picture. The names 29.97 and ntsc both come
// out as 30000:1001, and doubling 24000:1001 gives 48000:1001. Tags such as Zsomething are passed
// on unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputHeader,
    testing::Values(
        HeaderCase{"--rate 30000/1001", "A1:1 C420jpeg XYSCSS=420JPEG",
                   "YUV4MPEG2 W64 H48 F30000:1001 It A1:1 C420jpeg XYSCSS=420JPEG"},
        HeaderCase{"--rate 29.97", "Ip", "YUV4MPEG2 W64 H48 F30000:1001 It"},
        // The field order comes from the input unless it is given.
        HeaderCase{"--rate 30000/1001", "Ib C420mpeg2",
                   "YUV4MPEG2 W64 H48 F30000:1001 Ib C420mpeg2"},
        HeaderCase{"--rate 30000/1001 --tff", "Ib", "YUV4MPEG2 W64 H48 F30000:1001 It"},
        HeaderCase{"--rate 30000/1001 --bff", "It", "YUV4MPEG2 W64 H48 F30000:1001 Ib"},
        HeaderCase{"--rate 30000/1001 --progressive", "Ip", "YUV4MPEG2 W64 H48 F30000:1001 It"},
        HeaderCase{"--rate ntsc --progressive --whole-frames", "It",
                   "YUV4MPEG2 W64 H48 F30000:1001 Ip"},
        HeaderCase{"--rate 25 --keep-field-parity --bff", "", "YUV4MPEG2 W64 H48 F25:1 Ib"},
        HeaderCase{"--field-doubling", "Ib", "YUV4MPEG2 W64 H48 F48000:1001 Ip"},
        // The rate of the header can be overridden.
        HeaderCase{"--in-rate 25 --rate 50", "Zsomething",
                   "YUV4MPEG2 W64 H48 F50:1 It Zsomething"}));

// The timings name, for every output frame, the input lines it holds: checked against the
// pictures themselves, line by line.
TEST(Cli, TimingsNameTheLinesOfEveryOutputFrame) {
    TempDir dir;
    write_file(dir.file("in.y4m"), tagged_clip({64, 48, "24000:1001", "It", 24}));
    for (const char* flags :
         {"--rate 30000/1001", "--rate 30000/1001 --bff", "--rate 30000/1001 --progressive",
          "--rate 30000/1001 --progressive --whole-frames", "--rate 25 --keep-field-parity",
          "--rate 60000/1001", "--rate 15", "--field-doubling --bff"}) {
        // Adds the flags to every failure inside the loop, also to those reported from within
        // expect_lines_follow_timings.
        SCOPED_TRACE(flags);
        const Result result =
            dir.run(std::string("$FRC ") + flags + " --timings t.csv in.y4m out.y4m");
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const Y4m output = parse_y4m(read_file(dir.file("out.y4m")));
        const std::vector<Timing> timings = parse_timings(read_file(dir.file("t.csv")));
        // With no timings and no frames all the checks below would pass without testing anything.
        EXPECT_FALSE(timings.empty());
        expect_lines_follow_timings(output, timings);
        // Output frames must join without a gap or an overlap, each starting at the very tick
        // where the one before it stops.
        for (std::size_t i = 1; i < timings.size(); ++i) {
            EXPECT_EQ(timings[i].start, timings[i - 1].stop) << i;
        }
        int whole = 0;
        for (const Timing& t : timings) {
            // Works out the kind from the sources. F0 even with F0 odd is whole, F1 odd with F2
            // even is woven, and F1 even with F1 even is field, as one field then fills both
            // halves. Two halves from the same frame are thus whole only if each keeps its own
            // lines.
            const bool is_whole =
                t.even_frame == t.odd_frame && t.even_field == "even" && t.odd_field == "odd";
            EXPECT_EQ(t.kind, is_whole ? "whole" : t.even_frame != t.odd_frame ? "woven" : "field");
            whole += is_whole;
        }
        // The number of whole copies counted from the timings must agree with the summary line,
        // which ties the two reports together.
        EXPECT_TRUE(contains(result.err, "frc: 24 input frames, " + std::to_string(timings.size()) +
                                             " output frames (" + std::to_string(whole) +
                                             " whole copies"))
            << result.err;
    }
}

TEST(Cli, QuietMeansNothingOnStandardError) {
    TempDir dir;
    write_file(dir.file("in.y4m"), tagged_clip({}));
    const Result loud = dir.run("$FRC --rate 30000/1001 in.y4m out.y4m");
    EXPECT_EQ(loud.exit_code, 0);
    // The complete text is compared, so any further message fails the test. The numbers follow
    // from the pulldown pattern: 24 frames make 24 × 5 / 4 = 30, and each group of five holds two
    // whole copies, two woven frames and one from a single field. Six groups give 12, 12 and 6.
    EXPECT_EQ(
        loud.err,
        "frc: 24 input frames, 30 output frames (12 whole copies, 12 woven, 6 from one field), "
        "0 input frames dropped\n");
    const Result quiet = dir.run("$FRC --rate 30000/1001 -q in.y4m out.y4m");
    EXPECT_EQ(quiet.exit_code, 0);
    EXPECT_EQ(quiet.err, "");
}

struct CountCase {
    // Written as in a stream header, with a colon, while out_rate is written as on the command
    // line, with a slash or as a plain number.
    const char* in_rate;
    const char* out_rate;
    int frames;
    int expected;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.frames << " at " << c.in_rate << " to " << c.out_rate;
}

class EndOfStream : public testing::TestWithParam<CountCase> {};

// Every output frame that starts before the end of the last input frame is written, and no other.
TEST_P(EndOfStream, WritesTheFramesThatStartBeforeTheEnd) {
    TempDir dir;
    // The clip is 8x2 because this is the smallest size whose chroma lines still hold a tag: 4
    // bytes wide and 1 line high. That keeps streams of 600 frames small.
    write_file(dir.file("in.y4m"), tagged_clip({8, 2, GetParam().in_rate, "", GetParam().frames}));
    const Result result = dir.run(std::string("$FRC -q --rate ") + GetParam().out_rate +
                                  " --timings t.csv in.y4m out.y4m");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(parse_y4m(read_file(dir.file("out.y4m"))).frames.size(),
              static_cast<std::size_t>(GetParam().expected));
    const std::vector<Timing> timings = parse_timings(read_file(dir.file("t.csv")));
    // Both the pictures and the timings are counted, as either could be cut short alone. This one
    // has to stop the test, since back() needs an element.
    ASSERT_EQ(timings.size(), static_cast<std::size_t>(GetParam().expected));
    // The last frame shows the last input frame: the stream is complete up to its end.
    EXPECT_EQ(timings.back().odd_frame, GetParam().frames - 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, EndOfStream,
                         testing::Values(CountCase{"24000:1001", "30000/1001", 240, 300},
                                         CountCase{"30000:1001", "24000/1001", 300, 240},
                                         CountCase{"25:1", "30000/1001", 250, 300},
                                         CountCase{"30000:1001", "60000/1001", 300, 600},
                                         CountCase{"60000:1001", "24000/1001", 600, 240},
                                         CountCase{"24000:1001", "25", 240, 251},
                                         CountCase{"50:1", "25", 51, 26},
                                         CountCase{"25:1", "50", 25, 50},
                                         CountCase{"25:1", "25", 25, 25},
                                         CountCase{"24000:1001", "30000/1001", 1, 2}));

// Raw frames of any format, with strides and line orders of their own on either side.
TEST(Cli, RawFramesWithStridesAndLineOrders) {
    TempDir dir;
    // 16 x 6 pixels of 4 bytes ("RGB32" is "BGR4"), lines of 72 bytes: the first four bytes of a
    // line name its frame and line, the 8 bytes beyond the pixels are padding.
    constexpr int kWidth = 16, kHeight = 6, kInStride = 72, kOutStride = 80, kFrames = 5;
    // Each frame stored last line first: its bottom line comes first in memory.
    std::string bottom_up;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int line = kHeight - 1; line >= 0; --line) {
            // The padding gets a value that the pixels, which count from 0 to 63, do not use.
            // Padding copied into the output by mistake can then be told from picture bytes.
            std::string bytes(kInStride, static_cast<char>(0xEE));
            for (int x = 0; x < kWidth * 4; ++x) bytes[x] = static_cast<char>(x);
            bytes[0] = static_cast<char>(frame);
            bytes[1] = static_cast<char>(line);
            bottom_up += bytes;
        }
    }
    write_file(dir.file("in.raw"), bottom_up);
    // Doubling the rate with --progressive and --whole-frames shows each input frame twice,
    // unchanged. The output can then be checked byte by byte without knowing how fields are mixed.
    const Result result = dir.run(
        "$FRC -q --raw --fourcc RGB32 --size 16x6 --in-rate 25 --rate 50 --progressive "
        "--whole-frames "
        "--in-stride 72 --in-bottom-up --out-stride 80 --timings t.csv in.raw out.raw");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string output = read_file(dir.file("out.raw"));
    // Ten frames of 6 lines of 80 bytes are 4800 bytes. The loop below cuts lines out by position,
    // so a wrong size has to stop the test here.
    ASSERT_EQ(output.size(), static_cast<std::size_t>(2 * kFrames * kHeight * kOutStride));
    for (int frame = 0; frame < 2 * kFrames; ++frame) {
        for (int line = 0; line < kHeight; ++line) {
            const std::string bytes = output.substr(
                static_cast<std::size_t>((frame * kHeight + line) * kOutStride), kOutStride);
            // Output frames 0 and 1 show input frame 0, frames 2 and 3 show input frame 1, and so
            // on.
            EXPECT_EQ(bytes[0], static_cast<char>(frame / 2)) << frame << " " << line;
            // The input was stored bottom line first and --out-bottom-up is not given, so the
            // lines must come out from top to bottom.
            EXPECT_EQ(bytes[1], static_cast<char>(line)) << frame << " " << line;
            // The last byte of the pixels, 63, shows that the whole width was copied and not just
            // the start of the line.
            EXPECT_EQ(bytes[kWidth * 4 - 1], static_cast<char>(kWidth * 4 - 1));
            // The output's own padding holds no stale bytes.
            EXPECT_EQ(bytes.substr(kInStride), std::string(kOutStride - kInStride, '\0'))
                << frame << " " << line;
        }
    }
    // Raw output has no headers; a name, a code and a hex value all name the format.
    for (const char* fourcc : {"BGR4", "0x34524742"}) {
        const Result again =
            dir.run(std::string("$FRC -q --raw --fourcc ") + fourcc +
                    " --size 16x6 --in-rate 25 --rate 50 --progressive --whole-frames "
                    "--in-stride 72 --in-bottom-up --out-stride 80 in.raw again.raw");
        ASSERT_EQ(again.exit_code, 0) << again.err;
        EXPECT_EQ(read_file(dir.file("again.raw")), output) << fourcc;
    }
    // A frame takes 6 lines of 72 bytes, or 432. Two of them use 864 of the 1000 bytes, which
    // leaves 136 for frame 2. As frc is the last command of the pipe, the exit code is its own.
    const Result truncated = dir.run(
        "head -c 1000 in.raw | $FRC -q --raw --fourcc RGB32 --size 16x6 --in-rate 25 --rate 50 "
        "--in-stride 72 - out.raw");
    EXPECT_EQ(truncated.exit_code, kFailure);
    EXPECT_TRUE(contains(truncated.err,
                         "input ends inside frame 2 (frames count from 0): 136 of 432 bytes"))
        << truncated.err;
}

// A variable-rate input becomes constant-rate: frames take the times of the timestamps file and
// come out on the output clock, gaps filled by repeating frames.
TEST(Cli, TimestampsRetimeAVariableRateInput) {
    TempDir dir;
    write_file(dir.file("in.y4m"), tagged_clip({64, 48, "25:1", "", 6}));
    // Frames at 0, 40, 80 ms, then a gap of 120 ms, then 240 and 280 ms; the last lasts 40 ms.
    write_file(dir.file("times.txt"), "# timecode format v2\n0\n40\n80\n200\n240\n280\n");
    const Result result = dir.run(
        "$FRC --rate 25 --progressive --whole-frames --timestamps times.txt --timings t.csv in.y4m "
        "out.y4m");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<Timing> timings = parse_timings(read_file(dir.file("t.csv")));
    std::vector<int> shown;
    for (const Timing& t : timings) shown.push_back(t.even_frame);
    // Output frames start every 40 ms. Those at 80, 120 and 160 ms all show frame 2, because frame
    // 3 starts only at 200 ms. The input ends at 320 ms, which makes 8 output frames.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 2, 2, 3, 4, 5}));
    for (std::size_t i = 0; i < timings.size(); ++i) {
        // The starts follow the even output clock of 400000 ticks, or 40 ms, and take nothing from
        // the uneven input times.
        EXPECT_EQ(timings[i].start, static_cast<std::int64_t>(i) * 400000) << i;
    }
    expect_lines_follow_timings(parse_y4m(read_file(dir.file("out.y4m"))), timings);
    EXPECT_TRUE(contains(result.err, "6 input frames, 8 output frames")) << result.err;

    // One time more than frames is the end of the last frame.
    write_file(dir.file("ended.txt"), "# timecode format v2\n0\n40\n80\n200\n240\n280\n400\n");
    const Result ended = dir.run(
        "$FRC -q --rate 25 --progressive --whole-frames --timestamps ended.txt in.y4m out.y4m");
    ASSERT_EQ(ended.exit_code, 0) << ended.err;
    // The last frame now lasts from 280 to 400 ms, and 400 / 40 gives 10 frames in place of 8.
    EXPECT_EQ(parse_y4m(read_file(dir.file("out.y4m"))).frames.size(), 10u);

    // Two times for six frames: more frames than times is an error, while the single extra time
    // above is not.
    write_file(dir.file("short.txt"), "# timecode format v2\n0\n40\n");
    const Result short_file = dir.run("$FRC -q --rate 25 --timestamps short.txt in.y4m out.y4m");
    EXPECT_EQ(short_file.exit_code, kFailure);
    EXPECT_TRUE(contains(short_file.err, "'short.txt' has 2 times, but the input has more frames"))
        << short_file.err;

    write_file(dir.file("back.txt"), "# timecode format v2\n0\n40\n30\n");
    const Result back = dir.run("$FRC -q --rate 25 --timestamps back.txt in.y4m out.y4m");
    EXPECT_EQ(back.exit_code, kFailure);
    EXPECT_TRUE(contains(back.err, "'back.txt' line 4: the time goes back")) << back.err;
}

struct CadenceCase {
    const char* flags;
    std::vector<std::string> rows;  // "even source | odd source" of output frames 0 to 9
};

// The quotes keep the case without flags visible in a report.
void PrintTo(const CadenceCase& c, std::ostream* os) {
    *os << "'" << c.flags << "'";
}

class Cadence : public testing::TestWithParam<CadenceCase> {};

// 23.976 to 29.97 frames per second with each flag: the known pulldown patterns.
TEST_P(Cadence, OfTheFirstTenOutputFrames) {
    TempDir dir;
    const Result result = dir.run(std::string("$FRC cadence ") + GetParam().flags);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The exact times of 29.97 frames (i × 1001000 / 3 ticks, to the nearest tick), not the
    // library's own clock, which runs up to a tick apart from them.
    const std::int64_t starts[] = {0,       333667,  667333,  1001000, 1334667,
                                   1668333, 2002000, 2335667, 2669333, 3003000};
    std::vector<std::string> rows;
    std::istringstream lines(result.out);
    std::string line;
    // Only rows of the table fit all eight fields of the pattern. Headings and the summary do not,
    // and are passed over, so the text around the table may change freely.
    while (std::getline(lines, line)) {
        long long index, start, stop;
        char even[16], even_field[8], odd[16], odd_field[8], kind[8];
        // Each width is one less than its array, which leaves room for the closing zero that
        // sscanf adds.
        if (std::sscanf(line.c_str(), "%lld %lld %lld %15s %7s %15s %7s %7s", &index, &start, &stop,
                        even, even_field, odd, odd_field, kind) != 8) {
            continue;
        }
        // Has to stop the test, as index picks an element of the ten starts on the next line.
        ASSERT_LT(index, 10);
        EXPECT_EQ(start, starts[index]) << index;
        rows.push_back(std::string(even) + " " + even_field + ", " + odd + " " + odd_field);
    }
    EXPECT_EQ(rows, GetParam().rows) << result.out;
    // Eight input frames at 4 to 5 give exactly the ten rows expected.
    EXPECT_TRUE(contains(result.out, "8 input frames, 10 output frames")) << result.out;
}

// Every pattern repeats after 4 input and 5 output frames, so rows 5 to 9 are rows 0 to 4 with 4
// added to the frame numbers. Without flags a field may land on the other lines, as in "F1 even,
// F1 even". With --progressive even lines take even fields and odd lines odd fields throughout,
// and with --whole-frames both halves also come from one frame. --bff turns the order in time
// round: row 2 joins F2 even with F1 odd, where the first case has F1 odd with F2 even.
INSTANTIATE_TEST_SUITE_P(
    Flags, Cadence,
    testing::Values(
        CadenceCase{"",
                    {"F0 even, F0 odd", "F1 even, F1 even", "F1 odd, F2 even", "F2 odd, F3 even",
                     "F3 even, F3 odd", "F4 even, F4 odd", "F5 even, F5 even", "F5 odd, F6 even",
                     "F6 odd, F7 even", "F7 even, F7 odd"}},
        CadenceCase{"--progressive",
                    {"F0 even, F0 odd", "F1 even, F1 odd", "F1 even, F2 odd", "F2 even, F3 odd",
                     "F3 even, F3 odd", "F4 even, F4 odd", "F5 even, F5 odd", "F5 even, F6 odd",
                     "F6 even, F7 odd", "F7 even, F7 odd"}},
        CadenceCase{"--progressive --whole-frames",
                    {"F0 even, F0 odd", "F1 even, F1 odd", "F2 even, F2 odd", "F2 even, F2 odd",
                     "F3 even, F3 odd", "F4 even, F4 odd", "F5 even, F5 odd", "F6 even, F6 odd",
                     "F6 even, F6 odd", "F7 even, F7 odd"}},
        CadenceCase{"--bff",
                    {"F0 even, F0 odd", "F1 even, F1 even", "F2 even, F1 odd", "F3 even, F2 odd",
                     "F3 even, F3 odd", "F4 even, F4 odd", "F5 even, F5 even", "F6 even, F5 odd",
                     "F7 even, F6 odd", "F7 even, F7 odd"}}));

TEST(Cli, CadenceDrawsAnSvg) {
    TempDir dir;
    const Result result = dir.run("$FRC cadence --frames 4 --svg c.svg");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string svg = read_file(dir.file("c.svg"));
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\"")) << svg.substr(0, 80);
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    // The elements are counted by searching the text, so any rectangle or line added to the
    // drawing, even as decoration, changes the numbers expected below.
    std::size_t rects = 0, links = 0;
    for (std::size_t at = svg.find("<rect"); at != std::string::npos;
         at = svg.find("<rect", at + 1))
        ++rects;
    for (std::size_t at = svg.find("<line"); at != std::string::npos;
         at = svg.find("<line", at + 1))
        ++links;
    // The background, two fields of each of the 4 input frames and two halves of each of the 5
    // output frames; two links into each output frame.
    EXPECT_EQ(rects, 1u + 2 * 4 + 2 * 5);
    EXPECT_EQ(links, 2u * 5);
    // Input frames count from 0, so F3 is the label of the last of the four.
    EXPECT_TRUE(contains(svg, ">F3<"));
}

TEST(Cli, DemoWritesAClipInTheCurrentFolder) {
    TempDir dir;
    // No output is named, so the program uses its own file name in the current folder. run() has
    // changed into the test's folder, so the clip lands there and is removed with it.
    const Result result = dir.run("$FRC demo --size 160x120");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const Y4m clip = parse_y4m(read_file(dir.file("frc-demo.y4m")));
    EXPECT_EQ(clip.header, "YUV4MPEG2 W160 H120 F30000:1001 It A1:1 C420jpeg");
    // 48 input frames at 4 to 5 make 60.
    EXPECT_EQ(clip.frames.size(), 60u);
    EXPECT_TRUE(contains(result.out, "48 input frames, 60 output frames")) << result.out;
    // The spaces are part of the check: the columns of the printed table must keep their widths.
    EXPECT_TRUE(contains(result.out, "F1 odd       F2 even")) << result.out;
    EXPECT_TRUE(contains(result.out, "ffplay frc-demo.y4m")) << result.out;
}

}  // namespace
}  // namespace frc::tool::test
