/*
 * Parses, writes and checks YUV4MPEG2 header lines. parse_y4m_header splits a line at its blanks
 * into a Y4mHeader, checking known tags as it meets them; format_y4m_header writes such a header
 * back, and y4m_frame_layout turns its size and colour space into a picture layout. One table
 * serves both the colour space lookup and the list of names in its error message, so a new row
 * reaches both. Refusals are thrown as a Failure.
 */
#include "frc/y4m.h"

#include <charconv>
#include <limits>

#include "frc/errors.h"
#include "frontend/fourcc_names.h"
#include "picture/fourcc.h"
#include "picture/fourcc_info.h"

namespace frc::tool {

using frontend::fourcc_text;
using frontend::Rate;

namespace {

struct Colorspace {
    std::string_view name;
    std::uint32_t fourcc;
};

// Every colour space a stream may name, onto the planar format whose bytes are those of its
// frames: Y, then Cb, then Cr, each plane packed; samples of 9 to 16 bits take two bytes,
// little-endian. The four 4:2:0 spellings differ only in where chroma is sited, which the
// library never looks at.
constexpr Colorspace kColorspaces[] = {
    {"420jpeg", fourcc("I420")}, {"420mpeg2", fourcc("I420")}, {"420paldv", fourcc("I420")},
    {"420", fourcc("I420")},     {"422", fourcc("I422")},      {"444", fourcc("I444")},
    {"411", fourcc("411P")},     {"mono", fourcc("GRAY")},

    {"420p9", fourcc("W009")},   {"420p10", fourcc("W010")},   {"420p11", fourcc("W011")},
    {"420p12", fourcc("W012")},  {"420p13", fourcc("W013")},   {"420p14", fourcc("W014")},
    {"420p15", fourcc("W015")},  {"420p16", fourcc("W016")},

    {"422p9", fourcc("W209")},   {"422p10", fourcc("W210")},   {"422p11", fourcc("W211")},
    {"422p12", fourcc("W212")},  {"422p13", fourcc("W213")},   {"422p14", fourcc("W214")},
    {"422p15", fourcc("W215")},  {"422p16", fourcc("W216")},

    {"444p9", fourcc("W409")},   {"444p10", fourcc("W410")},   {"444p11", fourcc("W411")},
    {"444p12", fourcc("W412")},  {"444p13", fourcc("W413")},   {"444p14", fourcc("W414")},
    {"444p15", fourcc("W415")},  {"444p16", fourcc("W416")},

    {"mono9", fourcc(" Y09")},   {"mono10", fourcc(" Y10")},   {"mono11", fourcc(" Y11")},
    {"mono12", fourcc(" Y12")},  {"mono13", fourcc(" Y13")},   {"mono14", fourcc(" Y14")},
    {"mono15", fourcc(" Y15")},  {"mono16", fourcc(" Y16")},
};

// Must be a name in the table above, or the lookup of an empty name would throw.
constexpr std::string_view kDefaultColorspace = "420jpeg";
constexpr std::string_view kInterlaceModes = "ptbm?";

// Builds the Failure and leaves the throw to the caller, so the end of the path is visible there.
Failure bad_header(const std::string& why) {
    return Failure("input header: " + why);
}

Failure bad_tag(std::string_view tag, std::string_view why) {
    return bad_header("bad tag '" + std::string(tag) + "': " + std::string(why));
}

// Accepts digits only. from_chars would take a minus sign, so signs are refused first; it stops at
// the x of "12x", which the end test catches, and reports 3000000000 as out of range for 32 bits.
std::optional<std::int32_t> parse_int(std::string_view text) {
    std::int32_t value = 0;
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "N:D" with both members at least `least`.
std::optional<Rate> parse_ratio(std::string_view text, std::int32_t least) {
    // The split is at the first colon, so "30:1:2" leaves "1:2" as the second member, which
    // parse_int refuses.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto num = parse_int(text.substr(0, colon));
    const auto den = parse_int(text.substr(colon + 1));
    if (!num || !den || *num < least || *den < least) return std::nullopt;
    return Rate{*num, *den};
}

// Takes the whole tag, letter included, so that the message can quote it. A bare "W" leaves an
// empty number and is refused.
std::int32_t parse_dimension(std::string_view tag) {
    const auto value = parse_int(tag.substr(1));
    if (!value || *value <= 0) throw bad_tag(tag, "not a positive number");
    return *value;
}

// Only words the rule for a message; the test itself is made by get_picture_layout. A 4:2:0 row
// with a width_align of 2 reads "the width must be a multiple of 2 and the height even".
std::string size_rule(const FourccInfo& row) {
    std::string rule = "the width must be a multiple of " + std::to_string(row.width_align);
    if (row.subsampling == kChroma420 || row.subsampling == kChroma410)
        rule += " and the height even";
    if (row.subsampling == kChromaQuarter) rule += " and the height a multiple of 4";
    return rule;
}

}  // namespace

Y4mHeader parse_y4m_header(std::string_view line) {
    // The signature must end at a blank or at the end of the line, so "YUV4MPEG23" is refused. The
    // signature alone passes here and fails below for want of a width.
    if (!line.starts_with(kY4mSignature) ||
        (line.size() > kY4mSignature.size() && line[kY4mSignature.size()] != ' ')) {
        throw Failure("input is not a YUV4MPEG2 stream: it does not begin with \"YUV4MPEG2 \"");
    }
    Y4mHeader header;
    std::string seen;  // letters of the tags met so far, each allowed once
    // At the top of each round the position is on the blank before a tag. In "YUV4MPEG2 W640 H480"
    // it is 9, the next blank is at 14, and the tag is the 4 characters between.
    std::size_t position = kY4mSignature.size();
    while (position < line.size()) {
        const std::size_t next = std::min(line.find(' ', position + 1), line.size());
        const std::string_view tag = line.substr(position + 1, next - position - 1);
        position = next;
        // Doubled or trailing blanks give empty tags, which are ignored.
        if (tag.empty()) continue;
        const char letter = tag[0];
        // X tags may repeat; any other letter may not, even one unknown to the switch.
        if (letter != 'X') {
            if (seen.find(letter) != std::string::npos) throw bad_tag(tag, "given twice");
            seen += letter;
        }
        switch (letter) {
            case 'W':
                header.width = parse_dimension(tag);
                break;
            case 'H':
                header.height = parse_dimension(tag);
                break;
            case 'F':
                header.rate = parse_ratio(tag.substr(1), 1);
                if (!header.rate) throw bad_tag(tag, "the frame rate must be N:D, both above 0");
                break;
            case 'I':
                // The length is tested first, so tag[1] exists when it is read.
                if (tag.size() != 2 || kInterlaceModes.find(tag[1]) == std::string_view::npos) {
                    throw bad_tag(tag, "interlacing must be one of Ip It Ib Im I?");
                }
                header.interlace = tag[1];
                break;
            case 'A':
                // The ratio is parsed only as a check and the text is kept, so it is written back
                // as it came. Zeros are allowed here, so "0:0" passes.
                if (!parse_ratio(tag.substr(1), 0)) throw bad_tag(tag, "the aspect must be N:D");
                header.aspect = tag.substr(1);
                break;
            case 'C':
                // Called only for its exception on an unknown name. The name itself is stored
                // because several share one format: 420mpeg2 must not come back as 420jpeg.
                colorspace_fourcc(tag.substr(1));
                header.colorspace = tag.substr(1);
                break;
            default:
                header.extra.emplace_back(tag);
        }
    }
    // Zero can only mean that the tag was absent, as parse_dimension refuses it. A missing rate is
    // let through here.
    if (header.width == 0) throw bad_header("no width (W tag)");
    if (header.height == 0) throw bad_header("no height (H tag)");
    return header;
}

// Absent fields are left out rather than filled with defaults. The order is fixed, so a line with
// H before W comes back with W first.
std::string format_y4m_header(const Y4mHeader& header) {
    std::string line(kY4mSignature);
    line += " W" + std::to_string(header.width) + " H" + std::to_string(header.height);
    if (header.rate) {
        line += " F" + std::to_string(header.rate->num) + ":" + std::to_string(header.rate->den);
    }
    if (header.interlace) line += std::string(" I") + header.interlace;
    if (!header.aspect.empty()) line += " A" + header.aspect;
    if (!header.colorspace.empty()) line += " C" + header.colorspace;
    for (const std::string& tag : header.extra) line += " " + tag;
    return line + "\n";
}

bool is_y4m_frame_header(std::string_view line) {
    // "FRAME" and "FRAME Ip" match, "FRAMES" does not. The size test comes first, so the character
    // after the marker is read only if there is one.
    return line.starts_with(kY4mFrameMarker) &&
           (line.size() == kY4mFrameMarker.size() || line[kY4mFrameMarker.size()] == ' ');
}

// The match is exact, letter case included.
std::uint32_t colorspace_fourcc(std::string_view name) {
    if (name.empty()) name = kDefaultColorspace;
    for (const Colorspace& colorspace : kColorspaces) {
        if (colorspace.name == name) return colorspace.fourcc;
    }
    throw Failure("unsupported colour space '" + std::string(name) +
                  "'; supported: " + supported_colorspaces());
}

std::string supported_colorspaces() {
    std::string names;
    for (const Colorspace& colorspace : kColorspaces) {
        if (!names.empty()) names += ' ';
        names += colorspace.name;
    }
    return names;
}

PictureLayout y4m_frame_layout(const Y4mHeader& header) {
    const std::uint32_t code = colorspace_fourcc(header.colorspace);
    PictureLayout layout{};
    // The casts rely on a positive width and height, which parse_y4m_header ensures; a header
    // filled in by other means must do the same.
    if (get_picture_layout(&layout, static_cast<std::uint32_t>(header.width),
                           static_cast<std::uint32_t>(header.height), code, 0) != 0) {
        // Names the default when the header has no colour space, so the message does not show a
        // blank.
        const std::string name(header.colorspace.empty() ? kDefaultColorspace : header.colorspace);
        // The row may be null, in which case the message says "unknown format" instead of giving a
        // size rule.
        const FourccInfo* row = find_fourcc_info(code);
        throw Failure("input header: a " + std::to_string(header.width) + "x" +
                      std::to_string(header.height) + " picture is not possible in colour space " +
                      name + " (" + fourcc_text(code) +
                      "): " + (row ? size_rule(*row) : std::string("unknown format")) +
                      ", and the frame below 2 GiB");
    }
    return layout;
}

}  // namespace frc::tool
