#pragma once

#include <ostream>

#include "picture/fourcc_info.h"

namespace frc {

// How a row of the colour format table shows in a test's name and messages: its name and code,
// never the bytes of the row (which hold pointers that change from run to run).
void PrintTo(const FourccInfo& row, std::ostream* os);

}  // namespace frc
