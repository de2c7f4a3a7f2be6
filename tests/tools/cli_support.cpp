/*
 * Runs the frc program through the shell and makes and reads the files that such runs use. A test
 * usually creates a TempDir, writes a tagged_clip into it, runs a command there and hands the
 * files left behind to parse_y4m and parse_timings. Each line of a tagged clip carries its own
 * frame, plane and line number, so expect_lines_follow_timings can compare the output pictures
 * with the timings without knowing how the program chose its lines. Problems in the parsed files
 * are mostly reported as test failures, not thrown.
 */
#include "cli_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace frc::tool::test {

namespace {

// Makes one shell word of any text. A quote inside closes the word, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Empty parts in the middle are kept, but a separator at the very end adds none: "a,,b" gives
// three parts and "a,b," two. Text ending in a newline therefore has no extra last line.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) parts.push_back(part);
    return parts;
}

}  // namespace

Result run(const std::string& command, const std::string& directory) {
    const std::string out = directory + "/.stdout";
    const std::string err = directory + "/.stderr";
    // The parentheses make both redirections cover the whole command, even a pipeline or a list.
    // The command itself goes in unquoted, so that its own pipes, redirections and $FRC work.
    const std::string line = "cd " + quoted(directory) + " && FRC=" + quoted(FRC_TOOL_PATH) +
                             " && export FRC && ( " + command + " ) >" + quoted(out) + " 2>" +
                             quoted(err);
    const int status = std::system(line.c_str());
    Result result;
    // A shell ended by a signal has no exit code and yields -1, which no expected code equals.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out);
    result.err = read_file(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}

// Works only while a test runs, as the folder takes its name from the current test. Two objects
// alive in the same test would share one folder, and the second would empty it.
TempDir::TempDir() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests hold slashes, which would make nested folders:
    // Cases/BadArguments becomes Cases_BadArguments.
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    path_ = testing::TempDir() + "frc_cli_" + std::to_string(getpid()) + "_" + name;
    // Process numbers come round again, so a folder of the same name may be left from an earlier
    // run.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The overload with an error code does not throw when a file cannot be removed; an exception
    // leaving a destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as an empty string, without a failure. Tests use this to
// check that no output was written, and others must check for content before comparing two files.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
}

bool on_path(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Width must be at least 8, as a chroma line is half as wide and has to hold the four tag bytes.
// Width and height should be even, since the chroma planes halve both.
std::string tagged_clip(const Clip& clip) {
    std::string text = "YUV4MPEG2 W" + std::to_string(clip.width) + " H" +
                       std::to_string(clip.height) + " F" + clip.rate;
    if (!clip.tags.empty()) text += " " + clip.tags;
    text += "\n";
    const int widths[] = {clip.width, clip.width / 2, clip.width / 2};
    const int heights[] = {clip.height, clip.height / 2, clip.height / 2};
    for (int frame = 0; frame < clip.frames; ++frame) {
        text += "FRAME\n";
        for (int plane = 0; plane < 3; ++plane) {
            for (int line = 0; line < heights[plane]; ++line) {
                std::string bytes(static_cast<std::size_t>(widths[plane]), '\0');
                // The frame number is stored low byte first: frame 300 is 44, then 1. The line has
                // a single byte, so tags are unique up to 256 lines.
                bytes[0] = static_cast<char>(frame & 0xFF);
                bytes[1] = static_cast<char>(frame >> 8);
                bytes[2] = static_cast<char>(plane);
                bytes[3] = static_cast<char>(line);
                // The rest of the line holds values from 16 to 215 that shift by one with each
                // frame.
                for (int x = 4; x < widths[plane]; ++x)
                    bytes[x] = static_cast<char>(16 + (x + frame) % 200);
                text += bytes;
            }
        }
    }
    return text;
}

// Finds the line inside the planes stored one after another. At 64x48 they start at bytes 0, 3072
// and 3840. The caller must pass a frame, plane and line that exist, as nothing is checked here.
LineTag Y4m::tag(std::size_t frame, int plane, int line) const {
    const int luma = width * height;
    const int chroma_width = width / 2;
    const int offsets[] = {0, luma, luma + chroma_width * (height / 2)};
    const int strides[] = {width, chroma_width, chroma_width};
    // Read as unsigned, since a plain char above 127 could turn negative and spoil the frame
    // number.
    const auto* bytes = reinterpret_cast<const unsigned char*>(frames[frame].data()) +
                        offsets[plane] + line * strides[plane];
    return {bytes[0] | bytes[1] << 8, bytes[2], bytes[3]};
}

bool Y4m::has_tag(const std::string& letters) const {
    // The spaces on both sides let only a whole tag match, and the one added to the header lets
    // the last tag match too.
    return (header + " ").find(" " + letters + " ") != std::string::npos;
}

Y4m parse_y4m(const std::string& bytes) {
    Y4m y4m;
    const std::size_t end = bytes.find('\n');
    if (end == std::string::npos) {
        ADD_FAILURE() << "no header";
        return y4m;
    }
    y4m.header = bytes.substr(0, end);
    for (const std::string& tag : split(y4m.header, ' ')) {
        if (tag[0] == 'W') y4m.width = std::stoi(tag.substr(1));
        if (tag[0] == 'H') y4m.height = std::stoi(tag.substr(1));
    }
    // Luma takes one byte per pixel and the two chroma planes a quarter each: 64x48 gives 4608
    // bytes.
    const std::size_t frame_size = static_cast<std::size_t>(y4m.width * y4m.height * 3 / 2);
    std::size_t position = end + 1;
    while (position < bytes.size()) {
        // Only the bare frame header is accepted; one with parameters behind FRAME counts as a
        // failure.
        if (bytes.compare(position, 6, "FRAME\n") != 0) {
            ADD_FAILURE() << "no frame header at byte " << position;
            return y4m;
        }
        position += 6;
        if (position + frame_size > bytes.size()) {
            ADD_FAILURE() << "a partial frame at the end";
            return y4m;
        }
        y4m.frames.push_back(bytes.substr(position, frame_size));
        position += frame_size;
    }
    return y4m;
}

std::vector<Timing> parse_timings(const std::string& csv) {
    std::vector<Timing> timings;
    const std::vector<std::string> lines = split(csv, '\n');
    EXPECT_FALSE(lines.empty());
    // The ASSERT macros return without a value, which a function with a result cannot do, so the
    // check is followed by a return of its own.
    if (lines.empty()) return timings;
    EXPECT_EQ(lines[0],
              "index,start,stop,start_seconds,stop_seconds,even_frame,even_field,odd_frame,"
              "odd_field,kind");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = split(lines[i], ',');
        // A wrong row is reported and left out, so the caller's comparison of sizes fails as well.
        if (f.size() != 10) {
            ADD_FAILURE() << "bad timings line " << lines[i];
            continue;
        }
        timings.push_back({std::stoll(f[0]), std::stoll(f[1]), std::stoll(f[2]), f[3], f[4],
                           std::stoi(f[5]), f[6], std::stoi(f[7]), f[8], f[9]});
    }
    return timings;
}

void expect_lines_follow_timings(const Y4m& output, const std::vector<Timing>& timings) {
    ASSERT_EQ(output.frames.size(), timings.size());
    for (std::size_t i = 0; i < timings.size(); ++i) {
        const Timing& t = timings[i];
        EXPECT_EQ(t.index, static_cast<std::int64_t>(i));
        const int even_first = t.even_field == "odd" ? 1 : 0;
        const int odd_first = t.odd_field == "odd" ? 1 : 0;
        for (int plane = 0; plane < 3; ++plane) {
            const int lines = plane == 0 ? output.height : output.height / 2;
            for (int line = 0; line < lines; ++line) {
                const LineTag expected = line % 2 == 0
                                             ? LineTag{t.even_frame, plane, even_first + line}
                                             : LineTag{t.odd_frame, plane, odd_first + line - 1};
                const LineTag got = output.tag(i, plane, line);
                if (got != expected) {
                    ADD_FAILURE() << "output frame " << i << " plane " << plane << " line " << line
                                  << " holds frame " << got.frame << " plane " << got.plane
                                  << " line " << got.line << ", the timings say frame "
                                  << expected.frame << " line " << expected.line;
                    // One wrong line is reported and the check ends, as a shifted picture would
                    // otherwise fail on nearly every line.
                    return;
                }
            }
        }
    }
}

}  // namespace frc::tool::test
