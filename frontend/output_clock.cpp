#include "frontend/output_clock.h"

#include <algorithm>

#include "frontend/error.h"
#include "picture/fourcc.h"

namespace frc::frontend {

namespace {

// Where the clock is started: any library time well above 0 does, as only differences are kept.
constexpr std::int64_t kClockStart = FRC_TICKS_PER_SECOND;
// How far the clock is run ahead at a time, in output frames.
constexpr std::int64_t kLearnAhead = 4096;

// One-line grey pictures and an input rate pair unlike the output's, so that frames with their
// own times take the conversion path whatever the output rate.
frc_v_settings clock_settings(frc_v_settings settings) {
    constexpr std::int32_t kWidth = 8;
    settings.width = kWidth;
    settings.height = 2;
    settings.fourcc = fourcc("GRAY");
    settings.in_stride = kWidth;
    settings.out_stride = kWidth;
    settings.in_bottom_up = 0;
    settings.out_bottom_up = 0;
    settings.field_doubling = 0;
    settings.in_rate_num = settings.out_rate_num == 1 && settings.out_rate_den == 1 ? 2 : 1;
    settings.in_rate_den = settings.in_rate_num;
    return settings;
}

std::int64_t frame_length_bound(const frc_v_settings& settings) {
    // den × 10^7 / num, rounded up, and a tick more: at least what the library makes of a frame.
    const std::int64_t scaled = std::int64_t{settings.out_rate_den} * FRC_TICKS_PER_SECOND;
    return (scaled + settings.out_rate_num - 1) / settings.out_rate_num + 1;
}

}  // namespace

std::uint8_t* OutputClock::Recorder::acquire(std::uint32_t size) noexcept {
    try {
        room.resize(size);
        return room.data();
    } catch (...) {
        return nullptr;
    }
}

void OutputClock::Recorder::deliver(std::int64_t start, std::int64_t) {
    starts->push_back(start);
}

OutputClock::OutputClock(const frc_v_settings& settings)
    : nominal_length_(frame_length_bound(settings)),
      instance_(clock_settings(settings), recorder_) {
    recorder_.starts = &starts_;
    // A frame of one tick starts the clock; the frames that follow jump ahead of it, and the
    // library stretches the frame before to meet them, making every output frame in between.
    std::vector<std::uint8_t> picture(16, 0);
    frc_frame_times times{kClockStart, kClockStart + 1, FRC_TIME_MODE_BOTH, 0};
    if (!instance_.put(picture.data(), static_cast<std::int32_t>(picture.size()), &times))
        throw Error("internal error: the output clock could not be started");
    run_to_ = kClockStart + 1;
}

void OutputClock::learn_up_to(std::int64_t index) {
    if (static_cast<std::int64_t>(starts_.size()) > index + 1) return;
    const std::vector<std::uint8_t> picture(16, 0);
    while (static_cast<std::int64_t>(starts_.size()) <= index + 1) {
        const std::int64_t ahead = std::max(kLearnAhead, index + 2 - std::int64_t(starts_.size()));
        run_to_ += ahead * nominal_length_;
        frc_frame_times times{run_to_, run_to_ + 1, FRC_TIME_MODE_BOTH, 0};
        if (!instance_.put(picture.data(), static_cast<std::int32_t>(picture.size()), &times))
            throw Error("the output clock cannot be followed this far: the times are out of range");
    }
}

std::int64_t OutputClock::start(std::int64_t index) {
    learn_up_to(index);
    return starts_[static_cast<std::size_t>(index)] - kClockStart;
}

std::int64_t OutputClock::length(std::int64_t index) {
    learn_up_to(index + 1);
    const auto i = static_cast<std::size_t>(index);
    return starts_[i + 1] - starts_[i];
}

std::int64_t OutputClock::anchor_at_or_before(std::int64_t latest, std::int64_t horizon) {
    learn_up_to(latest + horizon + 1);
    for (std::int64_t anchor = latest; anchor >= 1; --anchor) {
        // From the anchor's next frame on, the frame lengths are those of a clock started anew,
        // from its frame 1 on.
        bool follows = true;
        for (std::int64_t j = 1; j < horizon && follows; ++j) {
            follows = length(anchor + j) == length(j);
        }
        if (follows) return anchor;
    }
    return 0;
}

}  // namespace frc::frontend
