#include "arguments.h"

#include <limits>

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

// The value of an int, or of anything with __index__ (numpy's integers) but a bool; nothing
// when it does not fit 64 bits. Raises TypeError naming the argument for other types.
std::optional<std::int64_t> index_of(py::handle value, const char* name) {
    if (py::isinstance<py::bool_>(value) || PyFloat_Check(value.ptr()) ||
        !PyIndex_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " is an int, not " + type_name(value));
    }
    const py::object integer = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!integer) throw py::error_already_set();
    return int64_of(integer);
}

}  // namespace

frontend::Rate rate_argument(py::handle value, const char* name) {
    if (py::isinstance<py::str>(value)) return frontend::parse_rate(value.cast<std::string>());
    const py::object fraction_type = py::module_::import("fractions").attr("Fraction");
    std::optional<std::int64_t> num;
    std::optional<std::int64_t> den;
    if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
        num = int64_of(value);
        den = 1;
    } else if (py::isinstance(value, fraction_type)) {
        num = int64_of(value.attr("numerator"));
        den = int64_of(value.attr("denominator"));
    } else {
        throw py::type_error(std::string(name) +
                             " is a str such as '30000/1001' or '29.97', a fractions.Fraction or "
                             "an int, not " +
                             type_name(value));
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

std::uint32_t fourcc_argument(py::handle value) {
    if (py::isinstance<py::str>(value)) return frontend::parse_fourcc(value.cast<std::string>());
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value)) {
        throw py::type_error(
            "format is a str such as 'I420', '0x30323449' or 'RGB32', or the "
            "int code, not " +
            type_name(value));
    }
    const std::optional<std::int64_t> code = int64_of(value);
    if (code && *code >= 0 && *code <= std::numeric_limits<std::uint32_t>::max() &&
        find_fourcc_info(static_cast<std::uint32_t>(*code))) {
        return static_cast<std::uint32_t>(*code);
    }
    throw frontend::Error("unknown colour format " + text_of(value) +
                          "; frc.formats() lists the codes");
}

bool bottom_field_first_argument(const std::string& field_order) {
    if (field_order == "tff") return false;
    if (field_order == "bff") return true;
    throw frontend::Error("bad field_order '" + field_order +
                          "': 'tff' (top field first) or 'bff' (bottom field first)");
}

std::int32_t size_argument(py::handle value, const char* name) {
    const std::optional<std::int64_t> number = index_of(value, name);
    if (!number || *number > kMaxMember || *number < -kMaxMember) {
        throw frontend::Error("bad " + std::string(name) + " " + text_of(value) + ": too large");
    }
    return static_cast<std::int32_t>(*number);
}

bool flag_argument(py::handle value, const char* name) {
    if (py::isinstance<py::bool_>(value)) return value.cast<bool>();
    if (py::hasattr(value, "dtype") && py::str(value.attr("dtype")).cast<std::string>() == "bool")
        return value.cast<bool>();
    throw py::type_error(std::string(name) + " is a bool, not " + type_name(value));
}

std::optional<std::int64_t> time_argument(py::handle value, const char* name) {
    if (value.is_none()) return std::nullopt;
    if (PyFloat_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " is a time in 100 ns ticks, an int, not " +
                             type_name(value));
    }
    const std::optional<std::int64_t> ticks = index_of(value, name);
    if (!ticks) {
        throw frontend::Error(std::string(name) + " " + text_of(value) +
                              " is out of range: times are 64-bit counts of 100 ns ticks");
    }
    return ticks;
}

}  // namespace frc::python
