#pragma once

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frontend/rate.h"

namespace frc::python {

namespace py = pybind11;

// A text known at compile time: an argument's name, or a default written into a signature.
template <std::size_t N>
struct Text {
    // Implicit, so that a string literal can stand where a Text is a template argument.
    constexpr Text(const char (&text)[N]) { std::copy_n(text, N, chars); }  // NOLINT
    char chars[N] = {};
};

// The kinds of value the module's arguments take. Each names what Python shows (`python_type`,
// for help() and the signatures) and how a Python value becomes the value that the shared records
// hold (`convert`, which raises a TypeError naming the argument for a value of the wrong type and
// frc.Error for a value of the right type that cannot be held). Nothing converts silently: a bool
// is not an int, a float neither an int nor a rate.

// A picture dimension or stride: an int, or anything with __index__ as numpy's integers (not a
// bool), which the library holds in 32 bits.
struct Dimension {
    using value_type = std::int32_t;
    static constexpr auto python_type = py::detail::const_name("int");
    static std::int32_t convert(py::handle value, const char* name);
};

// A number of frames: an int as for Dimension, in 64 bits.
struct Count {
    using value_type = std::int64_t;
    static constexpr auto python_type = py::detail::const_name("int");
    static std::int64_t convert(py::handle value, const char* name);
};

// A time in 100 ns ticks: an int as for Dimension, in 64 bits.
struct Ticks {
    using value_type = std::int64_t;
    static constexpr auto python_type = py::detail::const_name("int");
    static std::int64_t convert(py::handle value, const char* name);
};

// A flag: a bool, or numpy's bool.
struct Flag {
    using value_type = bool;
    static constexpr auto python_type = py::detail::const_name("bool");
    static bool convert(py::handle value, const char* name);
};

// A rate as frc reads one: a str ("30000/1001", "29.97", "ntsc"), a fractions.Fraction or an
// int. Not a float: its decimals are not the rate it was meant to be.
struct RateValue {
    using value_type = frontend::Rate;
    static constexpr auto python_type =
        py::detail::const_name("Union[str, fractions.Fraction, int]");
    static frontend::Rate convert(py::handle value, const char* name);
};

// A colour format: a str as frc --fourcc takes it (the four characters, 0x hex or a table name)
// or the int code itself.
struct ColourFormat {
    using value_type = std::uint32_t;
    static constexpr auto python_type = py::detail::const_name("Union[str, int]");
    static std::uint32_t convert(py::handle value, const char* name);
};

// "tff" or "bff": whether the odd lines hold the earlier field (true for "bff").
struct FieldOrder {
    using value_type = bool;
    static constexpr auto python_type = py::detail::const_name("str");
    static bool convert(py::handle value, const char* name);
};

// The value of argument `Name`, of kind `Kind`: the type a bound function takes for it.
template <Text Name, typename Kind>
struct Argument {
    static constexpr const char* name = Name.chars;
    typename Kind::value_type value{};
};

// A rate as the module gives one back: a fractions.Fraction.
struct Fraction {
    frontend::Rate rate;
};

}  // namespace frc::python

namespace pybind11::detail {

// Every Argument is loaded by its kind's convert. A value it does not take raises rather than
// making load return false: no function of the module is overloaded, so there is no other
// overload to try, and the TypeError then says which argument was wrong and what it takes, where
// pybind11's own would only list the signature.
template <frc::python::Text Name, typename Kind>
struct type_caster<frc::python::Argument<Name, Kind>> {
    using Value = frc::python::Argument<Name, Kind>;
    PYBIND11_TYPE_CASTER(Value, Kind::python_type);
    bool load(handle source, bool /*convert*/) {
        value.value = Kind::convert(source, Name.chars);
        return true;
    }
};

template <>
struct type_caster<frc::python::Fraction> {
    PYBIND11_TYPE_CASTER(frc::python::Fraction, const_name("fractions.Fraction"));
    static handle cast(const frc::python::Fraction& fraction, return_value_policy, handle) {
        return module_::import("fractions")
            .attr("Fraction")(fraction.rate.num, fraction.rate.den)
            .release();
    }
};

}  // namespace pybind11::detail
