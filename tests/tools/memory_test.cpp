// frc's resident memory depends on the picture size, never on the length of the input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cli_support.h"

extern char** environ;

namespace frc::tool::test {
namespace {

struct Peak {
    int exit_code = -1;
    std::int64_t resident_bytes = 0;
};

// Runs frc with `arguments`, its output streams thrown away, and gives its peak resident memory.
Peak run_measured(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), FRC_TOOL_PATH);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    Peak peak;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return peak;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return peak;
    peak.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    peak.resident_bytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // in KiB
    return peak;
}

// The program with its libraries (about 4 MiB), and the input's and output's blocks of fixed
// size (1 and 4 MiB), which do not grow with the picture.
constexpr std::int64_t kProgramBytes = std::int64_t{12} << 20;
// The input buffer, the library's history, the output block and the tracer: a few pictures
// each at most.
constexpr std::int64_t kPicturesHeld = 16;

TEST(Memory, ALongInputFromAFileTakesNoMoreThanItsPicturesNeed) {
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    constexpr int kFrames = 2000;
    constexpr std::int64_t kFrameBytes = kWidth * kHeight * 3 / 2;
    TempDir dir;
    const std::string input = dir.file("long.y4m");
    {
        std::ofstream file(input, std::ios::binary);
        file << "YUV4MPEG2 W" << kWidth << " H" << kHeight << " F24000:1001 It C420jpeg\n";
        std::string frame(kFrameBytes, '\0');
        for (int index = 0; index < kFrames; ++index) {
            frame.assign(kFrameBytes, static_cast<char>(index));
            file << "FRAME\n" << frame;
        }
    }
    const std::int64_t file_bytes = kFrames * (kFrameBytes + 6);
    const std::int64_t bound = kProgramBytes + kPicturesHeld * kFrameBytes;
    // The bound must be well below the input's size, or the test would show nothing.
    ASSERT_LT(4 * bound, file_bytes);

    for (const std::string& output : {dir.file("out.y4m"), std::string("/dev/null")}) {
        const Peak peak = run_measured({"--quiet", "--rate", "30000/1001", input, output});
        EXPECT_EQ(peak.exit_code, 0) << output;
        EXPECT_GT(peak.resident_bytes, 0) << output;
        EXPECT_LE(peak.resident_bytes, bound)
            << output << ": " << peak.resident_bytes << " bytes resident for an input of "
            << file_bytes << " bytes in frames of " << kFrameBytes;
    }
}

}  // namespace
}  // namespace frc::tool::test
