#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frc/aligned_buffer.h"

namespace frc::tool {

// Where input bytes come from: a file or standard stream (SystemFile), or anything a test or fuzz
// target puts in its place.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads at most `count` (above 0) bytes into `data` and returns how many were read: 0 only at
    // the end of the input, fewer than asked for whenever the source has no more at hand. Throws
    // a Failure on a read error.
    virtual std::size_t read_some(std::uint8_t* data, std::size_t count) = 0;
    // The number of bytes still to come, when it is known in advance (a regular file).
    virtual std::optional<std::uint64_t> remaining_size() const = 0;
    virtual const std::string& name() const = 0;
    // Passes over the next `count` bytes, or all that are left. This reads them and throws them
    // away; a source that can seek (a regular file) overrides it and reads nothing.
    virtual void skip(std::uint64_t count);
};

// The tool's input: bytes read from a source into one buffer that is reused for the whole run, so
// that memory stays at the size of a frame or two however long the input is. A request of at
// least kExactReadSize is read exactly, so that a large frame arrives in a buffer of its own size,
// at the same place every time, and no byte of it is ever moved; smaller requests read as much as
// the buffer holds, so that a small frame costs no system call of its own. Either way a frame is
// one contiguous span. The buffer grows with the bytes that arrive, not with what a header
// announces.
class ByteInput {
  public:
    // Opens `path`, or standard input for "-". Throws a Failure naming the path on failure.
    static std::unique_ptr<ByteInput> open(const std::string& path);
    // Reads `size` bytes of memory that the caller keeps alive; for tests.
    static std::unique_ptr<ByteInput> from_memory(const std::uint8_t* data, std::size_t size);

    explicit ByteInput(std::unique_ptr<ByteSource> source);
    ByteInput(const ByteInput&) = delete;
    ByteInput& operator=(const ByteInput&) = delete;

    // Makes at least `count` bytes available at data(), or all that is left when the input ends
    // first; returns the number available. When nothing is available, the bytes to come are read
    // so that byte `lead` of them (a frame behind its header) is placed as kPicturePlacement says.
    // Bytes already available may move (data() changes), and bytes consumed before may be
    // overwritten; a fill that finds the input at its end with nothing available touches
    // nothing, so the last frame stays readable. Throws a Failure on a read error.
    std::size_t fill(std::size_t count, std::size_t lead = 0);
    const std::uint8_t* data() const { return data_; }
    std::size_t available() const { return available_; }
    // Drops `count` available bytes.
    void consume(std::size_t count);
    // Drops the next `count` bytes, available or still to come (or all that are left): those
    // still to come are passed over by the source, which seeks where it can, so that memory stays
    // as it is however many there are.
    void skip(std::uint64_t count);

    // Bytes consumed so far, and the whole size when it is known in advance (regular files).
    std::uint64_t position() const { return position_; }
    std::optional<std::uint64_t> total_size() const { return total_size_; }
    const std::string& name() const { return source_->name(); }
    // The buffer's size: what the input holds in memory.
    std::size_t capacity() const { return buffer_.size(); }

    // Requests of this many bytes or more are read exactly.
    static constexpr std::size_t kExactReadSize = std::size_t{64} << 10;
    // The smallest buffer, and what a run of small requests reads at a time.
    static constexpr std::size_t kMinCapacity = std::size_t{1} << 20;

  private:
    // Makes room behind the available bytes, which start at `begin`, for a request of `count`,
    // and returns where they start now.
    std::size_t make_room(std::size_t begin, std::size_t count);

    std::unique_ptr<ByteSource> source_;
    AlignedBuffer buffer_;
    const std::uint8_t* data_ = nullptr;
    std::size_t available_ = 0;
    bool ended_ = false;
    std::uint64_t position_ = 0;
    std::optional<std::uint64_t> total_size_;
};

}  // namespace frc::tool
