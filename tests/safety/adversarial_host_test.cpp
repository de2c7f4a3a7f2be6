// A host that leaves the library no slack: input pictures of exactly one picture's bytes against
// an inaccessible page (first after their end, then before their start), output buffers of
// exactly the requested size between guard bytes that are checked after every frame, and a
// stream that refuses some buffers. Every layout family, each line order on each side, heights
// that give odd line counts, with every engine and flag.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bk_trans_video_framerate.h"
#include "engines/picture_desc.h"
#include "picture/fourcc_info.h"
#include "picture/picture_layout.h"
#include "tests/safety/guarded_memory.h"
#include "tests/support/tagged_picture.h"

namespace frc::test {
namespace {

// A host stream that hands out every buffer between two runs of guard bytes and keeps it until
// the test has checked the guards, after each frame. Every fourth request is refused.
class GuardedStream {
  public:
    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xC3;
    static constexpr std::size_t kRefusalPeriod = 4;

    explicit GuardedStream(std::uint32_t picture_size) : picture_size_(picture_size) {
        record_.stream = {};
        record_.stream.get_buffer = &get_buffer;
        record_.stream.commit_buffer = &commit_buffer;
        record_.stream.send_info = &send_info;
        record_.owner = this;
    }

    frc_out_stream* stream() { return &record_.stream; }
    std::size_t committed() const { return committed_; }

    // Whether every buffer handed out since the last check kept its guards and came with the
    // right size; the buffers are released.
    testing::AssertionResult check_and_release() {
        std::string problems = problems_;
        for (const auto& buffer : buffers_) {
            const std::uint8_t* all = buffer.bytes.get();
            for (std::size_t i = 0; i < kGuard; ++i) {
                if (all[i] != kGuardByte) {
                    problems += "a byte written " + std::to_string(kGuard - i) +
                                " before an output buffer; ";
                    break;
                }
            }
            for (std::size_t i = 0; i < kGuard; ++i) {
                if (all[kGuard + buffer.size + i] != kGuardByte) {
                    problems += "a byte written " + std::to_string(i) +
                                " after the end of an output buffer; ";
                    break;
                }
            }
        }
        buffers_.clear();
        problems_.clear();
        if (problems.empty()) return testing::AssertionSuccess();
        return testing::AssertionFailure() << problems;
    }

  private:
    struct Record {
        frc_out_stream stream;  // first, so the stream pointer leads back here
        GuardedStream* owner;
    };
    struct Buffer {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size;
    };

    static GuardedStream& owner_of(frc_out_stream* stream) {
        return *reinterpret_cast<Record*>(stream)->owner;
    }

    static void* FRC_CALL get_buffer(frc_out_stream* stream, std::uint32_t size) {
        GuardedStream& self = owner_of(stream);
        if (size != self.picture_size_) self.problems_ += "a buffer of another size; ";
        if (++self.requests_ % kRefusalPeriod == 0) return nullptr;
        Buffer buffer{std::make_unique<std::uint8_t[]>(size + 2 * kGuard), size};
        std::memset(buffer.bytes.get(), kGuardByte, size + 2 * kGuard);
        std::uint8_t* inside = buffer.bytes.get() + kGuard;
        self.buffers_.push_back(std::move(buffer));
        return inside;
    }

    static std::int32_t FRC_CALL commit_buffer(frc_out_stream* stream, std::uint32_t size) {
        GuardedStream& self = owner_of(stream);
        if (size != self.picture_size_) self.problems_ += "a commit of another size; ";
        ++self.committed_;
        return 0;
    }

    static std::int32_t FRC_CALL send_info(frc_out_stream*, std::int64_t, std::uint32_t, void*,
                                           std::uint32_t) {
        return 0;
    }

    Record record_;
    std::uint32_t picture_size_;
    std::size_t requests_ = 0;
    std::size_t committed_ = 0;
    std::vector<Buffer> buffers_;
    std::string problems_;
};

// One format of every layout family of the table, the first in stored order.
std::vector<std::uint32_t> one_format_per_family() {
    std::vector<std::uint32_t> codes;
    std::map<PictureFamily, bool> seen;
    for (const FourccInfo& row : fourcc_table()) {
        const PictureFamily family = find_fourcc_entry(row.fourcc).family;
        if (!seen[family]) codes.push_back(row.fourcc);
        seen[family] = true;
    }
    return codes;
}

// The smallest height above 4 that gives some plane an odd line count: 7 where the format takes
// any height, else 6 (chroma planes of 3 lines) or 12 (quartered chroma of 3 lines).
std::int32_t odd_height(std::uint32_t code) {
    switch (find_fourcc_info(code)->subsampling) {
        case kChroma420:
        case kChroma410:
            return 6;
        case kChromaQuarter:
            return 12;
        default:
            return 7;
    }
}

constexpr std::int32_t kWidth = 48;  // a multiple of every format's width alignment

enum class Times {
    kRunning,  // time mode 1 throughout
    kGiven,    // time mode 0, contiguous frames of 40 ms
    kJumps,    // time mode 2 with a jump ahead, then a frame back in time, then mode 1
};

struct Conversion {
    const char* name;
    bool field_doubling;
    std::int32_t in_num, in_den, out_num, out_den;
    bool progressive, whole_frames, keep_field_parity, bottom_field_first;
    Times times;
};

const Conversion kConversions[] = {
    {"FieldDoubling", true, 25, 1, 0, 0, false, false, false, false, Times::kRunning},
    {"FieldDoublingBottomFirst", true, 30000, 1001, 0, 0, false, false, false, true, Times::kJumps},
    {"Up25To50", false, 25, 1, 50, 1, false, false, false, false, Times::kRunning},
    {"Down50To25", false, 50, 1, 25, 1, false, false, false, false, Times::kRunning},
    {"Telecine", false, 24000, 1001, 30000, 1001, false, false, false, false, Times::kRunning},
    {"TelecineProgressive", false, 24000, 1001, 30000, 1001, true, false, false, false,
     Times::kRunning},
    {"TelecineWholeFrames", false, 24000, 1001, 30000, 1001, true, true, false, false,
     Times::kRunning},
    {"TelecineKeepParity", false, 24000, 1001, 30000, 1001, false, false, true, false,
     Times::kRunning},
    {"TelecineBottomFirst", false, 24000, 1001, 30000, 1001, false, false, false, true,
     Times::kRunning},
    {"PassThrough", false, 25, 1, 25, 1, false, false, false, false, Times::kGiven},
    {"EqualRatesWithJumps", false, 25, 1, 25, 1, false, false, false, false, Times::kJumps},
    {"Slow2997To25WithJumps", false, 30000, 1001, 25, 1, false, false, false, true, Times::kJumps},
};

void PrintTo(const Conversion& c, std::ostream* os) {
    *os << c.name;
}

// The frames of a run, as (start, stop, mode).
std::vector<frc_frame_times> frame_times_of(Times times) {
    std::vector<frc_frame_times> frames;
    switch (times) {
        case Times::kRunning:
            for (int i = 0; i < 10; ++i) frames.push_back({0, 0, FRC_TIME_MODE_NONE, 0});
            break;
        case Times::kGiven:
            for (std::int64_t i = 0; i < 6; ++i) {
                frames.push_back({i * 400000, (i + 1) * 400000, FRC_TIME_MODE_BOTH, 0});
            }
            break;
        case Times::kJumps:
            for (std::int64_t start : {10000000, 10400000, 12000000, 12400000}) {
                frames.push_back({start, 0, FRC_TIME_MODE_START, 0});
            }
            frames.push_back({11000000, 11400000, FRC_TIME_MODE_BOTH, 0});
            frames.push_back({0, 0, FRC_TIME_MODE_NONE, 0});
            frames.push_back({0, 0, FRC_TIME_MODE_NONE, 0});
            break;
    }
    return frames;
}

frc_v_settings settings_of(const Conversion& c, std::uint32_t code, bool in_bottom_up,
                           bool out_bottom_up) {
    frc_v_settings s{};
    s.in_rate_num = c.in_num;
    s.in_rate_den = c.in_den;
    s.out_rate_num = c.out_num;
    s.out_rate_den = c.out_den;
    s.progressive_input = c.progressive;
    s.whole_frames = c.whole_frames;
    s.bottom_field_first = c.bottom_field_first;
    s.field_doubling = c.field_doubling;
    s.keep_field_parity = c.keep_field_parity;
    s.width = kWidth;
    s.height = odd_height(code);
    s.fourcc = code;
    s.in_bottom_up = in_bottom_up;
    s.out_bottom_up = out_bottom_up;
    // The input at the format's own line length, the output with padding on every line.
    PictureLayout layout;
    EXPECT_EQ(get_picture_layout(&layout, kWidth, static_cast<std::uint32_t>(s.height), code, 0),
              0);
    s.in_stride = layout.stride[0];
    s.out_stride = layout.stride[0] + kWidth;
    return s;
}

struct FreeInstance {
    void operator()(frc_out_video* instance) const { FRCOutVideoFree(instance); }
};

using Case = std::tuple<std::uint32_t, Conversion>;

class AdversarialHost : public testing::TestWithParam<Case> {};

TEST_P(AdversarialHost, StaysInsideEveryBuffer) {
    const auto& [code, conversion] = GetParam();
    for (const bool in_bottom_up : {false, true}) {
        for (const bool out_bottom_up : {false, true}) {
            for (const auto side :
                 {PageGuardedBlock::Guarded::kAfterEnd, PageGuardedBlock::Guarded::kBeforeStart}) {
                SCOPED_TRACE(testing::Message()
                             << "input " << (in_bottom_up ? "bottom-up" : "top-down") << ", output "
                             << (out_bottom_up ? "bottom-up" : "top-down") << ", input guarded "
                             << (side == PageGuardedBlock::Guarded::kAfterEnd
                                     ? "after its end"
                                     : "before its start"));
                const frc_v_settings s = settings_of(conversion, code, in_bottom_up, out_bottom_up);
                const PictureDesc input{s.width, s.height, s.in_stride, s.fourcc, in_bottom_up};
                const PictureDesc output{s.width, s.height, s.out_stride, s.fourcc, out_bottom_up};
                GuardedStream stream(picture_size(output));
                std::unique_ptr<frc_out_video, FreeInstance> instance(FRCOutVideoNew(nullptr, &s));
                ASSERT_NE(instance, nullptr);
                ASSERT_EQ(FRCOutVideoInit(instance.get(), stream.stream()), 0);

                std::uint32_t frame = 0;
                for (frc_frame_times times : frame_times_of(conversion.times)) {
                    const std::vector<std::uint8_t> picture = tagged_picture(input, frame++);
                    PageGuardedBlock block(picture.size(), side);
                    std::memcpy(block.data(), picture.data(), picture.size());
                    const std::int32_t result =
                        FRCOutVideoPutFrame(instance.get(), block.data(),
                                            static_cast<std::int32_t>(block.size()), &times);
                    // 1 only when a refused buffer was refused again on its retry.
                    EXPECT_TRUE(result == 0 || (result == 1 && !conversion.field_doubling));
                    ASSERT_TRUE(stream.check_and_release()) << "after input frame " << frame;
                }
                EXPECT_GT(stream.committed(), 0u);
            }
        }
    }
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
    const auto& [code, conversion] = info.param;
    return std::string(find_fourcc_info(code)->name) + "_" + conversion.name;
}

INSTANTIATE_TEST_SUITE_P(FamiliesAndEngines, AdversarialHost,
                         testing::Combine(testing::ValuesIn(one_format_per_family()),
                                          testing::ValuesIn(kConversions)),
                         case_name);

}  // namespace
}  // namespace frc::test
