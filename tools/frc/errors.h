#pragma once

#include <stdexcept>
#include <string>

#include "frontend/error.h"

namespace frc::tool {

// Exit statuses of frc: 0 for success, these for the two kinds of failure.
inline constexpr int kExitFailure = 1;  // bad input, unwritable output, refused conversion
inline constexpr int kExitUsage = 2;    // bad arguments: the message is followed by the usage

// A failure of the run: one line on standard error, exit status 1. The shared front-end code
// reports its failures this way too.
using Failure = frontend::Error;

// An argument value that cannot be used: one line on standard error followed by the usage,
// exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace frc::tool
