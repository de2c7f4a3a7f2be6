#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frc/byte_input.h"

namespace frc::tool {

// A file or standard stream as the operating system gives it: the only place where the tool's
// input and output make system calls. Everything above it (buffers, frames, headers) is the same
// on every system.
class SystemFile final : public ByteSource {
  public:
    // Opens `path` for reading, or standard input for "-". Throws a Failure naming the path.
    static std::unique_ptr<SystemFile> open_input(const std::string& path);
    // Opens `path` for writing, truncating it, or standard output for "-". Throws a Failure
    // naming the path.
    static std::unique_ptr<SystemFile> open_output(const std::string& path);

    // Closes a file the tool opened (never a standard stream), ignoring errors: call close() to
    // hear of them.
    ~SystemFile() override;
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;

    std::size_t read_some(std::uint8_t* data, std::size_t count) override;
    std::optional<std::uint64_t> remaining_size() const override { return remaining_size_; }
    const std::string& name() const override { return name_; }
    // Seeks on a regular file; reads and throws away from anything else.
    void skip(std::uint64_t count) override;

    // Writes all `count` bytes. Throws a Failure naming the output on failure.
    void write_all(const std::uint8_t* data, std::size_t count);
    // Closes a file the tool opened; standard streams stay open. Throws a Failure naming the
    // output when the system reports a failed write only now.
    void close();

  private:
    SystemFile(std::string name, int descriptor, bool owned);

    std::string name_;
    int descriptor_;
    bool owned_;
    std::optional<std::uint64_t> remaining_size_;
};

// True when `input` and `output` ("-" for the standard streams) name one regular file: truncating
// the output would destroy the input before it is read.
bool same_regular_file(const std::string& input, const std::string& output);

}  // namespace frc::tool
