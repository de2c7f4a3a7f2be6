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
        for (const auto& [begin, end] : runs_)
            file_->write_all(buffer_.data() + begin, end - begin);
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
