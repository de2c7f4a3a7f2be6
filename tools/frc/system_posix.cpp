/*
 * Supplies the program's arguments, signal set-up, terminal test and path test on POSIX systems.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "frc/system.h"

namespace frc::tool {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void prepare_standard_streams() {
    // Writing to a closed pipe now fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
}

bool standard_error_is_terminal() {
    return isatty(STDERR_FILENO) == 1;
}

PathKind path_kind(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return PathKind::missing;
    return S_ISDIR(status.st_mode) ? PathKind::folder : PathKind::file;
}

}  // namespace frc::tool
