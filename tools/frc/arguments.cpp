#include "frc/arguments.h"

#include <charconv>

#include "frc/errors.h"
#include "frontend/fourcc_names.h"

namespace frc::tool {

namespace {

// The front-end parsers say what is wrong with a value; on the command line that is a usage
// error.
template <typename Parse>
auto as_argument(Parse parse) {
    try {
        return parse();
    } catch (const frontend::Error& error) {
        throw UsageError(error.what());
    }
}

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
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            value <= 0) {
            throw UsageError("bad size '" + text + "': write it as WxH, such as 640x480");
        }
        return value;
    };
    if (cross == std::string::npos) dimension("");
    const std::string_view view(text);
    *width = dimension(view.substr(0, cross));
    *height = dimension(view.substr(cross + 1));
}

}  // namespace frc::tool
