#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frc/byte_output.h"
#include "frc/converter.h"

namespace frc::tool {

// "3.0030000": ticks as seconds, exactly.
std::string seconds_text(std::int64_t ticks);

// Writes one CSV line per output frame: its number, start and stop in ticks and in seconds, and
// the input frame and field of its even lines and of its odd lines.
class TimingsWriter {
  public:
    explicit TimingsWriter(const std::string& path);
    void write(const ConvertedFrame& frame);
    void close();

    static const char* header();
    static std::string line(const ConvertedFrame& frame);

  private:
    std::unique_ptr<ByteOutput> output_;
};

// Counts what the conversion did, for the closing summary.
class Statistics {
  public:
    void add(const ConvertedFrame& frame);
    // "240 input frames, 300 output frames (180 whole copies, 120 woven), 0 input frames dropped"
    std::string summary(std::int64_t input_frames) const;

    std::int64_t output_frames() const { return output_frames_; }
    std::int64_t whole() const { return whole_; }
    std::int64_t woven() const { return output_frames_ - whole_; }
    // Input frames that no output frame shows.
    std::int64_t dropped(std::int64_t input_frames) const;

  private:
    void mark(std::int64_t frame);
    std::int64_t output_frames_ = 0;
    std::int64_t whole_ = 0;
    std::int64_t shown_ = 0;
    std::vector<bool> shown_frames_;
};

// The cadence as a table, one output frame per line: number, start and stop in ticks, the
// source of its even lines and of its odd lines, whole or woven. At most `limit` frames.
std::string cadence_table(const std::vector<ConvertedFrame>& frames, std::size_t limit);

}  // namespace frc::tool
