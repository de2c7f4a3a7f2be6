#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "arguments.h"
#include "converter.h"
#include "frontend/settings.h"

namespace frc::python {

// What an argument of Converter() is when it is not given: Required{} (it must be given),
// NoneDefault{} (None), or a bool, an integer or a Text (a str).
struct Required {};
struct NoneDefault {};

// Which call changes an argument of Converter() later: update() the conversion's settings, which
// the stream takes up at its next output frame, or reset() the stream's place in the clip, which
// only a new stream can take.
enum class ChangedBy { update, reset };

// One keyword argument of Converter: the Argument it takes, its default in Converter(), the call
// that changes it later, and the member of the shared records that it sets, reached from
// ConverterOptions through `Path`.
template <typename TakenArgument, auto Default, ChangedBy kChangedBy, auto... Path>
struct Setting {
    using argument = TakenArgument;
    using default_type = std::remove_cv_t<decltype(Default)>;
    static constexpr ChangedBy changed_by = kChangedBy;
    // What Converter() takes for it: Optional where None is the default.
    using init_type = std::conditional_t<std::is_same_v<default_type, NoneDefault>,
                                         std::optional<argument>, argument>;

    static void write(ConverterOptions& options, const argument& value) {
        // options.format.width, for the Path &ConverterOptions::format, &PictureFormat::width
        (options.*....*Path) = value.value;
    }
    static void write(ConverterOptions& options, const std::optional<argument>& value) {
        if (value) write(options, *value);
    }

    // The argument as Converter() declares it.
    static auto init_declaration() {
        if constexpr (std::is_same_v<default_type, Required>) {
            return py::arg(argument::name);
        } else {
            return py::arg(argument::name) = python_default();
        }
    }

  private:
    static py::object python_default() {
        if constexpr (std::is_same_v<default_type, NoneDefault>) {
            return py::none();
        } else if constexpr (std::is_same_v<default_type, bool>) {
            return py::bool_(Default);
        } else if constexpr (std::is_integral_v<default_type>) {
            return py::int_(Default);
        } else {
            return py::str(Default.chars);
        }
    }
};

// The arguments of Converter, written once as a table of Settings, and the bindings made from it.
// Converter() takes the first `kPositional` by position too, the rest by keyword only, each with
// its default; update() and reset() take those they change by keyword, each None unless given,
// and change only those given.
template <std::size_t kPositional, typename... Settings>
class SettingTable {
  public:
    // Binds Converter's __init__ to `cls`.
    template <typename Class>
    static void def_init(Class& cls) {
        auto init = py::init([](const typename Settings::init_type&... values) {
            ConverterOptions options;
            (Settings::write(options, values), ...);
            return std::make_unique<Converter>(options);
        });
        std::apply([&](const auto&... declarations) { cls.def(std::move(init), declarations...); },
                   init_declarations(std::make_index_sequence<kPositional>()));
    }

    // Binds to `cls`, under `name`, the call that changes the arguments changed by `kChangedBy`:
    // `method` of Converter, given a function that writes those that were given into the
    // options. Each is None unless given; `extra` follows the arguments.
    template <ChangedBy kChangedBy, typename Class, typename... Extra>
    static void def_change(Class& cls, const char* name,
                           void (Converter::*method)(const Converter::Change&),
                           const Extra&... extra) {
        Changes<Changed<kChangedBy>>::def(cls, name, method, extra...);
    }

  private:
    static_assert(kPositional <= sizeof...(Settings));

    // The Settings changed by kChangedBy, as a std::tuple of them.
    template <ChangedBy kChangedBy>
    using Changed = decltype(std::tuple_cat(
        std::declval<std::conditional_t<Settings::changed_by == kChangedBy, std::tuple<Settings>,
                                        std::tuple<>>>()...));

    template <typename ChangedSettings>
    struct Changes;
    template <typename... Changing>
    struct Changes<std::tuple<Changing...>> {
        template <typename Class, typename... Extra>
        static void def(Class& cls, const char* name,
                        void (Converter::*method)(const Converter::Change&),
                        const Extra&... extra) {
            cls.def(
                name,
                [method](Converter& self,
                         const std::optional<typename Changing::argument>&... values) {
                    // Runs under the converter's lock without the interpreter's: the values
                    // are plain C++ by now.
                    (self.*method)([&](ConverterOptions& options) {
                        (Changing::write(options, values), ...);
                    });
                },
                py::kw_only(), (py::arg(Changing::argument::name) = py::none())..., extra...);
        }
    };

    // The declarations of Converter(), with the marker of keyword-only arguments after the
    // first kPositional.
    template <std::size_t... kFirst>
    static auto init_declarations(std::index_sequence<kFirst...>) {
        auto all = std::make_tuple(Settings::init_declaration()...);
        return std::tuple_cat(
            std::make_tuple(std::get<kFirst>(all)...), std::make_tuple(py::kw_only()),
            rest(all, std::make_index_sequence<sizeof...(Settings) - kPositional>()));
    }
    template <typename Tuple, std::size_t... kRest>
    static auto rest(const Tuple& all, std::index_sequence<kRest...>) {
        return std::make_tuple(std::get<kPositional + kRest>(all)...);
    }
};

namespace converter_arguments {

using Flags = frontend::ConversionFlags;
using Options = ConverterOptions;
using Picture = frontend::PictureFormat;

using Stretch = frontend::Stretch;
constexpr auto kUpdate = ChangedBy::update;
constexpr auto kReset = ChangedBy::reset;

// Converter's keyword arguments in their order: what each takes, its default, the call that
// changes it later (update() or reset()), and the member of the shared records that it sets.
// clang-format off
using Table = SettingTable<5,
    //      argument and the kind of value it takes     default in Converter()  changed by  member it sets
    Setting<Argument<"width",             Dimension>,    Required{},            kUpdate,    &Options::format, &Picture::width>,
    Setting<Argument<"height",            Dimension>,    Required{},            kUpdate,    &Options::format, &Picture::height>,
    Setting<Argument<"format",            ColourFormat>, Text{"I420"},          kUpdate,    &Options::format, &Picture::fourcc>,
    Setting<Argument<"in_rate",           RateValue>,    Text{"24000/1001"},    kUpdate,    &Options::in_rate>,
    Setting<Argument<"out_rate",          RateValue>,    Text{"30000/1001"},    kUpdate,    &Options::out_rate>,
    Setting<Argument<"progressive",       Flag>,         false,                 kUpdate,    &Options::flags,  &Flags::progressive>,
    Setting<Argument<"whole_frames",      Flag>,         false,                 kUpdate,    &Options::flags,  &Flags::whole_frames>,
    Setting<Argument<"keep_field_parity", Flag>,         false,                 kUpdate,    &Options::flags,  &Flags::keep_field_parity>,
    Setting<Argument<"field_order",       FieldOrder>,   Text{"tff"},           kUpdate,    &Options::flags,  &Flags::bottom_field_first>,
    Setting<Argument<"field_doubling",    Flag>,         false,                 kUpdate,    &Options::flags,  &Flags::field_doubling>,
    Setting<Argument<"in_stride",         Dimension>,    NoneDefault{},         kUpdate,    &Options::format, &Picture::in_stride>,
    Setting<Argument<"out_stride",        Dimension>,    NoneDefault{},         kUpdate,    &Options::format, &Picture::out_stride>,
    Setting<Argument<"in_bottom_up",      Flag>,         false,                 kUpdate,    &Options::format, &Picture::in_bottom_up>,
    Setting<Argument<"out_bottom_up",     Flag>,         false,                 kUpdate,    &Options::format, &Picture::out_bottom_up>,
    Setting<Argument<"first_frame",       Count>,        std::int64_t{0},       kReset,     &Options::stretch, &Stretch::first_frame>,
    Setting<Argument<"start",             Ticks>,        std::int64_t{0},       kReset,     &Options::stretch, &Stretch::from>,
    Setting<Argument<"end",               Ticks>,        NoneDefault{},         kReset,     &Options::stretch, &Stretch::to>>;
// clang-format on

}  // namespace converter_arguments

}  // namespace frc::python
