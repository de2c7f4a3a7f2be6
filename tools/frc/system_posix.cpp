#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "frc/system.h"

namespace frc::tool {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void prepare_standard_streams() {
    std::signal(SIGPIPE, SIG_IGN);
}

bool standard_error_is_terminal() {
    return isatty(STDERR_FILENO) == 1;
}

bool same_regular_file(const std::string& input, const std::string& output) {
    struct stat in {
    }, out{};
    const bool in_known =
        input == "-" ? fstat(STDIN_FILENO, &in) == 0 : stat(input.c_str(), &in) == 0;
    const bool out_known =
        output == "-" ? fstat(STDOUT_FILENO, &out) == 0 : stat(output.c_str(), &out) == 0;
    return in_known && out_known && S_ISREG(in.st_mode) && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
}

PathKind path_kind(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return PathKind::missing;
    return S_ISDIR(status.st_mode) ? PathKind::folder : PathKind::file;
}

}  // namespace frc::tool
