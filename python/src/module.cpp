#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

#include "arguments.h"
#include "converter.h"
#include "frontend/cadence.h"
#include "frontend/error.h"
#include "frontend/fourcc_names.h"

namespace py = pybind11;

namespace frc::python {

namespace {

// The keyword arguments of Converter and Converter.update; None leaves a setting as it is.
struct OptionValues {
    py::object width, height, format, in_rate, out_rate, progressive, whole_frames,
        keep_field_parity, field_order, field_doubling, in_stride, out_stride, in_bottom_up,
        out_bottom_up;
};

ConverterOptions with_values(ConverterOptions options, const OptionValues& values) {
    const auto set_size = [](const py::object& value, const char* name, std::int32_t* member) {
        if (!value.is_none()) *member = size_argument(value, name);
    };
    const auto set_flag = [](const py::object& value, const char* name, bool* member) {
        if (!value.is_none()) *member = flag_argument(value, name);
    };
    frontend::PictureFormat& format = options.format;
    set_size(values.width, "width", &format.width);
    set_size(values.height, "height", &format.height);
    set_size(values.in_stride, "in_stride", &format.in_stride);
    set_size(values.out_stride, "out_stride", &format.out_stride);
    if (!values.format.is_none()) format.fourcc = fourcc_argument(values.format);
    set_flag(values.in_bottom_up, "in_bottom_up", &format.in_bottom_up);
    set_flag(values.out_bottom_up, "out_bottom_up", &format.out_bottom_up);
    if (!values.in_rate.is_none()) options.in_rate = rate_argument(values.in_rate, "in_rate");
    if (!values.out_rate.is_none()) options.out_rate = rate_argument(values.out_rate, "out_rate");
    frontend::ConversionFlags& flags = options.flags;
    set_flag(values.progressive, "progressive", &flags.progressive);
    set_flag(values.whole_frames, "whole_frames", &flags.whole_frames);
    set_flag(values.keep_field_parity, "keep_field_parity", &flags.keep_field_parity);
    set_flag(values.field_doubling, "field_doubling", &flags.field_doubling);
    if (!values.field_order.is_none()) {
        if (!py::isinstance<py::str>(values.field_order))
            throw py::type_error("field_order is 'tff' or 'bff'");
        flags.bottom_field_first =
            bottom_field_first_argument(values.field_order.cast<std::string>());
    }
    return options;
}

frontend::ConversionFlags cadence_flags(bool progressive, bool whole_frames, bool keep_field_parity,
                                        const std::string& field_order, bool field_doubling) {
    frontend::ConversionFlags flags;
    flags.progressive = progressive;
    flags.whole_frames = whole_frames;
    flags.keep_field_parity = keep_field_parity;
    flags.field_doubling = field_doubling;
    flags.bottom_field_first = bottom_field_first_argument(field_order);
    return flags;
}

py::object fraction_of(frontend::Rate rate) {
    return py::module_::import("fractions").attr("Fraction")(rate.num, rate.den);
}

const char* parity_text(const frontend::FieldSource& field) {
    return field.parity == 0 ? "even" : "odd";
}

std::string field_repr(const frontend::FieldSource& field) {
    return "Field(frame=" + std::to_string(field.frame) + ", parity='" + parity_text(field) + "')";
}

constexpr const char* kModuleDoc = R"(Video frame-rate conversion for numpy arrays.

Converter takes raw pictures (numpy arrays, bytes, memoryview: any C-contiguous buffer) at one
rate and gives back the output frames at another, as numpy arrays with their times in 100 ns
ticks. Frames are repeated, dropped or woven from the fields of two frames; a clip converted here
gives the same frames, byte for byte, as the frc program.)";

constexpr const char* kConverterDoc = R"(A frame-rate conversion of one stream of raw pictures.

width, height: the picture size in pixels. format: the colour format, as frc --fourcc takes it:
its four characters ("I420", " Y10"), its hex value ("0x30323449"), a name from formats()
("RGB32", "V210"), or the int code. in_rate, out_rate: frames per second as a str ("30000/1001",
"25", "29.97", "ntsc", "pal", "film", "ntsc-film"), a fractions.Fraction or an int; out_rate is
not used with field_doubling, whose output rate is twice the input rate.

progressive: fields are always taken from their own line parity. whole_frames (with
progressive): every output frame is one whole input frame. keep_field_parity: woven fields keep
their parity. field_order: "tff" or "bff", the earlier field of the input. field_doubling: each
frame becomes two line-doubled field pictures. in_stride, out_stride: bytes from one line of the
first plane to the next (None: the format's own). in_bottom_up, out_bottom_up: pictures stored
last line first.

Raises frc.Error (a ValueError) for settings the library cannot use. Usable as a context
manager, which closes the converter at the end of the block.)";

constexpr const char* kPushDoc =
    R"(Converts the next input frame; returns the output frames it completed.

frame: a C-contiguous buffer (numpy array, bytes, memoryview) of at least one picture; its bytes
are the picture, whatever its element type. A non-contiguous array is refused: pass
numpy.ascontiguousarray(frame). start, stop: the frame's times in 100 ns ticks from the start of
the stream; with neither, the converter times the frames at in_rate; with start alone the frame
lasts one frame at in_rate. Frames with their own times come out at the constant output rate,
also when the two rates are equal.

Each output frame is a Frame: a numpy array of the output picture, shaped and typed as the input
array was when that holds exactly one output picture, otherwise flat uint8 bytes; with index,
start, stop (ticks), time (seconds), even and odd (the input Field of its even and odd lines)
and whole. The interpreter lock is released while the library works.

Raises frc.Error for a frame smaller than a picture, times out of range or a frame the library
refuses; the converter then stands as before the call.)";

constexpr const char* kFlushDoc = R"(Ends the stream; returns the output frames still due.

Every output frame that starts before the end of the last input frame is given, as frc does at
the end of a file: 240 frames of 23.976 give 300 frames of 29.97. After flush the converter takes
no frames until reset().)";

constexpr const char* kUpdateDoc =
    R"(New settings for the frames to come; the stream's time goes on.

Takes the keyword arguments of Converter; those not given keep their values. Raises frc.Error
when the library refuses the new settings, which leaves the old ones in force.)";

}  // namespace

}  // namespace frc::python

PYBIND11_MODULE(_frc, m) {
    using namespace frc::python;
    namespace frontend = frc::frontend;
    m.doc() = kModuleDoc;
    m.attr("__version__") = FRC_VERSION_TEXT;

    py::register_exception<frontend::Error>(m, "Error", PyExc_ValueError);
    m.attr("Error").attr("__doc__") =
        "Settings, a frame or times that the converter cannot take; the message says why (the "
        "library's own words where it gave any).";

    py::class_<frontend::FieldSource>(m, "Field",
                                      "One field of an input frame: its even lines (the top field) "
                                      "or its odd lines. frame is -1 for lines of no input frame.")
        .def_readonly("frame", &frontend::FieldSource::frame,
                      "The input frame's number in the stream.")
        .def_property_readonly("parity", &parity_text, "'even' or 'odd': the field's lines.")
        .def("__str__", &frontend::field_text)
        .def("__repr__", &field_repr)
        .def(py::self == py::self)
        .def("__hash__", [](const frontend::FieldSource& field) {
            return py::hash(py::make_tuple(field.frame, field.parity));
        });

    py::class_<frontend::ConvertedFrame>(
        m, "CadenceRow", "One output frame of frc.cadence(): what frc cadence prints.")
        .def_readonly("index", &frontend::ConvertedFrame::index, "The output frame's number.")
        .def_readonly("start", &frontend::ConvertedFrame::start, "Its start, in 100 ns ticks.")
        .def_readonly("stop", &frontend::ConvertedFrame::stop, "Its stop, in 100 ns ticks.")
        .def_property_readonly(
            "even", [](const frontend::ConvertedFrame& row) { return row.origin.even; },
            "The input field of its even lines.")
        .def_property_readonly(
            "odd", [](const frontend::ConvertedFrame& row) { return row.origin.odd; },
            "The input field of its odd lines.")
        .def_property_readonly(
            "whole", [](const frontend::ConvertedFrame& row) { return row.origin.whole(); },
            "True for a whole input frame, False for a frame woven from two fields.")
        .def("__repr__", [](const frontend::ConvertedFrame& row) {
            return "CadenceRow(index=" + std::to_string(row.index) +
                   ", start=" + std::to_string(row.start) + ", stop=" + std::to_string(row.stop) +
                   ", even=" + field_repr(row.origin.even) + ", odd=" + field_repr(row.origin.odd) +
                   ", whole=" + (row.origin.whole() ? "True" : "False") + ")";
        });

    using frontend::FormatDescription;
    py::class_<FormatDescription>(m, "Format", "One colour format of the table.")
        .def_readonly("code", &FormatDescription::code,
                      "The code as the format argument takes it: four characters, or 0x hex.")
        .def_readonly("fourcc", &FormatDescription::fourcc, "The code as an int.")
        .def_readonly("name", &FormatDescription::name, "The format's name.")
        .def_readonly("second_name", &FormatDescription::second_name, "Its second name, or None.")
        .def_readonly("bits", &FormatDescription::bits, "Bits per sample.")
        .def_readonly("chroma", &FormatDescription::chroma,
                      "The chroma subsampling: 'grey', '4:2:0', '4:2:2', '4:4:4', ...")
        .def_readonly("width_multiple", &FormatDescription::width_multiple,
                      "The picture width must be a multiple of this.")
        .def("__repr__", [](const FormatDescription& format) {
            return "Format(code='" + format.code + "', name='" + format.name +
                   "', bits=" + std::to_string(format.bits) + ", chroma='" + format.chroma + "')";
        });

    m.def("formats", &frontend::format_descriptions,
          "The colour format table, in stored order: what frc formats prints.");

    m.def(
        "cadence",
        [](const py::object& in_rate, const py::object& out_rate, std::int64_t frames,
           bool progressive, bool whole_frames, bool keep_field_parity,
           const std::string& field_order, bool field_doubling) {
            return cadence_rows(rate_argument(in_rate, "in_rate"),
                                rate_argument(out_rate, "out_rate"),
                                cadence_flags(progressive, whole_frames, keep_field_parity,
                                              field_order, field_doubling),
                                frames);
        },
        py::arg("in_rate"), py::arg("out_rate"), py::arg("frames") = 10, py::kw_only(),
        py::arg("progressive") = false, py::arg("whole_frames") = false,
        py::arg("keep_field_parity") = false, py::arg("field_order") = "tff",
        py::arg("field_doubling") = false,
        "Which input frame and field serve the even and the odd lines of every output frame of "
        "`frames` input frames, found without any video, as frc cadence shows it. The flags are "
        "those of Converter; out_rate is not used with field_doubling.");

    py::class_<Converter>(m, "Converter", kConverterDoc)
        .def(py::init([](const py::object& width, const py::object& height,
                         const py::object& format, const py::object& in_rate,
                         const py::object& out_rate, const py::object& progressive,
                         const py::object& whole_frames, const py::object& keep_field_parity,
                         const py::object& field_order, const py::object& field_doubling,
                         const py::object& in_stride, const py::object& out_stride,
                         const py::object& in_bottom_up, const py::object& out_bottom_up) {
                 if (width.is_none() || height.is_none())
                     throw py::type_error("width and height are required");
                 const OptionValues values{
                     width,        height,         format,       in_rate,
                     out_rate,     progressive,    whole_frames, keep_field_parity,
                     field_order,  field_doubling, in_stride,    out_stride,
                     in_bottom_up, out_bottom_up};
                 return std::make_unique<Converter>(with_values({}, values));
             }),
             py::arg("width"), py::arg("height"), py::arg("format") = "I420",
             py::arg("in_rate") = "24000/1001", py::arg("out_rate") = "30000/1001", py::kw_only(),
             py::arg("progressive") = false, py::arg("whole_frames") = false,
             py::arg("keep_field_parity") = false, py::arg("field_order") = "tff",
             py::arg("field_doubling") = false, py::arg("in_stride") = py::none(),
             py::arg("out_stride") = py::none(), py::arg("in_bottom_up") = false,
             py::arg("out_bottom_up") = false)
        .def("push", &Converter::push, py::arg("frame"), py::arg("start") = py::none(),
             py::arg("stop") = py::none(), kPushDoc)
        .def("flush", &Converter::flush, kFlushDoc)
        .def("reset", &Converter::reset,
             "Starts a new stream (after a seek): times begin again at 0, nothing of the old "
             "stream shows in the new one, and the counters start from 0.")
        .def(
            "update",
            [](Converter& self, const py::object& width, const py::object& height,
               const py::object& format, const py::object& in_rate, const py::object& out_rate,
               const py::object& progressive, const py::object& whole_frames,
               const py::object& keep_field_parity, const py::object& field_order,
               const py::object& field_doubling, const py::object& in_stride,
               const py::object& out_stride, const py::object& in_bottom_up,
               const py::object& out_bottom_up) {
                const OptionValues values{
                    width,        height,         format,       in_rate,
                    out_rate,     progressive,    whole_frames, keep_field_parity,
                    field_order,  field_doubling, in_stride,    out_stride,
                    in_bottom_up, out_bottom_up};
                self.update(with_values(self.options(), values));
            },
            py::kw_only(), py::arg("width") = py::none(), py::arg("height") = py::none(),
            py::arg("format") = py::none(), py::arg("in_rate") = py::none(),
            py::arg("out_rate") = py::none(), py::arg("progressive") = py::none(),
            py::arg("whole_frames") = py::none(), py::arg("keep_field_parity") = py::none(),
            py::arg("field_order") = py::none(), py::arg("field_doubling") = py::none(),
            py::arg("in_stride") = py::none(), py::arg("out_stride") = py::none(),
            py::arg("in_bottom_up") = py::none(), py::arg("out_bottom_up") = py::none(), kUpdateDoc)
        .def("close", &Converter::close,
             "Frees the library's instances; the converter takes no more calls but its counters.")
        .def("__enter__", [](py::object self) { return self; })
        .def(
            "__exit__",
            [](Converter& self, const py::object&, const py::object&, const py::object&) {
                self.close();
            },
            py::arg("exc_type"), py::arg("exc_value"), py::arg("traceback"))
        .def_property_readonly("frame_size", &Converter::frame_size, "Bytes of one input picture.")
        .def_property_readonly(
            "in_rate", [](const Converter& self) { return fraction_of(self.input_rate()); },
            "The input rate, as a fractions.Fraction.")
        .def_property_readonly(
            "out_rate", [](const Converter& self) { return fraction_of(self.output_rate()); },
            "The output rate, as a fractions.Fraction: twice the input rate for field doubling.")
        .def_property_readonly(
            "frames_in", [](const Converter& self) { return self.counters().in; },
            "Input frames taken in this stream.")
        .def_property_readonly(
            "frames_out", [](const Converter& self) { return self.counters().out; },
            "Output frames given in this stream.")
        .def_property_readonly(
            "whole", [](const Converter& self) { return self.counters().whole; },
            "Output frames that are one whole input frame.")
        .def_property_readonly(
            "woven", [](const Converter& self) { return self.counters().woven; },
            "Output frames woven from the fields of two input frames.")
        .def_property_readonly(
            "dropped", [](const Converter& self) { return self.counters().dropped; },
            "Input frames that no output frame shows.")
        .def("__repr__", [](const Converter& self) {
            const ConverterOptions options = self.options();
            return "Converter(" + std::to_string(options.format.width) + "x" +
                   std::to_string(options.format.height) + " " +
                   frontend::fourcc_text(options.format.fourcc) + ", " +
                   frontend::format_rate(options.in_rate) + " -> " +
                   (options.flags.field_doubling ? "field doubling"
                                                 : frontend::format_rate(options.out_rate)) +
                   ")";
        });
}
