#include "frc/byte_output.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace frc::tool {

namespace {

// Output is gathered up to this size before it is written. A 1080p picture thus goes out alone,
// and the next is written into the same pages while they are still warm: gathering five of them
// into 16 MiB writes made a conversion a fifth slower, to a pipe and to a file alike.
constexpr std::size_t kWriteBlock = std::size_t{4} << 20;

// Writes go out in pieces of at most this size, each ending where the output's length is a
// multiple of it. A file's page cache takes a write in folios as large as the write and its
// alignment allow, and large folios were slow to come by on the machine this was measured on, and
// slower still at random (a virtual machine whose host takes back free memory): writing 150
// 2160p pictures to a file took 1.7 to 6 s in writes of a whole picture (12 MB), and 1.0 to
// 1.5 s in pieces of 128 KiB; 1080p, 0.84 to 1.5 s against 0.46 to 0.68 s. Pieces of 256 KiB
// and more, aligned, were as erratic as whole pictures whenever the memory had lain free for a
// few seconds, 64 KiB pieces a little slower than 128 KiB; to /dev/null and to a pipe the size
// made no difference.
constexpr std::size_t kWritePiece = std::size_t{128} << 10;

}  // namespace

ByteOutput::ByteOutput(std::unique_ptr<SystemFile> file) : file_(std::move(file)) {}

ByteOutput::~ByteOutput() = default;

std::unique_ptr<ByteOutput> ByteOutput::open(const std::string& path) {
    return std::unique_ptr<ByteOutput>(new ByteOutput(SystemFile::open_output(path)));
}

std::uint8_t* ByteOutput::reserve(std::size_t count, std::size_t lead) {
    const bool aligned = count >= kAlignedSize;
    std::size_t begin = used_ + (aligned ? AlignedBuffer::gap_before(used_, lead) : 0);
    if (begin + count > buffer_.size()) {
        flush();
        begin = aligned ? AlignedBuffer::gap_before(0, lead) : 0;
        if (begin + count > buffer_.size())
            buffer_ = AlignedBuffer(std::max(begin + count, kWriteBlock));
    }
    reserved_ = begin;
    return buffer_.data() + begin;
}

void ByteOutput::commit(std::size_t count) {
    assert(reserved_ + count <= buffer_.size());
    if (!runs_.empty() && runs_.back().second == reserved_)
        runs_.back().second += count;
    else
        runs_.emplace_back(reserved_, reserved_ + count);
    used_ = reserved_ + count;
}

void ByteOutput::write(const void* data, std::size_t count) {
    std::memcpy(reserve(count), data, count);
    commit(count);
}

void ByteOutput::flush() {
    used_ = 0;
    try {
        for (const auto& [begin, end] : runs_) {
            for (std::size_t at = begin; at < end;) {
                const std::size_t piece = std::min(
                    end - at, kWritePiece - static_cast<std::size_t>(written_ % kWritePiece));
                file_->write_all(buffer_.data() + at, piece);
                at += piece;
                written_ += piece;
            }
        }
    } catch (...) {
        // What failed to go out is not offered again.
        runs_.clear();
        throw;
    }
    runs_.clear();
}

void ByteOutput::close() {
    flush();
    file_->close();
}

}  // namespace frc::tool
