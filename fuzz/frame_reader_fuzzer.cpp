// Drives the frc tool's input side, the YUV4MPEG2 header parser and the frame reader, over
// arbitrary bytes: read from a real file, or through a source whose reads return the lengths the
// fuzzer chose, as a pipe cuts a stream at any point, after skipping a few frames (a seek in the
// file where its frames allow, else reads). Every frame returned must be the stream's
// own bytes at the reader's position, the last one must stay readable at the end, the input's
// buffer must follow the bytes that arrived rather than what a header claims, and the only
// failure allowed is a Failure.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "frc/byte_input.h"
#include "frc/errors.h"
#include "frc/frame_reader.h"
#include "fuzz/frame_reader_case.h"
#include "fuzz/fuzz_support.h"

namespace {

using frc::fuzz::check;
using frc::fuzz::FrameReaderCase;
using frc::tool::ByteInput;
using frc::tool::ByteSource;
using frc::tool::Failure;
using frc::tool::FrameReader;

// The stream in memory, read in the pieces the case gives; its size is not known in advance.
class CutSource final : public ByteSource {
  public:
    explicit CutSource(const FrameReaderCase& c) : case_(c) {}
    std::size_t read_some(std::uint8_t* data, std::size_t count) override {
        check(count > 0, "a read of nothing");
        const std::uint8_t cut = case_.cuts[reads_++ % sizeof case_.cuts];
        const std::size_t got =
            std::min({count, case_.stream.size() - done_, cut == 0 ? count : cut});
        std::memcpy(data, case_.stream.data() + done_, got);
        done_ += got;
        return got;
    }
    std::optional<std::uint64_t> remaining_size() const override { return std::nullopt; }
    const std::string& name() const override { return name_; }

  private:
    const FrameReaderCase& case_;
    std::size_t done_ = 0;
    std::size_t reads_ = 0;
    std::string name_ = "cut stream";
};

// The stream as a file of its own, for this process (the fuzzer may run several at once).
std::string write_file(const std::string& stream) {
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder ? folder : "/tmp") + "/frame_reader_fuzzer." +
                             std::to_string(getpid()) + ".bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr, "cannot create the input file");
    check(std::fwrite(stream.data(), 1, stream.size(), file) == stream.size(),
          "cannot write the input file");
    std::fclose(file);
    return path;
}

void read_all(ByteInput& input, const FrameReaderCase& c) {
    const std::string& stream = c.stream;
    const bool raw = c.flags & frc::fuzz::kRawFrames;
    std::optional<FrameReader> reader;
    reader.emplace(raw ? FrameReader::raw(input, std::max<std::size_t>(c.raw_frame_size, 1))
                       : FrameReader::y4m(input));
    const std::size_t size = reader->frame_size();
    const std::int64_t skip = (c.flags >> frc::fuzz::kSkipShift) & frc::fuzz::kSkipMask;
    const std::int64_t skipped = reader->skip(skip);
    check(skipped >= 0 && skipped <= skip && reader->frames_read() == skipped,
          "a skip of another count of frames");
    const std::uint8_t* last = nullptr;
    std::uint64_t last_at = 0;
    while (const std::uint8_t* frame = reader->next()) {
        // The frame lies at the reader's position, whole, and is the stream's bytes there.
        const std::uint64_t at = input.position();
        check(at + size <= stream.size(), "a frame beyond the end of the stream");
        check(std::memcmp(frame, stream.data() + at, size) == 0, "a frame of other bytes");
        check(raw || stream[at - 1] == '\n', "a frame not behind a header line");
        check(reader->frames_read() >= 1 && (!last || at >= last_at + size), "frames out of order");
        last = frame;
        last_at = at;
    }
    check(!last || std::memcmp(last, stream.data() + last_at, size) == 0,
          "the last frame changed at the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FrameReaderCase c = frc::fuzz::decode_frame_reader_case(data, size);
    std::string path;
    std::unique_ptr<ByteInput> input;
    if (c.flags & frc::fuzz::kCutReads) {
        input = std::make_unique<ByteInput>(std::make_unique<CutSource>(c));
    } else {
        path = write_file(c.stream);
        input = ByteInput::open(path);
        check(input->total_size() == c.stream.size(), "a file of another size");
    }
    try {
        read_all(*input, c);
    } catch (const Failure&) {
        // Refusing a broken stream, with a message, is the reader's job.
    }
    // Memory follows the bytes that arrived, whatever size of frame a header announces.
    check(input->capacity() <= std::max(ByteInput::kMinCapacity, 2 * c.stream.size()) +
                                   ByteInput::kExactReadSize + frc::tool::kBufferAlignment,
          "the input buffer outgrew the stream");
    input.reset();
    if (!path.empty()) std::remove(path.c_str());
    return 0;
}
