/*
 * Reads and writes files and the standard streams through the C runtime's descriptors. The two
 * open functions turn a path, or "-" for a standard stream, into a SystemFile holding a binary
 * descriptor, a name ready for messages and whether it must close that descriptor. Reads, skips
 * and writes then move the descriptor's own position, and a failed open, read, seek or write
 * becomes a Failure. same_regular_file works on paths alone, comparing the identities Windows
 * reports for them.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>

#include "frc/errors.h"
#include "frc/system_file.h"
#include "frc/wide_names.h"

namespace frc::tool {

namespace {

// The C runtime's calls take an unsigned int count; larger requests go in pieces of this size.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

// The quotes belong to the result, so messages insert it as it is: a.y4m comes back as 'a.y4m',
// while "-" gives the bare standard name.
std::string describe(const std::string& path, const char* standard_name) {
    return path == "-" ? std::string(standard_name) : "'" + path + "'";
}

// Reads errno as it stands now, so it belongs straight after the failed call, before another
// runtime call replaces the value.
std::string reason() {
    return std::strerror(errno);
}

// Identifies a file by its volume and index, what Windows has in place of device and inode.
struct FileIdentity {
    // True for anything on disk that is not a folder.
    bool regular = false;
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
};

// Pipes and consoles fail the disk test. On false, the identity is left as it was.
bool identify(HANDLE handle, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
        GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information))
        return false;
    identity->regular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    identity->volume = information.dwVolumeSerialNumber;
    identity->index_high = information.nFileIndexHigh;
    identity->index_low = information.nFileIndexLow;
    return true;
}

// For "-" the handle is borrowed from the runtime and stays open; for a path it is opened and
// closed here.
bool identify(const std::string& path, int standard_descriptor, FileIdentity* identity) {
    if (path == "-") {
        return identify(reinterpret_cast<HANDLE>(_get_osfhandle(standard_descriptor)), identity);
    }
    // Opened for its attributes only, sharing everything, so that no other program is disturbed;
    // the backup flag lets a folder be opened as well.
    const HANDLE handle = CreateFileW(wide_from_utf8(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // OPEN_EXISTING makes an output that does not exist yet end here, so it matches no input.
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = identify(handle, identity);
    CloseHandle(handle);
    return known;
}

}  // namespace

SystemFile::SystemFile(std::string name, int descriptor, bool owned)
    : name_(std::move(name)), descriptor_(descriptor), owned_(owned) {}

// A failure to close is dropped here. A writer that must hear of it calls close() first, which
// leaves nothing for the destructor to do.
SystemFile::~SystemFile() {
    if (owned_ && descriptor_ >= 0) _close(descriptor_);
}

// Files are opened by their wide names, so that every name opens, whatever the ANSI code page;
// every descriptor is binary, so that no byte is translated.
std::unique_ptr<SystemFile> SystemFile::open_input(const std::string& path) {
    const bool standard = path == "-";
    const int descriptor =
        standard ? _fileno(stdin)
                 : _wopen(wide_from_utf8(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0)
        throw Failure("cannot open input " + describe(path, "standard input") + ": " + reason());
    // Only the standard stream needs this, as _wopen was given _O_BINARY. Text mode would shorten
    // CR LF pairs and stop at a Ctrl-Z byte.
    if (standard) _setmode(descriptor, _O_BINARY);
    std::unique_ptr<SystemFile> file(
        new SystemFile(describe(path, "standard input"), descriptor, !standard));
    struct _stati64 status {};
    // A redirected standard input may already be partly read, so the size counts from here: 1000
    // bytes at offset 200 leave 800. For a pipe remaining_size_ stays unset.
    const __int64 offset = _lseeki64(descriptor, 0, SEEK_CUR);
    if (_fstati64(descriptor, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG &&
        offset >= 0 && status.st_size >= offset) {
        file->remaining_size_ = static_cast<std::uint64_t>(status.st_size - offset);
    }
    return file;
}

std::unique_ptr<SystemFile> SystemFile::open_output(const std::string& path) {
    if (path == "-") {
        const int descriptor = _fileno(stdout);
        _setmode(descriptor, _O_BINARY);
        return std::unique_ptr<SystemFile>(new SystemFile("standard output", descriptor, false));
    }
    // _O_TRUNC empties an existing file at once, so a comparison with the input has to come before
    // this call.
    const int descriptor =
        _wopen(wide_from_utf8(path).c_str(),
               _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) throw Failure("cannot open output '" + path + "': " + reason());
    return std::unique_ptr<SystemFile>(new SystemFile("'" + path + "'", descriptor, true));
}

// May return less than asked for; 0 for a nonzero count means the end of the input. The cap also
// keeps the count within the int that _read returns.
std::size_t SystemFile::read_some(std::uint8_t* data, std::size_t count) {
    const int got = _read(descriptor_, data, static_cast<unsigned>(std::min(count, kLargestCall)));
    if (got < 0) throw Failure("cannot read " + name_ + ": " + reason());
    return static_cast<std::size_t>(got);
}

void SystemFile::skip(std::uint64_t count) {
    // The size recorded at opening serves here only as the sign that the descriptor can seek;
    // without it the base class does the skipping.
    if (!remaining_size_) {
        ByteSource::skip(count);
        return;
    }
    // A larger count would turn negative in the cast and seek backwards.
    if (count > static_cast<std::uint64_t>(std::numeric_limits<__int64>::max()))
        throw Failure("cannot seek in " + name_ + ": too far");
    // Seeking past the end succeeds; the shortage shows at the next read, which gets 0 bytes.
    if (_lseeki64(descriptor_, static_cast<__int64>(count), SEEK_CUR) < 0)
        throw Failure("cannot seek in " + name_ + ": " + reason());
}

void SystemFile::write_all(const std::uint8_t* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // _write may take fewer bytes than offered, so the loop goes on from what was taken. 3 GiB
        // needs at least three calls.
        const int wrote = _write(descriptor_, data + done,
                                 static_cast<unsigned>(std::min(count - done, kLargestCall)));
        if (wrote < 0) throw Failure("cannot write output " + name_ + ": " + reason());
        done += static_cast<std::size_t>(wrote);
    }
}

void SystemFile::close() {
    if (!owned_ || descriptor_ < 0) return;
    const int descriptor = descriptor_;
    // Forgotten before closing, so that neither a second call nor the destructor closes the same
    // number again, even when this throws.
    descriptor_ = -1;
    if (_close(descriptor) != 0) throw Failure("cannot write output " + name_ + ": " + reason());
}

// Two spellings of one file, or two hard links to it, compare equal. Testing only the input for
// being regular is enough, since equal identities mean one file.
bool same_regular_file(const std::string& input, const std::string& output) {
    FileIdentity in, out;
    return identify(input, _fileno(stdin), &in) && identify(output, _fileno(stdout), &out) &&
           in.regular && in.volume == out.volume && in.index_high == out.index_high &&
           in.index_low == out.index_low;
}

}  // namespace frc::tool
