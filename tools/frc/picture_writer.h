#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "frc/byte_output.h"
#include "frontend/conversion.h"

namespace frc::tool {

// Writes output pictures into the output buffer, each behind a fixed frame header ("FRAME\n"
// for YUV4MPEG2, nothing for raw). The library writes each picture in place; keep() makes the
// last one part of the output, and a picture that is not kept is overwritten by the next.
class PictureWriter final : public frontend::PictureOutput {
  public:
    PictureWriter(ByteOutput& output, std::string frame_header);
    std::uint8_t* acquire(std::uint32_t size) noexcept override;
    void keep(const frontend::ConvertedFrame& frame) override;
    void rethrow_failure() override;

  private:
    ByteOutput& output_;
    std::string frame_header_;
    std::size_t reserved_ = 0;
    std::exception_ptr failure_;
};

}  // namespace frc::tool
