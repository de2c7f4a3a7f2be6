/*
 * Implements the tool's file access with POSIX calls. The two open functions wrap a descriptor in
 * a SystemFile and record whether the tool owns it, which decides if close() and the destructor
 * may close it. For a regular input file, open_input() also stores the bytes left, and skip()
 * takes that value's presence as the sign that it can seek. Failed calls become a Failure with the
 * system's reason, except that an interrupted read or write is repeated.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "frc/errors.h"
#include "frc/system_file.h"

namespace frc::tool {

namespace {

// A pipe holds 64 KiB by default; a wider one moves a large frame in fewer calls.
constexpr int kPipeSize = 1 << 20;

std::string describe(const std::string& path, const char* standard_name) {
    return path == "-" ? std::string(standard_name) : "'" + path + "'";
}

std::string reason() {
    return std::strerror(errno);
}

// Refusal (the system's limit for unprivileged users) changes nothing but the number of calls.
void widen_pipe(int descriptor) {
#ifdef F_SETPIPE_SZ
    // The size is changed just for descriptors that are pipes, and where the system defines
    // F_SETPIPE_SZ.
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode))
        fcntl(descriptor, F_SETPIPE_SZ, kPipeSize);
#else
    (void)descriptor;
#endif
}

}  // namespace

SystemFile::SystemFile(std::string name, int descriptor, bool owned)
    : name_(std::move(name)), descriptor_(descriptor), owned_(owned) {}

SystemFile::~SystemFile() {
    if (owned_ && descriptor_ >= 0) ::close(descriptor_);
}

std::unique_ptr<SystemFile> SystemFile::open_input(const std::string& path) {
    const bool standard = path == "-";
    const int descriptor = standard ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw Failure("cannot open input " + describe(path, "standard input") + ": " + reason());
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SystemFile> file(
        new SystemFile(describe(path, "standard input"), descriptor, !standard));
    struct stat status {};
    // Standard input may be a file that was partly read before: at offset 200 of 1000 bytes, 800
    // remain. On a pipe lseek fails, and the size stays unset.
    const off_t offset = lseek(descriptor, 0, SEEK_CUR);
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && offset >= 0 &&
        status.st_size >= offset) {
        // No read-ahead advice: the system's own finds a file read front to back, and
        // POSIX_FADV_SEQUENTIAL made reading a cached 1080p clip 4 % slower.
        file->remaining_size_ = static_cast<std::uint64_t>(status.st_size - offset);
    }
    widen_pipe(descriptor);
    return file;
}

std::unique_ptr<SystemFile> SystemFile::open_output(const std::string& path) {
    if (path == "-") {
        widen_pipe(STDOUT_FILENO);
        return std::unique_ptr<SystemFile>(new SystemFile("standard output", STDOUT_FILENO, false));
    }
    // O_TRUNC empties an existing file at once, so same_regular_file() has to be asked before this
    // call.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) throw Failure("cannot open output '" + path + "': " + reason());
    return std::unique_ptr<SystemFile>(new SystemFile("'" + path + "'", descriptor, true));
}

std::size_t SystemFile::read_some(std::uint8_t* data, std::size_t count) {
    for (;;) {
        const ssize_t got = ::read(descriptor_, data, count);
        // May be fewer bytes than asked for; 0 means the end of the input when count is not 0.
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw Failure("cannot read " + name_ + ": " + reason());
    }
}

void SystemFile::skip(std::uint64_t count) {
    if (!remaining_size_) {
        ByteSource::skip(count);
        return;
    }
    // A larger count would not survive the conversion to the signed off_t.
    if (count > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        throw Failure("cannot seek in " + name_ + ": too far");
    if (lseek(descriptor_, static_cast<off_t>(count), SEEK_CUR) < 0)
        throw Failure("cannot seek in " + name_ + ": " + reason());
}

void SystemFile::write_all(const std::uint8_t* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t wrote = ::write(descriptor_, data + done, count - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) throw Failure("cannot write output " + name_ + ": " + reason());
        // A write may take part of the data: after 100 of 300 bytes, the next round sends the 200
        // from offset 100.
        done += static_cast<std::size_t>(wrote);
    }
}

void SystemFile::close() {
    if (!owned_ || descriptor_ < 0) return;
    const int descriptor = descriptor_;
    // Cleared before closing, so that the destructor does not close the same number again, even
    // when the Failure below is thrown.
    descriptor_ = -1;
    if (::close(descriptor) != 0) throw Failure("cannot write output " + name_ + ": " + reason());
}

bool same_regular_file(const std::string& input, const std::string& output) {
    struct stat in {
    }, out{};
    const bool in_known =
        input == "-" ? fstat(STDIN_FILENO, &in) == 0 : stat(input.c_str(), &in) == 0;
    const bool out_known =
        output == "-" ? fstat(STDOUT_FILENO, &out) == 0 : stat(output.c_str(), &out) == 0;
    // Device and inode together identify a file, so two paths or links to it are recognised. An
    // output that does not exist yet fails stat and gives false. Checking one side for a regular
    // file is enough, as equal numbers mean the same file.
    return in_known && out_known && S_ISREG(in.st_mode) && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
}

}  // namespace frc::tool
