#pragma once

#include <string>

namespace frc::test {

// Every row of the colour format table and the layout of its format at a few sizes, as text.
// tests/picture/layout_golden.txt holds the expected text; after a deliberate change to the
// table or the layout rules, regenerate it with
//   build/release/tests/picture/picture_layout_golden > tests/picture/layout_golden.txt
// and review the diff.
std::string layout_report();

}  // namespace frc::test
