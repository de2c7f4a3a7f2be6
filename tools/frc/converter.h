#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "frc/byte_output.h"
#include "frc/cadence.h"
#include "frc/instance.h"

namespace frc::tool {

// Writes output pictures into the output buffer, each behind a fixed frame header ("FRAME\n"
// for YUV4MPEG2, nothing for raw). The library writes each picture in place; keep() makes the
// last one part of the output, and a picture that is not kept is overwritten by the next.
class PictureWriter {
  public:
    // With `clear`, each picture's bytes are zeroed before the library writes it, for the
    // pictures of which the library leaves some bytes unwritten (see some_output_bytes_unwritten).
    PictureWriter(ByteOutput& output, std::string frame_header, bool clear);
    // Room for one picture of `size` bytes, or null when it cannot be had (the reason is held
    // and rethrown by rethrow_failure).
    std::uint8_t* acquire(std::uint32_t size) noexcept;
    void keep();
    void rethrow_failure();

  private:
    ByteOutput& output_;
    std::string frame_header_;
    bool clear_;
    std::size_t reserved_ = 0;
    std::exception_ptr failure_;
};

// One output frame of the conversion: its number, its times and where its lines came from.
struct ConvertedFrame {
    std::int64_t index = 0;
    std::int64_t start = 0;
    std::int64_t stop = 0;
    FrameOrigin origin;
};

// Output frames that start less than this many ticks before the end of the input count as
// starting at the end: the input and the output clock each round their times to whole ticks and
// may each lie up to one tick off the exact time.
inline constexpr std::int64_t kClockSlack = 2;

// The rule for the end of the stream: an output frame is written when it starts before the end of
// the last input frame.
bool starts_before_end(std::int64_t start, std::int64_t end);

// Drives the library over a stream of frames: the real instance, whose pictures go to a
// PictureWriter, and a Tracer in step with it, which names the origin of every output frame.
// Without a writer only the tracer runs (frc cadence).
class Conversion {
  public:
    using FrameHandler = std::function<void(const ConvertedFrame&)>;

    // `frame_size` is the byte size of one input picture under `settings`. Throws a ToolError
    // when the library refuses the settings.
    Conversion(const frc_v_settings& settings, std::int32_t frame_size, PictureWriter* writer,
               FrameHandler on_frame);

    // Converts the next input frame with `times` (FRC_TIME_MODE_NONE for a constant-rate input:
    // the library times it; FRC_TIME_MODE_BOTH with its own times). Output frames are written
    // and handed to the frame handler as they are completed. Returns the times the library
    // gave the frame.
    frc_frame_times put(const std::uint8_t* data, frc_frame_times times);

    // Ends the stream. The library does not flush, so this offers one more frame, the last one
    // again, that starts well after the end of the last frame: the library's jump-ahead rule
    // stretches the last frame up to it and completes every output frame that the stretched frame
    // covers. Of those, the ones that start before the end are written; the rest are dropped.
    void finish(const std::uint8_t* last_frame);

    std::int64_t frames_in() const { return frames_in_; }
    std::int64_t frames_out() const { return frames_out_; }

  private:
    class RealSink final : public PictureSink {
      public:
        explicit RealSink(Conversion& owner) : owner_(owner) {}
        std::uint8_t* acquire(std::uint32_t size) noexcept override;
        void deliver(std::int64_t start, std::int64_t stop) override;

      private:
        Conversion& owner_;
    };

    frc_frame_times offer(const std::uint8_t* data, frc_frame_times times, std::int64_t tag);
    void accept(const TracedFrame& traced);
    [[noreturn]] void out_of_step() const;

    frc_v_settings settings_;
    std::int32_t frame_size_;
    PictureWriter* writer_;
    FrameHandler on_frame_;
    Tracer tracer_;
    RealSink real_sink_{*this};
    std::unique_ptr<Instance> real_;

    const std::vector<TracedFrame>* traced_ = nullptr;  // the tracer's frames of the current put
    std::size_t delivered_ = 0;                         // real frames delivered in this put
    bool finishing_ = false;
    std::optional<std::int64_t> end_;
    std::int64_t frames_in_ = 0;
    std::int64_t frames_out_ = 0;
};

}  // namespace frc::tool
