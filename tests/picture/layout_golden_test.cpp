/*
 * Compares the report computed by layout_report with the stored text file and prints the first
 * differences in a readable form. Both texts are split into lines, so a failure points at single
 * rows or layouts instead of showing two whole reports.
 */
#include "tests/picture/layout_golden.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace frc::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line ends, and a newline at the end of the text adds no empty last line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LayoutGolden, TableAndLayoutsMatchTheStoredReport) {
    std::ifstream file(FRC_LAYOUT_GOLDEN_FILE);
    ASSERT_TRUE(file) << "cannot read " << FRC_LAYOUT_GOLDEN_FILE;
    std::ostringstream stored;
    stored << file.rdbuf();
    const std::vector<std::string> expected = lines_of(stored.str());
    const std::vector<std::string> actual = lines_of(layout_report());

    std::ostringstream diff;
    int shown = 0;
    const std::size_t common = std::min(expected.size(), actual.size());
    // Stops after 12 differences, since one changed rule can alter a great many lines.
    for (std::size_t i = 0; i < common && shown < 12; ++i) {
        if (expected[i] == actual[i]) continue;
        diff << "line " << i + 1 << "\n  stored:   " << expected[i] << "\n  computed: " << actual[i]
             << '\n';
        ++shown;
    }
    // The sizes are compared as well because the loop covers only the common part: a report cut
    // short would otherwise pass.
    EXPECT_TRUE(shown == 0 && expected.size() == actual.size())
        << diff.str() << expected.size() << " stored lines, " << actual.size()
        << " computed. If the change is deliberate, regenerate the file:\n"
           "  build/release/tests/picture/picture_layout_golden > tests/picture/layout_golden.txt";
}

}  // namespace
}  // namespace frc::test
