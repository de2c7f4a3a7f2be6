#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "frontend/counters.h"
#include "frontend/instance.h"
#include "frontend/tracer.h"

namespace frc::frontend {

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
// the room). Where the library's copies leave some bytes of a picture unwritten, the conversion
// zeroes the room before the library writes it, so an output never carries what the room held
// before.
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
// Every front end converts through this class, so that the same clip gives the same frames with
// the same times everywhere: it holds the stream's time base, the rule for its end and the
// counters.
class Conversion {
  public:
    using FrameHandler = std::function<void(const ConvertedFrame&)>;

    // `on_frame`, when given, sees every output frame once its picture is kept. Throws an Error
    // when the library refuses the settings.
    Conversion(const frc_v_settings& settings, PictureOutput& output, FrameHandler on_frame = {});
    ~Conversion();
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // Converts the next input frame, frame_size() bytes at `data`, with `times`
    // (FRC_TIME_MODE_NONE for a constant-rate input: the library times it; FRC_TIME_MODE_BOTH
    // with its own times). Output frames are written and handed to the frame handler as they are
    // completed. Returns the times the library gave the frame. Throws an Error when the library
    // refuses the frame or the stream has ended; the conversion then stands as before the call.
    frc_frame_times put(const std::uint8_t* data, frc_frame_times times);

    // Ends the stream. The library does not flush, so this offers one more frame that starts
    // well after the end of the last frame: the library's jump-ahead rule stretches the last
    // frame up to it and completes every output frame that the stretched frame covers. Of those,
    // the ones that start before the end are written; the rest are dropped. No picture of that
    // extra frame reaches an output frame that is written, so it is a blank one of the
    // conversion's own. The stream then takes no more frames until restart().
    void finish();

    // Starts a new stream on the same instances (after a seek): its times begin again at 0, the
    // end rule applies to it anew and the counters start from 0.
    void restart();

    // Settings for the frames to come (another picture size, format, rate or flag); the stream's
    // time goes on from the start of the next output frame, as the library's own update has it.
    // New instances are made first: when the library refuses the settings, this throws an Error
    // and the conversion stands exactly as it was.
    void update(const frc_v_settings& settings);

    const frc_v_settings& settings() const { return settings_; }
    // The byte size of one input picture under the settings.
    std::int32_t frame_size() const { return frame_size_; }
    const Counters& counters() const { return counter_.counters(); }
    // True once finish() has run, until restart().
    bool ended() const { return phase_ == Phase::ended; }

  private:
    friend class Cadence;
    struct TracerOnly {};
    Conversion(TracerOnly, const frc_v_settings& settings, FrameHandler on_frame);

    // Where a stream stands.
    enum class Phase {
        starting,  // the next frame the library times starts at resume_at_ (stream time)
        running,   // the library's own clock times the next frame
        ended,     // finish() has run: frames past the end are dropped, no frame is taken
    };

    // The two library instances of one set of settings, made together so that an update can
    // replace both or neither.
    struct Instances {
        std::unique_ptr<Tracer> tracer;
        std::unique_ptr<Instance> real;  // null for a tracer-only conversion
    };

    class RealSink final : public PictureSink {
      public:
        explicit RealSink(Conversion& owner) : owner_(owner) {}
        std::uint8_t* acquire(std::uint32_t size) noexcept override;
        void deliver(std::int64_t start, std::int64_t stop) override;

      private:
        Conversion& owner_;
    };

    Instances make_instances(const frc_v_settings& settings);
    void take_settings(const frc_v_settings& settings, Instances instances);
    frc_frame_times offer(const std::uint8_t* data, frc_frame_times times, std::int64_t tag);
    void offer_end();
    // Counts and hands on an output frame, unless it lies past the end of the stream.
    void accept(const TracedFrame& traced);
    [[noreturn]] void out_of_step() const;

    frc_v_settings settings_{};
    std::int32_t frame_size_ = 0;
    bool clear_output_ = false;  // zero each picture's room: the copies leave bytes unwritten
    PictureOutput* output_;      // null for a tracer-only conversion
    FrameHandler on_frame_;
    RealSink real_sink_{*this};
    Instances instances_;

    // The library's time of the stream's 0, and the latest time the library has seen: input
    // and output times are these ticks apart in the library and at the front end.
    std::int64_t origin_;
    std::int64_t reach_;
    Phase phase_ = Phase::starting;
    std::int64_t resume_at_ = 0;
    // Library times: the end of the last input frame of the stream, when it has one, and the
    // start of the next output frame, where the stream's time goes on after an update.
    std::optional<std::int64_t> end_;
    std::int64_t next_output_;
    FrameCounter counter_;

    const std::vector<TracedFrame>* traced_ = nullptr;  // the tracer's frames of the current put
    std::size_t delivered_ = 0;                         // real frames delivered in this put
};

}  // namespace frc::frontend
