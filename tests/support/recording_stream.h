#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bk_trans_video_framerate.h"

namespace frc::test {

// One output frame as the host received it.
struct RecordedFrame {
    std::vector<std::uint8_t> picture;  // the committed buffer, exactly as requested
    std::int64_t start = 0;
    std::int64_t stop = 0;
};

// A host output stream that records every call. Each buffer is its own heap block of exactly the
// requested size, filled with kUntouched, so a sanitizer build reports any write past it and a
// line the engine did not write stays visible. Calls out of the delivery order are recorded
// as protocol errors.
class RecordingStream {
  public:
    static constexpr std::uint8_t kUntouched = 0xA5;

    RecordingStream();
    RecordingStream(const RecordingStream&) = delete;
    RecordingStream& operator=(const RecordingStream&) = delete;

    // The record to hand to FRCOutVideoInit.
    frc_out_stream* stream() { return &record_.stream; }

    // Decides for each get_buffer call (numbered from 0) whether it is refused.
    std::function<bool(std::size_t request)> refuse;

    const std::vector<RecordedFrame>& frames() const { return frames_; }
    // Every call in order: "get N", "commit N", "times START STOP", "end", "refused N".
    const std::vector<std::string>& calls() const { return calls_; }
    const std::vector<std::string>& protocol_errors() const { return errors_; }
    std::size_t requests() const { return requests_; }
    void clear();

  private:
    struct Record {
        frc_out_stream stream;  // first, so the stream pointer leads back here
        RecordingStream* owner;
    };
    static RecordingStream& owner_of(frc_out_stream* stream);
    static void* FRC_CALL get_buffer(frc_out_stream* stream, std::uint32_t size);
    static std::int32_t FRC_CALL commit_buffer(frc_out_stream* stream, std::uint32_t size);
    static std::int32_t FRC_CALL send_info(frc_out_stream* stream, std::int64_t offset,
                                           std::uint32_t id, void* data, std::uint32_t size);

    enum class Expect { kBuffer, kCommit, kTimes, kEnd };
    Record record_;
    std::unique_ptr<std::uint8_t[]> pending_;
    std::uint32_t pending_size_ = 0;
    Expect expect_ = Expect::kBuffer;
    std::size_t requests_ = 0;
    std::vector<RecordedFrame> frames_;
    std::vector<std::string> calls_;
    std::vector<std::string> errors_;
};

}  // namespace frc::test
