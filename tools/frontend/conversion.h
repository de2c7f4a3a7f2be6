#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "frontend/cadence.h"
#include "frontend/instance.h"

namespace frc::tool {

// One output frame of the conversion: its number, its times and where its lines came from.
struct ConvertedFrame {
    std::int64_t index = 0;
    std::int64_t start = 0;
    std::int64_t stop = 0;
    FrameOrigin origin;
};

// Where the output pictures of a conversion go. The library writes each picture straight into
// the room that acquire gives; the conversion then either keeps it as the output frame it
// announced, or, for the frames past the end of the stream, leaves it (the next acquire may reuse
// the room). Where the settings make the library leave some bytes of a picture unwritten, the
// conversion zeroes the room before the library writes it, so an output never carries what the
// room held before.
class PictureOutput {
  public:
    virtual ~PictureOutput() = default;
    // Room for one picture of `size` bytes, or null when it cannot be had. Must not throw: it is
    // called from inside the library; a reason for the null is held and rethrown by
    // rethrow_failure.
    virtual std::uint8_t* acquire(std::uint32_t size) noexcept = 0;
    // The picture of the last acquire is the output frame `frame`. May throw; the exception
    // reaches the caller of Conversion::put or finish once the library has returned.
    virtual void keep(const ConvertedFrame& frame) = 0;
    // Throws what made acquire fail, if anything did.
    virtual void rethrow_failure() = 0;
};

// Output frames that start less than this many ticks before the end of the input count as
// starting at the end: the input and the output clock each round their times to whole ticks and
// may each lie up to one tick off the exact time.
inline constexpr std::int64_t kClockSlack = 2;

// The rule for the end of the stream: an output frame is written when it starts before the end of
// the last input frame.
bool starts_before_end(std::int64_t start, std::int64_t end);

// Drives the library over a stream of frames: the real instance, whose pictures go to a
// PictureOutput, and a Tracer in step with it, which names the origin of every output frame.
// Without an output only the tracer runs (frc cadence). Every front end converts through this
// class, so that the same clip gives the same frames with the same times everywhere: it holds
// the stream's time base and the rule for its end.
class Conversion {
  public:
    using FrameHandler = std::function<void(const ConvertedFrame&)>;

    // `frame_size` is the byte size of one input picture under `settings`. Throws a ToolError
    // when the library refuses the settings.
    Conversion(const frc_v_settings& settings, std::int32_t frame_size, PictureOutput* output,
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

    // Starts a new stream on the same instances (after a seek): its times begin again at 0, and
    // the end rule applies to it anew.
    void restart();

    // Settings for the frames to come (another picture size, format, rate or flag), with
    // `frame_size` the byte size of one input picture under them; the stream's time goes on.
    // Throws a ToolError with the library's reason when it refuses them.
    void update(const frc_v_settings& settings, std::int32_t frame_size);

    const frc_v_settings& settings() const { return settings_; }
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

    void make_instances();
    void take_settings(const frc_v_settings& settings);
    frc_frame_times offer(const std::uint8_t* data, frc_frame_times times, std::int64_t tag);
    // Counts and hands on an output frame, unless it lies past the end of the stream.
    void accept(const TracedFrame& traced, PictureOutput* output);
    [[noreturn]] void out_of_step() const;

    frc_v_settings settings_;
    std::int32_t frame_size_;
    PictureOutput* output_;
    bool clear_output_ = false;  // zero each picture's room: the library leaves bytes unwritten
    FrameHandler on_frame_;
    std::optional<Tracer> tracer_;
    RealSink real_sink_{*this};
    std::unique_ptr<Instance> real_;

    // The library's time of the stream's 0, and the latest time the library has seen: input
    // and output times are these ticks apart in the library and at the front end.
    std::int64_t origin_;
    std::int64_t reach_;
    // The stream time at which the next frame that the library times starts, when the
    // library's running time does not know it (a new stream, an instance made anew).
    std::optional<std::int64_t> resume_at_ = 0;

    const std::vector<TracedFrame>* traced_ = nullptr;  // the tracer's frames of the current put
    std::size_t delivered_ = 0;                         // real frames delivered in this put
    bool finishing_ = false;
    std::optional<std::int64_t> end_;
    std::int64_t frames_in_ = 0;
    std::int64_t frames_out_ = 0;
};

}  // namespace frc::tool
