/*
 * Turns the library's printf-style message callbacks into a list that tests can compare.
 * callbacks() hands out a record whose context is the log itself; the C-linkage printers open
 * their variable arguments and pass them through record_into to record(), which stores the printer
 * name, the raw format and the finished text. lines() then joins name and text in call order. The
 * log must stay alive at the same address for as long as that context is in use.
 */
#include "tests/api/message_log.h"

#include <cstdarg>
#include <cstdio>

namespace {

void record_into(void* context, const char* printer, const char* format, std::va_list arguments) {
    static_cast<frc::test::MessageLog*>(context)->record(printer, format, arguments);
}

}  // namespace

extern "C" {
static void frc_test_print_error(void* context, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    record_into(context, "error", format, arguments);
    va_end(arguments);
}
static void frc_test_print_extra(void* context, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    record_into(context, "extra", format, arguments);
    va_end(arguments);
}
static void frc_test_print_info(void* context, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    record_into(context, "info", format, arguments);
    va_end(arguments);
}
}

namespace frc::test {

frc_callbacks MessageLog::callbacks() {
    frc_callbacks callbacks{};
    callbacks.context = this;
    callbacks.print_error = &frc_test_print_error;
    callbacks.print_extra = &frc_test_print_extra;
    callbacks.print_info = &frc_test_print_info;
    return callbacks;
}

std::vector<std::string> creation_lines() {
    return {
        "info: Creating Brisklow Frame Rate Converter ...", "info:   Version:  11.4.0.3567",
#if defined(_WIN32)
            "info:   Platform: Windows 64bit",
#else
            "info:   Platform: Linux 64bit",
#endif
    };
}

std::vector<std::string> MessageLog::lines() const {
    std::vector<std::string> lines;
    for (const Message& message : messages_) lines.push_back(message.printer + ": " + message.text);
    return lines;
}

void MessageLog::record(const char* printer, const char* format, std::va_list arguments) {
    // vsnprintf cuts the text at 511 characters and ends it with a null, so a longer message is
    // recorded shortened.
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    messages_.push_back({printer, format, text});
}

}  // namespace frc::test
