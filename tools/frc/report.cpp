/*
 * Turns counters, rates, tick values and converted frames into the text that the tool prints or
 * saves. The functions format into fixed buffers with snprintf, which cuts an overlong line
 * instead of overrunning. TimingsWriter sends its CSV lines to a ByteOutput it owns, starting with
 * the column names, while cadence_table() builds a similar listing in memory.
 */
#include "frc/report.h"

#include <cinttypes>
#include <cstdio>

#include "bk_trans_video_framerate.h"
#include "frontend/fourcc_names.h"

namespace frc::tool {

using frontend::ConvertedFrame;
using frontend::field_text;
using frontend::FieldSource;
using frontend::origin_kind;

namespace {

// Has to agree with FRC_TICKS_PER_SECOND, because seconds_text() pads the remainder to this width.
constexpr int kTickDigits = 7;  // ticks per second has seven zeros

const char* parity_text(const FieldSource& field) {
    return field.parity == 0 ? "even" : "odd";
}

}  // namespace

std::string format_fps(frontend::Rate rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(rate.num) / rate.den);
    // The decimal point stops the loop that strips zeros, so "30.000" becomes "30." and then "30",
    // not "3". "29.970" becomes "29.97".
    std::string result = text;
    while (result.back() == '0') result.pop_back();
    if (result.back() == '.') result.pop_back();
    return result;
}

std::string summary_text(const frontend::Counters& counters) {
    // Stays empty when no frame came from one field, so the %s below adds nothing to the sentence.
    char single[64] = "";
    if (counters.single_field() > 0)
        std::snprintf(single, sizeof single, ", %" PRId64 " from one field",
                      counters.single_field());
    char text[256];
    std::snprintf(text, sizeof text,
                  "%" PRId64 " input frames, %" PRId64 " output frames (%" PRId64
                  " whole copies, %" PRId64 " woven%s), %" PRId64 " input frames dropped",
                  counters.in, counters.out, counters.whole, counters.woven, single,
                  counters.dropped);
    return text;
}

std::string format_table_text() {
    std::string text =
        "code                   name      second name   bits  chroma  width multiple\n";
    for (const frontend::FormatDescription& format : frontend::format_descriptions()) {
        char line[160];
        std::snprintf(line, sizeof line, "%-22s %-9s %-13s %4u  %-6s  %u\n",
                      frontend::fourcc_text(format.fourcc).c_str(), format.name.c_str(),
                      format.second_name.value_or("").c_str(), format.bits, format.chroma.c_str(),
                      format.width_multiple);
        text += line;
    }
    return text;
}

std::string seconds_text(std::int64_t ticks) {
    const bool negative = ticks < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose magnitude does
    // not fit in a signed one.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    char text[48];
    // Integer division keeps the result exact: -5000000 ticks give whole part 0 and remainder
    // 5000000, printed as "-0.5000000". The sign is printed separately because a whole part of 0
    // could not carry it.
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%0*" PRIu64, negative ? "-" : "",
                  magnitude / FRC_TICKS_PER_SECOND, kTickDigits, magnitude % FRC_TICKS_PER_SECOND);
    return text;
}

TimingsWriter::TimingsWriter(const std::string& path) : output_(ByteOutput::open(path)) {
    // The column names go out on construction, so a conversion without output frames still leaves
    // a file with its heading.
    const std::string first = std::string(header()) + "\n";
    output_->write(first.data(), first.size());
}

const char* TimingsWriter::header() {
    return "index,start,stop,start_seconds,stop_seconds,even_frame,even_field,odd_frame,odd_field,"
           "kind";
}

// The order of the values must match the columns in header(). The newline is left to write().
std::string TimingsWriter::line(const ConvertedFrame& frame) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%" PRId64 ",%" PRId64 ",%" PRId64 ",%s,%s,%" PRId64 ",%s,%" PRId64 ",%s,%s",
                  frame.index, frame.start, frame.stop, seconds_text(frame.start).c_str(),
                  seconds_text(frame.stop).c_str(), frame.origin.even.frame,
                  parity_text(frame.origin.even), frame.origin.odd.frame,
                  parity_text(frame.origin.odd), origin_kind(frame.origin));
    return text;
}

void TimingsWriter::write(const ConvertedFrame& frame) {
    const std::string text = line(frame) + "\n";
    output_->write(text.data(), text.size());
}

void TimingsWriter::close() {
    output_->close();
}

std::string cadence_table(const std::vector<ConvertedFrame>& frames, std::size_t limit) {
    std::string table = "  out        start         stop  even lines   odd lines\n";
    // Stops at whichever comes first, the end of the list or the limit; a limit of 0 leaves just
    // the heading.
    for (std::size_t i = 0; i < frames.size() && i < limit; ++i) {
        const ConvertedFrame& frame = frames[i];
        char line[160];
        std::snprintf(line, sizeof line,
                      "%5" PRId64 " %12" PRId64 " %12" PRId64 "  %-11s  %-11s  %s\n", frame.index,
                      frame.start, frame.stop, field_text(frame.origin.even).c_str(),
                      field_text(frame.origin.odd).c_str(), origin_kind(frame.origin));
        table += line;
    }
    return table;
}

}  // namespace frc::tool
