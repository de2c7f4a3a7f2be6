#include "frc/byte_input.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "frc/system_file.h"

namespace frc::tool {

namespace {

// What ByteSource::skip reads at a time, into a buffer of its own.
constexpr std::size_t kSkipPiece = std::size_t{64} << 10;

// Memory the caller keeps alive, read like a file.
class MemorySource final : public ByteSource {
  public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
    std::size_t read_some(std::uint8_t* data, std::size_t count) override {
        const std::size_t got = std::min(count, left_);
        if (got > 0) std::memcpy(data, data_, got);
        data_ += got;
        left_ -= got;
        return got;
    }
    std::optional<std::uint64_t> remaining_size() const override { return left_; }
    const std::string& name() const override { return name_; }
    void skip(std::uint64_t count) override {
        const std::size_t passed = static_cast<std::size_t>(std::min<std::uint64_t>(count, left_));
        data_ += passed;
        left_ -= passed;
    }

  private:
    const std::uint8_t* data_;
    std::size_t left_;
    std::string name_ = "memory";
};

}  // namespace

void ByteSource::skip(std::uint64_t count) {
    std::vector<std::uint8_t> piece(
        static_cast<std::size_t>(std::min<std::uint64_t>(count, kSkipPiece)));
    while (count > 0) {
        const std::size_t got = read_some(
            piece.data(), static_cast<std::size_t>(std::min<std::uint64_t>(count, piece.size())));
        if (got == 0) return;
        count -= got;
    }
}

ByteInput::ByteInput(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), total_size_(source_->remaining_size()) {}

std::unique_ptr<ByteInput> ByteInput::open(const std::string& path) {
    return std::make_unique<ByteInput>(SystemFile::open_input(path));
}

std::unique_ptr<ByteInput> ByteInput::from_memory(const std::uint8_t* data, std::size_t size) {
    return std::make_unique<ByteInput>(std::make_unique<MemorySource>(data, size));
}

std::size_t ByteInput::fill(std::size_t count, std::size_t lead) {
    if (available_ >= count || ended_) return available_;
    // With nothing left over, reading starts again at the front, where the pages are warm.
    std::size_t begin = available_ == 0 ? AlignedBuffer::gap_before(0, lead)
                                        : static_cast<std::size_t>(data_ - buffer_.data());
    // A large request ends exactly where it asks, however the source cuts its reads, so that the
    // next one starts with nothing left over.
    const bool exact = count >= kExactReadSize;
    while (available_ < count) {
        if (begin + available_ >= buffer_.size()) begin = make_room(begin, count);
        const std::size_t room = buffer_.size() - begin - available_;
        const std::size_t got = source_->read_some(
            buffer_.data() + begin + available_, exact ? std::min(count - available_, room) : room);
        if (got == 0) {
            ended_ = true;
            break;
        }
        available_ += got;
    }
    data_ = buffer_.data() + begin;
    return available_;
}

std::size_t ByteInput::make_room(std::size_t begin, std::size_t count) {
    // What is available keeps its place within a page, and with it the placement of a frame
    // behind its header.
    const std::size_t front = begin % kBufferAlignment;
    const std::uint8_t* const available = available_ > 0 ? buffer_.data() + begin : nullptr;
    // The buffer settles at the largest request and a header line beyond it, so that a frame
    // behind a longer header than expected still fits without a move.
    const std::size_t settled = std::max(kMinCapacity, front + count + kExactReadSize);
    if (front < begin && front + count <= buffer_.size()) {
        // Reads for small requests leave less than one request over: that is what moves.
        if (available_ > 0) std::memmove(buffer_.data() + front, available, available_);
        return front;
    }
    // Grown at once when the source is known to hold the request, otherwise by doubling, so
    // that a header that announces a huge frame costs memory only as its bytes arrive.
    const bool held = total_size_ && *total_size_ - position_ >= count;
    AlignedBuffer grown(held ? settled
                             : std::min(settled, std::max(kMinCapacity, 2 * buffer_.size())));
    if (available_ > 0) std::memcpy(grown.data() + front, available, available_);
    buffer_ = std::move(grown);
    return front;
}

void ByteInput::consume(std::size_t count) {
    assert(count <= available_);
    data_ += count;
    available_ -= count;
    position_ += count;
}

void ByteInput::skip(std::uint64_t count) {
    const auto held = static_cast<std::size_t>(std::min<std::uint64_t>(count, available_));
    consume(held);
    if (held == count || ended_) return;
    source_->skip(count - held);
    position_ += count - held;
}

}  // namespace frc::tool
