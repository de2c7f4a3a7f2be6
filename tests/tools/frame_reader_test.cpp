/*
 * Checks that FrameReader cuts Y4M and raw byte streams into whole frames, and reports broken or
 * truncated ones, alike for bytes in memory, in a file and in a pipe. A test builds its bytes with
 * stream() or as a plain string, hands them to an Input, and puts a FrameReader on the ByteInput
 * that the Input owns. Since the reader works on that ByteInput, the Input has to be declared
 * before it and outlive it. Frames are told apart by their fill letter, so one byte is enough to
 * show which frame came back.
 */
#include "frc/frame_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "frc/errors.h"

namespace frc::tool {
namespace {

// 4 x 2 pixels in 4:2:0: 8 bytes of luma, 2 and 2 of chroma.
constexpr std::size_t kFrameSize = 12;
// 34 bytes with its newline. Tests that damage a later frame add this length to whole frames to
// find the offset, so the text may change but must stay a single line.
constexpr const char* kHeader = "YUV4MPEG2 W4 H2 F25:1 Ip C420jpeg\n";

// A stream of `frames` frames whose bytes all hold the frame number plus one.
std::string stream(int frames, const std::string& frame_header = "FRAME\n") {
    std::string text = kHeader;
    for (int frame = 0; frame < frames; ++frame) {
        text += frame_header;
        // Frame 0 is twelve 'a', frame 1 twelve 'b', and so on. With the plain six-byte "FRAME\n"
        // a frame takes 18 bytes of the stream.
        text.append(kFrameSize, static_cast<char>('a' + frame));
    }
    return text;
}

enum class Source { kMemory, kFile, kPipe };

// googletest finds this by argument-dependent lookup and shows the word in place of a bare enum
// value when a parameterized test fails.
void PrintTo(Source source, std::ostream* os) {
    *os << (source == Source::kMemory ? "memory" : source == Source::kFile ? "file" : "pipe");
}

// Delivers the same bytes from memory, from a file and through a pipe written in small
// pieces, so that the reader meets frames split across reads.
class Input {
  public:
    // The memory input points into bytes_ and the writer thread captures this, so both depend on
    // the Input staying where it is. The declared destructor and the unique_ptr member leave it
    // neither copyable nor movable.
    Input(const std::string& bytes, Source source) : bytes_(bytes) {
        if (source == Source::kMemory) {
            input_ = ByteInput::from_memory(reinterpret_cast<const std::uint8_t*>(bytes_.data()),
                                            bytes_.size());
        } else if (source == Source::kFile) {
            // The process id keeps test programs running side by side apart. Within one process
            // the path is the same each time, so only one file Input may be alive at once.
            path_ = testing::TempDir() + "frame_reader_" + std::to_string(getpid()) + ".y4m";
            std::FILE* file = std::fopen(path_.c_str(), "wb");
            std::fwrite(bytes_.data(), 1, bytes_.size(), file);
            std::fclose(file);
            input_ = ByteInput::open(path_);
        } else {
            int pipe_ends[2];
            EXPECT_EQ(pipe(pipe_ends), 0);
            writer_ = std::thread([this, fd = pipe_ends[1]] {
                // A reader that stops early (a skip to the end) closes the pipe: the writer then
                // hears of it from write, not by a signal that ends the test program.
                sigset_t pipe_signal;
                sigemptyset(&pipe_signal);
                sigaddset(&pipe_signal, SIGPIPE);
                // SIGPIPE goes to the thread whose write failed, so blocking it here is enough and
                // leaves the signal mask of the test's own thread alone.
                pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
                for (std::size_t done = 0; done < bytes_.size(); done += 5) {
                    // Pieces of 5 do not line up with frames of 18. For the 124 bytes of
                    // stream(5), 24 full pieces are followed by one of 4.
                    const std::size_t piece = std::min<std::size_t>(5, bytes_.size() - done);
                    if (write(fd, bytes_.data() + done, piece) != static_cast<ssize_t>(piece))
                        break;
                }
                // Closing the write end is what gives the reader its end of input; otherwise it
                // would wait for more bytes.
                close(fd);
            });
            const std::string path = "/dev/fd/" + std::to_string(pipe_ends[0]);
            input_ = ByteInput::open(path);
            // Closed only after the open above, so the pipe has a reader throughout. Left open,
            // this descriptor would keep the pipe alive after input_ is gone, and a writer facing
            // a full pipe would never get its error.
            close(pipe_ends[0]);
        }
    }
    ~Input() {
        // The input goes before the join: a writer blocked on a full pipe is released only when
        // the read end closes, and joining first could wait forever.
        input_.reset();
        if (writer_.joinable()) writer_.join();
        if (!path_.empty()) std::remove(path_.c_str());
    }
    ByteInput& operator*() { return *input_; }

  private:
    std::string bytes_;
    std::string path_;
    std::thread writer_;
    std::unique_ptr<ByteInput> input_;
};

class FrameReaderTest : public testing::TestWithParam<Source> {};

TEST_P(FrameReaderTest, ReadsEveryFrameWhole) {
    Input input(stream(5), GetParam());
    FrameReader reader = FrameReader::y4m(*input);
    EXPECT_EQ(reader.frame_size(), kFrameSize);
    EXPECT_EQ(reader.header()->width, 4);
    for (int frame = 0; frame < 5; ++frame) {
        const std::uint8_t* data = reader.next();
        ASSERT_NE(data, nullptr) << frame;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), kFrameSize),
                  std::string(kFrameSize, static_cast<char>('a' + frame)));
    }
    // The end is a null pointer, not an exception, and the call that finds it does not add to
    // frames_read().
    const std::uint8_t* last = reader.next();
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(reader.frames_read(), 5);
}

// The loop calls next() once more after the last frame, and the bytes are compared only after that
// call has returned null.
TEST_P(FrameReaderTest, TheLastFrameStaysReadableAtTheEnd) {
    Input input(stream(3), GetParam());
    FrameReader reader = FrameReader::y4m(*input);
    const std::uint8_t* last = nullptr;
    while (const std::uint8_t* frame = reader.next()) last = frame;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(last), kFrameSize),
              std::string(kFrameSize, 'c'));
}

TEST_P(FrameReaderTest, FrameParametersAreSkipped) {
    Input input(stream(2, "FRAME Ixyz XA=1\n"), GetParam());
    FrameReader reader = FrameReader::y4m(*input);
    ASSERT_NE(reader.next(), nullptr);
    // The second frame shows that the header was consumed up to its newline: a fixed six bytes
    // would have left the parameters to be read as pixels.
    const std::uint8_t* second = reader.next();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0], 'b');
    EXPECT_EQ(reader.next(), nullptr);
}

// Every way the input can end inside a frame names that frame, and no part of it is returned.
TEST_P(FrameReaderTest, TruncatedFramesAreNamed) {
    const std::string whole = stream(3);
    // The last 18-byte frame is cut to 1 byte ("F"), 5 (no newline), 6 (header but no pixels), 7
    // (one pixel byte) and 17 (one byte short).
    for (const std::size_t cut : {std::size_t{1}, std::size_t{5}, std::size_t{6}, std::size_t{7},
                                  std::size_t{6 + kFrameSize - 1}}) {
        Input input(whole.substr(0, whole.size() - (6 + kFrameSize) + cut), GetParam());
        FrameReader reader = FrameReader::y4m(*input);
        ASSERT_NE(reader.next(), nullptr);
        ASSERT_NE(reader.next(), nullptr);
        try {
            reader.next();
            FAIL() << "cut " << cut;
        } catch (const Failure& error) {
            EXPECT_NE(std::string(error.what()).find("ends inside frame 2"), std::string::npos)
                << error.what();
        }
    }
}

TEST_P(FrameReaderTest, ABrokenFrameHeaderIsNamed) {
    std::string bytes = stream(2);
    // Header plus one 18-byte frame is where frame 1 begins. Five bytes replace five, so
    // everything after them keeps its place.
    bytes.replace(std::string(kHeader).size() + 6 + kFrameSize, 5, "FRAMX");
    Input input(bytes, GetParam());
    FrameReader reader = FrameReader::y4m(*input);
    ASSERT_NE(reader.next(), nullptr);
    try {
        reader.next();
        FAIL();
    } catch (const Failure& error) {
        EXPECT_NE(std::string(error.what()).find("input frame 1 "), std::string::npos)
            << error.what();
    }
}

TEST_P(FrameReaderTest, RawFramesBackToBack) {
    // 34 bytes are three frames of 10 and a remainder of 4, the "4 of 10 bytes" in the expected
    // message.
    Input input(std::string(3 * 10 + 4, 'r'), GetParam());
    FrameReader reader = FrameReader::raw(*input, 10);
    EXPECT_NE(reader.next(), nullptr);
    EXPECT_NE(reader.next(), nullptr);
    EXPECT_NE(reader.next(), nullptr);
    try {
        reader.next();
        FAIL();
    } catch (const Failure& error) {
        EXPECT_NE(std::string(error.what())
                      .find("ends inside frame 3 (frames count from 0): 4 of 10 bytes"),
                  std::string::npos)
            << error.what();
    }
}

// Skipped frames are passed over whole, with or without parameters in their headers, raw or
// not, and the frame after them is the next one returned; a skip past the end counts the frames
// there were.
TEST_P(FrameReaderTest, SkipsToAnyFrame) {
    for (const char* frame_header : {"FRAME\n", "FRAME Ixyz\n"}) {
        SCOPED_TRACE(frame_header);
        for (const int count : {0, 1, 3, 5, 6}) {
            Input input(stream(5, frame_header), GetParam());
            FrameReader reader = FrameReader::y4m(*input);
            EXPECT_EQ(reader.skip(count), std::min(count, 5)) << count;
            EXPECT_EQ(reader.frames_read(), std::min(count, 5)) << count;
            const std::uint8_t* next = reader.next();
            if (count >= 5) {
                EXPECT_EQ(next, nullptr) << count;
                continue;
            }
            ASSERT_NE(next, nullptr) << count;
            EXPECT_EQ(next[0], 'a' + count) << count;
            // From count 1, next() returned 'b', this skip passes 'c', and the following next()
            // gives 'd', which is 'a' + 1 + 2. From count 3 the skip uses up the last frame, so no
            // letter is checked after it.
            EXPECT_EQ(reader.skip(1), count < 4 ? 1 : 0) << count;
            const std::uint8_t* after = reader.next();
            if (count < 3) {
                ASSERT_NE(after, nullptr) << count;
                EXPECT_EQ(after[0], 'a' + count + 2) << count;
            }
        }
    }
    // Bytes 20 to 29, the third frame, become 's', so landing one frame early would show 'r'.
    Input input(std::string(3 * 10 + 4, 'r').replace(20, 10, 10, 's'), GetParam());
    FrameReader reader = FrameReader::raw(*input, 10);
    EXPECT_EQ(reader.skip(2), 2);
    const std::uint8_t* third = reader.next();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third[0], 's');
    EXPECT_THROW(reader.skip(1), Failure);  // the partial frame at the end, as next() finds it
}

// Where the frame headers carry parameters, the frames before are read and checked: a broken
// one is named, whatever the source.
TEST_P(FrameReaderTest, SkippedFramesOfUnevenHeadersAreChecked) {
    std::string bytes = stream(4, "FRAME Ixyz\n");
    // Here a frame header is 11 bytes, so frame 1 starts 23 bytes after the stream header. The
    // skip of 3 has to pass over it, and the error must come from skip() itself, as next() is not
    // called.
    bytes.replace(std::string(kHeader).size() + 11 + kFrameSize, 5, "FRAMX");
    Input input(bytes, GetParam());
    FrameReader reader = FrameReader::y4m(*input);
    try {
        reader.skip(3);
        FAIL();
    } catch (const Failure& error) {
        EXPECT_NE(std::string(error.what()).find("input frame 1 "), std::string::npos)
            << error.what();
    }
}

// Supplies GetParam(): every TEST_P above runs once for each of the three sources.
INSTANTIATE_TEST_SUITE_P(Sources, FrameReaderTest,
                         testing::Values(Source::kMemory, Source::kFile, Source::kPipe));

TEST(FrameReaderHeader, EmptyAndEndlessHeadersAreRefused) {
    // The cases are no bytes at all, a header that stops without a newline, and one that passes
    // the length limit before any newline. The error must come from y4m() itself, before a frame
    // is asked for.
    for (const auto& [bytes, message] :
         {std::pair<std::string, std::string>{"", "is empty"},
          {"YUV4MPEG2 W4 H2", "ends inside its YUV4MPEG2 header"},
          {"YUV4MPEG2 W4 H2 " + std::string(kMaxY4mHeaderLength + 10, 'X'), "has no end within"}}) {
        Input input(bytes, Source::kMemory);
        try {
            FrameReader::y4m(*input);
            FAIL() << message;
        } catch (const Failure& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

// The file holds 34 + 7 * 18 = 160 bytes, which is exactly seven frames after the header. A pipe
// has no size to divide, so the count is nullopt rather than zero.
TEST(FrameReaderHeader, ExpectedFramesComeFromTheFileSize) {
    Input input(stream(7), Source::kFile);
    const FrameReader reader = FrameReader::y4m(*input);
    EXPECT_EQ(reader.expected_frames(), 7);
    Input piped(stream(7), Source::kPipe);
    EXPECT_EQ(FrameReader::y4m(*piped).expected_frames(), std::nullopt);
}

}  // namespace
}  // namespace frc::tool
