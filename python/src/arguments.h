#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>

#include "frontend/rate.h"
#include "frontend/settings.h"

namespace frc::python {

namespace py = pybind11;

// A rate as Python code gives one: a str read as frc reads it ("30000/1001", "29.97", "ntsc"),
// a fractions.Fraction or an int. Raises TypeError for other types (a float is not taken: its
// decimals are not the rate it was meant to be) and frc.Error for a rate the library cannot have.
frontend::Rate rate_argument(py::handle value, const char* name);

// A colour format: a str as frc --fourcc takes it (the four characters, 0x hex or a table name)
// or the int code itself.
std::uint32_t fourcc_argument(py::handle value);

// "tff" or "bff": whether the odd lines hold the earlier field.
bool bottom_field_first_argument(const std::string& field_order);

// A picture dimension or stride, an int (or anything with __index__), which the library holds
// in 32 bits.
std::int32_t size_argument(py::handle value, const char* name);

// A flag: a bool (or numpy's bool).
bool flag_argument(py::handle value, const char* name);

// A time in 100 ns ticks: an int (or anything with __index__, as numpy's integers), or None.
// Raises TypeError for other types and frc.Error for an int beyond 64 bits.
std::optional<std::int64_t> time_argument(py::handle value, const char* name);

}  // namespace frc::python
