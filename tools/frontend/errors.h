#pragma once

#include <stdexcept>
#include <string>

namespace frc::tool {

// Exit codes of the tool: 0 for success, these for the two kinds of failure.
inline constexpr int kExitFailure = 1;  // bad input, unwritable output, refused conversion
inline constexpr int kExitUsage = 2;    // bad arguments: the message is followed by the usage

// A failure that ends the run with one line on standard error. Parsers throw it with
// kExitUsage for argument values, so that the caller shows the usage as well.
class ToolError : public std::runtime_error {
  public:
    explicit ToolError(const std::string& message, int exit_code = kExitFailure)
        : std::runtime_error(message), exit_code_(exit_code) {}
    int exit_code() const { return exit_code_; }

  private:
    int exit_code_;
};

// An argument value that cannot be used.
inline ToolError usage_error(const std::string& message) {
    return ToolError(message, kExitUsage);
}

}  // namespace frc::tool
