#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frc::tool {

// Start times of a variable-rate input, one per frame, in 100 ns ticks.
struct Timestamps {
    std::vector<std::int64_t> starts;
    std::string source;  // the file, for messages
};

// Reads the text of a timecode format v2 file: the line "# timecode format v2", then one start
// time per line in milliseconds (decimals allowed; blank lines and "#" comments skipped). Times
// must not go back. Throws a Failure naming the line otherwise.
Timestamps parse_timecodes_v2(std::string_view text, const std::string& source);

// Reads the file at `path` as above.
Timestamps read_timecodes_v2(const std::string& path);

// Stores in `ticks` a number of units of `unit` ticks, a power of ten (10,000 for milliseconds,
// 10,000,000 for seconds), written as a decimal ("41.708"), rounded to the nearest tick (halves
// up); returns false, storing nothing, for text that is not such a number or for more than
// about 35 years.
bool decimal_to_ticks(std::string_view text, std::int64_t unit, std::int64_t* ticks);

// Milliseconds written as a decimal, as above.
bool milliseconds_to_ticks(std::string_view text, std::int64_t* ticks);

}  // namespace frc::tool
