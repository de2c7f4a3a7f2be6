/*
 * Sends numbered two-line pictures through an instance of the library and reads from its output
 * which input frame and field each line came from. put builds the tagged picture and runs it;
 * meanwhile the sink hands out a buffer, decodes it on delivery and collects the frames that put
 * returns. tagged_picture and read_line must agree on the byte positions of the tags.
 */
#include "frontend/tracer.h"

#include <cstring>

#include "frontend/error.h"
#include "picture/fourcc.h"

namespace frc::frontend {

namespace {

// Each line of a tagged picture: the frame number plus one in six bytes, little-endian (so an
// unwritten, zeroed line reads as no frame), the parity of the line, and a check byte.
constexpr int kFrameBytes = 6;
constexpr int kParityByte = 6;
constexpr int kCheckByte = 7;
constexpr std::uint8_t kCheck = 0xA7;

// Both strides equal the width, which is why deliver finds the second line at kWidth.
frc_v_settings tracing_settings(frc_v_settings settings) {
    settings.width = Tracer::kWidth;
    settings.height = Tracer::kHeight;
    settings.fourcc = fourcc("GRAY");
    settings.in_stride = Tracer::kWidth;
    settings.out_stride = Tracer::kWidth;
    settings.in_bottom_up = 0;
    settings.out_bottom_up = 0;
    return settings;
}

}  // namespace

std::array<std::uint8_t, Tracer::kWidth * Tracer::kHeight> Tracer::tagged_picture(
    std::int64_t frame) {
    std::array<std::uint8_t, kWidth * kHeight> picture{};
    for (std::uint32_t line = 0; line < kHeight; ++line) {
        std::uint8_t* bytes = picture.data() + line * kWidth;
        // Frame 299 is stored as 300, bytes 2C 01 00 00 00 00, and read_line takes the one off
        // again.
        const auto number = static_cast<std::uint64_t>(frame + 1);
        for (int i = 0; i < kFrameBytes; ++i)
            bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
        bytes[kParityByte] = static_cast<std::uint8_t>(line % 2);
        bytes[kCheckByte] = kCheck;
    }
    return picture;
}

FieldSource Tracer::read_line(const std::uint8_t* line) {
    std::uint64_t number = 0;
    // Each byte is widened first, since a shift by 32 or more would not fit an int.
    for (int i = 0; i < kFrameBytes; ++i) number |= static_cast<std::uint64_t>(line[i]) << (8 * i);
    if (line[kCheckByte] != kCheck || number == 0 || line[kParityByte] > 1) return {};
    return {static_cast<std::int64_t>(number - 1), line[kParityByte]};
}

std::uint8_t* Tracer::Sink::acquire(std::uint32_t size) noexcept {
    try {
        // Zeroing wipes the tags of the previous frame, so a line left unwritten reads as
        // unrecognised, not as an old frame.
        buffer.assign(size, 0);
        return buffer.data();
    } catch (...) {
        return nullptr;
    }
}

void Tracer::Sink::deliver(std::int64_t start, std::int64_t stop) {
    TracedFrame frame{start, stop, {}};
    if (buffer.size() >= kWidth * kHeight) {
        frame.origin.even = read_line(buffer.data());
        frame.origin.odd = read_line(buffer.data() + kWidth);
    }
    frames.push_back(frame);
}

Tracer::Tracer(const frc_v_settings& settings) : instance_(tracing_settings(settings), sink_) {}

const std::vector<TracedFrame>& Tracer::put(std::int64_t frame, frc_frame_times* times) {
    // The returned list is this same vector: the next call empties it, so callers must copy what
    // they keep.
    sink_.frames.clear();
    const auto picture = tagged_picture(frame);
    if (!instance_.put(picture.data(), static_cast<std::int32_t>(picture.size()), times)) {
        throw Error("the library refused input frame " + std::to_string(frame) +
                    " (its times are out of range, or memory is short)");
    }
    return sink_.frames;
}

std::string field_text(const FieldSource& field) {
    if (field.frame < 0) return "?";
    std::string text = "F";
    text += std::to_string(field.frame);
    text += field.parity == 0 ? " even" : " odd";
    return text;
}

const char* origin_kind(const FrameOrigin& origin) {
    // Frames with unrecognised lines also end in the last case.
    return origin.whole() ? "whole" : origin.woven() ? "woven" : "field";
}

}  // namespace frc::frontend
