#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frc/aligned_buffer.h"
#include "frc/system_file.h"

namespace frc::tool {

// Where the tool's output bytes go: a file, or standard output for "-". Output pictures are
// written by the library straight into this buffer (reserve, then commit what was kept), and the
// buffer goes out in writes of pieces of a size that a file's page cache takes steadily, with no
// copy of a picture. A large picture starts at a fixed place within a page (kPicturePlacement),
// behind its frame header: the bytes between two pictures are left out of the writes.
class ByteOutput {
  public:
    // Opens `path` for writing, truncating it; "-" is standard output. Throws a Failure naming
    // the path on failure.
    static std::unique_ptr<ByteOutput> open(const std::string& path);
    // Closes the file without writing what is still gathered: only close() writes, so that an
    // error on the way out is reported.
    ~ByteOutput();
    ByteOutput(const ByteOutput&) = delete;
    ByteOutput& operator=(const ByteOutput&) = delete;

    // `count` writable bytes, valid until the next reserve, write or flush. When `count` is at
    // least kAlignedSize, byte `lead` of them is placed as kPicturePlacement says.
    std::uint8_t* reserve(std::size_t count, std::size_t lead = 0);
    // Keeps the first `count` bytes of the last reserve.
    void commit(std::size_t count);
    void write(const void* data, std::size_t count);

    // Writes out everything committed. Throws a Failure naming the output on failure.
    void flush();
    // Flushes and closes the file (standard output stays open). Throws as flush does.
    void close();

    const std::string& name() const { return file_->name(); }

    // Reservations of this size or more are placed; smaller ones follow on without a gap.
    static constexpr std::size_t kAlignedSize = std::size_t{64} << 10;

  private:
    explicit ByteOutput(std::unique_ptr<SystemFile> file);
    std::unique_ptr<SystemFile> file_;
    AlignedBuffer buffer_;
    // The committed bytes, as runs [begin, end) of the buffer; `used_` is the end of the last.
    std::vector<std::pair<std::size_t, std::size_t>> runs_;
    std::size_t used_ = 0;
    std::size_t reserved_ = 0;   // where the last reservation begins
    std::uint64_t written_ = 0;  // bytes written so far: where the next piece starts
};

}  // namespace frc::tool
