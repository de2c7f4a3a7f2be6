#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frc/byte_output.h"
#include "frontend/conversion.h"
#include "frontend/counters.h"
#include "frontend/rate.h"

namespace frc::tool {

// "29.97" (up to three decimals, trailing zeros dropped).
std::string format_fps(frontend::Rate rate);

// "240 input frames, 300 output frames (120 whole copies, 120 woven, 60 from one field), 0 input
// frames dropped"; the part on single fields only where there are any.
std::string summary_text(const frontend::Counters& counters);

// What frc formats prints: one line per colour format, with its code, name, second name, bit
// depth, subsampling and width multiple.
std::string format_table_text();

// "3.0030000": ticks as seconds, exactly.
std::string seconds_text(std::int64_t ticks);

// Writes one CSV line per output frame: its number, start and stop in ticks and in seconds, and
// the input frame and field of its even lines and of its odd lines.
class TimingsWriter {
  public:
    explicit TimingsWriter(const std::string& path);
    void write(const frontend::ConvertedFrame& frame);
    void close();

    static const char* header();
    static std::string line(const frontend::ConvertedFrame& frame);

  private:
    std::unique_ptr<ByteOutput> output_;
};

// The cadence as a table, one output frame per line: number, start and stop in ticks, the
// source of its even lines and of its odd lines, whole or woven. At most `limit` frames.
std::string cadence_table(const std::vector<frontend::ConvertedFrame>& frames, std::size_t limit);

}  // namespace frc::tool
