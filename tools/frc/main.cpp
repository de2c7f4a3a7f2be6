#include <csignal>

#include "frc/cli.h"

int main(int argc, char** argv) {
    // A closed pipe is reported as a write error with its own message, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    return frc::tool::run_cli(argc, argv);
}
