/*
 * Assembles the settings record of a conversion and derives from it what the output looks like.
 * Rates, flags and a picture format go into make_settings, which works out the layout of both
 * sides and so refuses an impossible picture before a record is returned. library_settings then
 * makes the variant meant for the library, and the layout, rate and interlacing of the output can
 * be read back from a record. The picture checks meet in layout_of, whichever layout overload is
 * called.
 */
#include "frontend/settings.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "frontend/error.h"
#include "frontend/fourcc_names.h"
#include "frontend/tracer.h"
#include "picture/fourcc.h"
#include "picture/fourcc_info.h"

namespace frc::frontend {

namespace {

std::string size_text(const PictureFormat& format) {
    return std::to_string(format.width) + "x" + std::to_string(format.height);
}

// Here the sign of a stride gives the direction: a bottom-up picture is laid out with a negative
// one. That is why a negative `stride` from the caller is refused, while 0 passes and leaves the
// line length to the format.
PictureLayout layout_of(const PictureFormat& format, std::int32_t stride, bool bottom_up,
                        const char* side) {
    const FourccInfo* row = find_fourcc_info(format.fourcc);
    if (!row) throw Error("unknown colour format " + fourcc_text(format.fourcc));
    // Tested before the casts below, where a negative size would become a huge unsigned one.
    if (format.width <= 0 || format.height <= 0) {
        throw Error("the picture size must be above zero, not " + size_text(format));
    }
    if (stride < 0) throw Error(std::string("the ") + side + " stride must be above zero");
    PictureLayout layout{};
    const std::int32_t signed_stride = bottom_up ? -stride : stride;
    if (get_picture_layout(&layout, static_cast<std::uint32_t>(format.width),
                           static_cast<std::uint32_t>(format.height), format.fourcc,
                           signed_stride) != 0) {
        // Only success or failure is tested above, so the message lists the rules of the format.
        throw Error(
            "a " + size_text(format) + " picture is not possible in " + fourcc_text(format.fourcc) +
            ": the width must be a multiple of " + std::to_string(row->width_align) +
            (row->subsampling == kChroma420 || row->subsampling == kChroma410 ? ", the height even"
             : row->subsampling == kChromaQuarter ? ", the height a multiple of 4"
                                                  : "") +
            " and the picture below 2 GiB");
    }
    return layout;
}

PictureFormat format_of(const frc_v_settings& settings) {
    PictureFormat format;
    format.fourcc = settings.fourcc;
    format.width = settings.width;
    format.height = settings.height;
    format.in_stride = settings.in_stride;
    format.out_stride = settings.out_stride;
    format.in_bottom_up = settings.in_bottom_up != 0;
    format.out_bottom_up = settings.out_bottom_up != 0;
    return format;
}

}  // namespace

PictureLayout input_layout(const PictureFormat& format) {
    return layout_of(format, format.in_stride, format.in_bottom_up, "input");
}

PictureLayout input_layout(const frc_v_settings& settings) {
    return input_layout(format_of(settings));
}

PictureLayout output_layout(const frc_v_settings& settings) {
    return output_layout(format_of(settings));
}

PictureLayout output_layout(const PictureFormat& format) {
    return layout_of(format, format.out_stride, format.out_bottom_up, "output");
}

frc_v_settings make_settings(Rate input, std::optional<Rate> output, const ConversionFlags& flags,
                             const PictureFormat& format) {
    // Zeroed, so that without `output` the output rate stays 0/0, which output_rate does not read
    // for field doubling.
    frc_v_settings settings{};
    settings.in_rate_num = input.num;
    settings.in_rate_den = input.den;
    if (output) {
        settings.out_rate_num = output->num;
        settings.out_rate_den = output->den;
    }
    settings.progressive_input = flags.progressive;
    settings.whole_frames = flags.whole_frames;
    settings.keep_field_parity = flags.keep_field_parity;
    settings.field_doubling = flags.field_doubling;
    settings.bottom_field_first = flags.bottom_field_first.value_or(false);
    settings.width = format.width;
    settings.height = format.height;
    settings.fourcc = format.fourcc;
    // The layout fills in the line length where the stride is 0. Its sign is dropped because the
    // record keeps the direction apart, in in_bottom_up and out_bottom_up.
    settings.in_stride = std::abs(input_layout(format).stride[0]);
    settings.out_stride = std::abs(output_layout(format).stride[0]);
    settings.in_bottom_up = format.in_bottom_up;
    settings.out_bottom_up = format.out_bottom_up;
    return settings;
}

// Tracer puts in the same picture by itself; a valid one is still needed here because
// make_settings computes both layouts.
frc_v_settings cadence_settings(Rate input, std::optional<Rate> output,
                                const ConversionFlags& flags) {
    PictureFormat format;
    format.fourcc = fourcc("GRAY");
    format.width = Tracer::kWidth;
    format.height = Tracer::kHeight;
    return make_settings(input, output, flags, format);
}

frc_v_settings library_settings(const frc_v_settings& settings) {
    frc_v_settings library = settings;
    // The pairs are compared as written, not by value: 30/1 to 60/2 or 30/1 to 25/1 goes through
    // unchanged. 25/1 to 25/1 becomes 50/2 to 25/1, so a second call would change nothing more.
    if (settings.field_doubling || settings.in_rate_num != settings.out_rate_num ||
        settings.in_rate_den != settings.out_rate_den) {
        return library;
    }
    // The largest member that can be doubled is 1073741823, giving 2147483646.
    constexpr std::int32_t kHalfRange = std::numeric_limits<std::int32_t>::max() / 2;
    if (settings.in_rate_num > kHalfRange || settings.in_rate_den > kHalfRange) {
        throw Error("the rate " + std::to_string(settings.in_rate_num) + "/" +
                    std::to_string(settings.in_rate_den) +
                    " is too large to convert at equal input and output rates");
    }
    library.in_rate_num *= 2;
    library.in_rate_den *= 2;
    return library;
}

Rate output_rate(const frc_v_settings& settings) {
    if (settings.field_doubling) return doubled({settings.in_rate_num, settings.in_rate_den});
    return {settings.out_rate_num, settings.out_rate_den};
}

char output_interlace(const frc_v_settings& settings) {
    // whole_frames counts only together with progressive_input; alone, it leaves the output tagged
    // 't' or 'b'.
    const bool whole_frames = settings.progressive_input && settings.whole_frames;
    if (settings.field_doubling || whole_frames) return 'p';
    return settings.bottom_field_first ? 'b' : 't';
}

}  // namespace frc::frontend
