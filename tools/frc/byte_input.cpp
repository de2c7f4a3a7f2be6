#include "frc/byte_input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

#include "frontend/errors.h"

namespace frc::tool {

namespace {

// Reads of a pipe ask for at least this much, so that small frames cost no call each.
constexpr int kPipeSize = 1 << 20;
constexpr std::size_t kMinReadBlock = std::size_t{4} << 20;

std::string describe(const std::string& path) {
    return path == "-" ? std::string("standard input") : "'" + path + "'";
}

// Memory the caller keeps alive: a whole mapped file or a block handed in.
class MemoryInput final : public ByteInput {
  public:
    // `skip` bytes at the front were consumed before the tool started (standard input).
    MemoryInput(std::string name, const std::uint8_t* data, std::size_t size, void* mapping,
                std::size_t skip = 0)
        : ByteInput(std::move(name)), mapping_(mapping), mapping_size_(size) {
        data_ = data + skip;
        available_ = size - skip;
        total_size_ = available_;
    }
    ~MemoryInput() override {
        if (mapping_) munmap(mapping_, mapping_size_);
    }
    std::size_t fill(std::size_t) override { return available_; }

  private:
    void* mapping_;
    std::size_t mapping_size_;
};

// A descriptor read in large blocks into one growing buffer.
class StreamInput final : public ByteInput {
  public:
    StreamInput(std::string name, int fd, bool owned)
        : ByteInput(std::move(name)), fd_(fd), owned_(owned) {}
    ~StreamInput() override {
        if (owned_) close(fd_);
    }

    std::size_t fill(std::size_t count) override {
        if (available_ >= count || ended_) return available_;
        std::size_t begin = static_cast<std::size_t>(data_ - buffer_.data());
        if (begin + count > buffer_.size()) {
            // Move what is left to the front; grow only when one request is larger than the
            // buffer, so the buffer settles at the size of a frame and its header.
            if (available_ > 0) std::memmove(buffer_.data(), data_, available_);
            begin = 0;
            // Twice the request, so that the rest of a frame is moved only every other frame.
            if (count > buffer_.size()) buffer_.resize(std::max(2 * count, kMinReadBlock));
        }
        while (available_ < count) {
            std::uint8_t* end = buffer_.data() + begin + available_;
            const std::size_t room = buffer_.size() - begin - available_;
            const ssize_t got = read(fd_, end, room);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw ToolError("cannot read " + name() + ": " + std::strerror(errno));
            if (got == 0) {
                ended_ = true;
                break;
            }
            available_ += static_cast<std::size_t>(got);
        }
        data_ = buffer_.data() + begin;
        return available_;
    }

  private:
    int fd_;
    bool owned_;
    bool ended_ = false;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

void widen_pipe(int fd) {
#ifdef F_SETPIPE_SZ
    struct stat status {};
    // A pipe holds 64 KiB by default; a wider one moves a frame in fewer calls. Refusal (the
    // system's limit for unprivileged users) changes nothing.
    if (fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) fcntl(fd, F_SETPIPE_SZ, kPipeSize);
#else
    (void)fd;
#endif
}

void ByteInput::consume(std::size_t count) {
    assert(count <= available_);
    data_ += count;
    available_ -= count;
    position_ += count;
}

std::unique_ptr<ByteInput> ByteInput::open(const std::string& path) {
    const bool standard = path == "-";
    const int fd = standard ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ToolError("cannot open input " + describe(path) + ": " + std::strerror(errno));
    struct stat status {};
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && offset >= 0 &&
        status.st_size > offset) {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping != MAP_FAILED) {
            madvise(mapping, size, MADV_SEQUENTIAL);
            if (!standard) close(fd);
            return std::make_unique<MemoryInput>(describe(path),
                                                 static_cast<std::uint8_t*>(mapping), size, mapping,
                                                 static_cast<std::size_t>(offset));
        }
    }
    widen_pipe(fd);
    return std::make_unique<StreamInput>(describe(path), fd, !standard);
}

std::unique_ptr<ByteInput> ByteInput::from_memory(const std::uint8_t* data, std::size_t size) {
    return std::make_unique<MemoryInput>("memory", data, size, nullptr);
}

}  // namespace frc::tool
