// Prints the layout report that tests/picture/layout_golden.txt holds (see layout_golden.h).

#include <iostream>

#include "tests/picture/layout_golden.h"

int main() {
    std::cout << frc::test::layout_report();
    return std::cout.good() ? 0 : 1;
}
