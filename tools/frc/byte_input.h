#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace frc::tool {

// Where the tool's input bytes come from: a regular file is mapped into memory whole, so frames
// are handed to the library where they lie; a pipe or terminal is read in large blocks into one
// buffer that is reused for the whole run. Either way a frame is one contiguous span.
class ByteInput {
  public:
    // Opens `path`, or standard input for "-". Throws a ToolError naming the path on failure.
    static std::unique_ptr<ByteInput> open(const std::string& path);
    // Reads from memory the caller keeps alive; for tests and built-in clips.
    static std::unique_ptr<ByteInput> from_memory(const std::uint8_t* data, std::size_t size);

    virtual ~ByteInput() = default;
    ByteInput(const ByteInput&) = delete;
    ByteInput& operator=(const ByteInput&) = delete;

    // Makes at least `count` bytes available at data(), or all that is left when the input ends
    // first; returns the number available. Throws a ToolError on a read error.
    virtual std::size_t fill(std::size_t count) = 0;
    const std::uint8_t* data() const { return data_; }
    std::size_t available() const { return available_; }
    // Drops `count` available bytes.
    void consume(std::size_t count);

    // Bytes consumed so far, and the whole size when it is known in advance (regular files).
    std::uint64_t position() const { return position_; }
    std::optional<std::uint64_t> total_size() const { return total_size_; }
    const std::string& name() const { return name_; }

  protected:
    explicit ByteInput(std::string name) : name_(std::move(name)) {}
    const std::uint8_t* data_ = nullptr;
    std::size_t available_ = 0;
    std::optional<std::uint64_t> total_size_;

  private:
    std::string name_;
    std::uint64_t position_ = 0;
};

// Asks for a larger kernel buffer when `fd` is a pipe.
void widen_pipe(int fd);

}  // namespace frc::tool
