#include "frc/byte_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

#include "frc/byte_input.h"
#include "frontend/errors.h"

namespace frc::tool {

namespace {

// Output is gathered up to this size before it is written.
constexpr std::size_t kWriteBlock = std::size_t{4} << 20;

}  // namespace

ByteOutput::ByteOutput(std::string name, int fd, bool owned)
    : name_(std::move(name)), fd_(fd), owned_(owned) {}

ByteOutput::~ByteOutput() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

std::unique_ptr<ByteOutput> ByteOutput::open(const std::string& path) {
    if (path == "-") {
        widen_pipe(STDOUT_FILENO);
        return std::unique_ptr<ByteOutput>(new ByteOutput("standard output", STDOUT_FILENO, false));
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw ToolError("cannot open output '" + path + "': " + std::strerror(errno));
    return std::unique_ptr<ByteOutput>(new ByteOutput("'" + path + "'", fd, true));
}

std::uint8_t* ByteOutput::reserve(std::size_t count) {
    if (buffer_.size() - used_ < count) {
        flush();
        if (buffer_.size() < count) buffer_.resize(std::max(count, kWriteBlock));
    }
    return buffer_.data() + used_;
}

void ByteOutput::commit(std::size_t count) {
    assert(used_ + count <= buffer_.size());
    used_ += count;
}

void ByteOutput::write(const void* data, std::size_t count) {
    std::memcpy(reserve(count), data, count);
    commit(count);
}

void ByteOutput::flush() {
    std::size_t done = 0;
    while (done < used_) {
        const ssize_t wrote = ::write(fd_, buffer_.data() + done, used_ - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) {
            used_ = 0;
            throw ToolError("cannot write output " + name_ + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(wrote);
    }
    used_ = 0;
}

void ByteOutput::close() {
    flush();
    if (owned_) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            throw ToolError("cannot write output " + name_ + ": " + std::strerror(errno));
    }
}

}  // namespace frc::tool
