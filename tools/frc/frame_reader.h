#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "frc/byte_input.h"
#include "frc/y4m.h"

namespace frc::tool {

// Splits the input into frames: raw frames back to back, or a YUV4MPEG2 stream of a header line
// and frames each behind a "FRAME" line. Each frame is returned where it lies in the input's
// buffer, one contiguous span, so nothing is copied on the way to the library.
class FrameReader {
  public:
    // Reads and validates the YUV4MPEG2 stream header; frames take the size its layout gives.
    static FrameReader y4m(ByteInput& input);
    // Raw frames of `frame_size` bytes each.
    static FrameReader raw(ByteInput& input, std::size_t frame_size);

    // The next frame's `frame_size()` bytes, valid until the next call, or null at the end of the
    // input; the frame returned last stays valid then, for the end of the conversion. Throws a
    // Failure naming the frame when the input ends inside a frame or a frame header is broken, so
    // that no partial frame is ever converted.
    const std::uint8_t* next();

    // Passes over the next `count` frames and returns how many there were (fewer where the input
    // ends first), so that next() returns the frame after them. Where every frame from here on has
    // the same size, as in a file of raw frames or of YUV4MPEG2 frames behind plain "FRAME"
    // headers (the next header and the file's size show it), the input seeks and nothing is read;
    // otherwise the frames are read, checked as next() checks them, and thrown away. Throws as
    // next() throws, for a broken frame or one cut short by the end of the input.
    std::int64_t skip(std::int64_t count);

    std::size_t frame_size() const { return frame_size_; }
    // Frames returned or skipped so far: the input's index of the next frame.
    std::int64_t frames_read() const { return frames_read_; }
    // The stream header, for a YUV4MPEG2 input.
    const std::optional<Y4mHeader>& header() const { return header_; }
    // The number of frames in the whole input when its size is known in advance (close to it
    // for YUV4MPEG2, whose frame headers may carry parameters).
    std::optional<std::int64_t> expected_frames() const;

  private:
    FrameReader(ByteInput& input, std::size_t frame_size, std::optional<Y4mHeader> header);
    // The length of the line at the input's front, without its newline, or nullopt when the
    // input ends first; throws when the line is longer than any header may be.
    std::optional<std::size_t> front_line(const char* what);
    [[noreturn]] void truncated(std::size_t got) const;
    // The bytes from one frame's start to the next when the input can seek and every frame from
    // here on lies that far from the one before.
    std::optional<std::uint64_t> seekable_frame_stride();

    ByteInput& input_;
    std::size_t frame_size_;
    std::optional<Y4mHeader> header_;
    std::uint64_t header_bytes_ = 0;
    std::int64_t frames_read_ = 0;
    const std::uint8_t* pending_ = nullptr;  // the frame returned last, consumed on the next call
};

}  // namespace frc::tool
