// The conversion engine's memory: the history is obtained once per Configure, each part of it
// may fail, and the per-frame path obtains nothing at all. This suite replaces the global
// allocation functions to count and fail allocations, so it runs as an executable of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "engines/frc_engine_x.h"
#include "tests/support/tagged_picture.h"

namespace {

std::size_t allocations = 0;
// How many no-throw allocations succeed before the next one fails; negative: all succeed.
int allocations_before_failure = -1;

void* allocate(std::size_t size) {
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}

bool next_nothrow_allocation_fails() {
    if (allocations_before_failure < 0) return false;
    return allocations_before_failure-- == 0;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return next_nothrow_allocation_fails() ? nullptr : allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return next_nothrow_allocation_fails() ? nullptr : allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace frc {
namespace {

// A host stream that hands out one buffer, obtained beforehand, and counts what it receives.
struct QuietStream {
    frc_out_stream stream{};  // first, so the stream pointer leads back here
    std::vector<std::uint8_t> buffer;
    std::size_t frames = 0;

    explicit QuietStream(std::uint32_t size) : buffer(size) {
        stream.get_buffer = [](frc_out_stream* s, std::uint32_t) -> void* {
            return reinterpret_cast<QuietStream*>(s)->buffer.data();
        };
        stream.commit_buffer = [](frc_out_stream* s, std::uint32_t) -> std::int32_t {
            ++reinterpret_cast<QuietStream*>(s)->frames;
            return 0;
        };
        stream.send_info = [](frc_out_stream*, std::int64_t, std::uint32_t, void*,
                              std::uint32_t) -> std::int32_t { return 0; };
    }
};

frc_v_settings settings_for(RatePair in, RatePair out, std::int32_t flags_bits = 0,
                            bool bottom_up = false) {
    frc_v_settings s{};
    s.in_rate_num = in.num;
    s.in_rate_den = in.den;
    s.out_rate_num = out.num;
    s.out_rate_den = out.den;
    s.progressive_input = flags_bits & 1;
    s.whole_frames = (flags_bits >> 1) & 1;
    s.bottom_field_first = (flags_bits >> 2) & 1;
    s.width = 16;
    s.height = 8;
    s.in_stride = 16;
    s.out_stride = 24;
    s.fourcc = 0x30323449;  // "I420"
    s.in_bottom_up = bottom_up ? 1 : 0;
    s.out_bottom_up = 0;
    return s;
}

struct FrameRun {
    const char* name;
    frc_v_settings settings;
    std::int32_t time_mode;
};

void PrintTo(const FrameRun& run, std::ostream* os) {
    *os << run.name;
}

class PerFrame : public testing::TestWithParam<FrameRun> {};

TEST_P(PerFrame, ObtainsNoMemory) {
    const FrameRun& run = GetParam();
    FRC_EngineX engine;
    engine.Reset();
    ASSERT_TRUE(engine.Configure(run.settings));
    QuietStream host(picture_size(engine.output_picture()));
    engine.attach_stream(&host.stream);
    const std::vector<std::uint8_t> picture = test::tagged_picture(engine.input_picture(), 0);
    const auto size = static_cast<std::int32_t>(picture.size());

    const std::size_t before = allocations;
    for (std::int64_t k = 0; k < 400; ++k) {
        // Host times for modes 0 and 2 leave a gap now and then, so that jumps ahead and their
        // drains are on the path too.
        const std::int64_t start = 10'000'000 + 400'000 * k + (k % 50 == 49 ? 2'000'000 : 0);
        frc_frame_times times{start, start + 400'000, run.time_mode, 0};
        engine.PutFrame(picture.data(), size, &times);
    }
    EXPECT_EQ(allocations - before, 0u);
    EXPECT_GT(host.frames, 100u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PerFrame,
    testing::Values(FrameRun{"Cadence", settings_for({24000, 1001}, {30000, 1001}), 1},
                    FrameRun{"BottomFieldFirst", settings_for({24000, 1001}, {30000, 1001}, 4), 1},
                    FrameRun{"WholeFrames", settings_for({30000, 1001}, {25, 1}, 3), 1},
                    FrameRun{"BottomUpInput", settings_for({25, 1}, {50, 1}, 0, true), 0},
                    FrameRun{"JumpsAhead", settings_for({25, 1}, {25, 1}), 2},
                    FrameRun{"PassThrough", settings_for({25, 1}, {25, 1}), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Configure obtains two slots and two buffers; whichever of them fails, it answers false and
// keeps nothing (the sanitizer build reports a block left behind).
TEST(HistoryMemory, AnyFailureLeavesNoHistory) {
    const frc_v_settings settings = settings_for({25, 1}, {50, 1});
    for (int succeeding = 0; succeeding < 4; ++succeeding) {
        SCOPED_TRACE(succeeding);
        FRC_EngineX engine;
        engine.Reset();
        allocations_before_failure = succeeding;
        const bool configured = engine.Configure(settings);
        allocations_before_failure = -1;
        EXPECT_FALSE(configured);
        EXPECT_FALSE(engine.has_history());
        engine.BeginUpdate();
        EXPECT_TRUE(engine.Configure(settings));
        EXPECT_TRUE(engine.has_history());
    }
}

}  // namespace
}  // namespace frc
