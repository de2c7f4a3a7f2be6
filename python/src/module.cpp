/*
 * Defines the Python extension module _frc: its exception, a few read-only value classes, the
 * functions that need no pictures, and the Converter class. The argument types and lambdas turn
 * Python values into plain C++ records, and the work is done in the frontend or in Converter. A
 * frontend::Error thrown on the way reaches Python as frc.Error. Converter's constructor, update()
 * and reset() get their arguments from one table, while push(), frames_needed() and cadence()
 * declare theirs by hand. The getters read a copied state, so they do not wait for the library's
 * work and still answer after close().
 */
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

#include "arguments.h"
#include "converter.h"
#include "converter_arguments.h"
#include "frontend/error.h"
#include "frontend/fourcc_names.h"
#include "frontend/tracer.h"

namespace py = pybind11;

namespace frc::python {

namespace {

const char* parity_text(const frontend::FieldSource& field) {
    return field.parity == 0 ? "even" : "odd";
}

// The output's interlacing, as frontend::output_interlace writes it, in the module's words.
const char* interlace_text(char interlace) {
    return interlace == 'p' ? "progressive" : interlace == 'b' ? "bff" : "tff";
}

std::string field_repr(const frontend::FieldSource& field) {
    return "Field(frame=" + std::to_string(field.frame) + ", parity='" + parity_text(field) + "')";
}

constexpr const char* kModuleDoc = R"(Video frame-rate conversion for numpy arrays.

Converter takes raw pictures (numpy arrays, bytes, memoryview: any C-contiguous buffer) at one
rate and gives back the output frames at another, as numpy arrays with their times in 100 ns
ticks. Frames are repeated, dropped or woven from the fields of two frames; a clip converted here
gives the same frames, byte for byte, as the frc program.)";

// The arguments are described by hand here, while the binding is made from the table in
// converter_arguments.h: a Setting added or renamed there has to be carried over. The stretch is
// half-open, so an end equal to start is accepted and has no room for an output frame.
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

first_frame, start, end: the stream's place in the clip. The first frame pushed without times is
frame first_frame of the clip (frames count from 0 at the clip's time 0), and only the output
frames whose start lies in [start, end) (100 ns ticks on the clip's timeline; end None: to the
end of the clip) are given: exactly those of a conversion of the whole clip, pictures, indices and
times. frames_needed() says which input frames that takes.

Raises frc.Error (a ValueError) for settings the library cannot use, TypeError for an argument
of the wrong type (a bool or a float where an int is meant, a float for a rate). Usable as a
context manager, which closes the converter at the end of the block.)";

// Converter::frames_of() sets the listed attributes except time, which has to come from the Frame
// class itself. Giving stop without start raises frc.Error.
constexpr const char* kPushDoc =
    R"(Converts the next input frame; returns the output frames it completed.

frame: a C-contiguous buffer (numpy array, bytes, memoryview) of at least one picture; its bytes
are the picture, whatever its element type. A non-contiguous array is refused: pass
numpy.ascontiguousarray(frame). start, stop: the frame's times in 100 ns ticks on the clip's
timeline; with neither, the frame is the next of the clip at in_rate (the first is first_frame),
timed on that grid; with start alone the frame lasts one frame at in_rate. Frames with their own
times come out at the constant output rate, also when the two rates are equal; a frame that
starts before the end of the frame before starts at that end, and one that then has no time left
is taken but shows in no output frame, so output times never go back.

Each output frame is a Frame: a numpy array of the output picture, shaped and typed as the input
array was when that holds exactly one output picture, otherwise flat uint8 bytes; with index (its
number in a conversion of the whole clip), start, stop (ticks on the clip's timeline), time (seconds), even and odd (the input Field of its even and odd lines),
whole (one whole input frame) and kind ("whole", "woven" from the fields of two input frames, or
"field": one field of one frame). The interpreter lock is released while the library works.

Raises frc.Error for a frame smaller than a picture, times out of range or a frame the library
refuses; the converter then stands as before the call.)";

constexpr const char* kFlushDoc = R"(Ends the stream; returns the output frames still due.

Every output frame that starts before the end of the last input frame is given, as frc does at
the end of a file: 240 frames of 23.976 give 300 frames of 29.97; they are shaped as the last
input array was. After flush the converter takes no frames until reset().)";

// None means "keep", so it does not bring back a default: once in_stride or out_stride has been
// given a number, passing None does not return it to the format's own.
constexpr const char* kUpdateDoc =
    R"(New settings for the frames to come; the stream's time goes on.

Takes the keyword arguments of Converter but the stretch's; those not given (or None) keep their
values. Settings equal to those in force change nothing; others take effect from the next output
frame. Raises frc.Error when the library refuses the new settings and TypeError for a value of
the wrong type; either leaves the conversion exactly as it was.)";

// None keeps the old value here too: after a stream with an end, reset(first_frame=100) still has
// that end, and passing end=None does not remove it.
constexpr const char* kResetDoc = R"(Starts a new stream (after a seek).

first_frame, start, end: the new stream's place in the clip, as Converter takes them; those not
given (or None) keep their values. Nothing of the old stream shows in the new one, and the
counters start from 0.)";

// A result of (10, 240) asks for the 230 frames 10 to 239, and a converter fed from frame 10 on
// needs first_frame=10.
constexpr const char* kFramesNeededDoc =
    R"(The input frames, by their index in the clip, that the stretch needs.

Returns (first, stop): the stretch needs frames first to stop - 1, and is complete once frame
stop - 1 is pushed. Frames before first may be pushed too (they only cost time); first_frame
must then be the first of those pushed. stop is None for a stretch that runs to the end of the
clip, unless clip_frames (the clip's number of frames) is given. Found without pictures, in time
proportional to the stretch's length.)";

}  // namespace

}  // namespace frc::python

// The name has to be that of the built extension, or the import finds no entry point. The order
// counts: pybind11 writes a signature when the function is bound and knows the Python names only
// of types registered by then, so a class comes before the functions that mention it.
PYBIND11_MODULE(_frc, m) {
    using namespace frc::python;
    namespace frontend = frc::frontend;
    m.doc() = kModuleDoc;
    m.attr("__version__") = FRC_VERSION_TEXT;

    // With ValueError as its base, code that does not know frc.Error can catch it too. The
    // registration serves the functions bound below, so they need no try blocks of their own.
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
            // Equal Fields must hash alike, so this tuple may hold only members that operator==
            // compares. A Python class that defines equality without a hash is unhashable, so
            // without this a Field could not go into a set.
            return py::hash(py::make_tuple(field.frame, field.parity));
        });

    // Converter::frames_of() sets the attributes of a Frame from this same struct, so a name
    // changed here should change there. The two fields sit inside `origin`, out of reach of
    // def_readonly, hence the lambdas; they return by value, so a Field taken from a row does not
    // depend on it.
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
            "True for one whole input frame.")
        .def_property_readonly(
            "kind",
            [](const frontend::ConvertedFrame& row) { return frontend::origin_kind(row.origin); },
            "'whole' (one whole input frame), 'woven' (fields of two input frames) or 'field' (one "
            "field of one frame, line-doubled or on the other line parity).")
        .def("__repr__", [](const frontend::ConvertedFrame& row) {
            return "CadenceRow(index=" + std::to_string(row.index) +
                   ", start=" + std::to_string(row.start) + ", stop=" + std::to_string(row.stop) +
                   ", even=" + field_repr(row.origin.even) + ", odd=" + field_repr(row.origin.odd) +
                   ", kind='" + frontend::origin_kind(row.origin) + "')";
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

    // Each name stands twice, in the Argument for error messages and in py::arg for keyword calls,
    // and the two must agree. The py::arg list must follow the parameters, as pybind11 pairs them
    // by position. Defaults go through the same conversion as passed values, so "tff" arrives as
    // false.
    m.def(
        "cadence",
        [](const Argument<"in_rate", RateValue>& in_rate,
           const Argument<"out_rate", RateValue>& out_rate, const Argument<"frames", Count>& frames,
           const Argument<"progressive", Flag>& progressive,
           const Argument<"whole_frames", Flag>& whole_frames,
           const Argument<"keep_field_parity", Flag>& keep_field_parity,
           const Argument<"field_order", FieldOrder>& field_order,
           const Argument<"field_doubling", Flag>& field_doubling) {
            // Designated initialisers must keep the order in which ConversionFlags declares its
            // members. field_order is already a bool here, true for "bff".
            const frontend::ConversionFlags flags{.progressive = progressive.value,
                                                  .whole_frames = whole_frames.value,
                                                  .keep_field_parity = keep_field_parity.value,
                                                  .field_doubling = field_doubling.value,
                                                  .bottom_field_first = field_order.value};
            // out_rate has no default and is converted even with field_doubling, where
            // cadence_rows() then leaves it out. A `frames` of 0 or less raises frc.Error there.
            return cadence_rows(in_rate.value, out_rate.value, flags, frames.value);
        },
        py::arg("in_rate"), py::arg("out_rate"), py::arg("frames") = 10, py::kw_only(),
        py::arg("progressive") = false, py::arg("whole_frames") = false,
        py::arg("keep_field_parity") = false, py::arg("field_order") = "tff",
        py::arg("field_doubling") = false,
        "Which input frame and field serve the even and the odd lines of every output frame of "
        "`frames` input frames, found without any video, as frc cadence shows it. The flags are "
        "those of Converter; out_rate is not used with field_doubling.");

    using Counters = frontend::Counters;
    // Each counter's getter: the member of the converter's Counters that it reads.
    const auto counter = [](std::int64_t Counters::*member) {
        // Each read copies the whole state under its lock, so two reads, such as frames_in and
        // then frames_out, may fall on either side of another thread's push(). `member` is
        // captured by value because the getter outlives this call.
        return [member](const Converter& self) { return self.state().counters.*member; };
    };

    py::class_<Converter> converter(m, "Converter", kConverterDoc);
    // The first five rows of the table can be given by position, so moving a row among them
    // changes what a call such as Converter(1280, 720) means.
    converter_arguments::Table::def_init(converter);
    // py::buffer turns away objects without the buffer protocol before push() runs. For the times,
    // None gives an empty optional and any other value goes through Ticks, so a bad one is named
    // in the error.
    converter
        .def(
            "push",
            [](Converter& self, const py::buffer& frame,
               const std::optional<Argument<"start", Ticks>>& start,
               const std::optional<Argument<"stop", Ticks>>& stop) {
                const auto ticks = [](const auto& time) {
                    return time ? std::optional(time->value) : std::nullopt;
                };
                // push() gives up the interpreter's lock itself and takes it back to build the
                // arrays. A call guard releasing it around this binding would leave that code
                // running without it.
                return self.push(frame, ticks(start), ticks(stop));
            },
            py::arg("frame"), py::arg("start") = py::none(), py::arg("stop") = py::none(), kPushDoc)
        .def("flush", &Converter::flush, kFlushDoc);
    using converter_arguments::Table;
    // The tag and the method belong together: reset() passes only the stretch to the stream,
    // update() only the settings. Paired crosswise, the getters would show values that the stream
    // had not received.
    Table::def_change<ChangedBy::reset>(converter, "reset", &Converter::reset, kResetDoc);
    // Takes the fourteen rows that reset() does not, by keyword only. A row carries one tag, so
    // moving the stretch and changing a setting take two calls.
    Table::def_change<ChangedBy::update>(converter, "update", &Converter::update, kUpdateDoc);
    // __enter__ returns a reference because Converter holds mutexes and cannot be copied. The
    // out_rate getter reads the rate of the output, not the option of that name: in_rate 25 with
    // field doubling shows 50.
    converter
        .def(
            "frames_needed",
            [](const Converter& self,
               const std::optional<Argument<"clip_frames", Count>>& clip_frames) {
                return self.frames_needed(clip_frames ? std::optional(clip_frames->value)
                                                      : std::nullopt);
            },
            py::arg("clip_frames") = py::none(), kFramesNeededDoc)
        .def("close", &Converter::close,
             "Frees the library's instances; the converter takes no more calls but its getters.")
        .def(
            "__enter__", [](Converter& self) -> Converter& { return self; },
            py::return_value_policy::reference)
        .def(
            "__exit__",
            [](Converter& self, const py::object&, const py::object&, const py::object&) {
                // Closing does not flush: output frames still due are lost unless flush() was
                // called inside the block. Nothing is returned, which Python sees as None, so an
                // exception raised in the block goes on to the caller.
                self.close();
            },
            py::arg("exc_type"), py::arg("exc_value"), py::arg("traceback"))
        .def_property_readonly(
            "frame_size", [](const Converter& self) { return self.state().frame_size; },
            "Bytes of one input picture.")
        .def_property_readonly(
            "in_rate", [](const Converter& self) { return Fraction{self.state().options.in_rate}; },
            "The input rate.")
        .def_property_readonly(
            "out_rate", [](const Converter& self) { return Fraction{self.state().output_rate}; },
            "The output rate: twice the input rate for field doubling.")
        .def_property_readonly(
            "out_field_order",
            [](const Converter& self) { return interlace_text(self.state().interlace); },
            "How the output is interlaced: 'progressive' where every output frame is one whole "
            "input frame or one field (whole frames, field doubling), else the field order of "
            "its woven frames, 'tff' or 'bff'.")
        .def_property_readonly(
            "first_frame",
            [](const Converter& self) { return self.state().options.stretch.first_frame; },
            "The clip's index of the stream's first frame.")
        .def_property_readonly(
            "start", [](const Converter& self) { return self.state().options.stretch.from; },
            "The start of the stretch, in ticks on the clip's timeline.")
        .def_property_readonly(
            "end", [](const Converter& self) { return self.state().options.stretch.to; },
            "The end of the stretch, in ticks on the clip's timeline, or None: the clip's end.")
        .def_property_readonly(
            "complete", [](const Converter& self) { return self.state().complete; },
            "True once every output frame of the stretch has been given: no further frame can "
            "add one (never for a stretch without an end).")
        .def_property_readonly("frames_in", counter(&Counters::in),
                               "Input frames taken in this stream.")
        .def_property_readonly("frames_out", counter(&Counters::out),
                               "Output frames given in this stream.")
        .def_property_readonly("whole", counter(&Counters::whole),
                               "Output frames that are one whole input frame.")
        .def_property_readonly("woven", counter(&Counters::woven),
                               "Output frames woven from the fields of two input frames.")
        .def_property_readonly("duplicate", counter(&Counters::duplicate),
                               "Output frames that show only input frames shown before.")
        .def_property_readonly("dropped", counter(&Counters::dropped),
                               "Input frames that no output frame shows.")
        .def("__repr__", [](const Converter& self) {
            // One copy serves the whole text, so the size and the rates belong together even while
            // another thread calls update().
            const ConverterOptions options = self.state().options;
            return "Converter(" + std::to_string(options.format.width) + "x" +
                   std::to_string(options.format.height) + " " +
                   frontend::fourcc_text(options.format.fourcc) + ", " +
                   frontend::format_rate(options.in_rate) + " -> " +
                   (options.flags.field_doubling ? "field doubling"
                                                 : frontend::format_rate(options.out_rate)) +
                   ")";
        });
}
