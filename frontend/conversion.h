#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "frontend/counters.h"
#include "frontend/instance.h"
#include "frontend/output_clock.h"
#include "frontend/rate.h"
#include "frontend/tracer.h"

namespace frc::frontend {

// One output frame of the conversion: its number in the whole pass over the clip, its times on
// the clip's timeline and where its lines came from.
struct ConvertedFrame {
    std::int64_t index = 0;
    std::int64_t start = 0;
    std::int64_t stop = 0;
    FrameOrigin origin;
};

// Where the output pictures of a conversion go. The library writes each picture straight into
// the room that acquire gives; the conversion then either keeps it as the output frame it
// announced, or, for frames outside the stretch or past the end of the stream, leaves it (the
// next acquire may reuse the room). Where the library's copies leave some bytes of a picture
// unwritten, the conversion zeroes the room before the library writes it, so an output never
// carries what the room held before.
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
// starting at the end: the library rounds every time to whole ticks.
inline constexpr std::int64_t kClockSlack = 2;

// The rule for the end of the stream: an output frame is written when it starts before the end of
// the last input frame.
bool starts_before_end(std::int64_t start, std::int64_t end);

// The part of a clip that a conversion gives: the whole pass's output frames whose start lies in
// [from, to), on the clip's timeline. A conversion of a stretch gives exactly those frames of the
// whole pass, pictures and times, however little of the clip before `from` it is given: the
// frame that holds the stretch's first output frame's start is all it needs before it
// (frames_needed).
struct Stretch {
    std::int64_t from = 0;
    std::optional<std::int64_t> to;  // none: to the end of the clip
    // The clip's index of the first frame given without times of its own (a constant-rate
    // input); the frames after it follow on.
    std::int64_t first_frame = 0;
};

// The frames of a constant-rate clip, by index, that a conversion of `stretch` needs: from
// `first` (the frame that holds the start of the stretch's first output frame, as the whole
// pass's clock has it) to `last`, after which the stretch is complete; `last` is none for a
// stretch without an end, or where the clip of `clip_frames` frames ends first.
struct FrameRange {
    std::int64_t first = 0;
    std::optional<std::int64_t> last;
};
FrameRange frames_needed(const frc_v_settings& settings, const Stretch& stretch,
                         std::optional<std::int64_t> clip_frames = std::nullopt);

// The clip time that the first frame given to a conversion of `stretch` must hold: the start of
// the stretch's first output frame as the whole pass's clock has it (for field doubling, the
// stretch's start, since each field takes its time from its own frame). For frames with times of
// their own, the first frame needed is the one whose times hold it.
std::int64_t first_time_needed(const frc_v_settings& settings, const Stretch& stretch);

// Drives the library over a clip: the real instance, whose pictures go to a PictureOutput, and a
// Tracer in step with it, which names the origin of every output frame. Every front end converts
// through this class, so that the same clip gives the same frames with the same times
// everywhere: it holds the clip's timeline (every time comes from an index on an exact grid, or
// from the frame's own times), the output grid of the whole pass, the rule for the end and the
// counters.
class Conversion {
  public:
    using FrameHandler = std::function<void(const ConvertedFrame&)>;

    // `on_frame`, when given, sees every output frame once its picture is kept. Throws an Error
    // when the library refuses the settings.
    Conversion(const frc_v_settings& settings, PictureOutput& output, FrameHandler on_frame = {},
               const Stretch& stretch = {});
    ~Conversion();
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // Converts the next input frame, frame_size() bytes at `data`. With FRC_TIME_MODE_NONE it is
    // the next frame of a constant-rate input, timed on the grid of the input rate; otherwise it
    // brings its own times on the clip's timeline (FRC_TIME_MODE_BOTH, or FRC_TIME_MODE_START
    // for a frame that lasts one input frame). Frames with their own times are made to follow on:
    // a frame that starts before the end of the frame before starts at that end, and one that
    // then has no time left is taken but not converted. Output frames are written and handed to
    // the frame handler as they are completed. Returns the times the frame was converted with.
    // Throws an Error when the library refuses the frame or the stream has ended; the conversion
    // then stands as before the call.
    frc_frame_times put(const std::uint8_t* data, frc_frame_times times);

    // Ends the stream: every output frame that starts before the end of the last input frame
    // (and in the stretch) is written. The library does not flush, so this offers one more frame
    // that starts well after the end: the library's jump-ahead rule stretches the last frame up
    // to it and completes every output frame that the stretched frame covers. No picture of that
    // extra frame reaches an output frame that is written, so it is a blank one of the
    // conversion's own. The stream then takes no more frames until restart().
    void finish();

    // Starts a new stream on new instances (after a seek): a new clip timeline, the given part of
    // it, and the counters from 0.
    void restart(const Stretch& stretch = {});

    // Settings for the frames to come (another picture size, format, rate or flag). Settings
    // equal to those in force change nothing. Otherwise the output goes on from the start of the
    // next output frame, on a grid of the new output rate from there, while the input frames keep
    // their times. New instances are made first: when the library refuses the settings, this
    // throws an Error and the conversion stands exactly as it was.
    void update(const frc_v_settings& settings);

    const frc_v_settings& settings() const { return settings_; }
    // The byte size of one input picture under the settings.
    std::int32_t frame_size() const { return frame_size_; }
    const Counters& counters() const { return counter_.counters(); }
    // True once finish() has run, until restart().
    bool ended() const { return phase_ == Phase::ended; }
    // True once every output frame of the stretch has been given: no further frame can add one.
    bool complete() const;

  private:
    friend class Cadence;
    struct TracerOnly {};
    Conversion(TracerOnly, const frc_v_settings& settings, FrameHandler on_frame,
               const Stretch& stretch);

    // Where a stream stands.
    enum class Phase {
        starting,  // no frame yet on these instances: the next one starts their clock
        running,
        ended,  // finish() has run: frames past the end are dropped, no frame is taken
    };

    // The two library instances of one set of settings, made together so that an update can
    // replace both or neither.
    struct Instances {
        std::unique_ptr<Tracer> tracer;
        std::unique_ptr<Instance> real;  // null for a tracer-only conversion
    };

    // The output grid: output frame base + k starts at origin + grid_time(k, rate) on the clip's
    // timeline. One grid spans the whole pass; an update to another output rate starts another
    // one at the next output frame.
    struct Grid {
        Rate rate;
        std::int64_t origin = 0;
        std::int64_t base = 0;
        std::int64_t start_of(std::int64_t index) const;
    };

    class RealSink final : public PictureSink {
      public:
        explicit RealSink(Conversion& owner) : owner_(owner) {}
        std::uint8_t* acquire(std::uint32_t size) noexcept override;
        void deliver(std::int64_t start, std::int64_t stop) override;

      private:
        Conversion& owner_;
    };

    Instances make_instances(const frc_v_settings& library_settings);
    void take_settings(const frc_v_settings& settings, const frc_v_settings& library_settings,
                       Instances instances);
    void start_run(const Stretch& stretch);
    // The clip's number of the next input frame: the stretch's first frame and those after it.
    std::int64_t frame_number() const;
    // The clip times of the next frame, as it is converted; nothing when it adds no time.
    std::optional<frc_frame_times> clip_times(frc_frame_times times) const;
    // Starts the library's output clock for the first frame of the instances, `first` being its
    // library times: at the frame itself where that is where the clock of the whole pass starts,
    // otherwise with a frame of one tick before it, at an output frame from which the clock goes
    // on as the whole pass's.
    void start_clock(const frc_frame_times& first);
    frc_frame_times offer(const std::uint8_t* data, frc_frame_times times, std::int64_t tag);
    void offer_end();
    // Counts and hands on an output frame of the library, unless it lies outside the stretch,
    // before the first frame or past the end of the stream.
    void accept(const TracedFrame& traced);
    // The output frame of the library that starts at library time `start`, on the grid.
    ConvertedFrame converted(const TracedFrame& traced) const;
    [[noreturn]] void out_of_step() const;

    frc_v_settings settings_{};
    frc_v_settings library_settings_{};
    std::int32_t frame_size_ = 0;
    Rate input_rate_;
    bool clear_output_ = false;  // zero each picture's room: the copies leave bytes unwritten
    PictureOutput* output_;      // null for a tracer-only conversion
    FrameHandler on_frame_;
    RealSink real_sink_{*this};
    Instances instances_;
    std::unique_ptr<OutputClock> clock_;  // learnt when a clock must start mid-clip

    Stretch stretch_;
    Grid grid_;
    Phase phase_ = Phase::starting;
    std::int64_t next_frame_ = 0;  // the clip index of the next constant-rate frame
    // Clip times: the end of the last input frame, the start of the next output frame, and,
    // after an update, where the new instances' clock starts.
    std::optional<std::int64_t> end_;
    std::optional<std::int64_t> next_output_;
    std::optional<std::int64_t> resume_at_;
    std::int64_t next_index_ = 0;  // the whole pass's index of the library's next output frame
    std::int64_t keep_from_ = 0;   // output frames of lower index are the clock's warm-up
    FrameCounter counter_;

    const std::vector<TracedFrame>* traced_ = nullptr;  // the tracer's frames of the current put
    std::size_t delivered_ = 0;                         // real frames delivered in this put
};

}  // namespace frc::frontend
