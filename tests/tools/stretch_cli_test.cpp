// frc --from/--to: a clip cut at any points and converted stretch by stretch gives, joined, the
// whole pass byte for byte, from a file (which frc seeks in) and through a pipe (which it reads
// and throws away up to the stretch), and the --timings rows joined are the whole pass's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cli_support.h"

namespace frc::tool::test {
namespace {

constexpr int kFailure = 1;
constexpr std::int64_t kTicksPerSecond = 10000000;

// A clip time as the command line takes it, exactly: seconds with seven decimals, or the same as
// m:ss.fffffff.
std::string time_text(std::int64_t ticks, bool clock_form) {
    char text[64];
    const long long seconds = ticks / kTicksPerSecond;
    const long long rest = ticks % kTicksPerSecond;
    if (clock_form) {
        std::snprintf(text, sizeof text, "%lld:%02lld.%07lld", seconds / 60, seconds % 60, rest);
    } else {
        std::snprintf(text, sizeof text, "%lld.%07lld", seconds, rest);
    }
    return text;
}

// The stream without its header line: the frames, each behind its frame header.
std::string without_header(const std::string& y4m) {
    const std::size_t end = y4m.find('\n');
    return end == std::string::npos ? std::string() : y4m.substr(end + 1);
}

// A timecode file for `frames` frames about 40 ms apart, unevenly, with a gap and two frames
// at the same time.
std::string uneven_times(int frames) {
    std::string text = "# timecode format v2\n";
    int milliseconds = 0;
    for (int frame = 0; frame < frames; ++frame) {
        text += std::to_string(milliseconds) + "\n";
        milliseconds += frame == 7 ? 0 : frame == 20 ? 300 : 30 + frame * 7 % 23;
    }
    return text;
}

// The timings without their header line.
std::string rows_of(const std::string& csv) {
    return without_header(csv);
}

struct StretchCase {
    const char* name;
    const char* rate;         // of the input clip, as its F tag
    const char* flags;        // of the conversion
    bool raw = false;         // raw frames in and out
    bool timestamps = false;  // uneven times of their own (uneven_times)
};

void PrintTo(const StretchCase& c, std::ostream* os) {
    *os << c.name;
}

class Stretches : public testing::TestWithParam<StretchCase> {
  protected:
    // The conversion of in.y4m (or in.yuv) with `more` arguments into `output`; from a file or,
    // with `piped`, through standard input.
    Result convert(const std::string& more, const std::string& output, bool piped) {
        const StretchCase& c = GetParam();
        const std::string input = c.raw ? "in.yuv" : "in.y4m";
        std::string line = "$FRC -q ";
        line += c.flags;
        if (c.raw) line += " --raw --fourcc I420 --size 64x48 --in-rate " + std::string(c.rate);
        if (c.timestamps) line += " --timestamps times.txt";
        line += " " + more + " ";
        return dir_.run(piped ? "cat " + input + " | " + line + "- " + output
                              : line + input + " " + output);
    }

    TempDir dir_;
};

// Random cut points, and cut points right on the start of an output frame (which then belongs
// to the later stretch), in both forms of writing a time.
TEST_P(Stretches, JoinedGiveTheWholePass) {
    const StretchCase& c = GetParam();
    constexpr int kFrames = 60;
    const std::string clip = tagged_clip({64, 48, c.rate, "", kFrames});
    write_file(dir_.file("in.y4m"), clip);
    if (c.raw) {
        std::string frames;
        for (const std::string& picture : parse_y4m(clip).frames) frames += picture;
        write_file(dir_.file("in.yuv"), frames);
    }
    if (c.timestamps) write_file(dir_.file("times.txt"), uneven_times(kFrames));
    const std::string output = c.raw ? "out.yuv" : "out.y4m";
    const Result whole = convert("--timings whole.csv", output, false);
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    const std::string whole_bytes = read_file(dir_.file(output));
    const std::string whole_rows = read_file(dir_.file("whole.csv"));
    const std::vector<Timing> timings = parse_timings(whole_rows);
    ASSERT_GT(timings.size(), 20u);
    const std::int64_t end = timings.back().stop;

    std::mt19937_64 random(std::hash<std::string>{}(c.name));
    for (const bool piped : {false, true}) {
        for (int trial = 0; trial < 2; ++trial) {
            std::vector<std::int64_t> cuts;
            std::uniform_int_distribution<std::int64_t> anywhere(1, end + kTicksPerSecond / 10);
            std::uniform_int_distribution<std::size_t> frame(1, timings.size() - 1);
            for (int i = 0; i < 2; ++i) cuts.push_back(anywhere(random));
            for (int i = 0; i < 2; ++i) cuts.push_back(timings[frame(random)].start);
            std::sort(cuts.begin(), cuts.end());
            cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

            std::string joined;
            std::string joined_rows;
            for (std::size_t i = 0; i <= cuts.size(); ++i) {
                std::string range;
                if (i > 0) range += " --from " + time_text(cuts[i - 1], i % 2 == 0);
                if (i < cuts.size()) range += " --to " + time_text(cuts[i], i % 2 == 1);
                SCOPED_TRACE((piped ? "through a pipe:" : "from a file:") + range);
                const Result part = convert("--timings part.csv" + range, "part", piped);
                ASSERT_EQ(part.exit_code, 0) << part.err;
                const std::string bytes = read_file(dir_.file("part"));
                const std::string rows = read_file(dir_.file("part.csv"));
                if (i == 0) {
                    joined = bytes;
                    joined_rows = rows;
                } else {
                    joined += c.raw ? bytes : without_header(bytes);
                    joined_rows += rows_of(rows);
                }
            }
            EXPECT_EQ(joined_rows, whole_rows);
            ASSERT_EQ(joined.size(), whole_bytes.size());
            ASSERT_TRUE(joined == whole_bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RatePairs, Stretches,
    testing::Values(StretchCase{"FilmToNtsc", "24000:1001", "--rate 30000/1001"},
                    StretchCase{"NtscToPal", "30000:1001", "--rate 25"},
                    StretchCase{"NtscToPalWholeFrames", "30000:1001",
                                "--rate 25 --progressive --whole-frames"},
                    StretchCase{"FieldDoubling", "30000:1001", "--field-doubling --bff"},
                    StretchCase{"RawFilmToNtsc", "24000/1001", "--rate 30000/1001", true},
                    StretchCase{"TimestampsToPal", "25:1", "--rate 25", false, true},
                    StretchCase{"TimestampsDoubled", "25:1", "--field-doubling", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// From a file, frc seeks to the frames a stretch needs and never reads those before: here they
// have broken frame headers, which the whole pass, and a pipe, trip over. The stretch is the
// same as that of the whole clip.
TEST(Stretch, FromAFileSkipsTheFramesBefore) {
    TempDir dir;
    constexpr int kFrames = 48;
    const std::string clip = tagged_clip({64, 48, "24000:1001", "", kFrames});
    write_file(dir.file("in.y4m"), clip);
    std::string broken = clip;
    const std::size_t header = clip.find('\n') + 1;
    const std::size_t frame = 6 + 64 * 48 * 3 / 2;
    for (int i = 1; i < 30; ++i) broken[header + i * frame] = 'X';
    write_file(dir.file("broken.y4m"), broken);

    const std::string stretch = "$FRC -q --rate 30000/1001 --from 1.5 --to 1.8 ";
    const Result good = dir.run(stretch + "in.y4m good.y4m");
    ASSERT_EQ(good.exit_code, 0) << good.err;
    const Result seeked = dir.run(stretch + "broken.y4m seeked.y4m");
    ASSERT_EQ(seeked.exit_code, 0) << seeked.err;
    EXPECT_EQ(parse_y4m(read_file(dir.file("seeked.y4m"))).frames.size(), 9u);
    EXPECT_TRUE(read_file(dir.file("seeked.y4m")) == read_file(dir.file("good.y4m")));

    const Result piped = dir.run("cat broken.y4m | " + stretch + "- piped.y4m");
    EXPECT_EQ(piped.exit_code, kFailure);
    EXPECT_NE(piped.err.find("input frame 1 (frames count from 0) does not begin with \"FRAME\""),
              std::string::npos)
        << piped.err;
    const Result whole = dir.run("$FRC -q --rate 30000/1001 broken.y4m whole.y4m");
    EXPECT_EQ(whole.exit_code, kFailure);
}

// A stretch past the end of the clip has no frames: the header alone, and a summary of nothing.
TEST(Stretch, PastTheEndIsEmpty) {
    TempDir dir;
    write_file(dir.file("in.y4m"), tagged_clip({64, 48, "25:1", "", 25}));
    const std::string stretch = "$FRC --rate 30 --from 1:00 --timings t.csv ";
    for (const std::string& line : {stretch + "in.y4m out.y4m", stretch + "- out.y4m <in.y4m",
                                    "cat in.y4m | " + stretch + "- out.y4m"}) {
        SCOPED_TRACE(line);
        const Result result = dir.run(line);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(read_file(dir.file("out.y4m")), "YUV4MPEG2 W64 H48 F30:1 It\n");
        EXPECT_TRUE(parse_timings(read_file(dir.file("t.csv"))).empty());
        EXPECT_NE(result.err.find("frc: 0 input frames, 0 output frames"), std::string::npos)
            << result.err;
    }
}

// frc cadence shows the rows of a stretch as the whole pass numbers them.
TEST(Stretch, OfTheCadence) {
    TempDir dir;
    const Result whole = dir.run("$FRC cadence --frames 48");
    const Result part = dir.run("$FRC cadence --frames 48 --from 0:00.5 --to 1 --svg c.svg");
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    ASSERT_EQ(part.exit_code, 0) << part.err;
    // Output frames 15 to 29 of the whole pass: the rows from the one that starts at 0.5 s.
    const std::size_t first = whole.out.find("\n   15 ");
    const std::size_t last = whole.out.find("\n   30 ");
    ASSERT_NE(first, std::string::npos) << whole.out;
    ASSERT_NE(last, std::string::npos) << whole.out;
    EXPECT_NE(part.out.find(whole.out.substr(first, last - first + 1)), std::string::npos)
        << part.out;
    EXPECT_EQ(part.out.find("\n   30 "), std::string::npos) << part.out;
    EXPECT_EQ(part.out.find("\n   14 "), std::string::npos) << part.out;
    const std::string svg = read_file(dir.file("c.svg"));
    EXPECT_NE(svg.find(">F12<"), std::string::npos);
    EXPECT_EQ(svg.find(">F5<"), std::string::npos);
}

}  // namespace
}  // namespace frc::tool::test
