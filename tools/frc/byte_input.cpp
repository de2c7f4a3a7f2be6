#include "frc/byte_input.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "frc/system_file.h"

namespace frc::tool {

namespace {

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

  private:
    const std::uint8_t* data_;
    std::size_t left_;
    std::string name_ = "memory";
};

}  // namespace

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
    if (begin + count > buffer_.size()) {
        // Left-over bytes move to the very front; with none, begin is already at the front.
        if (available_ > 0) begin = 0;
        if (begin + count > buffer_.size()) {
            // The buffer settles at the largest request and a header line beyond it, so that a
            // frame behind a longer header than expected still fits without a move.
            AlignedBuffer grown(std::max(kMinCapacity, count + kExactReadSize + kBufferAlignment));
            if (available_ > 0) std::memcpy(grown.data() + begin, data_, available_);
            buffer_ = std::move(grown);
        } else if (available_ > 0) {
            // Reads for small requests leave less than one request over: that is what moves.
            std::memmove(buffer_.data(), data_, available_);
        }
    }
    std::uint8_t* const front = buffer_.data() + begin;
    while (available_ < count) {
        const std::size_t wanted = count - available_;
        const std::size_t room = buffer_.size() - begin - available_;
        const std::size_t got =
            source_->read_some(front + available_, wanted >= kExactReadSize ? wanted : room);
        if (got == 0) {
            ended_ = true;
            break;
        }
        available_ += got;
    }
    data_ = front;
    return available_;
}

void ByteInput::consume(std::size_t count) {
    assert(count <= available_);
    data_ += count;
    available_ -= count;
    position_ += count;
}

}  // namespace frc::tool
