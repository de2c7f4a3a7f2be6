/*
 * bk_trans_video_framerate: video frame-rate conversion behind six plain C functions.
 *
 * A host creates an instance from a settings record, attaches its output stream with
 * FRCOutVideoInit and pushes raw frames with FRCOutVideoPutFrame. Every output frame that an
 * input frame completes is written into the stream before that call returns. Times are signed
 * 64-bit counts of 100 ns ticks (FRC_TICKS_PER_SECOND per second).
 *
 * Threading: the library starts no threads and has no global state. One instance must not be
 * entered from two threads at once; separate instances may be used on separate threads.
 *
 * This header is plain C (C99 or later) and C++.
 */
#ifndef BK_TRANS_VIDEO_FRAMERATE_H
#define BK_TRANS_VIDEO_FRAMERATE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define FRC_CALL __stdcall
#else
#define FRC_CALL
#endif

#if defined(FRC_BUILDING_LIBRARY)
#if defined(_WIN32)
#define FRC_EXPORT __declspec(dllexport)
#else
#define FRC_EXPORT __attribute__((visibility("default")))
#endif
#else
#define FRC_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define FRC_TICKS_PER_SECOND 10000000

/* Identifiers of the two records that follow every committed output picture. */
#define FRC_INFO_SAMPLE_TIMES 0x0F000000u /* data: 24 bytes, start, stop, 8 zero bytes */
#define FRC_INFO_FRAME_END 0x000F0001u    /* size 0; data carries nothing */

/* Which times of an input frame the host supplies (frc_frame_times.time_mode). */
#define FRC_TIME_MODE_BOTH 0  /* start and stop given, used unchanged */
#define FRC_TIME_MODE_NONE 1  /* neither: the engine's running time and one frame duration */
#define FRC_TIME_MODE_START 2 /* start given: stop is start plus one frame duration */

/* What to convert and into what. Flags are 32-bit words, set when nonzero. The library reads
 * the record only inside FRCOutVideoNew and FRCOutVideoUpdateSettings and keeps no pointer. */
typedef struct frc_v_settings {
    int32_t in_rate_num;        /* input frames per second = in_rate_num / in_rate_den */
    int32_t in_rate_den;        /* input rate denominator, never reduced */
    int32_t out_rate_num;       /* output rate numerator (conversion engine only) */
    int32_t out_rate_den;       /* output rate denominator */
    int32_t progressive_input;  /* flag: fields always taken from their own line parity */
    int32_t whole_frames;       /* flag: with progressive_input, every output is one whole input */
    int32_t bottom_field_first; /* flag: the field on the odd lines is the earlier one */
    int32_t field_doubling;     /* flag: each frame becomes two line-doubled field pictures */
    int32_t keep_field_parity;  /* flag: fields keep their parity, without whole_frames */
    int32_t width;              /* pixels, input and output alike */
    int32_t height;             /* lines, input and output alike */
    int32_t in_stride;          /* bytes from one line of the input's first plane to the next */
    int32_t out_stride;         /* the same for the output picture */
    uint32_t fourcc;            /* colour format code, first character in the lowest byte */
    int32_t in_bottom_up;       /* flag: the input picture is stored last line first */
    int32_t out_bottom_up;      /* flag: the output picture is written last line first */
} frc_v_settings;

/* A message function: printf-style format and arguments; whatever it returns is ignored. */
typedef void (*frc_print_function)(void* context, const char* format, ...);

/* Where the library's messages go; only FRCOutVideoNew sends any. The instance copies all 224
 * bytes; a null printer is replaced by one that does nothing. */
typedef struct frc_callbacks {
    void* context;                  /* passed unchanged as every printer's first argument */
    void* reserved1[5];             /* copied, never read */
    frc_print_function print_error; /* error texts */
    void* reserved7;                /* copied, never read */
    frc_print_function print_extra; /* never called */
    frc_print_function print_info;  /* information lines */
    void* reserved10[18];           /* copied, never read */
} frc_callbacks;

/* Times of one input frame, completed in place for time modes 1 and 2, so the record must be
 * writable. Output frames announce their times in the same form with time_mode 0. */
typedef struct frc_frame_times {
    int64_t start;     /* ticks at which the frame begins */
    int64_t stop;      /* ticks at which it ends, where the next frame begins */
    int32_t time_mode; /* FRC_TIME_MODE_* */
    int32_t padding;   /* not read */
} frc_frame_times;

/* The host's output stream. Every operation receives the record itself first. Each output
 * frame is delivered as get_buffer(n), the picture written into those n bytes, commit_buffer(n),
 * send_info(FRC_INFO_SAMPLE_TIMES), send_info(FRC_INFO_FRAME_END). */
typedef struct frc_out_stream frc_out_stream;
struct frc_out_stream {
    void* reserved0; /* not touched */
    /* n writable bytes for one output picture, or null to refuse */
    void*(FRC_CALL* get_buffer)(frc_out_stream* stream, uint32_t size);
    /* the n bytes of the last get_buffer hold a whole picture; result not used */
    int32_t(FRC_CALL* commit_buffer)(frc_out_stream* stream, uint32_t size);
    void* reserved3; /* not touched */
    void* reserved4; /* not touched */
    /* offset is always 0; data is valid only during the call; result not used */
    int32_t(FRC_CALL* send_info)(frc_out_stream* stream, int64_t offset, uint32_t id, void* data,
                                 uint32_t size);
};

/* The instance, opaque to the host. */
typedef struct frc_out_video frc_out_video;

/* Creates an instance; callbacks may be null, settings must not be. Returns null when the
 * settings are missing or unusable (reported through print_error) or memory is short. */
FRC_EXPORT frc_out_video* FRC_CALL FRCOutVideoNew(const frc_callbacks* callbacks,
                                                  const frc_v_settings* settings);

/* Destroys the instance and all it owns; null does nothing. The stream is not called. */
FRC_EXPORT void FRC_CALL FRCOutVideoFree(frc_out_video* instance);

/* Attaches the host's stream (kept, not owned, until the next Init or Free) and restarts the
 * timing. Returns 0, or 1 for a null instance or stream. */
FRC_EXPORT int32_t FRC_CALL FRCOutVideoInit(frc_out_video* instance, frc_out_stream* stream);

/* Marks the end of a run. Nothing is flushed; the instance stays usable. Returns 0, or 1 for a
 * null instance. */
FRC_EXPORT int32_t FRC_CALL FRCOutVideoDone(frc_out_video* instance, int32_t abort);

/* Converts one input picture of size bytes (at least one whole picture) with its times.
 * Returns 0, or 1 when a pointer is null, no stream is attached, the frame is too short, its
 * times are out of range, or an output buffer refused earlier was refused again; then the frame
 * was not taken and its times record is unchanged, so it may be offered again (output frames
 * still due from earlier frames may have been delivered before the refusal). */
FRC_EXPORT int32_t FRC_CALL FRCOutVideoPutFrame(frc_out_video* instance, const void* data,
                                                int32_t size, frc_frame_times* times);

/* Applies new settings (field_doubling is ignored: the engine kind stays). Returns 0, or 1 for
 * null pointers, unusable settings (the instance keeps its old ones) or short memory. */
FRC_EXPORT int32_t FRC_CALL FRCOutVideoUpdateSettings(frc_out_video* instance,
                                                      const frc_v_settings* settings);

/* The records cross the library boundary with fixed byte layouts (64-bit platforms). */
#define FRC_LAYOUT_CHECK(name, condition) typedef char frc_layout_check_##name[(condition) ? 1 : -1]
FRC_LAYOUT_CHECK(settings_size, sizeof(frc_v_settings) == 64);
FRC_LAYOUT_CHECK(settings_fourcc, offsetof(frc_v_settings, fourcc) == 52);
FRC_LAYOUT_CHECK(settings_out_bottom_up, offsetof(frc_v_settings, out_bottom_up) == 60);
FRC_LAYOUT_CHECK(callbacks_size, sizeof(frc_callbacks) == 224);
FRC_LAYOUT_CHECK(callbacks_print_error, offsetof(frc_callbacks, print_error) == 48);
FRC_LAYOUT_CHECK(callbacks_print_extra, offsetof(frc_callbacks, print_extra) == 64);
FRC_LAYOUT_CHECK(callbacks_print_info, offsetof(frc_callbacks, print_info) == 72);
FRC_LAYOUT_CHECK(frame_times_size, sizeof(frc_frame_times) == 24);
FRC_LAYOUT_CHECK(frame_times_mode, offsetof(frc_frame_times, time_mode) == 16);
FRC_LAYOUT_CHECK(stream_get_buffer, offsetof(frc_out_stream, get_buffer) == 8);
FRC_LAYOUT_CHECK(stream_commit_buffer, offsetof(frc_out_stream, commit_buffer) == 16);
FRC_LAYOUT_CHECK(stream_send_info, offsetof(frc_out_stream, send_info) == 40);
FRC_LAYOUT_CHECK(stream_size, sizeof(frc_out_stream) == 48);
FRC_LAYOUT_CHECK(info_sample_times, FRC_INFO_SAMPLE_TIMES == 0x0F000000u);
FRC_LAYOUT_CHECK(info_frame_end, FRC_INFO_FRAME_END == 0x000F0001u);
#undef FRC_LAYOUT_CHECK

#ifdef __cplusplus
}
#endif

#endif /* BK_TRANS_VIDEO_FRAMERATE_H */
