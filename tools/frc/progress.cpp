/*
 * Keeps one status line on standard error up to date by redrawing it in place. update() may be
 * called as often as the caller likes, since it compares the clock with drawn_ and returns early
 * within the redraw interval. finish() draws the closing figures and moves to a new line, provided
 * an earlier update() drew something.
 */
#include "frc/progress.h"

#include <cinttypes>
#include <cstdio>

#include "frc/system.h"

namespace frc::tool {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

std::string duration_text(double seconds) {
    // Fractions of a second are cut off: 3725.9 gives "1:02:05" and 65 gives "1:05".
    const auto whole = static_cast<std::int64_t>(seconds);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ":%02" PRId64, whole / 3600,
                      whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64, whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

// drawn_ begins at the start time, so a conversion that ends within the first interval shows no
// line at all.
Progress::Progress(bool enabled, std::optional<std::int64_t> expected_frames)
    : enabled_(enabled),
      expected_frames_(expected_frames),
      started_(Clock::now()),
      drawn_(started_) {}

bool Progress::standard_error_is_terminal() {
    return frc::tool::standard_error_is_terminal();
}

std::string Progress::line(std::int64_t frames_in, std::int64_t frames_out, double elapsed,
                           std::optional<std::int64_t> expected_frames) {
    const double speed = elapsed > 0 ? static_cast<double>(frames_in) / elapsed : 0.0;
    char text[160];
    std::snprintf(text, sizeof text,
                  "frc: %" PRId64 " frames in, %" PRId64 " out, %.1f fps, %s elapsed", frames_in,
                  frames_out, speed, duration_text(elapsed).c_str());
    std::string result = text;
    // The expected count can be an estimate, so the remaining time is left out once more frames
    // have come in than expected. With 100 of 300 frames in after 4 seconds, the speed is 25 and
    // 200 / 25 gives "0:08 left".
    if (expected_frames && speed > 0 && *expected_frames >= frames_in) {
        result += ", " + duration_text(static_cast<double>(*expected_frames - frames_in) / speed) +
                  " left";
    }
    return result;
}

void Progress::draw(std::int64_t frames_in, std::int64_t frames_out) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
    // Return to the line's start and clear what a longer earlier line left.
    std::fprintf(stderr, "\r%s\x1b[K",
                 line(frames_in, frames_out, elapsed, expected_frames_).c_str());
    std::fflush(stderr);
    drawn_once_ = true;
}

void Progress::update(std::int64_t frames_in, std::int64_t frames_out) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - drawn_ < kRedrawInterval) return;
    drawn_ = now;
    draw(frames_in, frames_out);
}

void Progress::finish(std::int64_t frames_in, std::int64_t frames_out) {
    if (!enabled_ || !drawn_once_) return;
    draw(frames_in, frames_out);
    std::fputc('\n', stderr);
}

}  // namespace frc::tool
