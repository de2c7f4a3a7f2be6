// Instances share nothing: several of them converting at once on their own threads deliver
// exactly what each delivers alone. Built with the tsan preset, ThreadSanitizer also reports any
// state the instances touch in common.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "engines/picture_desc.h"
#include "picture/fourcc.h"
#include "tests/support/recording_stream.h"
#include "tests/support/tagged_picture.h"

namespace frc::test {
namespace {

struct FreeInstance {
    void operator()(frc_out_video* instance) const { FRCOutVideoFree(instance); }
};

// Each instance gets its own settings, so that a mix-up between them would show in the output.
struct Job {
    const char* name;
    frc_v_settings settings;
};

frc_v_settings settings(std::uint32_t code, std::int32_t width, std::int32_t height,
                        std::int32_t stride, std::int32_t in_num, std::int32_t in_den,
                        std::int32_t out_num, std::int32_t out_den, bool field_doubling) {
    frc_v_settings s{};
    s.in_rate_num = in_num;
    s.in_rate_den = in_den;
    s.out_rate_num = out_num;
    s.out_rate_den = out_den;
    s.field_doubling = field_doubling;
    s.width = width;
    s.height = height;
    s.in_stride = stride;
    s.out_stride = stride;
    s.fourcc = code;
    return s;
}

std::vector<Job> jobs() {
    std::vector<Job> all = {
        {"fd-i420", settings(fourcc("I420"), 64, 48, 64, 25, 1, 0, 0, true)},
        {"fd-yuy2-bff", settings(fourcc("YUY2"), 32, 17, 64, 30000, 1001, 0, 0, true)},
        {"telecine-nv12", settings(fourcc("NV12"), 64, 36, 64, 24000, 1001, 30000, 1001, false)},
        {"down-bgr4", settings(fourcc("BGR4"), 16, 15, 64, 50, 1, 25, 1, false)},
        {"up-i422", settings(fourcc("I422"), 32, 21, 32, 25, 1, 50, 1, false)},
        {"same-rate-gray", settings(fourcc("GRAY"), 40, 9, 40, 25, 1, 25, 1, false)},
    };
    all[1].settings.bottom_field_first = 1;
    all[1].settings.out_bottom_up = 1;
    all[3].settings.in_bottom_up = 1;
    all[4].settings.progressive_input = 1;
    return all;
}

constexpr int kFrames = 48;

// Lets the threads go once all of them have arrived. Not std::latch: the atomic wait behind it in
// the C++ runtime of the Windows cross build (winpthreads, no futex) now and then misses its
// wake-up, and the test hung under Wine about once in a thousand runs.
class StartGate {
  public:
    explicit StartGate(std::size_t threads) : waiting_(threads) {}

    void arrive_and_wait() {
        std::unique_lock lock(mutex_);
        if (--waiting_ == 0) {
            all_arrived_.notify_all();
            return;
        }
        all_arrived_.wait(lock, [this] { return waiting_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable all_arrived_;
    std::size_t waiting_;
};

// What one instance delivers for kFrames tagged frames in time mode 1; with a gate, the frames
// go in once every thread has made its instance.
std::vector<RecordedFrame> convert(const frc_v_settings& s, StartGate* start = nullptr) {
    RecordingStream stream;
    std::unique_ptr<frc_out_video, FreeInstance> instance(FRCOutVideoNew(nullptr, &s));
    const bool ready = instance && FRCOutVideoInit(instance.get(), stream.stream()) == 0;
    if (start != nullptr) start->arrive_and_wait();
    if (!ready) return {};
    const PictureDesc input{s.width, s.height, s.in_stride, s.fourcc, s.in_bottom_up != 0};
    for (std::uint32_t frame = 0; frame < kFrames; ++frame) {
        const std::vector<std::uint8_t> picture = tagged_picture(input, frame);
        frc_frame_times times{0, 0, FRC_TIME_MODE_NONE, 0};
        FRCOutVideoPutFrame(instance.get(), picture.data(),
                            static_cast<std::int32_t>(picture.size()), &times);
    }
    return stream.frames();
}

bool same_frames(const std::vector<RecordedFrame>& a, const std::vector<RecordedFrame>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].picture != b[i].picture || a[i].start != b[i].start || a[i].stop != b[i].stop) {
            return false;
        }
    }
    return true;
}

TEST(InstancesOnThreads, DeliverWhatEachDeliversAlone) {
    const std::vector<Job> all = jobs();
    std::vector<std::vector<RecordedFrame>> alone;
    for (const Job& job : all) {
        alone.push_back(convert(job.settings));
        ASSERT_FALSE(alone.back().empty()) << job.name << " delivered nothing";
    }
    // Each job twice, so that instances with equal settings run side by side as well.
    constexpr int kCopies = 2;
    std::vector<std::vector<RecordedFrame>> together(all.size() * kCopies);
    std::vector<std::thread> threads;
    StartGate start(together.size());
    for (std::size_t i = 0; i < together.size(); ++i) {
        threads.emplace_back(
            [&, i] { together[i] = convert(all[i % all.size()].settings, &start); });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < together.size(); ++i) {
        EXPECT_TRUE(same_frames(together[i], alone[i % all.size()]))
            << all[i % all.size()].name << " (copy " << i / all.size() << ")";
    }
}

}  // namespace
}  // namespace frc::test
