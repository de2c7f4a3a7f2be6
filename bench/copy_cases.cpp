// The copy routines alone, called the way the engines call them, on pictures whose geometry is
// computed once.
#include <memory>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/measure.h"
#include "engines/picture_desc.h"
#include "picture/picture_copy.h"
#include "picture/picture_layout.h"

namespace frc::bench {

std::int32_t default_stride(const BenchFormat& format) {
    PictureLayout layout;
    get_picture_layout(&layout, static_cast<std::uint32_t>(format.width),
                       static_cast<std::uint32_t>(format.height), format.fourcc, 0);
    return layout.stride[0];
}

std::uint32_t frame_bytes(const BenchFormat& format) {
    return picture_size(
        {format.width, format.height, default_stride(format), format.fourcc, false});
}

namespace {

enum class CopyKind { kWhole, kLineDoubled, kWoven };

struct CopyCase {
    const char* name;
    CopyKind kind;
};

constexpr CopyCase kCopyCases[] = {
    {"copy_planes", CopyKind::kWhole},
    {"copy_fields_doubled", CopyKind::kLineDoubled},
    {"copy_fields_woven", CopyKind::kWoven},
};

class CopyWorkload final : public Workload {
  public:
    CopyWorkload(const BenchFormat& format, CopyKind kind) : kind_(kind) {
        geometry_ = picture_geometry(
            {format.width, format.height, default_stride(format), format.fourcc, false});
        for (int i = 0; i < kInputPictures; ++i) {
            sources_.emplace_back(geometry_.size, static_cast<std::uint8_t>(i));
        }
        for (int i = 0; i < kOutputPictures; ++i) outputs_.emplace_back(geometry_.size, 0);
    }

    void run_cycle() override {
        for (int i = 0; i < kInputPictures; ++i) {
            std::uint8_t* dst = outputs_[next_output_].data();
            next_output_ = (next_output_ + 1) % kOutputPictures;
            const std::uint8_t* a = sources_[i].data();
            const std::uint8_t* b = sources_[(i + 1) % kInputPictures].data();
            switch (kind_) {
                case CopyKind::kWhole:
                    copy_planes(dst, geometry_.map, a, geometry_.map);
                    break;
                case CopyKind::kLineDoubled:
                    copy_field_planes(dst, geometry_.map, a, a, geometry_.map, 1, 1);
                    break;
                case CopyKind::kWoven:
                    copy_field_planes(dst, geometry_.map, a, b, geometry_.map, 0, 1);
                    break;
            }
            tally_.frames += 1;
            tally_.bytes += geometry_.size;
        }
    }

    Tally delivered() const override { return tally_; }

    bool is_output(const void* address) const override {
        const auto* p = static_cast<const std::uint8_t*>(address);
        for (const auto& output : outputs_) {
            if (p >= output.data() && p < output.data() + output.size()) return true;
        }
        return false;
    }

  private:
    CopyKind kind_;
    PictureGeometry geometry_{};
    std::vector<std::vector<std::uint8_t>> sources_;
    std::vector<std::vector<std::uint8_t>> outputs_;
    int next_output_ = 0;
    Tally tally_;
};

}  // namespace

void register_copy_cases(const BenchFormat& format) {
    for (const CopyCase& copy : kCopyCases) {
        const std::string name = std::string("copy/") + format.name + "/" + copy.name;
        benchmark::RegisterBenchmark(name.c_str(),
                                     [format, copy](benchmark::State& state) {
                                         CopyWorkload workload(format, copy.kind);
                                         measure(state, workload, kCopyGoal);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace frc::bench
