#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "frontend/conversion.h"
#include "frontend/counters.h"
#include "frontend/rate.h"
#include "frontend/settings.h"
#include "picture_store.h"

namespace frc::python {

namespace py = pybind11;

// Everything a converter is told, from which its library settings are made.
struct ConverterOptions {
    frontend::PictureFormat format;
    frontend::Rate in_rate;
    frontend::Rate out_rate;  // not used with field doubling
    frontend::ConversionFlags flags;
};

// frc.Converter: a stream of numpy arrays (or other buffers) converted through the shared
// Conversion, as the frc program converts a file. The library runs without the interpreter's
// lock; its pictures are collected in C++ memory and then handed, uncopied, to the arrays that
// are returned. Calls on one converter from several threads take turns.
class Converter {
  public:
    explicit Converter(const ConverterOptions& options);

    py::list push(const py::buffer& frame, const py::object& start, const py::object& stop);
    py::list flush();
    void reset();
    void update(const ConverterOptions& options);
    void close();

    ConverterOptions options() const;
    std::int32_t frame_size() const;
    // The rates of the library's settings: the output rate is twice the input rate for field
    // doubling.
    frontend::Rate input_rate() const;
    frontend::Rate output_rate() const;
    frontend::Counters counters() const;

  private:
    // How the output arrays are shaped: like the last input array, where that has the size of
    // an output picture, otherwise as flat bytes.
    struct ArrayShape {
        py::dtype dtype = py::dtype::of<std::uint8_t>();
        std::vector<py::ssize_t> shape;
        std::size_t bytes = 0;
    };

    frontend::Conversion& conversion();
    py::list frames_of(std::vector<StoredPicture> pictures) const;

    ConverterOptions options_;
    std::int32_t frame_size_;
    PictureStore store_;
    std::optional<frontend::Conversion> conversion_;
    frontend::Counters counters_;  // as the conversion last had them; kept after close()
    ArrayShape shape_;
    py::object frame_type_;
    mutable std::mutex mutex_;
};

// The library settings of `options` (frames with their own times are re-timed at equal rates,
// as frc re-times those of a timestamps file) and the byte size of one input picture.
frc_v_settings converter_settings(const ConverterOptions& options);
std::int32_t input_frame_size(const ConverterOptions& options);

// The rows that `frc cadence` prints for `frames` input frames of the given rates and flags.
std::vector<frontend::ConvertedFrame> cadence_rows(frontend::Rate in_rate, frontend::Rate out_rate,
                                                   const frontend::ConversionFlags& flags,
                                                   std::int64_t frames);

}  // namespace frc::python
