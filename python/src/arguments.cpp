/*
 * Converts Python call arguments to the C++ values the library works with. The converters check
 * the type first, raising TypeError with the argument's name, and then the value, raising
 * frontend::Error with its text. Integers pass through shared helpers that report 64-bit overflow
 * as an empty optional, so each converter words its own range message. An exception already raised
 * inside Python is passed on unchanged.
 */
#include "arguments.h"

#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "frontend/error.h"
#include "frontend/fourcc_names.h"
#include "picture/fourcc_info.h"

namespace frc::python {

namespace {

constexpr std::int64_t kMaxMember = std::numeric_limits<std::int32_t>::max();

// The value of a Python int, or nothing when it does not fit 64 bits.
std::optional<std::int64_t> int64_of(py::handle integer) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    // Overflow also yields -1 but sets no Python exception, so it is tested before the error
    // check. A plain -1 is a valid value, which is why PyErr_Occurred has to decide.
    if (overflow != 0) return std::nullopt;
    if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
    return static_cast<std::int64_t>(value);
}

std::string text_of(py::handle value) {
    return py::str(value).cast<std::string>();
}

std::string type_name(py::handle value) {
    return text_of(py::type::handle_of(value).attr("__name__"));
}

[[noreturn]] void refuse(const char* name, const char* takes, py::handle value) {
    throw py::type_error(std::string(name) + " is " + takes + ", not " + type_name(value));
}

// numpy's bool, numpy.bool_ (numpy.bool from numpy 2 on), which is no Python bool.
bool is_numpy_bool(py::handle value) {
    // Comparing the type's name recognises numpy's bool without importing numpy.
    const char* type = Py_TYPE(value.ptr())->tp_name;
    return std::strcmp(type, "numpy.bool_") == 0 || std::strcmp(type, "numpy.bool") == 0;
}

// The value of an int, or of anything with __index__ (numpy's integers) but a bool; nothing
// when it does not fit 64 bits. Raises TypeError, saying `name` is `takes`, for other types.
std::optional<std::int64_t> index_of(py::handle value, const char* name, const char* takes) {
    // Python's bool is a subclass of int and would pass the index check, so it is refused
    // explicitly: True as a width raises TypeError instead of becoming 1.
    if (PyBool_Check(value.ptr()) || is_numpy_bool(value) || PyFloat_Check(value.ptr()) ||
        !PyIndex_Check(value.ptr())) {
        refuse(name, takes, value);
    }
    // PyNumber_Index returns a new reference, which the object takes over; null means __index__
    // raised, and that exception is passed on.
    const auto integer = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!integer) throw py::error_already_set();
    return int64_of(integer);
}

}  // namespace

std::int32_t Dimension::convert(py::handle value, const char* name) {
    const std::optional<std::int64_t> number = index_of(value, name, "an int");
    // The range is symmetric: -2147483648 is refused though the type could hold it, so a result
    // can always be negated. Zero and negative values pass.
    if (!number || *number > kMaxMember || *number < -kMaxMember) {
        throw frontend::Error("bad " + std::string(name) + " " + text_of(value) + ": too large");
    }
    return static_cast<std::int32_t>(*number);
}

// Keeps the full signed 64-bit range; zero and negative numbers come through unchanged.
std::int64_t Count::convert(py::handle value, const char* name) {
    const std::optional<std::int64_t> number = index_of(value, name, "an int");
    if (!number) {
        throw frontend::Error("bad " + std::string(name) + " " + text_of(value) + ": too large");
    }
    return *number;
}

std::int64_t Ticks::convert(py::handle value, const char* name) {
    const std::optional<std::int64_t> ticks =
        index_of(value, name, "a time in 100 ns ticks, an int");
    if (!ticks) {
        throw frontend::Error(std::string(name) + " " + text_of(value) +
                              " is out of range: times are 64-bit counts of 100 ns ticks");
    }
    return *ticks;
}

// Ints are refused, even 0 and 1.
bool Flag::convert(py::handle value, const char* name) {
    if (!PyBool_Check(value.ptr()) && !is_numpy_bool(value)) refuse(name, "a bool", value);
    const int truth = PyObject_IsTrue(value.ptr());
    if (truth < 0) throw py::error_already_set();
    return truth != 0;
}

frontend::Rate RateValue::convert(py::handle value, const char* name) {
    if (py::isinstance<py::str>(value)) return frontend::parse_rate(value.cast<std::string>());
    std::optional<std::int64_t> num;
    std::optional<std::int64_t> den;
    // An int n becomes n/1. No __index__ conversion happens here, so numpy integers are refused,
    // unlike for dimensions.
    if (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr())) {
        num = int64_of(value);
        den = 1;
    } else if (py::isinstance(value, py::module_::import("fractions").attr("Fraction"))) {
        // A Fraction is kept in lowest terms with a positive denominator, so Fraction(60000, 2002)
        // arrives as 30000/1001 and only the numerator's sign needs checking below.
        num = int64_of(value.attr("numerator"));
        den = int64_of(value.attr("denominator"));
    } else {
        refuse(name, "a str such as '30000/1001' or '29.97', a fractions.Fraction or an int",
               value);
    }
    if (!num || !den || *num > kMaxMember || *den > kMaxMember) {
        throw frontend::Error("bad " + std::string(name) + " " + text_of(value) + ": too large");
    }
    if (*num <= 0) {
        throw frontend::Error("bad " + std::string(name) + " " + text_of(value) +
                              ": a rate must be above zero");
    }
    return {static_cast<std::int32_t>(*num), static_cast<std::int32_t>(*den)};
}

std::uint32_t ColourFormat::convert(py::handle value, const char* name) {
    if (py::isinstance<py::str>(value)) return frontend::parse_fourcc(value.cast<std::string>());
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr())) {
        refuse(name, "a str such as 'I420', '0x30323449' or 'RGB32', or the int code", value);
    }
    const std::optional<std::int64_t> code = int64_of(value);
    // The range is checked before the cast; otherwise a code plus 2^32 would wrap round to a
    // supported one.
    if (code && *code >= 0 && *code <= std::numeric_limits<std::uint32_t>::max() &&
        find_fourcc_info(static_cast<std::uint32_t>(*code))) {
        return static_cast<std::uint32_t>(*code);
    }
    throw frontend::Error("unknown colour format " + text_of(value) +
                          "; frc.formats() lists the codes");
}

bool FieldOrder::convert(py::handle value, const char* name) {
    if (!py::isinstance<py::str>(value)) refuse(name, "'tff' or 'bff'", value);
    const std::string order = value.cast<std::string>();
    // The result is true for bottom field first. The match is case-sensitive, so 'TFF' is refused.
    if (order == "tff") return false;
    if (order == "bff") return true;
    throw frontend::Error("bad " + std::string(name) + " '" + order +
                          "': 'tff' (top field first) or 'bff' (bottom field first)");
}

}  // namespace frc::python
