/*
 * Turns the text of command-line arguments into the values a conversion takes, and answers
 * unusable text with a UsageError. Rates and colour formats go to the front end's parsers, whose
 * errors are translated; sizes and times are taken apart here, and leftover characters make them
 * invalid. A stretch is built from up to two times, compared once both are in ticks. The functions
 * share no changing state, so they can be called in any order.
 */
#include "frc/arguments.h"

#include <charconv>

#include "frc/errors.h"
#include "frc/timestamps.h"
#include "frontend/fourcc_names.h"

namespace frc::tool {

namespace {

// The front-end parsers say what is wrong with a value; on the command line that is a usage
// error.
template <typename Parse>
auto as_argument(Parse parse) {
    // Only frontend::Error becomes a usage error; other exceptions pass through unchanged.
    try {
        return parse();
    } catch (const frontend::Error& error) {
        throw UsageError(error.what());
    }
}

constexpr std::int64_t kTicksPerSecond = FRC_TICKS_PER_SECOND;
constexpr std::int64_t kSecondsPerMinute = 60;
// The largest hours (or leading minutes) of a time: far from overflow in ticks.
constexpr std::int64_t kLargestLeadingField = 1000000;

}  // namespace

frontend::Rate rate_argument(std::string_view text) {
    return as_argument([&] { return frontend::parse_rate(text); });
}

std::uint32_t fourcc_argument(std::string_view text) {
    return as_argument([&] { return frontend::parse_fourcc(text); });
}

void size_argument(const std::string& text, std::int32_t* width, std::int32_t* height) {
    const std::size_t cross = text.find('x');
    const auto dimension = [&](std::string_view digits) {
        std::int32_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars stops at the first character that is no digit, so the end test is what
        // refuses "480p" or a second "x". "-640" parses and fails as not positive.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            value <= 0) {
            throw UsageError("bad size '" + text + "': write it as WxH, such as 640x480");
        }
        return value;
    };
    // Without an "x" this call throws, so the substr calls below never see npos.
    if (cross == std::string::npos) dimension("");
    const std::string_view view(text);
    *width = dimension(view.substr(0, cross));
    *height = dimension(view.substr(cross + 1));
}

std::int64_t time_argument(const std::string& text, const std::string& option) {
    const auto bad = [&]() -> UsageError {
        return UsageError("bad time '" + text + "' for " + option +
                          ": write seconds (12.5) or h:mm:ss.fff (1:02:03.5)");
    };
    // Hours and minutes are whole numbers before the seconds; below the first of them, minutes
    // and seconds count up to 59.
    std::int64_t whole_seconds = 0;
    std::string_view rest(text);
    int fields = 0;
    for (std::size_t colon; (colon = rest.find(':')) != std::string_view::npos;) {
        const std::string_view digits = rest.substr(0, colon);
        std::int64_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The count goes up before the range test that uses it: the first field may exceed 59, the
        // second may not, and a third is refused. "90:00" is 90 minutes, but "1:75:00" is an
        // error.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            ++fields > 2 || (fields > 1 && value >= kSecondsPerMinute) || value < 0 ||
            value > kLargestLeadingField) {
            throw bad();
        }
        // For "1:02:03.5" this gives 60, then (60 + 2) * 60 = 3720 seconds, to which the last 3.5
        // are added.
        whole_seconds = (whole_seconds + value) * kSecondsPerMinute;
        rest.remove_prefix(colon + 1);
    }
    std::int64_t seconds = 0;
    // Seconds are limited to below 60 only after a colon, so "90.5" alone is valid and "1:90" is
    // not.
    if (!decimal_to_ticks(rest, kTicksPerSecond, &seconds) ||
        (fields > 0 && seconds >= kSecondsPerMinute * kTicksPerSecond)) {
        throw bad();
    }
    return whole_seconds * kTicksPerSecond + seconds;
}

frontend::Stretch stretch_argument(const std::string& from, const std::string& to) {
    frontend::Stretch stretch;
    if (!from.empty()) stretch.from = time_argument(from, "--from");
    if (!to.empty()) stretch.to = time_argument(to, "--to");
    // Equal times are refused too, as the stretch would be empty.
    if (stretch.to && *stretch.to <= stretch.from)
        throw UsageError("--from (" + from + ") must lie before --to (" + to + ")");
    return stretch;
}

}  // namespace frc::tool
