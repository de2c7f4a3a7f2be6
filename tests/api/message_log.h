#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "bk_trans_video_framerate.h"

namespace frc::test {

// One call of a message function as the library made it.
struct Message {
    std::string printer;  // "error", "extra" or "info"
    std::string format;
    std::string text;  // the format with its arguments put in
};

// A host's message functions that record every call; the callbacks record carries the log as
// its context, so the printers reach the log only through the context the library passes on.
class MessageLog {
  public:
    frc_callbacks callbacks();
    const std::vector<Message>& messages() const { return messages_; }
    // "error: ...", "info: ..." in call order.
    std::vector<std::string> lines() const;

    void record(const char* printer, const char* format, std::va_list arguments);

  private:
    std::vector<Message> messages_;
};

// The three information lines of every successful creation, as lines() shows them.
std::vector<std::string> creation_lines();

}  // namespace frc::test
