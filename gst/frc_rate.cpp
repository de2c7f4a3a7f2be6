// frcrate: converts the frame rate of raw video through the library, repeating, dropping and
// weaving fields of the input frames onto the output clock.
//
// The element is a GstBaseTransform with submit_input_buffer and generate_output: the base class
// negotiates caps and allocation, answers the queries it knows and handles flushes as for any
// filter, and hands each input buffer to submit_input_buffer. One input frame completes any
// number of output frames (none, one, or several); the library writes each output picture
// straight into a buffer of the negotiated pool, which goes downstream as soon as the picture is
// finished, so that the pool needs no more buffers than downstream holds plus the one being
// written. generate_output then finds nothing left.
//
// Every virtual function that enters the element's C++ code runs it through guarded(), so that
// no exception reaches GStreamer's C code: any that escapes becomes an error message.

#include "frc_rate.h"

#include <gst/video/video.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "clip_time.h"
#include "format_map.h"
#include "frontend/error.h"
#include "frontend/rate.h"
#include "frontend/settings.h"
#include "frontend/timeline.h"
#include "output_path.h"
#include "picture_match.h"
#include "recent_pool.h"
#include "stream.h"

GST_DEBUG_CATEGORY_STATIC(gst_frc_rate_debug);
#define GST_CAT_DEFAULT gst_frc_rate_debug

namespace {

using frc::frontend::ConversionFlags;
using frc::frontend::Counters;
using frc::gst::FlowFailure;
using frc::gst::OutputPath;
using frc::gst::Stream;

// What the element holds besides its GObject parts, constructed in place in the instance.
struct ElementState {
    explicit ElementState(GstPad* src) noexcept : output(src) {}

    ConversionFlags flags;           // the properties, under the object lock
    Counters counters;               // under the object lock: every stream's, so far
    Counters ended;                  // those of the streams before the current one
    OutputPath output;               // the pool, the segments and the discontinuities of the output
    std::unique_ptr<Stream> stream;  // the conversion of the current caps
    frc::frontend::Stretch stretch;  // where on the clip the current stream starts
    bool begun = false;    // the stream has taken a buffer since the segment that started it
    bool reverse = false;  // the segment plays backwards: its buffers are dropped
};
static_assert(std::is_nothrow_constructible_v<ElementState, GstPad*>);

}  // namespace

struct _GstFrcRate {
    GstBaseTransform parent;
    ElementState state;
};

G_DEFINE_TYPE(GstFrcRate, gst_frc_rate, GST_TYPE_BASE_TRANSFORM)
GST_ELEMENT_REGISTER_DEFINE(frcrate, "frcrate", GST_RANK_NONE, GST_TYPE_FRC_RATE)

namespace {

enum {
    PROP_0,
    PROP_PROGRESSIVE,
    PROP_WHOLE_FRAMES,
    PROP_KEEP_FIELD_PARITY,
    PROP_FIELD_DOUBLING,
    PROP_FIELD_ORDER,
    PROP_IN,
    PROP_OUT,
    PROP_DROP,
    PROP_DUPLICATE,
    PROP_WHOLE,
    PROP_WOVEN,
};

// The output rate of variable-rate input when neither downstream nor the input's max-framerate
// chooses one: the rate of GStreamer's test sources.
constexpr frc::frontend::Rate kVariableRateDefault{30, 1};

GstFrcRate* self_of(gpointer object) {
    return GST_FRC_RATE(object);
}

ElementState& state_of(gpointer object) {
    return self_of(object)->state;
}

// Runs the C++ part of a virtual function. An exception that escapes it becomes an error
// message of the element, and the function returns `failure`.
template <typename Result, typename Body>
Result guarded(GstFrcRate* self, Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const frc::frontend::Error& error) {
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("%s", error.what()), (nullptr));
    } catch (const std::bad_alloc&) {
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("no memory for the conversion"), (nullptr));
    } catch (const std::exception& error) {
        GST_ELEMENT_ERROR(self, LIBRARY, FAILED, ("%s", error.what()), (nullptr));
    } catch (...) {
        GST_ELEMENT_ERROR(self, LIBRARY, FAILED, ("frcrate failed in an unexpected way"),
                          (nullptr));
    }
    return failure;
}

// References that are dropped whatever way the code that holds them ends.
struct EventUnref {
    void operator()(GstEvent* event) const { gst_event_unref(event); }
};
using EventReference = std::unique_ptr<GstEvent, EventUnref>;
struct BufferUnref {
    void operator()(GstBuffer* buffer) const { gst_buffer_unref(buffer); }
};
using BufferReference = std::unique_ptr<GstBuffer, BufferUnref>;

// The element's flag properties, each one of the shared flags; field-order is the flags' field
// order.
struct FlagProperty {
    guint id;
    const char* name;
    const char* nick;
    const char* blurb;
    bool ConversionFlags::*flag;
};
constexpr FlagProperty kFlagProperties[] = {
    {PROP_PROGRESSIVE, "progressive", "Progressive",
     "Treat the input as progressive: each field is taken from its own line parity.",
     &ConversionFlags::progressive},
    {PROP_WHOLE_FRAMES, "whole-frames", "Whole frames",
     "With progressive, repeat and drop whole input frames and never weave two.",
     &ConversionFlags::whole_frames},
    {PROP_KEEP_FIELD_PARITY, "keep-field-parity", "Keep field parity",
     "Keep every field on its own line parity, which gives the standard 2:3 pulldown from film "
     "to NTSC.",
     &ConversionFlags::keep_field_parity},
    {PROP_FIELD_DOUBLING, "field-doubling", "Field doubling",
     "Make two line-doubled field pictures of every input frame, at twice the rate.",
     &ConversionFlags::field_doubling},
};

// The element's read-only counters, each one of the shared counters.
struct CounterProperty {
    guint id;
    const char* name;
    const char* nick;
    const char* blurb;
    std::int64_t Counters::*counter;
};
constexpr CounterProperty kCounterProperties[] = {
    {PROP_IN, "in", "In", "Number of input frames.", &Counters::in},
    {PROP_OUT, "out", "Out", "Number of output frames.", &Counters::out},
    {PROP_DROP, "drop", "Drop", "Number of input frames that no output frame shows.",
     &Counters::dropped},
    {PROP_DUPLICATE, "duplicate", "Duplicate",
     "Number of output frames that show only input frames shown before.", &Counters::duplicate},
    {PROP_WHOLE, "whole", "Whole", "Number of output frames that are one input frame copied whole.",
     &Counters::whole},
    {PROP_WOVEN, "woven", "Woven",
     "Number of output frames woven from the fields of two input frames.", &Counters::woven},
};

template <typename Property, std::size_t count>
const Property* property_of(const Property (&table)[count], guint id) {
    for (const Property& property : table) {
        if (property.id == id) return &property;
    }
    return nullptr;
}

GstFrcRateFieldOrder field_order_of(const ConversionFlags& flags) {
    if (!flags.bottom_field_first) return GST_FRC_RATE_FIELD_ORDER_AUTO;
    return *flags.bottom_field_first ? GST_FRC_RATE_FIELD_ORDER_BFF : GST_FRC_RATE_FIELD_ORDER_TFF;
}

std::optional<bool> bottom_field_first_of(GstFrcRateFieldOrder order) {
    if (order == GST_FRC_RATE_FIELD_ORDER_AUTO) return std::nullopt;
    return order == GST_FRC_RATE_FIELD_ORDER_BFF;
}

ConversionFlags properties_of(GstFrcRate* self) {
    GST_OBJECT_LOCK(self);
    const ConversionFlags flags = self->state.flags;
    GST_OBJECT_UNLOCK(self);
    return flags;
}

// ---------------------------------------------------------------------------------------------
// Caps

// Every constant frame rate the library can take: both members positive.
void set_any_rate(GstStructure* structure) {
    gst_structure_set(structure, "framerate", GST_TYPE_FRACTION_RANGE, 1, G_MAXINT, G_MAXINT, 1,
                      nullptr);
}

// A fixed rate with both members positive.
bool fixed_rate(const GstStructure* structure, gint* num, gint* den) {
    const GValue* value = gst_structure_get_value(structure, "framerate");
    if (!value || !GST_VALUE_HOLDS_FRACTION(value)) return false;
    *num = gst_value_get_fraction_numerator(value);
    *den = gst_value_get_fraction_denominator(value);
    return *num > 0 && *den > 0;
}

// The rate that a variable-rate input (framerate=0/1) gives as its highest.
std::optional<frc::frontend::Rate> max_framerate(const GstStructure* structure) {
    gint num = 0;
    gint den = 0;
    if (!gst_structure_get_fraction(structure, "max-framerate", &num, &den) || num <= 0 ||
        den <= 0) {
        return std::nullopt;
    }
    return frc::frontend::Rate{num, den};
}

GstCaps* merge(GstCaps* caps, GstStructure* structure, const GstCapsFeatures* features) {
    return gst_caps_merge_structure_full(caps, structure,
                                         features ? gst_caps_features_copy(features) : nullptr);
}

// Output caps for input caps: the same pictures, the interlacing the flags give, and a frame
// rate that downstream chooses: the input rate first, then any rate; field doubling gives twice
// the input rate only. A variable rate (framerate=0/1) comes last: the element cannot make one,
// and refuses it with a message of its own when downstream takes nothing else.
GstCaps* output_caps_for(const GstCaps* caps, const ConversionFlags& properties) {
    const bool progressive_out =
        properties.field_doubling || (properties.progressive && properties.whole_frames);
    GstCaps* result = gst_caps_new_empty();
    for (guint index = 0; index < gst_caps_get_size(caps); ++index) {
        const GstStructure* input = gst_caps_get_structure(caps, index);
        const GstCapsFeatures* features = gst_caps_get_features(caps, index);
        GstStructure* output = gst_structure_copy(input);
        gst_structure_remove_fields(output, "interlace-mode", "field-order", "max-framerate",
                                    nullptr);
        gst_structure_set(output, "interlace-mode", G_TYPE_STRING,
                          progressive_out ? "progressive" : "mixed", nullptr);
        GstStructure* variable = gst_structure_copy(output);
        gst_structure_set(variable, "framerate", GST_TYPE_FRACTION, 0, 1, nullptr);
        gint num = 0;
        gint den = 0;
        const bool fixed = fixed_rate(input, &num, &den);
        if (properties.field_doubling && fixed && num <= G_MAXINT / 2) {
            gst_structure_set(output, "framerate", GST_TYPE_FRACTION, num * 2, den, nullptr);
        } else if (!properties.field_doubling && fixed) {
            GstStructure* any = gst_structure_copy(output);
            set_any_rate(any);
            result = merge(result, output, features);
            output = any;
        } else {
            set_any_rate(output);
        }
        result = merge(result, output, features);
        result = merge(result, variable, features);
    }
    return result;
}

// Input caps for output caps: the same pictures at any interlacing, at any rate (a variable one
// too), or at half the rate for field doubling.
GstCaps* input_caps_for(const GstCaps* caps, const ConversionFlags& properties) {
    GstCaps* result = gst_caps_new_empty();
    for (guint index = 0; index < gst_caps_get_size(caps); ++index) {
        const GstStructure* output = gst_caps_get_structure(caps, index);
        const GstCapsFeatures* features = gst_caps_get_features(caps, index);
        GstStructure* input = gst_structure_copy(output);
        gst_structure_remove_fields(input, "interlace-mode", "field-order", nullptr);
        gint num = 0;
        gint den = 0;
        if (properties.field_doubling && fixed_rate(output, &num, &den) &&
            (num % 2 == 0 || den <= G_MAXINT / 2)) {
            if (num % 2 == 0) {
                gst_structure_set(input, "framerate", GST_TYPE_FRACTION, num / 2, den, nullptr);
            } else {
                gst_structure_set(input, "framerate", GST_TYPE_FRACTION, num, den * 2, nullptr);
            }
        } else {
            gst_structure_set(input, "framerate", GST_TYPE_FRACTION_RANGE, 0, 1, G_MAXINT, 1,
                              nullptr);
        }
        result = merge(result, input, features);
    }
    return result;
}

GstCaps* gst_frc_rate_transform_caps(GstBaseTransform* trans, GstPadDirection direction,
                                     GstCaps* caps, GstCaps* filter) {
    const ConversionFlags properties = properties_of(self_of(trans));
    GstCaps* result = direction == GST_PAD_SINK ? output_caps_for(caps, properties)
                                                : input_caps_for(caps, properties);
    if (filter) {
        GstCaps* filtered = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(result);
        result = filtered;
    }
    GST_DEBUG_OBJECT(trans, "%s caps %" GST_PTR_FORMAT " give %" GST_PTR_FORMAT,
                     direction == GST_PAD_SINK ? "input" : "output", static_cast<void*>(caps),
                     static_cast<void*>(result));
    return result;
}

// The output rate nearest the input's (twice it for field doubling) among those downstream
// takes; for variable-rate input, nearest its max-framerate or else kVariableRateDefault.
GstCaps* gst_frc_rate_fixate_caps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                                  GstCaps* othercaps) {
    othercaps = gst_caps_truncate(gst_caps_make_writable(othercaps));
    if (direction == GST_PAD_SINK) {
        GstStructure* output = gst_caps_get_structure(othercaps, 0);
        const GstStructure* input = gst_caps_get_structure(caps, 0);
        gint num = 0;
        gint den = 0;
        if (fixed_rate(input, &num, &den)) {
            if (properties_of(self_of(trans)).field_doubling && num <= G_MAXINT / 2) num *= 2;
        } else {
            const frc::frontend::Rate nominal = max_framerate(input).value_or(kVariableRateDefault);
            num = nominal.num;
            den = nominal.den;
        }
        gst_structure_fixate_field_nearest_fraction(output, "framerate", num, den);
    }
    return gst_caps_fixate(othercaps);
}

void post_latency_change(GstFrcRate* self) {
    gst_element_post_message(GST_ELEMENT(self), gst_message_new_latency(GST_OBJECT(self)));
}

gboolean gst_frc_rate_set_caps(GstBaseTransform* trans, GstCaps* incaps, GstCaps* outcaps) {
    GstFrcRate* self = self_of(trans);
    GstVideoInfo in;
    GstVideoInfo out;
    if (!gst_video_info_from_caps(&in, incaps) || !gst_video_info_from_caps(&out, outcaps)) {
        GST_ERROR_OBJECT(self, "caps %" GST_PTR_FORMAT " or %" GST_PTR_FORMAT " are not video",
                         static_cast<void*>(incaps), static_cast<void*>(outcaps));
        return FALSE;
    }
    return guarded(self, FALSE, [&]() -> gboolean {
        ElementState& state = self->state;
        try {
            const frc::gst::StreamFormat format =
                frc::gst::stream_format(in, out, properties_of(self));
            const GstClockTime latency_before = state.stream ? state.stream->latency() : 0;
            if (state.stream) {
                state.stream->update(format);
            } else {
                state.stream = std::make_unique<Stream>(format, state.output, state.stretch);
            }
            GST_INFO_OBJECT(self, "converting %d/%d to %d/%d frames per second%s",
                            format.settings.in_rate_num, format.settings.in_rate_den,
                            frc::frontend::output_rate(format.settings).num,
                            frc::frontend::output_rate(format.settings).den,
                            format.variable_rate ? " (the input rate is variable)" : "");
            if (state.stream->latency() != latency_before) post_latency_change(self);
            return TRUE;
        } catch (const frc::frontend::Error& error) {
            GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("%s", error.what()), (nullptr));
            return FALSE;
        }
    });
}

// Caps of a raw format the library does not carry are refused, as the pad templates refuse
// them; autoplugging asks this many times, so the reason goes to the debug log.
gboolean gst_frc_rate_accept_caps(GstBaseTransform* trans, GstPadDirection direction,
                                  GstCaps* caps) {
    if (GST_BASE_TRANSFORM_CLASS(gst_frc_rate_parent_class)->accept_caps(trans, direction, caps))
        return TRUE;
    GstVideoInfo info;
    if (gst_caps_is_fixed(caps) && gst_video_info_from_caps(&info, caps) &&
        frc::gst::fourcc_of(GST_VIDEO_INFO_FORMAT(&info)) == 0) {
        GST_INFO_OBJECT(trans, "cannot convert the format %s: %s",
                        gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)),
                        frc::gst::refusal_reason(GST_VIDEO_INFO_FORMAT(&info)));
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Allocation

// Output buffers as GstVideoFilter takes them: downstream's pool, with the video meta option
// set, wherever its buffers are laid out as the library writes them; the element's own pool
// where they cannot be. The base class then configures the pool chosen here, and the output
// path holds it.
gboolean gst_frc_rate_decide_allocation(GstBaseTransform* trans, GstQuery* query) {
    GstFrcRate* self = self_of(trans);
    return guarded(self, FALSE, [&]() -> gboolean {
        ElementState& state = self->state;
        if (!state.stream) return FALSE;
        const frc::gst::StreamFormat& format = state.stream->format();
        frc::gst::OutputLayout layout;
        layout.info = format.out_info;
        layout.layout = format.out_layout;

        GstBufferPool* pool = nullptr;
        guint size = static_cast<guint>(GST_VIDEO_INFO_SIZE(&format.out_info));
        guint min = 0;
        guint max = 0;
        if (gst_query_get_n_allocation_pools(query) > 0)
            gst_query_parse_nth_allocation_pool(query, 0, &pool, &size, &min, &max);
        const bool downstream_pool = pool != nullptr;
        const bool gstreamer_layout = frc::gst::planes_match(format.out_info, format.out_layout);
        const bool reads_meta =
            gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
        if (!gstreamer_layout && reads_meta) {
            // The library's layout differs from GStreamer's (I420 at width 1922: the library's
            // chroma lines are shorter): a video pool would lay its buffers out in GStreamer's
            // way, so the element's own pool gives buffers of the library's layout, each
            // described by a video meta, which downstream reads.
            if (pool) gst_object_unref(pool);
            pool = frc_recent_pool_new();
            size = std::max(size, static_cast<guint>(format.out_layout.frame_size));
            max = 0;
            layout.add_meta = true;
        } else if (!pool) {
            // GStreamer's layout, which is the library's, or which the pictures are copied into.
            pool = frc_recent_pool_new();
        }
        const bool own_pool = !downstream_pool || layout.add_meta;
        GstStructure* config = gst_buffer_pool_get_config(pool);
        if (reads_meta && !layout.add_meta &&
            gst_buffer_pool_has_option(pool, GST_BUFFER_POOL_OPTION_VIDEO_META))
            gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
        GstCaps* caps = nullptr;
        gst_query_parse_allocation(query, &caps, nullptr);
        // Each buffer goes downstream before the next is acquired, so a pool that downstream
        // bounds only waits for downstream, as any filter does.
        gst_buffer_pool_config_set_params(config, caps, size, min, max);
        gst_buffer_pool_set_config(pool, config);
        if (gst_query_get_n_allocation_pools(query) > 0) {
            gst_query_set_nth_allocation_pool(query, 0, pool, size, min, max);
        } else {
            gst_query_add_allocation_pool(query, pool, size, min, max);
        }
        gst_object_unref(pool);
        if (!GST_BASE_TRANSFORM_CLASS(gst_frc_rate_parent_class)->decide_allocation(trans, query))
            return FALSE;
        // The base class may have put a pool of its own in place of one that refused the config.
        GstBufferPool* chosen = nullptr;
        gst_query_parse_nth_allocation_pool(query, 0, &chosen, nullptr, nullptr, nullptr);
        if (!chosen) return FALSE;
        const bool taken = state.output.set_pool(chosen, layout);
        gst_object_unref(chosen);
        GST_DEBUG_OBJECT(self, "output buffers of %u bytes from %s%s", size,
                         own_pool ? "the element's pool" : "downstream's pool",
                         layout.add_meta ? ", in the library's layout with a video meta" : "");
        return taken ? TRUE : FALSE;
    });
}

// The number of input buffers the element may hold: a variable-rate buffer without a duration,
// until the next one arrives.
constexpr guint kHeldInputBuffers = 1;

// Upstream may hand any layout that a video meta describes (the frames are read through it),
// and needs the buffer the element may hold on top of its own.
gboolean gst_frc_rate_propose_allocation(GstBaseTransform* trans, GstQuery* decide_query,
                                         GstQuery* query) {
    (void)trans;
    (void)decide_query;
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    GstCaps* caps = nullptr;
    gboolean need_pool = FALSE;
    gst_query_parse_allocation(query, &caps, &need_pool);
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps)) return TRUE;
    const guint size = static_cast<guint>(GST_VIDEO_INFO_SIZE(&info));
    GstBufferPool* pool = nullptr;
    if (need_pool) {
        pool = gst_video_buffer_pool_new();
        GstStructure* config = gst_buffer_pool_get_config(pool);
        gst_buffer_pool_config_set_params(config, caps, size, kHeldInputBuffers, 0);
        gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
        if (!gst_buffer_pool_set_config(pool, config)) {
            gst_object_unref(pool);
            pool = nullptr;
        }
    }
    gst_query_add_allocation_pool(query, pool, size, kHeldInputBuffers, 0);
    if (pool) gst_object_unref(pool);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Streaming

// The counters as the properties show them: those of the ended streams and the current one's.
void publish_counters(GstFrcRate* self) {
    ElementState& state = self->state;
    Counters counters = state.ended;
    if (state.stream) counters += state.stream->counters();
    GST_OBJECT_LOCK(self);
    state.counters = counters;
    GST_OBJECT_UNLOCK(self);
}

// Ends the stream: the last output frames by the end rule go out, then a segment still held.
void finish_stream(GstFrcRate* self) {
    ElementState& state = self->state;
    if (!state.stream) {
        state.output.push_held_segment();
        return;
    }
    state.output.reset();
    GstFlowReturn flow = GST_FLOW_OK;
    try {
        state.stream->finish();
    } catch (const FlowFailure& failure) {
        flow = failure.flow;
    }
    publish_counters(self);
    if (flow != GST_FLOW_OK)
        GST_DEBUG_OBJECT(self, "the end of the stream met %s", gst_flow_get_name(flow));
    state.output.push_held_segment();
}

// The start of the clip's stretch that a stream starting with the segment now in force gives:
// the whole pass's output frames from the segment's start on.
frc::frontend::Stretch stretch_of(const OutputPath& output) {
    frc::frontend::Stretch stretch;
    stretch.from =
        frc::gst::ticks_at_or_after(std::max<std::int64_t>(0, output.input_timeline().start()));
    return stretch;
}

bool same_stretch(const frc::frontend::Stretch& a, const frc::frontend::Stretch& b) {
    return a.from == b.from && a.to == b.to && a.first_frame == b.first_frame;
}

// A segment that starts a stream: at the element's start, after a flush, or before the stream's
// first buffer. The conversion starts anew with the stretch from the segment's start; one that
// has taken nothing and starts where it is already set to goes on as it is (new instances would
// only allocate their memory again).
void start_stream(GstFrcRate* self, GstEvent* event) {
    ElementState& state = self->state;
    state.output.start_stream(event);
    const frc::frontend::Stretch stretch = stretch_of(state.output);
    if (state.stream && (state.stream->begun() || !same_stretch(stretch, state.stretch))) {
        state.ended += state.stream->counters();
        state.stream->restart(stretch);
    }
    state.stretch = stretch;
    state.begun = false;
}

gboolean take_segment(GstFrcRate* self, EventReference event) {
    ElementState& state = self->state;
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event.get(), &segment);
    if (segment->format != GST_FORMAT_TIME) {
        GST_ELEMENT_ERROR(self, STREAM, FORMAT,
                          ("frcrate converts frames on a timeline and needs segments in time, "
                           "not in %s",
                           gst_format_get_name(segment->format)),
                          ("segment %" GST_SEGMENT_FORMAT, static_cast<const void*>(segment)));
        return FALSE;
    }
    gst_segment_copy_into(segment, &GST_BASE_TRANSFORM(self)->segment);
    GST_BASE_TRANSFORM(self)->have_segment = TRUE;
    if (segment->rate < 0) {
        // Seeks backwards are refused in src_event; a reverse segment can still come from a seek
        // that took another way upstream (through another branch of the pipeline).
        if (!state.reverse) {
            GST_ELEMENT_WARNING(self, STREAM, NOT_IMPLEMENTED,
                                ("frcrate does not play backwards: the frames of a segment at "
                                 "rate %g are dropped",
                                 segment->rate),
                                (nullptr));
        }
        state.reverse = true;
        start_stream(self, event.release());
        return TRUE;
    }
    state.reverse = false;
    if (state.begun) {
        state.output.follow(event.release());
    } else {
        start_stream(self, event.release());
    }
    return TRUE;
}

gboolean handle_sink_event(GstFrcRate* self, EventReference event) {
    ElementState& state = self->state;
    GstBaseTransform* trans = GST_BASE_TRANSFORM(self);
    switch (GST_EVENT_TYPE(event.get())) {
        case GST_EVENT_SEGMENT:
            return take_segment(self, std::move(event));
        case GST_EVENT_FLUSH_STOP:
            // Nothing of the old stream goes out; the next segment starts a new one.
            state.output.flush();
            if (state.stream) state.stream->drop_held();
            state.begun = false;
            break;
        case GST_EVENT_EOS:
            finish_stream(self);
            break;
        case GST_EVENT_SEGMENT_DONE:
            state.output.push_held_segment();
            break;
        case GST_EVENT_GAP:
            // The frames that cover a gap come when the next frame arrives or the stream ends:
            // the library stretches the frame before it. Only a stream that has not begun has
            // nothing to cover it with, and passes it on.
            if (state.begun) return TRUE;
            state.output.push_held_segment();
            break;
        default:
            break;
    }
    return GST_BASE_TRANSFORM_CLASS(gst_frc_rate_parent_class)->sink_event(trans, event.release());
}

gboolean gst_frc_rate_sink_event(GstBaseTransform* trans, GstEvent* event) {
    GstFrcRate* self = self_of(trans);
    return guarded(self, FALSE, [&] { return handle_sink_event(self, EventReference(event)); });
}

// Seeks backwards are refused: the conversion runs forwards on the clip's timeline.
gboolean gst_frc_rate_src_event(GstBaseTransform* trans, GstEvent* event) {
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
        gdouble rate = 1.0;
        gst_event_parse_seek(event, &rate, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (rate < 0) {
            GST_DEBUG_OBJECT(trans, "refusing a seek at rate %g: frcrate does not play backwards",
                             rate);
            gst_event_unref(event);
            return FALSE;
        }
    }
    return GST_BASE_TRANSFORM_CLASS(gst_frc_rate_parent_class)->src_event(trans, event);
}

// The output frames of a clip of `duration` nanoseconds, by the end rule.
gint64 output_frames(const frc_v_settings& settings, gint64 duration) {
    const std::int64_t end = frc::gst::ticks_from_nanoseconds(duration);
    return frc::frontend::first_grid_index_from(end - frc::frontend::kClockSlack,
                                                frc::frontend::output_rate(settings));
}

// Queries on the source pad are answered in output terms: the latency with what the element
// holds back, the position of the output, the duration in output frames.
gboolean answer_query(GstFrcRate* self, GstPadDirection direction, GstQuery* query) {
    ElementState& state = self->state;
    GstBaseTransform* trans = GST_BASE_TRANSFORM(self);
    const auto chain_up = [&] {
        return GST_BASE_TRANSFORM_CLASS(gst_frc_rate_parent_class)->query(trans, direction, query);
    };
    if (direction != GST_PAD_SRC) return chain_up();
    switch (GST_QUERY_TYPE(query)) {
        case GST_QUERY_LATENCY: {
            if (!gst_pad_peer_query(GST_BASE_TRANSFORM_SINK_PAD(trans), query)) return FALSE;
            gboolean live = FALSE;
            GstClockTime min = 0;
            GstClockTime max = GST_CLOCK_TIME_NONE;
            gst_query_parse_latency(query, &live, &min, &max);
            const GstClockTime held = state.stream ? state.stream->latency() : 0;
            GST_DEBUG_OBJECT(
                self, "upstream latency %" GST_TIME_FORMAT ", the element's %" GST_TIME_FORMAT,
                GST_TIME_ARGS(min), GST_TIME_ARGS(held));
            gst_query_set_latency(query, live, min + held,
                                  GST_CLOCK_TIME_IS_VALID(max) ? max + held : max);
            return TRUE;
        }
        case GST_QUERY_POSITION: {
            GstFormat format = GST_FORMAT_UNDEFINED;
            gst_query_parse_position(query, &format, nullptr);
            if (format == GST_FORMAT_TIME && state.output.position()) {
                gst_query_set_position(query, format,
                                       std::max<gint64>(0, *state.output.position()));
                return TRUE;
            }
            if (format == GST_FORMAT_DEFAULT && state.output.next_index()) {
                gst_query_set_position(query, format, *state.output.next_index());
                return TRUE;
            }
            return chain_up();
        }
        case GST_QUERY_DURATION: {
            GstFormat format = GST_FORMAT_UNDEFINED;
            gst_query_parse_duration(query, &format, nullptr);
            if (format != GST_FORMAT_DEFAULT || !state.stream) return chain_up();
            gint64 duration = -1;
            if (!gst_pad_peer_query_duration(GST_BASE_TRANSFORM_SINK_PAD(trans), GST_FORMAT_TIME,
                                             &duration) ||
                duration < 0) {
                return FALSE;
            }
            gst_query_set_duration(query, format,
                                   output_frames(state.stream->format().settings, duration));
            return TRUE;
        }
        default:
            return chain_up();
    }
}

gboolean gst_frc_rate_query(GstBaseTransform* trans, GstPadDirection direction, GstQuery* query) {
    GstFrcRate* self = self_of(trans);
    return guarded(self, FALSE, [&] { return answer_query(self, direction, query); });
}

GstFlowReturn submit(GstFrcRate* self, gboolean is_discont, BufferReference buffer) {
    ElementState& state = self->state;
    GstBaseTransform* trans = GST_BASE_TRANSFORM(self);
    if (!gst_base_transform_reconfigure(trans)) {
        return GST_PAD_IS_FLUSHING(GST_BASE_TRANSFORM_SRC_PAD(trans)) ? GST_FLOW_FLUSHING
                                                                      : GST_FLOW_NOT_NEGOTIATED;
    }
    if (!state.stream || !state.output.has_pool()) return GST_FLOW_NOT_NEGOTIATED;
    if (state.reverse) {
        GST_LOG_OBJECT(self, "dropping a buffer of a reverse segment");
        return GST_FLOW_OK;
    }
    if (!state.output.has_segment()) {
        // No segment since the start or a flush: GStreamer's default one.
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        start_stream(self, gst_event_new_segment(&segment));
    }
    // The base class's is_discont stays set from a discontinuous buffer until the base class
    // pushes an output buffer itself, which it never does here: the buffer's own flag says
    // where the discontinuity lies.
    (void)is_discont;
    if (GST_BUFFER_IS_DISCONT(buffer.get())) state.output.mark_discont();
    // A frame after a failed push starts afresh.
    state.output.reset();
    state.begun = true;
    GstFlowReturn flow = GST_FLOW_OK;
    try {
        state.stream->put(buffer.get(), state.output.input_timeline());
    } catch (const FlowFailure& failure) {
        flow = failure.flow;
    } catch (const frc::frontend::Error& error) {
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("%s", error.what()), (nullptr));
        flow = GST_FLOW_ERROR;
    }
    publish_counters(self);
    return flow;
}

GstFlowReturn gst_frc_rate_submit_input_buffer(GstBaseTransform* trans, gboolean is_discont,
                                               GstBuffer* buffer) {
    GstFrcRate* self = self_of(trans);
    return guarded(self, GST_FLOW_ERROR,
                   [&] { return submit(self, is_discont, BufferReference(buffer)); });
}

// The output path has pushed every buffer the input frame completed, each as the library
// finished it, so nothing is left to generate.
GstFlowReturn gst_frc_rate_generate_output(GstBaseTransform* trans, GstBuffer** outbuf) {
    (void)trans;
    *outbuf = nullptr;
    return GST_FLOW_OK;
}

// Never called: the output path makes every output buffer. The base class treats an element
// without a transform function as an in-place one, which never decides an allocation of its own.
GstFlowReturn gst_frc_rate_transform(GstBaseTransform* trans, GstBuffer* inbuf, GstBuffer* outbuf) {
    (void)inbuf;
    (void)outbuf;
    GST_ERROR_OBJECT(trans, "the output comes from generate_output only");
    return GST_FLOW_ERROR;
}

gboolean gst_frc_rate_start(GstBaseTransform* trans) {
    GstFrcRate* self = self_of(trans);
    GST_OBJECT_LOCK(self);
    self->state.counters = {};
    GST_OBJECT_UNLOCK(self);
    self->state.ended = {};
    self->state.begun = false;
    self->state.reverse = false;
    return TRUE;
}

void drop_stream(ElementState& state) {
    state.stream.reset();
    state.output.flush();
    state.output.drop_pool();
    state.stretch = {};
}

gboolean gst_frc_rate_stop(GstBaseTransform* trans) {
    drop_stream(state_of(trans));
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// GObject

void gst_frc_rate_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    GstFrcRate* self = self_of(object);
    GST_OBJECT_LOCK(self);
    ConversionFlags& flags = self->state.flags;
    if (const FlagProperty* property = property_of(kFlagProperties, id)) {
        flags.*property->flag = g_value_get_boolean(value);
    } else if (id == PROP_FIELD_ORDER) {
        flags.bottom_field_first =
            bottom_field_first_of(static_cast<GstFrcRateFieldOrder>(g_value_get_enum(value)));
    } else {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
    GST_OBJECT_UNLOCK(self);
}

void gst_frc_rate_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    GstFrcRate* self = self_of(object);
    GST_OBJECT_LOCK(self);
    const ElementState& state = self->state;
    if (const FlagProperty* flag = property_of(kFlagProperties, id)) {
        g_value_set_boolean(value, state.flags.*flag->flag);
    } else if (const CounterProperty* counter = property_of(kCounterProperties, id)) {
        g_value_set_uint64(value, static_cast<guint64>(state.counters.*counter->counter));
    } else if (id == PROP_FIELD_ORDER) {
        g_value_set_enum(value, field_order_of(state.flags));
    } else {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
    GST_OBJECT_UNLOCK(self);
}

void gst_frc_rate_finalize(GObject* object) {
    self_of(object)->state.~ElementState();
    G_OBJECT_CLASS(gst_frc_rate_parent_class)->finalize(object);
}

constexpr auto kSettable =
    static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY);
constexpr auto kReadOnly = static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS);

// The formats the library carries, at any size and rate, a variable one too.
GstCaps* template_caps() {
    GString* text = g_string_new("video/x-raw, format = (string) ");
    frc::gst::append_format_list(text);
    g_string_append(text, ", width = " GST_VIDEO_SIZE_RANGE ", height = " GST_VIDEO_SIZE_RANGE
                          ", framerate = (fraction) [ 0/1, 2147483647/1 ]");
    GstCaps* caps = gst_caps_from_string(text->str);
    g_string_free(text, TRUE);
    return caps;
}

}  // namespace

GType gst_frc_rate_field_order_get_type(void) {
    static gsize type = 0;
    static const GEnumValue values[] = {
        {GST_FRC_RATE_FIELD_ORDER_AUTO,
         "From the input: its caps, or for mixed content each buffer's flags; top field first "
         "unless they say otherwise",
         "auto"},
        {GST_FRC_RATE_FIELD_ORDER_TFF, "Top field first: the even lines are the earlier field",
         "tff"},
        {GST_FRC_RATE_FIELD_ORDER_BFF, "Bottom field first: the odd lines are the earlier field",
         "bff"},
        {0, nullptr, nullptr},
    };
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, g_enum_register_static("GstFrcRateFieldOrder", values));
    }
    return static_cast<GType>(type);
}

static void gst_frc_rate_class_init(GstFrcRateClass* klass) {
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* transform_class = GST_BASE_TRANSFORM_CLASS(klass);

    GST_DEBUG_CATEGORY_INIT(gst_frc_rate_debug, "frcrate", 0, "frame-rate conversion");

    object_class->set_property = GST_DEBUG_FUNCPTR(gst_frc_rate_set_property);
    object_class->get_property = GST_DEBUG_FUNCPTR(gst_frc_rate_get_property);
    object_class->finalize = GST_DEBUG_FUNCPTR(gst_frc_rate_finalize);

    for (const FlagProperty& flag : kFlagProperties) {
        g_object_class_install_property(
            object_class, flag.id,
            g_param_spec_boolean(flag.name, flag.nick, flag.blurb, FALSE, kSettable));
    }
    g_object_class_install_property(
        object_class, PROP_FIELD_ORDER,
        g_param_spec_enum("field-order", "Field order",
                          "Which field of an input frame is the earlier one.",
                          GST_TYPE_FRC_RATE_FIELD_ORDER, GST_FRC_RATE_FIELD_ORDER_AUTO, kSettable));
    for (const CounterProperty& counter : kCounterProperties) {
        g_object_class_install_property(
            object_class, counter.id,
            g_param_spec_uint64(counter.name, counter.nick, counter.blurb, 0, G_MAXUINT64, 0,
                                kReadOnly));
    }

    GstCaps* caps = template_caps();
    gst_element_class_add_pad_template(
        element_class, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(
        element_class, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
    gst_element_class_set_static_metadata(
        element_class, "Frame-rate converter", "Filter/Converter/Video",
        "Converts the frame rate of raw video by repeating, dropping and weaving fields of the "
        "input frames, with exact output times",
        "bk_trans_video_framerate");

    transform_class->transform_caps = GST_DEBUG_FUNCPTR(gst_frc_rate_transform_caps);
    transform_class->fixate_caps = GST_DEBUG_FUNCPTR(gst_frc_rate_fixate_caps);
    transform_class->set_caps = GST_DEBUG_FUNCPTR(gst_frc_rate_set_caps);
    transform_class->accept_caps = GST_DEBUG_FUNCPTR(gst_frc_rate_accept_caps);
    transform_class->decide_allocation = GST_DEBUG_FUNCPTR(gst_frc_rate_decide_allocation);
    transform_class->propose_allocation = GST_DEBUG_FUNCPTR(gst_frc_rate_propose_allocation);
    transform_class->sink_event = GST_DEBUG_FUNCPTR(gst_frc_rate_sink_event);
    transform_class->src_event = GST_DEBUG_FUNCPTR(gst_frc_rate_src_event);
    transform_class->query = GST_DEBUG_FUNCPTR(gst_frc_rate_query);
    transform_class->submit_input_buffer = GST_DEBUG_FUNCPTR(gst_frc_rate_submit_input_buffer);
    transform_class->generate_output = GST_DEBUG_FUNCPTR(gst_frc_rate_generate_output);
    transform_class->transform = GST_DEBUG_FUNCPTR(gst_frc_rate_transform);
    transform_class->start = GST_DEBUG_FUNCPTR(gst_frc_rate_start);
    transform_class->stop = GST_DEBUG_FUNCPTR(gst_frc_rate_stop);

    gst_type_mark_as_plugin_api(GST_TYPE_FRC_RATE_FIELD_ORDER, static_cast<GstPluginAPIFlags>(0));
}

static void gst_frc_rate_init(GstFrcRate* self) {
    // GObject zeroes the instance; the C++ state is built in place, without throwing.
    new (&self->state) ElementState(GST_BASE_TRANSFORM_SRC_PAD(self));
}
