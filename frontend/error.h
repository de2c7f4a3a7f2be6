#pragma once

#include <stdexcept>

namespace frc::frontend {

// What a front end reports when the library, a setting or a frame cannot be used. The message
// is one sentence that says why, in the words of the person who gave the value ("bad rate '30x':
// not a number"), with the library's own words where it gave any. How the failure reaches the
// user (an exit status, a Python exception, a GStreamer error) is each front end's own matter.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace frc::frontend
