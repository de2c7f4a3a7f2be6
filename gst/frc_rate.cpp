// frcrate: converts the frame rate of raw video through the library, repeating, dropping and
// weaving fields of the input frames onto the output clock.
//
// The element is a GstBaseTransform with submit_input_buffer and generate_output: one input
// frame completes any number of output frames (none, one, or several), which the base class
// pulls one by one, while it still negotiates caps and allocation, keeps the segment and
// handles flushes as for any filter. The library writes each output picture straight into a
// buffer of the negotiated pool.

#include "frc_rate.h"

#include <gst/video/video.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "format_map.h"
#include "frontend/error.h"
#include "frontend/rate.h"
#include "frontend/settings.h"
#include "picture_match.h"
#include "stream.h"

GST_DEBUG_CATEGORY_STATIC(gst_frc_rate_debug);
#define GST_CAT_DEFAULT gst_frc_rate_debug

namespace {

using frc::gst::FlowFailure;
using frc::gst::PoolOutput;
using frc::gst::Stream;

// What the element holds besides its properties: the stream of the current caps, and the pool
// the stream's output buffers come from.
struct ElementState {
    frc::frontend::ConversionFlags flags;  // the properties, under the object lock
    frc::frontend::Counters counters;      // under the object lock: every stream's, so far
    frc::frontend::Counters ended;         // those of the streams before the current one
    std::unique_ptr<Stream> stream;
    PoolOutput::Target target;  // decided with downstream, waiting for the base class's pool
    bool target_pending = false;
    GstBufferPool* pool = nullptr;  // a reference, the pool of the stream's output
};

}  // namespace

struct _GstFrcRate {
    GstBaseTransform parent;
    ElementState* state;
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

GstFrcRate* self_of(gpointer object) {
    return GST_FRC_RATE(object);
}

using frc::frontend::ConversionFlags;
using frc::frontend::Counters;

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
    const ConversionFlags flags = self->state->flags;
    GST_OBJECT_UNLOCK(self);
    return flags;
}

// Every frame rate the library can take: both members positive.
void set_any_rate(GstStructure* structure) {
    gst_structure_set(structure, "framerate", GST_TYPE_FRACTION_RANGE, 1, G_MAXINT, G_MAXINT, 1,
                      nullptr);
}

bool fixed_rate(const GstStructure* structure, gint* num, gint* den) {
    const GValue* value = gst_structure_get_value(structure, "framerate");
    if (!value || !GST_VALUE_HOLDS_FRACTION(value)) return false;
    *num = gst_value_get_fraction_numerator(value);
    *den = gst_value_get_fraction_denominator(value);
    return *num > 0 && *den > 0;
}

// Output caps for input caps: the same pictures, the interlacing the flags give, and a frame
// rate that downstream chooses: the input rate first, then any rate; field doubling gives
// twice the input rate only.
GstCaps* output_caps_for(const GstCaps* caps, const ConversionFlags& properties) {
    const bool progressive_out =
        properties.field_doubling || (properties.progressive && properties.whole_frames);
    GstCaps* result = gst_caps_new_empty();
    for (guint index = 0; index < gst_caps_get_size(caps); ++index) {
        const GstStructure* input = gst_caps_get_structure(caps, index);
        const GstCapsFeatures* features = gst_caps_get_features(caps, index);
        GstStructure* output = gst_structure_copy(input);
        gst_structure_remove_fields(output, "interlace-mode", "field-order", nullptr);
        gst_structure_set(output, "interlace-mode", G_TYPE_STRING,
                          progressive_out ? "progressive" : "mixed", nullptr);
        gint num = 0;
        gint den = 0;
        const bool fixed = fixed_rate(input, &num, &den);
        if (properties.field_doubling) {
            if (fixed && num <= G_MAXINT / 2) {
                gst_structure_set(output, "framerate", GST_TYPE_FRACTION, num * 2, den, nullptr);
            } else {
                set_any_rate(output);
            }
        } else if (fixed) {
            GstStructure* any = gst_structure_copy(output);
            set_any_rate(any);
            result = gst_caps_merge_structure_full(
                result, output, features ? gst_caps_features_copy(features) : nullptr);
            output = any;
        } else {
            set_any_rate(output);
        }
        result = gst_caps_merge_structure_full(
            result, output, features ? gst_caps_features_copy(features) : nullptr);
    }
    return result;
}

// Input caps for output caps: the same pictures at any interlacing, at any rate, or at half the
// rate for field doubling.
GstCaps* input_caps_for(const GstCaps* caps, const ConversionFlags& properties) {
    GstCaps* result = gst_caps_new_empty();
    for (guint index = 0; index < gst_caps_get_size(caps); ++index) {
        const GstStructure* output = gst_caps_get_structure(caps, index);
        const GstCapsFeatures* features = gst_caps_get_features(caps, index);
        GstStructure* input = gst_structure_copy(output);
        gst_structure_remove_fields(input, "interlace-mode", "field-order", nullptr);
        gint num = 0;
        gint den = 0;
        if (properties.field_doubling && fixed_rate(output, &num, &den)) {
            if (num % 2 == 0) {
                gst_structure_set(input, "framerate", GST_TYPE_FRACTION, num / 2, den, nullptr);
            } else if (den <= G_MAXINT / 2) {
                gst_structure_set(input, "framerate", GST_TYPE_FRACTION, num, den * 2, nullptr);
            } else {
                set_any_rate(input);
            }
        } else {
            set_any_rate(input);
        }
        result = gst_caps_merge_structure_full(
            result, input, features ? gst_caps_features_copy(features) : nullptr);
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
// takes.
GstCaps* gst_frc_rate_fixate_caps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                                  GstCaps* othercaps) {
    othercaps = gst_caps_truncate(gst_caps_make_writable(othercaps));
    if (direction == GST_PAD_SINK) {
        GstStructure* output = gst_caps_get_structure(othercaps, 0);
        gint num = 0;
        gint den = 0;
        if (fixed_rate(gst_caps_get_structure(caps, 0), &num, &den)) {
            if (properties_of(self_of(trans)).field_doubling && num <= G_MAXINT / 2) num *= 2;
            gst_structure_fixate_field_nearest_fraction(output, "framerate", num, den);
        }
    }
    return gst_caps_fixate(othercaps);
}

void post_stream_error(GstFrcRate* self, const char* what) {
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("%s", what), (nullptr));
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
    ElementState& state = *self->state;
    try {
        const frc::gst::StreamFormat format = frc::gst::stream_format(in, out, properties_of(self));
        if (state.stream) {
            state.stream->update(format);
        } else {
            state.stream = std::make_unique<Stream>(format);
        }
        GST_INFO_OBJECT(self, "converting %d/%d to %d/%d frames per second",
                        format.settings.in_rate_num, format.settings.in_rate_den,
                        frc::frontend::output_rate(format.settings).num,
                        frc::frontend::output_rate(format.settings).den);
        return TRUE;
    } catch (const frc::frontend::Error& error) {
        GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("%s", error.what()), (nullptr));
    } catch (const std::bad_alloc&) {
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("no memory for the conversion"), (nullptr));
    }
    return FALSE;
}

// Output buffers come from a pool of the library's layout: a plain pool whose buffers carry a
// video meta describing it when downstream reads video metas or when the layout is GStreamer's
// own; otherwise a video pool of GStreamer's layout, which each picture is copied into.
gboolean gst_frc_rate_decide_allocation(GstBaseTransform* trans, GstQuery* query) {
    GstFrcRate* self = self_of(trans);
    ElementState& state = *self->state;
    if (!state.stream) return FALSE;
    const frc::gst::StreamFormat& format = state.stream->format();
    PoolOutput::Target target;
    target.info = format.out_info;
    target.layout = format.out_layout;
    const bool meta = gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr) &&
                      GST_VIDEO_INFO_N_PLANES(&format.out_info) == format.out_layout.plane_count;
    target.direct = meta || frc::gst::planes_match(format.out_info, format.out_layout);
    target.add_meta = meta;

    guint size = static_cast<guint>(GST_VIDEO_INFO_SIZE(&format.out_info));
    if (target.direct) size = MAX(size, static_cast<guint>(format.out_layout.frame_size));
    // One input frame may complete many output frames, all held until the base class pushes
    // them, so the pool has no upper bound that could block the conversion.
    guint min = 0;
    if (gst_query_get_n_allocation_pools(query) > 0)
        gst_query_parse_nth_allocation_pool(query, 0, nullptr, nullptr, &min, nullptr);
    const guint max = 0;
    GstBufferPool* pool = target.direct ? gst_buffer_pool_new() : gst_video_buffer_pool_new();
    if (gst_query_get_n_allocation_pools(query) > 0) {
        gst_query_set_nth_allocation_pool(query, 0, pool, size, min, max);
    } else {
        gst_query_add_allocation_pool(query, pool, size, min, max);
    }
    gst_object_unref(pool);
    GST_DEBUG_OBJECT(self, "output buffers of %u bytes, %s%s", size,
                     target.direct ? "written in place" : "copied from one picture",
                     target.add_meta ? ", with a video meta" : "");
    state.target = target;
    state.target_pending = true;
    return GST_BASE_TRANSFORM_CLASS(gst_frc_rate_parent_class)->decide_allocation(trans, query);
}

// Upstream may hand any layout that a video meta describes; the frames are read through it.
gboolean gst_frc_rate_propose_allocation(GstBaseTransform* trans, GstQuery* decide_query,
                                         GstQuery* query) {
    (void)trans;
    (void)decide_query;
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    GstCaps* caps = nullptr;
    gboolean need_pool = FALSE;
    gst_query_parse_allocation(query, &caps, &need_pool);
    GstVideoInfo info;
    if (!need_pool || !caps || !gst_video_info_from_caps(&info, caps)) return TRUE;
    GstBufferPool* pool = gst_video_buffer_pool_new();
    GstStructure* config = gst_buffer_pool_get_config(pool);
    gst_buffer_pool_config_set_params(config, caps, static_cast<guint>(info.size), 0, 0);
    gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
    if (gst_buffer_pool_set_config(pool, config))
        gst_query_add_allocation_pool(query, pool, static_cast<guint>(info.size), 0, 0);
    gst_object_unref(pool);
    return TRUE;
}

// Pushes the buffers of the end of a stream (or of a segment) straight downstream.
GstFlowReturn push_ready(GstFrcRate* self) {
    GstFlowReturn flow = GST_FLOW_OK;
    while (GstBuffer* buffer = self->state->stream->output().pop()) {
        if (flow != GST_FLOW_OK) {
            gst_buffer_unref(buffer);
            continue;
        }
        flow = gst_pad_push(GST_BASE_TRANSFORM_SRC_PAD(self), buffer);
    }
    return flow;
}

// The counters as the properties show them: those of the ended streams and the current one's.
void publish_counters(GstFrcRate* self) {
    ElementState& state = *self->state;
    frc::frontend::Counters counters = state.ended;
    counters += state.stream->counters();
    GST_OBJECT_LOCK(self);
    state.counters = counters;
    GST_OBJECT_UNLOCK(self);
}

// Ends the stream: the last output frames by the end rule go out.
void finish_stream(GstFrcRate* self) {
    ElementState& state = *self->state;
    if (!state.stream) return;
    // As for a frame: what a failed push left behind stays behind.
    if (state.stream->output().has_ready()) state.stream->output().reset();
    try {
        state.stream->finish();
        publish_counters(self);
        const GstFlowReturn flow = push_ready(self);
        if (flow != GST_FLOW_OK)
            GST_DEBUG_OBJECT(self, "the end of the stream met %s", gst_flow_get_name(flow));
    } catch (const FlowFailure& failure) {
        GST_DEBUG_OBJECT(self, "the end of the stream met %s", gst_flow_get_name(failure.flow));
        state.stream->output().reset();
    } catch (const frc::frontend::Error& error) {
        post_stream_error(self, error.what());
        state.stream->output().reset();
    }
}

void restart_stream(GstFrcRate* self) {
    ElementState& state = *self->state;
    if (!state.stream) return;
    state.ended += state.stream->counters();
    state.stream->restart();
}

gboolean gst_frc_rate_sink_event(GstBaseTransform* trans, GstEvent* event) {
    GstFrcRate* self = self_of(trans);
    ElementState& state = *self->state;
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_SEGMENT: {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            // A new segment after frames of an old one ends the old stream and starts anew.
            if (state.stream && state.stream->counters().in > 0) {
                finish_stream(self);
                restart_stream(self);
            }
            if (state.stream)
                state.stream->set_segment_start(segment->format == GST_FORMAT_TIME ? segment->start
                                                                                   : 0);
            break;
        }
        case GST_EVENT_FLUSH_STOP:
            restart_stream(self);
            break;
        case GST_EVENT_EOS:
            finish_stream(self);
            break;
        case GST_EVENT_GAP:
            // The frames that cover a gap come when the next frame arrives or the stream ends:
            // the library stretches the frame before it. Only a stream that has not begun has
            // nothing to cover it with, and passes it on.
            if (state.stream && state.stream->counters().in > 0) {
                gst_event_unref(event);
                return TRUE;
            }
            break;
        default:
            break;
    }
    return GST_BASE_TRANSFORM_CLASS(gst_frc_rate_parent_class)->sink_event(trans, event);
}

// Caps of a raw format the library does not have are refused, as the pad templates refuse them;
// fixed caps of such a format are what upstream meant to send, so the refusal says which format.
gboolean gst_frc_rate_accept_caps(GstBaseTransform* trans, GstPadDirection direction,
                                  GstCaps* caps) {
    if (GST_BASE_TRANSFORM_CLASS(gst_frc_rate_parent_class)->accept_caps(trans, direction, caps))
        return TRUE;
    GstVideoInfo info;
    if (gst_caps_is_fixed(caps) && gst_video_info_from_caps(&info, caps) &&
        frc::gst::fourcc_of(GST_VIDEO_INFO_FORMAT(&info)) == 0) {
        GST_ELEMENT_WARNING(trans, CORE, NEGOTIATION,
                            ("frcrate cannot convert the format %s",
                             gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info))),
                            ("caps %" GST_PTR_FORMAT, static_cast<void*>(caps)));
    }
    return FALSE;
}

// Gives the stream the base class's pool once allocation has been decided.
bool take_pool(GstFrcRate* self) {
    ElementState& state = *self->state;
    GstBufferPool* pool = gst_base_transform_get_buffer_pool(GST_BASE_TRANSFORM(self));
    if (!pool) return false;
    // The base class leaves activating its pool to the first output buffer.
    if (!gst_buffer_pool_is_active(pool) && !gst_buffer_pool_set_active(pool, TRUE)) {
        gst_object_unref(pool);
        return false;
    }
    if (pool != state.pool || state.target_pending) {
        state.target.pool = pool;
        state.stream->output().set_target(state.target);
        state.target_pending = false;
        if (state.pool) gst_object_unref(state.pool);
        state.pool = pool;
    } else {
        gst_object_unref(pool);
    }
    return true;
}

GstFlowReturn gst_frc_rate_submit_input_buffer(GstBaseTransform* trans, gboolean is_discont,
                                               GstBuffer* buffer) {
    (void)is_discont;
    GstFrcRate* self = self_of(trans);
    ElementState& state = *self->state;
    if (!gst_base_transform_reconfigure(trans)) {
        gst_buffer_unref(buffer);
        return GST_PAD_IS_FLUSHING(GST_BASE_TRANSFORM_SRC_PAD(trans)) ? GST_FLOW_FLUSHING
                                                                      : GST_FLOW_NOT_NEGOTIATED;
    }
    if (!state.stream || !take_pool(self)) {
        gst_buffer_unref(buffer);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    // Buffers left from the last frame were not pulled because pushing one of them failed
    // downstream; they do not go out after that failure.
    if (state.stream->output().has_ready()) state.stream->output().reset();
    GstFlowReturn flow = GST_FLOW_OK;
    try {
        state.stream->put(buffer);
        publish_counters(self);
    } catch (const FlowFailure& failure) {
        flow = failure.flow;
    } catch (const frc::frontend::Error& error) {
        post_stream_error(self, error.what());
        flow = GST_FLOW_ERROR;
    } catch (const std::bad_alloc&) {
        post_stream_error(self, "no memory for the conversion");
        flow = GST_FLOW_ERROR;
    }
    // Nothing goes out after a failure, not even the frames completed before it.
    if (flow != GST_FLOW_OK) state.stream->output().reset();
    gst_buffer_unref(buffer);
    return flow;
}

// Never called: generate_output makes every output buffer. The base class treats an element
// without a transform function as an in-place one, which never decides an allocation of its own.
GstFlowReturn gst_frc_rate_transform(GstBaseTransform* trans, GstBuffer* inbuf, GstBuffer* outbuf) {
    (void)inbuf;
    (void)outbuf;
    GST_ERROR_OBJECT(trans, "the output comes from generate_output only");
    return GST_FLOW_ERROR;
}

GstFlowReturn gst_frc_rate_generate_output(GstBaseTransform* trans, GstBuffer** outbuf) {
    ElementState& state = *self_of(trans)->state;
    *outbuf = state.stream ? state.stream->output().pop() : nullptr;
    return GST_FLOW_OK;
}

void drop_stream(ElementState& state) {
    state.stream.reset();
    if (state.pool) gst_object_unref(state.pool);
    state.pool = nullptr;
    state.target_pending = false;
}

gboolean gst_frc_rate_start(GstBaseTransform* trans) {
    GstFrcRate* self = self_of(trans);
    GST_OBJECT_LOCK(self);
    self->state->counters = {};
    GST_OBJECT_UNLOCK(self);
    self->state->ended = {};
    return TRUE;
}

gboolean gst_frc_rate_stop(GstBaseTransform* trans) {
    drop_stream(*self_of(trans)->state);
    return TRUE;
}

void gst_frc_rate_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    GstFrcRate* self = self_of(object);
    GST_OBJECT_LOCK(self);
    ConversionFlags& flags = self->state->flags;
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
    const ElementState& state = *self->state;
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
    GstFrcRate* self = self_of(object);
    drop_stream(*self->state);
    delete self->state;
    self->state = nullptr;
    G_OBJECT_CLASS(gst_frc_rate_parent_class)->finalize(object);
}

constexpr auto kSettable =
    static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY);
constexpr auto kReadOnly = static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS);

GstCaps* template_caps() {
    const std::string text = "video/x-raw, format = (string) " + frc::gst::format_list() +
                             ", width = " GST_VIDEO_SIZE_RANGE ", height = " GST_VIDEO_SIZE_RANGE
                             ", framerate = (fraction) [ 1/2147483647, 2147483647/1 ]";
    return gst_caps_from_string(text.c_str());
}

}  // namespace

GType gst_frc_rate_field_order_get_type(void) {
    static gsize type = 0;
    static const GEnumValue values[] = {
        {GST_FRC_RATE_FIELD_ORDER_AUTO,
         "From the input caps: top field first unless they say otherwise", "auto"},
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

    object_class->set_property = gst_frc_rate_set_property;
    object_class->get_property = gst_frc_rate_get_property;
    object_class->finalize = gst_frc_rate_finalize;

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

    transform_class->transform_caps = gst_frc_rate_transform_caps;
    transform_class->fixate_caps = gst_frc_rate_fixate_caps;
    transform_class->set_caps = gst_frc_rate_set_caps;
    transform_class->accept_caps = gst_frc_rate_accept_caps;
    transform_class->decide_allocation = gst_frc_rate_decide_allocation;
    transform_class->propose_allocation = gst_frc_rate_propose_allocation;
    transform_class->sink_event = gst_frc_rate_sink_event;
    transform_class->submit_input_buffer = gst_frc_rate_submit_input_buffer;
    transform_class->generate_output = gst_frc_rate_generate_output;
    transform_class->transform = gst_frc_rate_transform;
    transform_class->start = gst_frc_rate_start;
    transform_class->stop = gst_frc_rate_stop;

    gst_type_mark_as_plugin_api(GST_TYPE_FRC_RATE_FIELD_ORDER, static_cast<GstPluginAPIFlags>(0));
}

static void gst_frc_rate_init(GstFrcRate* self) {
    self->state = new ElementState();
}
