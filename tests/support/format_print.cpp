/*
 * Prints a format row with its code as eight zero-padded hex digits, which fit code[16].
 */
#include "tests/support/format_print.h"

#include <cstdio>

namespace frc {

void PrintTo(const FourccInfo& row, std::ostream* os) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(row.fourcc));
    *os << row.name << " (" << code << ")";
}

}  // namespace frc
