// Creation when memory is short: FRCOutVideoNew answers null and keeps nothing it obtained
// (the sanitizer build reports any block left behind).

#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "picture/fourcc.h"
#include "tests/api/message_log.h"
#include "tests/support/test_host.h"

namespace {

// How many no-throw allocations succeed before the next one fails; negative: all succeed. The
// library obtains its memory only through the no-throw form, so nothing else is affected.
int allocations_before_failure = -1;

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (allocations_before_failure == 0) {
        allocations_before_failure = -1;
        return nullptr;
    }
    if (allocations_before_failure > 0) --allocations_before_failure;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace frc::test {
namespace {

struct ShortMemory {
    std::string name;
    int allocations_before_failure;
    std::vector<std::string> messages;
};

void PrintTo(const ShortMemory& c, std::ostream* os) {
    *os << c.name;
}

class CreationWithShortMemory : public testing::TestWithParam<ShortMemory> {};

TEST_P(CreationWithShortMemory, FailsAndReleasesWhatItHad) {
    MessageLog log;
    const frc_callbacks callbacks = log.callbacks();
    const frc_v_settings settings = field_doubling_settings(fourcc("GRAY"), 8, 4, 8, 8);
    allocations_before_failure = GetParam().allocations_before_failure;
    frc_out_video* instance = FRCOutVideoNew(&callbacks, &settings);
    allocations_before_failure = -1;
    EXPECT_EQ(instance, nullptr);
    FRCOutVideoFree(instance);
    EXPECT_EQ(log.lines(), GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreationWithShortMemory,
    testing::Values(
        // The instance comes before the information lines, the engine after them.
        ShortMemory{"NoInstance", 0, {}}, ShortMemory{"NoEngine", 1, creation_lines()}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace frc::test
