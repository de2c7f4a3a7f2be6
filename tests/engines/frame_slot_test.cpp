/*
 * Checks that a slot created with a fixed capacity can be filled repeatedly in place, each store
 * overwriting only the bytes it is given but replacing the start and stop times.
 */
#include "engines/frame_slot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace frc {
namespace {

TEST(FrameSlot, StoresExactlyTheGivenBytesAndTheTimes) {
    // A null result ends the test at the assertion below, before the slot is dereferenced.
    auto slot = FrameSlot::create(16);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->capacity(), 16);
    std::vector<std::uint8_t> first(16);
    // Each byte equals its index, so a shifted copy fails the comparison.
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i);
    slot->store(first.data(), 16, {100, 200, 0, 0});
    EXPECT_TRUE(std::equal(first.begin(), first.end(), slot->bytes()));
    EXPECT_EQ(slot->start, 100);
    EXPECT_EQ(slot->stop, 200);

    // A shorter store leaves the rest as it was; the block never moves or grows.
    const std::uint8_t* block = slot->bytes();
    // 0xEE lies outside the first fill's 0 to 15, so leftover and new bytes cannot be confused.
    const std::vector<std::uint8_t> second(10, 0xEE);
    slot->store(second.data(), 10, {300, 400, 1, 0});
    EXPECT_EQ(slot->bytes(), block);
    EXPECT_EQ(slot->capacity(), 16);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), slot->bytes()));
    EXPECT_TRUE(std::equal(first.begin() + 10, first.end(), slot->bytes() + 10));
    EXPECT_EQ(slot->start, 300);
    EXPECT_EQ(slot->stop, 400);
}

TEST(FrameSlot, StoresNothingForZeroBytes) {
    auto slot = FrameSlot::create(4);
    ASSERT_NE(slot, nullptr);
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    slot->store(bytes, 4, {0, 1, 0, 0});
    // With a length of zero the source may be null; the start still moves from 0 to 5.
    slot->store(nullptr, 0, {5, 6, 0, 0});
    EXPECT_TRUE(std::equal(bytes, bytes + 4, slot->bytes()));
    EXPECT_EQ(slot->start, 5);
}

}  // namespace
}  // namespace frc
