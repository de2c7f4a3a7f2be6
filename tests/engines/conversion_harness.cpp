/*
 * Builds settings records for the conversion engine, runs the engine on a recording stream and
 * reads the recorded pictures back as text that names the input frame and field behind their
 * lines. Input pictures consist of tag bytes that depend on frame, plane, line and byte position,
 * so the content of an output line reveals its source. put hands such a picture to the engine and
 * raises frames_put, which bounds the frames that content tries later. The picture descriptions
 * come from the engine after it is configured, and content decodes with the current ones, so read
 * older output before a reconfigure that changes the format.
 */
#include "tests/engines/conversion_harness.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "tests/support/tagged_picture.h"

namespace frc::test {

frc_v_settings conversion_settings(RatePair in, RatePair out, ConversionFlags flags,
                                   TinyPicture picture) {
    // Value initialization leaves fields not set below at zero, field_doubling among them.
    frc_v_settings settings{};
    settings.in_rate_num = in.num;
    settings.in_rate_den = in.den;
    settings.out_rate_num = out.num;
    settings.out_rate_den = out.den;
    settings.progressive_input = flags.progressive_input ? 1 : 0;
    settings.whole_frames = flags.whole_frames ? 1 : 0;
    settings.bottom_field_first = flags.bottom_field_first ? 1 : 0;
    settings.keep_field_parity = flags.keep_field_parity ? 1 : 0;
    settings.width = picture.width;
    settings.height = picture.height;
    settings.in_stride = picture.in_stride;
    settings.out_stride = picture.out_stride;
    settings.fourcc = picture.fourcc;
    settings.in_bottom_up = picture.in_bottom_up ? 1 : 0;
    settings.out_bottom_up = picture.out_bottom_up ? 1 : 0;
    return settings;
}

namespace {

struct Source {
    std::uint32_t frame;
    std::uint32_t parity;  // 0: the frame's even lines, 1: its odd lines
    friend bool operator==(const Source&, const Source&) = default;
};

std::optional<std::uint32_t> find_line(const std::uint8_t* row, std::uint32_t bytes,
                                       std::uint32_t frame, std::uint32_t plane,
                                       std::uint32_t lines) {
    // The lowest matching line wins, and the comparison of a line stops at its first differing
    // byte.
    for (std::uint32_t l = 0; l < lines; ++l) {
        bool same = true;
        for (std::uint32_t x = 0; x < bytes && same; ++x) {
            same = row[x] == tag_byte(frame, plane, l, x);
        }
        if (same) return l;
    }
    return std::nullopt;
}

std::string name(Source source) {
    std::ostringstream text;
    text << 'F' << source.frame << (source.parity == 0 ? " even" : " odd");
    return text.str();
}

}  // namespace

std::string describe_output(const PictureDesc& output, const std::vector<std::uint8_t>& picture,
                            const PictureDesc& input, std::uint32_t frames) {
    const PictureGeometry out = picture_geometry(output);
    const PictureGeometry in = picture_geometry(input);
    // The size must fit before rows are addressed below, because their offsets come from the
    // geometry and not from the vector.
    if (picture.size() != out.size) return "a picture of the wrong size";
    std::optional<Source> even;
    std::optional<Source> odd;
    for (std::uint32_t p = 0; p < out.map.plane_count; ++p) {
        const PlaneLines& plane = out.map.plane[p];
        // Line lengths may differ between input and output, so the comparison covers just the
        // bytes that both have.
        const std::uint32_t bytes = std::min(plane.bytes, in.map.plane[p].bytes);
        for (std::uint32_t i = 0; i < plane.lines; ++i) {
            const std::uint8_t* row = picture.data() + plane.first + plane.step * i;
            std::optional<Source> found;
            // A frame that matches at an unsuitable line does not end the search; the next frame
            // is still tried.
            for (std::uint32_t f = 0; f < frames && !found; ++f) {
                const auto l = find_line(row, bytes, f, p, plane.lines);
                // Output line 2j shows line 2j + parity, line 2j + 1 shows line 2j + parity.
                const std::uint32_t base = i & ~1u;
                if (l && (*l == base || *l == base + 1)) found = Source{f, *l - base};
            }
            // A reference, so the assignment at the end of the loop fixes the source for the later
            // lines of this parity, in the following planes too.
            std::optional<Source>& expected = (i % 2 == 0) ? even : odd;
            if (!found || (expected && !(*expected == *found))) {
                std::ostringstream what;
                what << "plane " << p << " line " << i << " fits no field reading";
                if (expected) what << " (expected " << name(*expected) << ")";
                return what.str();
            }
            expected = found;
        }
    }
    // Planes of a single line leave odd unset; this check keeps the dereferences below valid.
    if (!even || !odd) return "a picture without both parities";
    std::ostringstream text;
    // One frame with its parities exchanged is not whole: it reads "F3 odd, F3 even".
    if (even->frame == odd->frame && even->parity == 0 && odd->parity == 1) {
        text << 'F' << even->frame << " whole";
    } else {
        text << name(*even) << ", " << name(*odd);
    }
    return text.str();
}

ConversionRun::ConversionRun(const frc_v_settings& settings) {
    engine.attach_stream(recording.stream());
    engine.Reset();
    const bool configured = engine.Configure(settings);
    // EXPECT rather than ASSERT, since ASSERT returns from the function and a constructor cannot
    // use it.
    EXPECT_TRUE(configured);
    input = engine.input_picture();
    output = engine.output_picture();
}

bool ConversionRun::reconfigure(const frc_v_settings& settings) {
    // There is no Reset here, so this is an update of a running engine and not a new run.
    engine.BeginUpdate();
    const bool configured = engine.Configure(settings);
    input = engine.input_picture();
    output = engine.output_picture();
    // The cached pictures were laid out for the previous input description and must be built
    // again.
    pictures_.clear();
    return configured;
}

void ConversionRun::refuse_requests(std::vector<std::size_t> requests) {
    // Replaces the former predicate, so a second call does not add to the earlier numbers.
    recording.refuse = [requests = std::move(requests)](std::size_t request) {
        return std::find(requests.begin(), requests.end(), request) != requests.end();
    };
}

const std::vector<std::uint8_t>& ConversionRun::picture_of(std::uint32_t k) {
    auto found = pictures_.find(k);
    // Map insertion keeps references to other elements valid, so a returned picture lives until
    // reconfigure clears the map.
    if (found == pictures_.end()) found = pictures_.emplace(k, tagged_picture(input, k)).first;
    return found->second;
}

std::int32_t ConversionRun::put(std::uint32_t k, frc_frame_times& times) {
    // The maximum keeps the bound when frames are repeated or arrive out of order: after frame 3
    // it stays 4.
    frames_put = std::max(frames_put, k + 1);
    const std::vector<std::uint8_t>& picture = picture_of(k);
    return engine.PutFrame(picture.data(), static_cast<std::int32_t>(picture.size()), &times);
}

frc_frame_times ConversionRun::put(std::uint32_t k, std::int32_t time_mode, std::int64_t start,
                                   std::int64_t stop) {
    frc_frame_times times{start, stop, time_mode, 0};
    put(k, times);
    return times;
}

std::string ConversionRun::content(std::size_t output_index) const {
    // An index past the recorded frames throws through at(). With nothing put yet, frame 0 is
    // still tried.
    return describe_output(output, recording.frames().at(output_index).picture, input,
                           std::max<std::uint32_t>(frames_put, 1));
}

std::vector<std::string> ConversionRun::contents() const {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < output_count(); ++i) all.push_back(content(i));
    return all;
}

std::pair<std::int64_t, std::int64_t> ConversionRun::times(std::size_t output_index) const {
    const RecordedFrame& frame = recording.frames().at(output_index);
    return {frame.start, frame.stop};
}

std::vector<std::pair<std::int64_t, std::int64_t>> ConversionRun::all_times() const {
    std::vector<std::pair<std::int64_t, std::int64_t>> all;
    for (std::size_t i = 0; i < output_count(); ++i) all.push_back(times(i));
    return all;
}

}  // namespace frc::test
