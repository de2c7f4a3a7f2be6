#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frc::tool::test {

// What a command left behind.
struct Result {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line in which $FRC is the frc program, in `directory`, and collects its
// exit code and both outputs.
Result run(const std::string& command, const std::string& directory);

// A folder of its own for each test, removed afterwards.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    Result run(const std::string& command) const { return test::run(command, path_); }

  private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool on_path(const std::string& program);

// A YUV4MPEG2 clip of 8-bit 4:2:0 frames whose lines name themselves: the first four bytes of
// every line of every plane hold the frame number (two bytes), the plane and the line, so that
// any output line can be traced back to the input line it copies.
struct Clip {
    int width = 64;
    int height = 48;
    std::string rate = "24000:1001";
    std::string tags;  // more header tags, such as "It A1:1"
    int frames = 24;
};
std::string tagged_clip(const Clip& clip);

// A line's tag.
struct LineTag {
    int frame;
    int plane;
    int line;
    friend bool operator==(const LineTag&, const LineTag&) = default;
};

// A YUV4MPEG2 stream of 8-bit 4:2:0 frames, split up.
struct Y4m {
    std::string header;  // without its newline
    int width = 0;
    int height = 0;
    std::vector<std::string> frames;  // the picture bytes of each frame
    // The tag at the start of line `line` of plane `plane` of frame `frame`.
    LineTag tag(std::size_t frame, int plane, int line) const;
    bool has_tag(const std::string& letters) const;  // " It" etc.
};
// Fails the test (and returns what it read so far) when the stream is not whole.
Y4m parse_y4m(const std::string& bytes);

// One line of a --timings file.
struct Timing {
    std::int64_t index, start, stop;
    std::string start_seconds, stop_seconds;
    int even_frame;
    std::string even_field;
    int odd_frame;
    std::string odd_field;
    std::string kind;
};
std::vector<Timing> parse_timings(const std::string& csv);

// Checks every line of every plane of every output frame against the input line that the
// timings name for it: output line 2j shows line 2j (even field) or 2j + 1 (odd field) of its
// even lines' source, line 2j + 1 the same of its odd lines' source.
void expect_lines_follow_timings(const Y4m& output, const std::vector<Timing>& timings);

}  // namespace frc::tool::test
