#pragma once

namespace frc::tool {

// Parses the command line, runs the command it names and returns the exit code: 0, or
// kExitFailure with one line on standard error, or kExitUsage with the line and the usage.
int run_cli(int argc, char** argv);

}  // namespace frc::tool
