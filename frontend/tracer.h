#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "frontend/instance.h"

namespace frc::frontend {

// One field of an input frame: its even lines (parity 0, the top field) or its odd lines.
struct FieldSource {
    std::int64_t frame = -1;  // -1: the lines hold nothing the tracer recognises
    int parity = 0;
    friend bool operator==(const FieldSource&, const FieldSource&) = default;
};

// Where the lines of one output frame came from.
struct FrameOrigin {
    FieldSource even;  // source of the output's even lines
    FieldSource odd;   // source of its odd lines
    // Both fields of one input frame in their own places: the frame copied whole.
    bool whole() const {
        return even.frame >= 0 && even.frame == odd.frame && even.parity == 0 && odd.parity == 1;
    }
    // Fields of two input frames: woven. Anything else shows one field of one frame, on both
    // line parities or on the other parity.
    bool woven() const { return even.frame >= 0 && odd.frame >= 0 && even.frame != odd.frame; }
};

// An output frame as the library announced it.
struct TracedFrame {
    std::int64_t start = 0;
    std::int64_t stop = 0;
    FrameOrigin origin;
};

// Finds out how the library builds each output frame without looking at any video: a second
// instance with the same rates and flags converts tiny pictures whose two lines name their input
// frame and field, and the lines of each output picture are read back. Run in step with the
// real conversion (the same frames with the same times), it yields the origin of every output
// frame of the real one.
class Tracer {
  public:
    // `settings` are those of the real conversion; only its picture format is replaced.
    explicit Tracer(const frc_v_settings& settings);

    // Converts input frame `frame` with `times` (completed in place, as the library does) and
    // returns the output frames it completed. Throws an Error when the library refuses the
    // frame.
    const std::vector<TracedFrame>& put(std::int64_t frame, frc_frame_times* times);

    // A new stream on the same instance, as Instance::restart.
    void restart() { instance_.restart(); }

    // The tagged picture of one input frame, and the field that an output line holds.
    static constexpr std::uint32_t kWidth = 8;
    static constexpr std::uint32_t kHeight = 2;
    static std::array<std::uint8_t, kWidth * kHeight> tagged_picture(std::int64_t frame);
    static FieldSource read_line(const std::uint8_t* line);

  private:
    class Sink final : public PictureSink {
      public:
        std::uint8_t* acquire(std::uint32_t size) noexcept override;
        void deliver(std::int64_t start, std::int64_t stop) override;
        std::vector<std::uint8_t> buffer;
        std::vector<TracedFrame> frames;
    };
    Sink sink_;
    Instance instance_;
};

// "F3 even", "F3 odd", or "?" for lines the tracer did not recognise.
std::string field_text(const FieldSource& field);

// "whole", "woven", or "field" for a frame that shows one field of one input frame.
const char* origin_kind(const FrameOrigin& origin);

}  // namespace frc::frontend
