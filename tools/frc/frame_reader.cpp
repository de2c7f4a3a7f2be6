#include "frc/frame_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "frc/errors.h"

namespace frc::tool {

namespace {

// "FRAME" and its newline: the frame header of files written by ffmpeg and by frc.
constexpr std::string_view kPlainFrameHeader = "FRAME\n";

}  // namespace

FrameReader::FrameReader(ByteInput& input, std::size_t frame_size, std::optional<Y4mHeader> header)
    : input_(input), frame_size_(frame_size), header_(std::move(header)) {}

FrameReader FrameReader::raw(ByteInput& input, std::size_t frame_size) {
    return FrameReader(input, frame_size, std::nullopt);
}

FrameReader FrameReader::y4m(ByteInput& input) {
    FrameReader reader(input, 0, std::nullopt);
    // The signature is checked before a whole line is looked for, so that a file of another kind
    // is named as such rather than as a header without end.
    const std::size_t start = input.fill(kY4mSignature.size());
    const std::string_view front(reinterpret_cast<const char*>(input.data()),
                                 std::min(start, kY4mSignature.size()));
    if (start > 0 && !kY4mSignature.starts_with(front)) parse_y4m_header(front);
    const std::optional<std::size_t> length = reader.front_line("stream header");
    if (!length) {
        if (input.available() == 0) throw Failure("input " + input.name() + " is empty");
        throw Failure("input " + input.name() + " ends inside its YUV4MPEG2 header");
    }
    const std::string_view line(reinterpret_cast<const char*>(input.data()), *length);
    Y4mHeader header = parse_y4m_header(line);
    reader.frame_size_ = static_cast<std::size_t>(y4m_frame_layout(header).frame_size);
    reader.header_ = std::move(header);
    reader.header_bytes_ = *length + 1;
    input.consume(*length + 1);
    return reader;
}

std::optional<std::size_t> FrameReader::front_line(const char* what) {
    std::size_t searched = 0;
    for (;;) {
        const auto* begin = reinterpret_cast<const char*>(input_.data());
        const char* end = begin + input_.available();
        const char* newline = std::find(begin + searched, end, '\n');
        if (newline != end) return static_cast<std::size_t>(newline - begin);
        searched = input_.available();
        if (searched > kMaxY4mHeaderLength) {
            throw Failure("input " + input_.name() + ": the " + what + " has no end within " +
                          std::to_string(kMaxY4mHeaderLength) + " bytes");
        }
        if (input_.fill(searched + 1) == searched) return std::nullopt;
    }
}

void FrameReader::truncated(std::size_t got) const {
    throw Failure("input ends inside frame " + std::to_string(frames_read_) +
                  " (frames count from 0): " + std::to_string(got) + " of " +
                  std::to_string(frame_size_) + " bytes; that frame is not converted");
}

const std::uint8_t* FrameReader::next() {
    if (pending_) {
        input_.consume(frame_size_);
        pending_ = nullptr;
    }
    const std::size_t header_guess = header_ ? kPlainFrameHeader.size() : 0;
    if (input_.fill(header_guess + frame_size_, header_guess) == 0) return nullptr;
    if (header_) {
        const std::optional<std::size_t> length = front_line("frame header");
        const std::string_view line(reinterpret_cast<const char*>(input_.data()),
                                    length.value_or(input_.available()));
        if (!is_y4m_frame_header(line)) {
            // A header cut short by the end of the input is a truncated frame, anything else a
            // broken stream.
            if (!length && std::string_view(kY4mFrameMarker).starts_with(line)) truncated(0);
            throw Failure("input frame " + std::to_string(frames_read_) +
                          " (frames count from 0) does not begin with \"FRAME\"");
        }
        if (!length) truncated(0);
        input_.consume(*length + 1);
    }
    const std::size_t got = input_.fill(frame_size_);
    if (got < frame_size_) truncated(got);
    pending_ = input_.data();
    ++frames_read_;
    return pending_;
}

std::optional<std::uint64_t> FrameReader::seekable_frame_stride() {
    const std::optional<std::uint64_t> total = input_.total_size();
    // A file that grew since it was opened is read as it comes.
    if (!total || *total < input_.position()) return std::nullopt;
    if (!header_) return frame_size_;
    // Frame headers may carry parameters of any length. A file whose rest is a whole number of
    // frames behind plain headers and begins with one is taken to have them all plain; a frame
    // landed on by a seek is still checked for its header.
    const std::uint64_t stride = kPlainFrameHeader.size() + frame_size_;
    if ((*total - input_.position()) % stride != 0 ||
        input_.fill(kPlainFrameHeader.size()) < kPlainFrameHeader.size() ||
        std::memcmp(input_.data(), kPlainFrameHeader.data(), kPlainFrameHeader.size()) != 0) {
        return std::nullopt;
    }
    return stride;
}

std::int64_t FrameReader::skip(std::int64_t count) {
    if (count <= 0) return 0;
    if (pending_) {
        input_.consume(frame_size_);
        pending_ = nullptr;
    }
    if (const std::optional<std::uint64_t> stride = seekable_frame_stride()) {
        const std::uint64_t left = (*input_.total_size() - input_.position()) / *stride;
        const auto skipped = static_cast<std::int64_t>(std::min<std::uint64_t>(count, left));
        input_.skip(static_cast<std::uint64_t>(skipped) * *stride);
        frames_read_ += skipped;
        // At the end: what is left is no whole frame, and is named as next() names it.
        if (skipped < count) next();
        return skipped;
    }
    std::int64_t skipped = 0;
    while (skipped < count && next()) ++skipped;
    return skipped;
}

std::optional<std::int64_t> FrameReader::expected_frames() const {
    const std::optional<std::uint64_t> total = input_.total_size();
    if (!total || frame_size_ == 0) return std::nullopt;
    const std::uint64_t per_frame = frame_size_ + (header_ ? kPlainFrameHeader.size() : 0);
    return static_cast<std::int64_t>((*total - header_bytes_) / per_frame);
}

}  // namespace frc::tool
