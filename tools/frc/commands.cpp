#include "frc/commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "frc/arguments.h"
#include "frc/byte_input.h"
#include "frc/byte_output.h"
#include "frc/demo_clip.h"
#include "frc/errors.h"
#include "frc/frame_reader.h"
#include "frc/picture_writer.h"
#include "frc/progress.h"
#include "frc/report.h"
#include "frc/svg.h"
#include "frc/system_file.h"
#include "frc/timestamps.h"
#include "frc/y4m.h"
#include "frontend/cadence.h"
#include "frontend/conversion.h"
#include "frontend/fourcc_names.h"
#include "frontend/rate.h"
#include "frontend/settings.h"

namespace frc::tool {

using frontend::Cadence;
using frontend::cadence_settings;
using frontend::Conversion;
using frontend::ConversionFlags;
using frontend::ConvertedFrame;
using frontend::format_rate;
using frontend::input_layout;
using frontend::make_settings;
using frontend::output_interlace;
using frontend::output_layout;
using frontend::output_rate;
using frontend::PictureFormat;
using frontend::Rate;
using frontend::Stretch;

namespace {

// The demo prints the cadence of this many output frames.
constexpr std::size_t kDemoCadenceFrames = 10;
// frc cadence converts this many input frames unless told otherwise.
constexpr std::int64_t kDefaultCadenceFrames = 8;

// The flags of the command line, with the field order of the input where none was given.
ConversionFlags with_input_order(ConversionFlags flags, std::optional<bool> input_bff) {
    if (!flags.bottom_field_first) flags.bottom_field_first = input_bff;
    return flags;
}

std::optional<Rate> output_rate_argument(const std::string& rate, bool field_doubling) {
    if (field_doubling) return std::nullopt;
    if (rate.empty())
        throw UsageError("--rate is required: the output frame rate (not with --field-doubling)");
    return rate_argument(rate);
}

// The times of input frame `index`: the grid of the input rate for a constant rate, otherwise the
// frame's start from the timestamps file and, as its stop, the start of the next frame (the
// last frame lasts one frame at the input rate unless the file gives one time more).
frc_frame_times frame_times(const Timestamps* timestamps, std::int64_t index) {
    frc_frame_times times{};
    if (!timestamps) {
        times.time_mode = FRC_TIME_MODE_NONE;
        return times;
    }
    const auto position = static_cast<std::size_t>(index);
    if (position >= timestamps->starts.size()) {
        throw Failure("the timestamps file " + timestamps->source + " has " +
                      std::to_string(timestamps->starts.size()) +
                      " times, but the input has more frames");
    }
    times.start = timestamps->starts[position];
    if (position + 1 < timestamps->starts.size()) {
        times.time_mode = FRC_TIME_MODE_BOTH;
        times.stop = timestamps->starts[position + 1];
    } else {
        times.time_mode = FRC_TIME_MODE_START;
    }
    return times;
}

// The clip's index of the first input frame that a conversion of `stretch` needs: the one that
// holds the start of the stretch's first output frame, on the grid of the input rate or by the
// frames' own times. Field doubling numbers the fields of frames with times of their own by their
// count from the clip's start, so there a stretch is given the clip from its start.
std::int64_t first_frame_needed(const frc_v_settings& settings, Stretch stretch,
                                const Timestamps* timestamps) {
    // The end of the stretch does not move its start; without it nothing is run ahead.
    stretch.to.reset();
    if (!timestamps) return frontend::frames_needed(settings, stretch).first;
    if (settings.field_doubling) return 0;
    const std::vector<std::int64_t>& starts = timestamps->starts;
    // The last frame that starts at or before the time: a frame of no length holds nothing.
    const auto holder = std::upper_bound(starts.begin(), starts.end(),
                                         frontend::first_time_needed(settings, stretch));
    return std::max<std::int64_t>(0, holder - starts.begin() - 1);
}

// Where the frames of a conversion come from.
struct Feed {
    std::function<const std::uint8_t*()> next;
    const Timestamps* timestamps = nullptr;
    std::int64_t first = 0;        // the clip's index of the first frame that `next` returns
    Progress* progress = nullptr;  // may be null
};

// Feeds the frames that `feed.next` returns (null at the end) through the conversion until its
// stretch is complete, then ends the stream.
void convert_all(Conversion& conversion, const Feed& feed) {
    for (std::int64_t index = feed.first; !conversion.complete(); ++index) {
        const std::uint8_t* frame = feed.next();
        if (!frame) break;
        conversion.put(frame, frame_times(feed.timestamps, index));
        if (feed.progress)
            feed.progress->update(conversion.counters().in, conversion.counters().out);
    }
    conversion.finish();
    if (feed.progress) feed.progress->finish(conversion.counters().in, conversion.counters().out);
}

std::string conversion_text(const frc_v_settings& settings) {
    const Rate input{settings.in_rate_num, settings.in_rate_den};
    const Rate output = output_rate(settings);
    std::string text = format_rate(input) + " (" + format_fps(input) + " fps) -> " +
                       format_rate(output) + " (" + format_fps(output) + " fps)";
    if (settings.field_doubling) return text + ", field doubling";
    if (settings.progressive_input && settings.whole_frames) return text + ", whole frames";
    text += settings.progressive_input   ? ", progressive"
            : settings.keep_field_parity ? ", fields keep their parity"
                                         : ", interlaced";
    return text + (settings.bottom_field_first ? ", bottom field first" : ", top field first");
}

void write_file(const std::string& path, const std::string& content) {
    std::unique_ptr<ByteOutput> output = ByteOutput::open(path);
    output->write(content.data(), content.size());
    output->close();
}

// Truncating the output would destroy the input before it is read.
void refuse_same_file(const std::string& input, const std::string& output) {
    if (same_regular_file(input, output))
        throw Failure("the input and the output are the same file");
}

template <typename Output>
void close_quietly(Output& output) {
    try {
        output.close();
    } catch (const Failure&) {
        // The first failure is the one reported.
    }
}

// What the conversion run writes besides the pictures.
struct RunOutputs {
    std::optional<TimingsWriter> timings;
    std::vector<ConvertedFrame> frames;  // kept only when wanted
    bool keep_frames = false;
};

Conversion::FrameHandler record_into(RunOutputs& outputs) {
    return [&outputs](const ConvertedFrame& frame) {
        if (outputs.timings) outputs.timings->write(frame);
        if (outputs.keep_frames) outputs.frames.push_back(frame);
    };
}

// The input side of a conversion: its frames, picture, rate and field order.
struct OpenedInput {
    FrameReader reader;
    PictureFormat format;
    std::optional<Rate> rate;
    std::optional<bool> bottom_field_first;  // from the I tag
};

OpenedInput open_raw(ByteInput& input, const ConvertArguments& arguments) {
    PictureFormat format;
    format.fourcc = fourcc_argument(arguments.fourcc);
    size_argument(arguments.size, &format.width, &format.height);
    format.in_stride = arguments.in_stride;
    format.out_stride = arguments.out_stride;
    format.in_bottom_up = arguments.in_bottom_up;
    format.out_bottom_up = arguments.out_bottom_up;
    const Rate rate = rate_argument(arguments.in_rate);
    output_layout(format);  // a bad output stride is reported before anything is read
    return {FrameReader::raw(input, static_cast<std::size_t>(input_layout(format).frame_size)),
            format, rate, std::nullopt};
}

OpenedInput open_y4m(ByteInput& input, const ConvertArguments& arguments) {
    FrameReader reader = FrameReader::y4m(input);
    const Y4mHeader& header = *reader.header();
    PictureFormat format;
    format.fourcc = colorspace_fourcc(header.colorspace);
    format.width = header.width;
    format.height = header.height;
    std::optional<Rate> rate =
        arguments.in_rate.empty() ? header.rate : rate_argument(arguments.in_rate);
    if (!rate)
        throw Failure("the input header gives no frame rate (F tag): give it with --in-rate");
    std::optional<bool> bottom_field_first;
    if (header.interlace == 'b') bottom_field_first = true;
    return {std::move(reader), format, rate, bottom_field_first};
}

}  // namespace

int run_convert(const ConvertArguments& arguments) {
    Stretch stretch = stretch_argument(arguments.from, arguments.to);
    refuse_same_file(arguments.input, arguments.output);
    std::unique_ptr<ByteInput> input = ByteInput::open(arguments.input);
    OpenedInput opened = arguments.raw ? open_raw(*input, arguments) : open_y4m(*input, arguments);
    FrameReader& reader = opened.reader;
    const PictureFormat& format = opened.format;
    const std::optional<Rate>& input_rate = opened.rate;
    const ConversionFlags flags = with_input_order(arguments.flags, opened.bottom_field_first);
    frc_v_settings settings = make_settings(
        *input_rate, output_rate_argument(arguments.rate, flags.field_doubling), flags, format);
    std::optional<Timestamps> timestamps;
    if (!arguments.timestamps.empty()) {
        timestamps = read_timecodes_v2(arguments.timestamps);
    }
    const Timestamps* times = timestamps ? &*timestamps : nullptr;
    stretch.first_frame = reader.skip(first_frame_needed(settings, stretch, times));

    std::unique_ptr<ByteOutput> output = ByteOutput::open(arguments.output);
    if (!arguments.raw) {
        Y4mHeader header = *reader.header();
        header.rate = output_rate(settings);
        header.interlace = output_interlace(settings);
        const std::string line = format_y4m_header(header);
        output->write(line.data(), line.size());
    }
    PictureWriter writer(*output, arguments.raw ? "" : std::string(kY4mFrameMarker) + "\n");
    RunOutputs outputs;
    if (!arguments.timings.empty()) outputs.timings.emplace(arguments.timings);
    std::optional<std::int64_t> expected_frames = reader.expected_frames();
    if (expected_frames) *expected_frames -= stretch.first_frame;
    Progress progress(!arguments.quiet && Progress::standard_error_is_terminal(), expected_frames);
    Conversion conversion(settings, writer, record_into(outputs), stretch);

    try {
        convert_all(conversion,
                    {[&] { return reader.next(); }, times, stretch.first_frame, &progress});
    } catch (const Failure&) {
        // What was converted before the failure (a truncated frame, a broken header) is whole
        // and goes out; the failure is still the run's result.
        close_quietly(*output);
        if (outputs.timings) close_quietly(*outputs.timings);
        throw;
    }
    output->close();
    if (outputs.timings) outputs.timings->close();
    if (!arguments.quiet)
        std::fprintf(stderr, "frc: %s\n", summary_text(conversion.counters()).c_str());
    return 0;
}

int run_cadence(const CadenceArguments& arguments) {
    Stretch stretch = stretch_argument(arguments.from, arguments.to);
    const Rate input_rate = rate_argument(arguments.in_rate);
    const ConversionFlags& flags = arguments.flags;
    frc_v_settings settings = cadence_settings(
        input_rate, output_rate_argument(arguments.rate, flags.field_doubling), flags);
    std::optional<Timestamps> timestamps;
    if (!arguments.timestamps.empty()) {
        timestamps = read_timecodes_v2(arguments.timestamps);
    }
    const std::int64_t frames = arguments.frames.value_or(
        timestamps ? static_cast<std::int64_t>(timestamps->starts.size()) : kDefaultCadenceFrames);
    if (frames <= 0) throw UsageError("--frames must be above zero");

    const Timestamps* times = timestamps ? &*timestamps : nullptr;
    stretch.first_frame = std::min(frames, first_frame_needed(settings, stretch, times));

    RunOutputs outputs;
    outputs.keep_frames = true;
    Cadence cadence(settings, record_into(outputs), stretch);
    std::vector<InputSpan> spans;
    for (std::int64_t index = stretch.first_frame; index < frames && !cadence.complete(); ++index) {
        const frc_frame_times completed = cadence.put(frame_times(times, index));
        spans.push_back({completed.start, completed.stop});
    }
    cadence.finish();

    std::printf("%s\n%s%s\n", conversion_text(settings).c_str(),
                cadence_table(outputs.frames, outputs.frames.size()).c_str(),
                summary_text(cadence.counters()).c_str());
    if (!arguments.svg.empty()) {
        write_file(arguments.svg, cadence_svg(spans, stretch.first_frame, outputs.frames,
                                              settings.bottom_field_first,
                                              "frc cadence: " + conversion_text(settings)));
    }
    return 0;
}

int run_demo(const DemoArguments& arguments) {
    if (arguments.frames <= 0) throw UsageError("--frames must be above zero");
    std::int32_t width = 0;
    std::int32_t height = 0;
    size_argument(arguments.size, &width, &height);
    DemoClip clip(width, height);
    const Rate input_rate = rate_argument(arguments.in_rate);
    const ConversionFlags& flags = arguments.flags;
    const frc_v_settings settings =
        make_settings(input_rate, output_rate_argument(arguments.rate, flags.field_doubling), flags,
                      clip.format());

    std::unique_ptr<ByteOutput> output = ByteOutput::open(arguments.output);
    Y4mHeader header;
    header.width = width;
    header.height = height;
    header.rate = output_rate(settings);
    header.interlace = output_interlace(settings);
    header.aspect = "1:1";
    header.colorspace = "420jpeg";
    const std::string line = format_y4m_header(header);
    output->write(line.data(), line.size());
    PictureWriter writer(*output, std::string(kY4mFrameMarker) + "\n");

    RunOutputs outputs;
    outputs.keep_frames = true;
    Progress progress(!arguments.quiet && Progress::standard_error_is_terminal(), arguments.frames);
    Conversion conversion(settings, writer, record_into(outputs));
    std::int64_t rendered = 0;
    convert_all(conversion, {[&]() -> const std::uint8_t* {
                                 return rendered < arguments.frames ? clip.render(rendered++)
                                                                    : nullptr;
                             },
                             nullptr, 0, &progress});
    output->close();

    std::printf(
        "frc demo: made a %dx%d clip of %lld frames at %s fps (moving bars, frame numbers)\n"
        "converted %s\n"
        "wrote %s: %s\n\n"
        "cadence of the first output frames (times in 100 ns ticks):\n%s\n"
        "play it with:  ffplay %s   or   mpv %s\n",
        width, height, static_cast<long long>(arguments.frames), format_fps(input_rate).c_str(),
        conversion_text(settings).c_str(), arguments.output.c_str(),
        summary_text(conversion.counters()).c_str(),
        cadence_table(outputs.frames, kDemoCadenceFrames).c_str(), arguments.output.c_str(),
        arguments.output.c_str());
    return 0;
}

int run_formats() {
    std::fputs(format_table_text().c_str(), stdout);
    return 0;
}

}  // namespace frc::tool
