/*
 * Builds a cadence drawing as one SVG string. A first pass over both lists finds the time range,
 * from which a Scale maps ticks to horizontal pixels for both rows, so boxes above one another
 * show the same moment. The connecting lines are worked out next but held back, then the input
 * boxes, the lines and the output boxes are appended in that order, since SVG paints later
 * elements over earlier ones. half_of() decides throughout which side of a box a field takes.
 */
#include "frc/svg.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace frc::tool {

using frontend::ConvertedFrame;
using frontend::FieldSource;
using frontend::origin_kind;

namespace {

constexpr double kMargin = 30;
constexpr double kPixelsPerOutputFrame = 90;
constexpr double kMinWidth = 640;
constexpr double kInputTop = 70;
// Input boxes reach from 70 to 114 and output boxes start at 250, which leaves 136 pixels between
// the rows for the connecting lines.
constexpr double kOutputTop = 250;
constexpr double kBoxHeight = 44;
constexpr const char* kFieldFills[] = {"#d7e6f5", "#f5e6d7"};  // alternate input frames
constexpr const char* kWholeStroke = "#2e8b57";
constexpr const char* kWovenStroke = "#e07b00";

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

struct Scale {
    std::int64_t origin;
    double pixels_per_tick;
    double x(std::int64_t ticks) const {
        // Subtracting the origin first puts the earliest tick at the left margin, wherever the
        // clip starts in time.
        return kMargin + static_cast<double>(ticks - origin) * pixels_per_tick;
    }
};

// Which half of a span, in time order, the lines of `parity` take: the even lines come first
// unless the bottom field does.
int half_of(int parity, bool bottom_field_first) {
    // With the bottom field first, parity 1 gives half 0 (left) and parity 0 gives half 1 (right).
    return bottom_field_first ? 1 - parity : parity;
}

std::string rect(double x, double y, double width, const char* fill) {
    return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(width) +
           "\" height=\"" + number(kBoxHeight) + "\" fill=\"" + fill +
           "\" stroke=\"#333\" stroke-width=\"1\"/>\n";
}

std::string text(double x, double y, const std::string& content, int size = 12) {
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" font-size=\"" +
           std::to_string(size) + "\" text-anchor=\"middle\">" + content + "</text>\n";
}

// "F3"; built by appending, which keeps g++ 12 from a false overlap warning on operator+.
std::string frame_label(std::int64_t frame) {
    std::string label = "F";
    label += std::to_string(frame);
    return label;
}

}  // namespace

std::string cadence_svg(const std::vector<InputSpan>& inputs, std::int64_t first_input,
                        const std::vector<ConvertedFrame>& outputs, bool bottom_field_first,
                        const std::string& title) {
    // The limits start out reversed so that the first span seen replaces both.
    std::int64_t first = std::numeric_limits<std::int64_t>::max();
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    std::int64_t output_span = 0;
    for (const InputSpan& span : inputs) {
        first = std::min(first, span.start);
        last = std::max(last, span.stop);
    }
    for (const ConvertedFrame& frame : outputs) {
        first = std::min(first, frame.start);
        last = std::max(last, frame.stop);
        output_span += frame.stop - frame.start;
    }
    // Reached with both lists empty, or when the spans cover no time. A range of one tick keeps
    // the scale usable.
    if (first >= last) {
        first = 0;
        last = 1;
    }
    // The mean duration of an output frame, or the whole range when there are no output frames.
    const double output_frame = outputs.empty() ? static_cast<double>(last - first)
                                                : static_cast<double>(output_span) / outputs.size();
    // An average output frame becomes 90 pixels wide: at 300000 ticks per frame the scale is
    // 0.0003, so a point 600000 ticks after the first lies at 30 + 180 = 210. The lower bound of
    // 1.0 prevents a division by zero for frames without duration.
    const Scale scale{first, kPixelsPerOutputFrame / std::max(output_frame, 1.0)};
    const double width = std::max(kMinWidth, scale.x(last) + kMargin);
    // The 64 pixels below the output boxes hold the frame captions at 310 and the row's
    // description at 334.
    const double height = kOutputTop + kBoxHeight + 64;

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) +
                      "\" height=\"" + number(height) + "\" font-family=\"sans-serif\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + number(kMargin) + "\" y=\"24\" font-size=\"15\">" + title + "</text>\n";
    svg += "<text x=\"" + number(kMargin) + "\" y=\"" + number(kInputTop - 22) +
           "\" font-size=\"12\">input frames and their fields</text>\n";
    svg += "<text x=\"" + number(kMargin) + "\" y=\"" + number(kOutputTop + kBoxHeight + 40) +
           "\" font-size=\"12\">output frames: the halves their even and odd lines show</text>\n";

    // Centre of the box of one field (input) or one half (output) of a span.
    auto centre = [&](std::int64_t start, std::int64_t stop, int half) {
        const double x0 = scale.x(start);
        const double x1 = scale.x(stop);
        // The middle of a half lies a quarter or three quarters along the span: from 30 to 120
        // that is 52.5 or 97.5.
        return x0 + (x1 - x0) * (half == 0 ? 0.25 : 0.75);
    };

    std::string links;
    for (const ConvertedFrame& frame : outputs) {
        const char* stroke = frame.origin.whole() ? kWholeStroke : kWovenStroke;
        const FieldSource sources[] = {frame.origin.even, frame.origin.odd};
        for (int parity = 0; parity < 2; ++parity) {
            const FieldSource& source = sources[parity];
            // A source of -1 names no frame; it lies before first_input as well.
            const std::int64_t input = source.frame - first_input;
            // Sources outside the given inputs get no line, as their box is not drawn.
            if (input < 0 || static_cast<std::size_t>(input) >= inputs.size()) continue;
            const InputSpan& span = inputs[static_cast<std::size_t>(input)];
            // The upper end follows the field that was used, the lower end the lines it fills. The
            // two parities differ when a field supplies lines of the other parity.
            const double from =
                centre(span.start, span.stop, half_of(source.parity, bottom_field_first));
            const double to = centre(frame.start, frame.stop, half_of(parity, bottom_field_first));
            links += "<line x1=\"" + number(from) + "\" y1=\"" + number(kInputTop + kBoxHeight) +
                     "\" x2=\"" + number(to) + "\" y2=\"" + number(kOutputTop) + "\" stroke=\"" +
                     stroke + "\" stroke-width=\"2\"/>\n";
        }
    }

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const InputSpan& span = inputs[i];
        const double x0 = scale.x(span.start);
        const double x1 = scale.x(span.stop);
        const double middle = (x0 + x1) / 2;
        for (int parity = 0; parity < 2; ++parity) {
            const int half = half_of(parity, bottom_field_first);
            // Both halves have the same width, middle - x0. The colour goes by the frame's number
            // in the input, not by its place in the list, so it matches the colour that the output
            // halves take from source.frame.
            svg += rect(half == 0 ? x0 : middle, kInputTop, middle - x0,
                        kFieldFills[(first_input + static_cast<std::int64_t>(i)) % 2]);
            svg += text(centre(span.start, span.stop, half), kInputTop + 27,
                        parity == 0 ? "even" : "odd", 11);
        }
        svg += text(middle, kInputTop - 5, frame_label(first_input + static_cast<std::int64_t>(i)));
    }
    // Added after the input boxes and before the output boxes, which therefore cover the lower
    // line ends.
    svg += links;
    for (const ConvertedFrame& frame : outputs) {
        const double x0 = scale.x(frame.start);
        const double x1 = scale.x(frame.stop);
        const double middle = (x0 + x1) / 2;
        const FieldSource sources[] = {frame.origin.even, frame.origin.odd};
        for (int parity = 0; parity < 2; ++parity) {
            const int half = half_of(parity, bottom_field_first);
            const FieldSource& source = sources[parity];
            // A negative source names no frame: its half is grey and labelled "?". The check also
            // keeps a negative remainder from indexing the colours.
            const char* fill = source.frame >= 0 ? kFieldFills[source.frame % 2] : "#eeeeee";
            svg += rect(half == 0 ? x0 : middle, kOutputTop, middle - x0, fill);
            svg += text(centre(frame.start, frame.stop, half), kOutputTop + 20,
                        parity == 0 ? "even" : "odd", 10);
            svg += text(centre(frame.start, frame.stop, half), kOutputTop + 35,
                        source.frame >= 0 ? frame_label(source.frame) : "?", 10);
        }
        svg += text(middle, kOutputTop + kBoxHeight + 16,
                    std::to_string(frame.index).append(" ").append(origin_kind(frame.origin)), 11);
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace frc::tool
