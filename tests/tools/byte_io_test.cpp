// The tool's input and output buffers: where frames and pictures lie, what memory they take and
// how many calls they make.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "frc/byte_input.h"
#include "frc/byte_output.h"
#include "frc/errors.h"
#include "frc/frame_reader.h"

namespace frc::tool {
namespace {

// A stream in memory whose reads return at most `cut` bytes (0: all asked for) and are counted.
class CountingSource final : public ByteSource {
  public:
    CountingSource(std::string bytes, std::size_t cut, int* reads)
        : bytes_(std::move(bytes)), cut_(cut), reads_(reads) {}
    std::size_t read_some(std::uint8_t* data, std::size_t count) override {
        ++*reads_;
        const std::size_t got = std::min({count, bytes_.size() - done_, cut_ == 0 ? count : cut_});
        std::copy_n(bytes_.data() + done_, got, data);
        done_ += got;
        return got;
    }
    std::optional<std::uint64_t> remaining_size() const override { return std::nullopt; }
    const std::string& name() const override { return name_; }

  private:
    std::string bytes_;
    std::size_t done_ = 0;
    std::size_t cut_;
    int* reads_;
    std::string name_ = "counted";
};

// `frames` GRAY frames of width x height whose bytes all hold the frame number.
std::string gray_stream(int width, int height, int frames, const std::string& frame_header) {
    std::string text =
        "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F25:1 Ip Cmono\n";
    for (int frame = 0; frame < frames; ++frame)
        text += frame_header + std::string(static_cast<std::size_t>(width * height), char(frame));
    return text;
}

std::uintptr_t page_offset(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) % kBufferAlignment;
}

// Large frames are read exactly, into the same placed bytes of the same buffer every time, so
// that nothing moves and the pages stay warm; cut reads change none of it. (The first megabyte
// comes in one read with the stream header, so the first two frames lie where they came.)
TEST(ByteInput, LargeFramesComeToOnePlacedSpotOfOneBuffer) {
    constexpr int kWidth = 1024;
    constexpr int kHeight = 512;
    for (const std::size_t cut : {std::size_t{0}, std::size_t{4096}, std::size_t{1000}}) {
        int reads = 0;
        ByteInput input(std::make_unique<CountingSource>(gray_stream(kWidth, kHeight, 6, "FRAME\n"),
                                                         cut, &reads));
        FrameReader reader = FrameReader::y4m(input);
        const std::uint8_t* first = nullptr;
        std::size_t capacity = 0;
        for (int frame = 0; frame < 6; ++frame) {
            const std::uint8_t* data = reader.next();
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data[0], frame);
            EXPECT_EQ(data[kWidth * kHeight - 1], frame);
            if (frame == 2) {
                first = data;
                capacity = input.capacity();
            }
            if (frame >= 2) {
                EXPECT_EQ(data, first) << "frame " << frame << ", cut " << cut;
                EXPECT_EQ(input.capacity(), capacity);
                EXPECT_EQ(page_offset(data), kPicturePlacement) << "cut " << cut;
            }
        }
        EXPECT_EQ(reader.next(), nullptr);
        EXPECT_LE(capacity, std::max(ByteInput::kMinCapacity, std::size_t{kWidth * kHeight} + 6 +
                                                                  ByteInput::kExactReadSize +
                                                                  kBufferAlignment));
    }
}

TEST(ByteInput, SmallFramesShareTheirReads) {
    int reads = 0;
    ByteInput input(
        std::make_unique<CountingSource>(gray_stream(4, 2, 5000, "FRAME\n"), 0, &reads));
    FrameReader reader = FrameReader::y4m(input);
    int frames = 0;
    while (const std::uint8_t* data = reader.next()) {
        ASSERT_EQ(data[7], static_cast<std::uint8_t>(frames));
        ++frames;
    }
    EXPECT_EQ(frames, 5000);
    // 70 KB in reads of up to a megabyte, and one more to find the end.
    EXPECT_LE(reads, 3);
}

// A header may announce a frame of gigabytes; memory follows the bytes that actually come.
TEST(ByteInput, AHugeAnnouncedFrameTakesOnlyTheMemoryOfItsBytes) {
    const std::string stream =
        "YUV4MPEG2 W65534 H32766 F25:1 Cmono\nFRAME\n" + std::string(100, 'h');
    for (const std::size_t cut : {std::size_t{0}, std::size_t{7}}) {
        int reads = 0;
        ByteInput input(std::make_unique<CountingSource>(stream, cut, &reads));
        FrameReader reader = FrameReader::y4m(input);
        EXPECT_GT(reader.frame_size(), std::size_t{1} << 30);
        EXPECT_THROW(reader.next(), Failure);
        EXPECT_LE(input.capacity(), ByteInput::kMinCapacity);
    }
}

// A file of known size whose reads and seeks are counted.
class SeekableSource final : public ByteSource {
  public:
    explicit SeekableSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t read_some(std::uint8_t* data, std::size_t count) override {
        const std::size_t got = std::min(count, bytes_.size() - done_);
        std::copy_n(bytes_.data() + done_, got, data);
        done_ += got;
        read += got;
        return got;
    }
    std::optional<std::uint64_t> remaining_size() const override { return bytes_.size() - done_; }
    const std::string& name() const override { return name_; }
    void skip(std::uint64_t count) override {
        done_ += static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - done_));
        ++seeks;
    }
    std::size_t read = 0;
    int seeks = 0;

  private:
    std::string bytes_;
    std::size_t done_ = 0;
    std::string name_ = "seekable";
};

// A file of large frames is read only where a stretch needs it: the first megabyte with the
// stream header, then the frames from the one skipped to, placed as ever.
TEST(ByteInput, SkippedFramesOfAFileAreNeverRead) {
    constexpr int kWidth = 1024;
    constexpr int kHeight = 512;
    constexpr std::size_t kFrame = std::size_t{kWidth} * kHeight;
    auto owned = std::make_unique<SeekableSource>(gray_stream(kWidth, kHeight, 12, "FRAME\n"));
    SeekableSource& source = *owned;
    ByteInput input(std::move(owned));
    FrameReader reader = FrameReader::y4m(input);
    EXPECT_EQ(reader.skip(9), 9);
    EXPECT_EQ(source.seeks, 1);
    for (int frame = 9; frame < 12; ++frame) {
        const std::uint8_t* data = reader.next();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data[0], frame);
        EXPECT_EQ(data[kFrame - 1], frame);
        EXPECT_EQ(page_offset(data), kPicturePlacement);
    }
    EXPECT_EQ(reader.next(), nullptr);
    EXPECT_LE(source.read, ByteInput::kMinCapacity + 3 * (kFrame + 6));
}

std::string read_back(const std::string& path) {
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.append(block, got);
    std::fclose(file);
    return bytes;
}

// Large pictures are placed behind their headers, with gaps between them in the buffer that the
// file never sees; small writes follow on.
TEST(ByteOutput, PlacedPicturesLeaveTheirGapsOutOfTheFile) {
    const std::string path =
        testing::TempDir() + "byte_output_" + std::to_string(getpid()) + ".bin";
    std::string expected;
    {
        std::unique_ptr<ByteOutput> output = ByteOutput::open(path);
        output->write("head\n", 5);
        expected += "head\n";
        // Sizes that fill the 4 MiB block unevenly, so that some pictures go out together and
        // some start a new block.
        for (const std::size_t size :
             {std::size_t{1} << 20, std::size_t{1500000}, std::size_t{70000}, std::size_t{3} << 20,
              std::size_t{100}, std::size_t{2} << 20}) {
            const std::string header = "FRAME\n";
            std::uint8_t* room = output->reserve(header.size() + size, header.size());
            if (size >= ByteOutput::kAlignedSize) {
                EXPECT_EQ(page_offset(room + header.size()), kPicturePlacement) << size;
            }
            std::copy(header.begin(), header.end(), room);
            const char fill = static_cast<char>('A' + expected.size() % 26);
            std::fill_n(room + header.size(), size, static_cast<std::uint8_t>(fill));
            output->commit(header.size() + size);
            expected += header + std::string(size, fill);
        }
        output->close();
    }
    EXPECT_TRUE(read_back(path) == expected) << "the file differs from what was written";
    std::remove(path.c_str());
}

}  // namespace
}  // namespace frc::tool
