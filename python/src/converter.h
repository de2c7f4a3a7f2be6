#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/conversion.h"
#include "frontend/counters.h"
#include "frontend/rate.h"
#include "frontend/settings.h"
#include "picture_store.h"

namespace frc::python {

namespace py = pybind11;

// Everything a converter is told, in the shared records: its library settings are made from all
// but the stretch, which says where in the clip the stream lies.
struct ConverterOptions {
    frontend::PictureFormat format;
    frontend::Rate in_rate;
    frontend::Rate out_rate;  // not used with field doubling
    frontend::ConversionFlags flags;
    frontend::Stretch stretch;
};

// frc.Converter: a stream of numpy arrays (or other buffers) converted through the shared
// Conversion, as the frc program converts a file. The library runs without the interpreter's
// lock; its pictures are collected in C++ memory and then handed, uncopied, to the arrays that
// are returned. Calls on one converter from several threads take turns.
class Converter {
  public:
    // A change of the options, made by update() or reset(). It runs without the interpreter's
    // lock: it may touch no Python object.
    using Change = std::function<void(ConverterOptions&)>;

    explicit Converter(const ConverterOptions& options);

    py::list push(const py::buffer& frame, std::optional<std::int64_t> start,
                  std::optional<std::int64_t> stop);
    py::list flush();
    // Apply `change` to the current options, under the converter's lock (so that changes from
    // two threads both take effect): reset() starts a new stream on the changed stretch, update()
    // gives the stream the changed settings.
    void reset(const Change& change);
    void update(const Change& change);
    // The input frames that the stretch needs (frontend::frames_needed): the first, and one
    // after the last where that is known.
    std::pair<std::int64_t, std::optional<std::int64_t>> frames_needed(
        std::optional<std::int64_t> clip_frames) const;
    void close();

    // What the getters read. Kept after close().
    struct State {
        ConverterOptions options;
        std::int32_t frame_size = 0;  // bytes of one input picture
        // The rate of the output: twice the input rate for field doubling.
        frontend::Rate output_rate;
        char interlace = 'p';  // the output's, as frontend::output_interlace gives it
        frontend::Counters counters;
        bool complete = false;  // every output frame of the stretch has been given
    };
    State state() const;

  private:
    // How output arrays are shaped: like an input array, where that has the size of an output
    // picture, otherwise as flat bytes. In C++ terms, so that it can be kept and copied
    // without the interpreter's lock.
    struct ArrayShape {
        std::string format = "B";  // the buffer protocol's element format
        py::ssize_t itemsize = 1;
        std::vector<py::ssize_t> shape;
        std::size_t bytes = 0;
    };

    static ArrayShape shape_of(const py::buffer_info& info);
    frontend::Conversion& conversion();
    const frontend::Conversion& conversion() const;
    // Copy what the getters read from the conversion, the options with the stream's progress or
    // the progress alone (the counters and whether the stretch is complete); called holding
    // mutex_ (or before any other thread can see the converter).
    void publish(const ConverterOptions& options);
    void publish_progress();
    py::list frames_of(std::vector<StoredPicture> pictures, const ArrayShape& shape) const;

    // Under mutex_, which each call holds while it works on the stream, without the
    // interpreter's lock.
    PictureStore store_;
    std::optional<frontend::Conversion> conversion_;
    ArrayShape last_shape_;  // of the last input array: the frames of flush() are shaped so

    // The getters' copy, under a lock of its own: push holds mutex_ while the library works, and
    // a getter waiting for it with the interpreter's lock would stall every Python thread for as
    // long. state_mutex_ is only ever held for a copy, so a getter may wait for it with the
    // interpreter's lock. Written holding both locks; read holding either.
    State state_;
    mutable std::mutex state_mutex_;
    mutable std::mutex mutex_;

    py::object frame_type_;  // frc.Frame; only touched with the interpreter's lock
};

// The library settings of `options` (frames with their own times are re-timed at equal rates,
// as frc re-times those of a timestamps file).
frc_v_settings converter_settings(const ConverterOptions& options);

// The rows that `frc cadence` prints for `frames` input frames of the given rates and flags.
std::vector<frontend::ConvertedFrame> cadence_rows(frontend::Rate in_rate, frontend::Rate out_rate,
                                                   const frontend::ConversionFlags& flags,
                                                   std::int64_t frames);

}  // namespace frc::python
