#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace frc::tool {

// The progress line on standard error while converting: frames in and out, speed, elapsed and,
// when the number of input frames is known, remaining time. Drawn only when enabled (standard
// error is a terminal and --quiet was not given), at most a few times per second.
class Progress {
  public:
    Progress(bool enabled, std::optional<std::int64_t> expected_frames);
    void update(std::int64_t frames_in, std::int64_t frames_out);
    // Draws the last state and ends the line.
    void finish(std::int64_t frames_in, std::int64_t frames_out);

    // True when standard error is a terminal.
    static bool standard_error_is_terminal();

    // The line for a state, without the carriage return; elapsed in seconds.
    static std::string line(std::int64_t frames_in, std::int64_t frames_out, double elapsed,
                            std::optional<std::int64_t> expected_frames);

  private:
    void draw(std::int64_t frames_in, std::int64_t frames_out);
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    std::optional<std::int64_t> expected_frames_;
    Clock::time_point started_;
    Clock::time_point drawn_;
    bool drawn_once_ = false;
};

}  // namespace frc::tool
