#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace frc::tool {

// Where the tool's output bytes go: a file, or standard output for "-". Output pictures are
// written by the library straight into this buffer (reserve, then commit what was kept), and the
// buffer goes out in large writes, so a run makes one system call per few megabytes and no copy
// of a picture.
class ByteOutput {
  public:
    // Opens `path` for writing, truncating it; "-" is standard output. Throws a ToolError naming
    // the path on failure.
    static std::unique_ptr<ByteOutput> open(const std::string& path);
    // Closes the file without writing what is still gathered: only close() writes, so that an
    // error on the way out is reported.
    ~ByteOutput();
    ByteOutput(const ByteOutput&) = delete;
    ByteOutput& operator=(const ByteOutput&) = delete;

    // `count` writable bytes, valid until the next reserve, write or flush.
    std::uint8_t* reserve(std::size_t count);
    // Keeps the first `count` bytes of the last reserve.
    void commit(std::size_t count);
    void write(const void* data, std::size_t count);

    // Writes out everything committed. Throws a ToolError naming the output on failure.
    void flush();
    // Flushes and closes the file (standard output stays open). Throws as flush does.
    void close();

    const std::string& name() const { return name_; }

  private:
    ByteOutput(std::string name, int fd, bool owned);
    std::string name_;
    int fd_;
    bool owned_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
};

}  // namespace frc::tool
