// Frame-rate conversion through the six exported functions: creation, the cadence and times a
// host sees, pass-through, refused output buffers, and settings updates, including one that
// finds no memory for the new history.

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "picture/fourcc.h"
#include "tests/api/message_log.h"
#include "tests/support/recording_stream.h"
#include "tests/support/tagged_picture.h"
#include "tests/support/test_host.h"

namespace {

// No-throw array allocations fail while this is set. The conversion engine obtains its history
// buffers this way, and nothing else in this suite does.
bool fail_array_allocations = false;

}  // namespace

// Replaces the no-throw array form for the whole test program. It calls the throwing form, which
// does not come back here, so there is no recursion.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (fail_array_allocations) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace frc::test {
namespace {

using Times = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Starts from the field-doubling settings and clears that switch, so the rates decide the cadence;
// 24000 over 1001 is about 23.976 frames a second.
frc_v_settings conversion(std::int32_t in_num, std::int32_t in_den, std::int32_t out_num,
                          std::int32_t out_den) {
    frc_v_settings settings = field_doubling_settings(fourcc("I420"), 8, 8, 8, 8);
    settings.field_doubling = 0;
    settings.in_rate_num = in_num;
    settings.in_rate_den = in_den;
    settings.out_rate_num = out_num;
    settings.out_rate_den = out_den;
    return settings;
}

// A host running one conversion instance on a recording stream, frame k carrying the tags of
// frame k.
class Host {
  public:
    explicit Host(const frc_v_settings& settings)
        : current(settings), instance(attached_instance(settings, stream)) {}

    // Returns the raw result, for puts that may be refused. The picture is laid out by current,
    // which must match the instance, and lives only until the call returns.
    std::int32_t put(std::uint32_t k, frc_frame_times& times) {
        const std::vector<std::uint8_t> picture = tagged_picture(input_desc(current), k);
        return FRCOutVideoPutFrame(instance.get(), picture.data(),
                                   static_cast<std::int32_t>(picture.size()), &times);
    }
    // For frames that must be accepted: a refusal fails the test but does not stop it.
    frc_frame_times put(std::uint32_t k, std::int32_t mode, std::int64_t start = 0,
                        std::int64_t stop = 0) {
        frc_frame_times times = frame_times(start, stop, mode);
        EXPECT_EQ(put(k, times), 0);
        return times;
    }
    std::int32_t update(const frc_v_settings& settings) {
        const std::int32_t result = FRCOutVideoUpdateSettings(instance.get(), &settings);
        // Only an accepted update changes how later pictures are built and checked; after a
        // refused one the old settings stay.
        if (result == 0) current = settings;
        return result;
    }

    Times times() const {
        Times all;
        for (const RecordedFrame& frame : stream.frames()) all.push_back({frame.start, frame.stop});
        return all;
    }

    // Output frame `output` shows, on its even lines, lines 2j + even_parity of input frame
    // even_frame, and on its odd lines 2j + odd_parity of odd_frame, in every plane.
    testing::AssertionResult shows(std::size_t output, std::uint32_t even_frame,
                                   std::uint32_t even_parity, std::uint32_t odd_frame,
                                   std::uint32_t odd_parity) const {
        if (output >= stream.frames().size()) {
            return testing::AssertionFailure() << "no output frame " << output;
        }
        const PictureDesc in = input_desc(current);
        const PictureDesc out = output_desc(current);
        const PictureGeometry geometry = picture_geometry(out);
        for (std::uint32_t p = 0; p < geometry.map.plane_count; ++p) {
            for (std::uint32_t line = 0; line < geometry.map.plane[p].lines; ++line) {
                const bool even = line % 2 == 0;
                const LineSource source{even ? even_frame : odd_frame,
                                        (line & ~1u) + (even ? even_parity : odd_parity)};
                testing::AssertionResult held =
                    line_holds(out, stream.frames()[output].picture, p, line, source, in);
                if (!held) return held << " (output frame " << output << ")";
            }
        }
        return testing::AssertionSuccess();
    }
    testing::AssertionResult shows_whole(std::size_t output, std::uint32_t frame) const {
        return shows(output, frame, 0, frame, 1);
    }

    // Declared before instance because members are built in this order: the instance is attached
    // to a stream that already exists, and is destroyed before it.
    RecordingStream stream;
    frc_v_settings current;  // the settings the instance runs with
    Instance instance;
};

TEST(Conversion, IsCreatedWithTheThreeInformationLines) {
    MessageLog log;
    const frc_callbacks callbacks = log.callbacks();
    const frc_v_settings settings = conversion(24000, 1001, 30000, 1001);
    Instance instance(FRCOutVideoNew(&callbacks, &settings));
    EXPECT_NE(instance, nullptr);
    EXPECT_EQ(log.lines(), creation_lines());
}

TEST(Conversion, TurnsFilmIntoAFieldCadenceOnTheExactOutputClock) {
    Host host(conversion(24000, 1001, 30000, 1001));
    ASSERT_NE(host.instance, nullptr);
    std::vector<std::size_t> emitted;
    for (std::uint32_t k = 0; k < 8; ++k) {
        const frc_frame_times times = host.put(k, FRC_TIME_MODE_NONE);
        if (k == 3) {
            // Four times 417083 is 1668332; the exact end of four input frames is 1668333.33, so
            // one tick has been added by now.
            EXPECT_EQ(times.stop, 1'668'333);  // the first one-tick correction
        }
        emitted.push_back(host.stream.frames().size());
    }
    // Four input frames last as long as five output frames, so each group of four gives five: k =
    // 3 and k = 7 add two, the others one.
    EXPECT_EQ(emitted, (std::vector<std::size_t>{1, 2, 3, 5, 6, 7, 8, 10}));
    // An output frame lasts 333666.67 ticks. Each stop is the whole part of the exact time plus
    // one: 667333.33 gives 667334, 1001000 gives 1001001. Rounding therefore does not pile up.
    EXPECT_EQ(host.times(), (Times{{0, 333667},
                                   {333667, 667334},
                                   {667334, 1001001},
                                   {1001001, 1334667},
                                   {1334667, 1668334},
                                   {1668334, 2002001},
                                   {2002001, 2335667},
                                   {2335667, 2669334},
                                   {2669334, 3003001},
                                   {3003001, 3336667}}));
    EXPECT_TRUE(host.shows_whole(0, 0));
    // Frames 0 to 3 hold eight fields and five output frames need ten, so the even lines of frames
    // 1 and 3 are used twice. Output 1 shows those of frame 1 on both parities; outputs 2 and 3
    // join odd lines of one frame to even lines of the next.
    EXPECT_TRUE(host.shows(1, 1, 0, 1, 0));
    EXPECT_TRUE(host.shows(2, 1, 1, 2, 0));
    EXPECT_TRUE(host.shows(3, 2, 1, 3, 0));
    EXPECT_TRUE(host.shows_whole(4, 3));
    EXPECT_TRUE(host.shows_whole(9, 7));
    EXPECT_TRUE(host.stream.protocol_errors().empty());
}

TEST(Conversion, PassesFramesThroughAtEqualRatesWithTheHostsTimes) {
    Host host(conversion(25, 1, 25, 1));
    ASSERT_NE(host.instance, nullptr);
    host.put(0, FRC_TIME_MODE_BOTH, 10'000'000, 10'400'000);
    // Starts 100000 ticks after frame 0 stops and lasts 100000 instead of the 400000 of 25 frames
    // a second, so times taken from a running clock would not match.
    host.put(1, FRC_TIME_MODE_BOTH, 10'500'000, 10'600'000);
    EXPECT_EQ(host.times(), (Times{{10'000'000, 10'400'000}, {10'500'000, 10'600'000}}));
    EXPECT_TRUE(host.shows_whole(0, 0));
    EXPECT_TRUE(host.shows_whole(1, 1));
}

// An output buffer refused twice: the frame that found the retry refused is not taken, and the
// result says so; offered again, it is.
TEST(Conversion, AFrameIsRefusedWhileItsPredecessorsOutputCannotBeDelivered) {
    Host host(conversion(25, 1, 50, 1));
    ASSERT_NE(host.instance, nullptr);
    // Each input frame gives two outputs. Request 0 serves the first of frame 0, request 1 is
    // refused for its second, and request 2 is the retry when frame 1 is put, so that put fails.
    host.stream.refuse = [](std::size_t request) { return request == 1 || request == 2; };
    EXPECT_EQ(host.put(0, FRC_TIME_MODE_NONE).stop, 400000);
    frc_frame_times times = frame_times(-3, -3, FRC_TIME_MODE_NONE);
    const frc_frame_times before = times;
    EXPECT_EQ(host.put(1, times), 1);
    EXPECT_EQ(std::memcmp(&times, &before, sizeof times), 0);
    EXPECT_EQ(host.put(1, times), 0);
    EXPECT_EQ(times.start, 400000);
    EXPECT_EQ(host.times(),
              (Times{{0, 200000}, {200000, 400000}, {400000, 600000}, {600000, 800000}}));
    EXPECT_TRUE(host.shows(1, 0, 1, 0, 1));
    EXPECT_TRUE(host.shows(2, 1, 0, 1, 0));
}

TEST(Conversion, AnUpdateKeepsTheOutputClock) {
    Host host(conversion(25, 1, 50, 1));
    ASSERT_NE(host.instance, nullptr);
    // The start of 200000 sets the clock; two frames of 400000 ticks bring it to 1000000, where
    // frame 2 must start after the update.
    host.put(0, FRC_TIME_MODE_START, 200000);
    host.put(1, FRC_TIME_MODE_NONE);
    frc_v_settings next = conversion(25, 1, 50, 1);
    next.out_bottom_up = 1;
    next.out_stride = 16;
    EXPECT_EQ(host.update(next), 0);
    EXPECT_EQ(host.put(2, FRC_TIME_MODE_NONE).start, 1'000'000);
    ASSERT_EQ(host.stream.frames().size(), 6u);
    EXPECT_EQ(host.times().back(), (std::pair<std::int64_t, std::int64_t>{1'200'000, 1'400'000}));
    EXPECT_EQ(host.stream.frames().back().picture.size(), picture_size(output_desc(next)));
    EXPECT_TRUE(host.shows(5, 2, 1, 2, 1));
}

TEST(Conversion, AnUpdateWithUnusableRatesKeepsTheOldSettings) {
    Host host(conversion(25, 1, 50, 1));
    ASSERT_NE(host.instance, nullptr);
    host.put(0, FRC_TIME_MODE_NONE);
    // An output rate of 0/1 is refused. Frame 1 still gives two outputs of 200000 ticks, which
    // makes four in all, ending at 800000.
    EXPECT_EQ(host.update(conversion(25, 1, 0, 1)), 1);
    host.put(1, FRC_TIME_MODE_NONE);
    EXPECT_EQ(host.times().size(), 4u);
    EXPECT_EQ(host.times().back(), (std::pair<std::int64_t, std::int64_t>{600000, 800000}));
}

// An update whose new history cannot be had fails, and until an update succeeds every frame is
// refused without a trace; then the conversion goes on at its output clock.
TEST(Conversion, AnUpdateWithoutMemoryRefusesFramesUntilAnUpdateSucceeds) {
    Host host(conversion(25, 1, 50, 1));
    ASSERT_NE(host.instance, nullptr);
    host.put(0, FRC_TIME_MODE_NONE);
    // Set for the update alone, so the refusals below come from the failed update. Even unchanged
    // settings make it ask for a new history.
    fail_array_allocations = true;
    const std::int32_t failed = host.update(conversion(25, 1, 50, 1));
    fail_array_allocations = false;
    EXPECT_EQ(failed, 1);
    const std::size_t calls = host.stream.calls().size();
    for (const std::int32_t mode : {FRC_TIME_MODE_NONE, FRC_TIME_MODE_BOTH}) {
        frc_frame_times times = frame_times(400000, 800000, mode);
        const frc_frame_times before = times;
        EXPECT_EQ(host.put(1, times), 1);
        EXPECT_EQ(std::memcmp(&times, &before, sizeof times), 0);
    }
    EXPECT_EQ(host.stream.calls().size(), calls);
    EXPECT_EQ(host.update(conversion(25, 1, 50, 1)), 0);
    // Starts where frame 0 stopped: the refused puts have not moved the clock.
    EXPECT_EQ(host.put(1, FRC_TIME_MODE_NONE).start, 400000);
    EXPECT_EQ(host.times().back(), (std::pair<std::int64_t, std::int64_t>{600000, 800000}));
}

TEST(Conversion, CreationWithoutMemoryForTheHistoryFails) {
    MessageLog log;
    const frc_callbacks callbacks = log.callbacks();
    const frc_v_settings settings = conversion(25, 1, 50, 1);
    fail_array_allocations = true;
    frc_out_video* instance = FRCOutVideoNew(&callbacks, &settings);
    fail_array_allocations = false;
    EXPECT_EQ(instance, nullptr);
    FRCOutVideoFree(instance);
    // The information lines come before the history is asked for, so they are logged even though
    // no instance results.
    EXPECT_EQ(log.lines(), creation_lines());
}

}  // namespace
}  // namespace frc::test
