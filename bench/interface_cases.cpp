// Whole conversions through the six public functions, as a host drives them.
#include <memory>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/measure.h"
#include "bk_trans_video_framerate.h"

namespace frc::bench {

namespace {

// A host stream that hands out its output pictures in turn and counts what it receives.
class HostStream {
  public:
    HostStream() {
        record_.stream.get_buffer = &get_buffer;
        record_.stream.commit_buffer = &commit_buffer;
        record_.stream.send_info = &send_info;
        record_.owner = this;
        buffers_.resize(kOutputPictures);
    }
    HostStream(const HostStream&) = delete;
    HostStream& operator=(const HostStream&) = delete;

    frc_out_stream* stream() { return &record_.stream; }
    Tally delivered() const { return tally_; }

    bool is_output(const void* address) const {
        const auto* p = static_cast<const std::uint8_t*>(address);
        for (const auto& buffer : buffers_) {
            if (p >= buffer.data() && p < buffer.data() + buffer.size()) return true;
        }
        return false;
    }

  private:
    struct Record {
        frc_out_stream stream;  // first, so the stream pointer leads back here
        HostStream* owner;
    };
    static HostStream& owner_of(frc_out_stream* stream) {
        return *reinterpret_cast<Record*>(stream)->owner;
    }

    static void* FRC_CALL get_buffer(frc_out_stream* stream, std::uint32_t size) {
        HostStream& self = owner_of(stream);
        std::vector<std::uint8_t>& buffer = self.buffers_[self.next_];
        self.next_ = (self.next_ + 1) % kOutputPictures;
        // Only the first cycles, which are not timed, make the buffers.
        if (buffer.size() < size) buffer.assign(size, 0);
        return buffer.data();
    }
    static std::int32_t FRC_CALL commit_buffer(frc_out_stream* stream, std::uint32_t size) {
        owner_of(stream).tally_.bytes += size;
        return 0;
    }
    static std::int32_t FRC_CALL send_info(frc_out_stream* stream, std::int64_t, std::uint32_t id,
                                           void*, std::uint32_t) {
        if (id == FRC_INFO_FRAME_END) owner_of(stream).tally_.frames += 1;
        return 0;
    }

    Record record_{};
    std::vector<std::vector<std::uint8_t>> buffers_;
    int next_ = 0;
    Tally tally_;
};

struct Conversion {
    const char* name;
    std::int32_t in_rate_num, in_rate_den, out_rate_num, out_rate_den;
    bool progressive_input;
    bool field_doubling;
    bool out_bottom_up;
    bool host_times;  // the host gives both times (pass-through needs them)
    Goal goal;
};

constexpr Conversion kConversions[] = {
    {"24to30_woven", 24000, 1001, 30000, 1001, false, false, false, false, kConversionGoal},
    {"30to25_progressive", 30000, 1001, 25, 1, true, false, false, false, kConversionGoal},
    {"50to25", 50, 1, 25, 1, false, false, false, false, kConversionGoal},
    {"25to50", 25, 1, 50, 1, false, false, false, false, kConversionGoal},
    {"passthrough", 25, 1, 25, 1, false, false, false, true, kCopyGoal},
    {"field_doubling", 25, 1, 25, 1, false, true, false, false, kCopyGoal},
    {"passthrough_bottom_up_out", 25, 1, 25, 1, false, false, true, true, kCopyGoal},
};

// Input frames per cycle: about a second of input.
constexpr int kCycleFrames = 24;

class ConversionWorkload final : public Workload {
  public:
    ConversionWorkload(const BenchFormat& format, const Conversion& conversion)
        : conversion_(conversion) {
        const std::uint32_t bytes = frame_bytes(format);
        frame_size_ = static_cast<std::int32_t>(bytes);
        for (int i = 0; i < kInputPictures; ++i) {
            inputs_.emplace_back(bytes, static_cast<std::uint8_t>(i));
        }
        frc_v_settings settings{};
        settings.in_rate_num = conversion.in_rate_num;
        settings.in_rate_den = conversion.in_rate_den;
        settings.out_rate_num = conversion.out_rate_num;
        settings.out_rate_den = conversion.out_rate_den;
        settings.progressive_input = conversion.progressive_input;
        settings.field_doubling = conversion.field_doubling;
        settings.width = format.width;
        settings.height = format.height;
        settings.in_stride = default_stride(format);
        settings.out_stride = settings.in_stride;
        settings.fourcc = format.fourcc;
        settings.out_bottom_up = conversion.out_bottom_up;
        instance_.reset(FRCOutVideoNew(nullptr, &settings));
        if (instance_) FRCOutVideoInit(instance_.get(), stream_.stream());
        duration_ =
            std::int64_t{FRC_TICKS_PER_SECOND} * conversion.in_rate_den / conversion.in_rate_num;
    }

    bool ready() const { return instance_ != nullptr; }

    void run_cycle() override {
        for (int i = 0; i < kCycleFrames; ++i) {
            frc_frame_times times{};
            if (conversion_.host_times) {
                times.start = frame_ * duration_;
                times.stop = times.start + duration_;
                times.time_mode = FRC_TIME_MODE_BOTH;
            } else {
                times.time_mode = FRC_TIME_MODE_NONE;
            }
            FRCOutVideoPutFrame(instance_.get(), inputs_[frame_ % kInputPictures].data(),
                                frame_size_, &times);
            ++frame_;
        }
    }

    Tally delivered() const override { return stream_.delivered(); }
    bool is_output(const void* address) const override { return stream_.is_output(address); }

  private:
    struct Free {
        void operator()(frc_out_video* instance) const { FRCOutVideoFree(instance); }
    };

    Conversion conversion_;
    std::vector<std::vector<std::uint8_t>> inputs_;
    std::int32_t frame_size_ = 0;
    HostStream stream_;
    std::unique_ptr<frc_out_video, Free> instance_;
    std::int64_t duration_ = 0;
    std::int64_t frame_ = 0;
};

}  // namespace

void register_interface_cases(const BenchFormat& format) {
    for (const Conversion& conversion : kConversions) {
        const std::string name = std::string("api/") + format.name + "/" + conversion.name;
        benchmark::RegisterBenchmark(name.c_str(),
                                     [format, conversion](benchmark::State& state) {
                                         ConversionWorkload workload(format, conversion);
                                         if (!workload.ready()) {
                                             state.SkipWithError("the settings were refused");
                                             return;
                                         }
                                         measure(state, workload, conversion.goal);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace frc::bench
