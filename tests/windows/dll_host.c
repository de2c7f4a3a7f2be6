/* A host program that uses bk_trans_video_framerate.dll the way a Windows application does:
 * it loads the DLL, resolves the six functions by name and converts frames through them only,
 * checking every output picture byte by byte and every announced time. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/windows/frc_dll.h"

/* "YUY2", 8 x 6: one plane of 16 bytes a line. The input lines are padded to 20 bytes. */
#define YUY2 0x32595559u
#define WIDTH 8
#define HEIGHT 6
#define LINE_BYTES 16
#define IN_STRIDE 20
#define OUT_STRIDE LINE_BYTES
#define IN_SIZE (IN_STRIDE * HEIGHT)
#define OUT_SIZE (OUT_STRIDE * HEIGHT)
#define PADDING 0xEE
#define UNTOUCHED 0xA5
#define FRAME_TICKS 400000 /* 25 frames per second */
#define MAX_PICTURES 8

static int failures;

static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

/* Every byte of input line `line` of frame `frame` says which line of which frame it is. */
static unsigned char tag(int frame, int line) {
    return (unsigned char)(frame << 4 | line);
}

static void make_frame(unsigned char* data, int frame) {
    int line;
    memset(data, PADDING, IN_SIZE);
    for (line = 0; line < HEIGHT; ++line)
        memset(data + line * IN_STRIDE, tag(frame, line), LINE_BYTES);
}

/* The host's output stream: each buffer an exact-size heap block, each committed picture kept
 * with the times announced for it, and the order of the calls checked. */
typedef struct picture {
    unsigned char bytes[OUT_SIZE];
    uint32_t size;
    int64_t start;
    int64_t stop;
} picture;

typedef struct host_stream {
    frc_out_stream stream; /* first, so the library's stream pointer leads back here */
    unsigned char* buffer;
    enum { EXPECT_BUFFER, EXPECT_COMMIT, EXPECT_TIMES, EXPECT_END } expect;
    picture pictures[MAX_PICTURES];
    int count;
    int out_of_order;
} host_stream;

static host_stream* host_of(frc_out_stream* stream) {
    return (host_stream*)stream;
}

static void* FRC_CALL get_buffer(frc_out_stream* stream, uint32_t size) {
    host_stream* host = host_of(stream);
    if (host->expect != EXPECT_BUFFER || host->count == MAX_PICTURES) {
        ++host->out_of_order;
        return NULL;
    }
    free(host->buffer);
    host->buffer = malloc(size);
    if (host->buffer) memset(host->buffer, UNTOUCHED, size);
    host->pictures[host->count].size = size;
    host->expect = EXPECT_COMMIT;
    return host->buffer;
}

static int32_t FRC_CALL commit_buffer(frc_out_stream* stream, uint32_t size) {
    host_stream* host = host_of(stream);
    picture* p = &host->pictures[host->count];
    if (host->expect != EXPECT_COMMIT || size != p->size) ++host->out_of_order;
    if (size <= sizeof p->bytes) memcpy(p->bytes, host->buffer, size);
    host->expect = EXPECT_TIMES;
    return 0;
}

static int32_t FRC_CALL send_info(frc_out_stream* stream, int64_t offset, uint32_t id, void* data,
                                  uint32_t size) {
    host_stream* host = host_of(stream);
    picture* p = &host->pictures[host->count];
    if (offset != 0) ++host->out_of_order;
    if (id == FRC_INFO_SAMPLE_TIMES && host->expect == EXPECT_TIMES &&
        size == sizeof(frc_frame_times)) {
        const frc_frame_times* times = (const frc_frame_times*)data;
        p->start = times->start;
        p->stop = times->stop;
        host->expect = EXPECT_END;
    } else if (id == FRC_INFO_FRAME_END && host->expect == EXPECT_END) {
        ++host->count;
        host->expect = EXPECT_BUFFER;
    } else {
        ++host->out_of_order;
    }
    return 0;
}

/* Output picture `index` is field `field` (0 even lines, 1 odd lines) of frame `frame`, each
 * field line on two output lines, shown from start to stop. */
static void check_field(const host_stream* host, int index, int frame, int field, int64_t start,
                        int64_t stop) {
    const picture* p = &host->pictures[index];
    char what[96];
    int i;
    snprintf(what, sizeof what, "picture %d is field %d of frame %d", index, field, frame);
    if (index >= host->count) {
        check(0, what);
        return;
    }
    check(p->size == OUT_SIZE, what);
    for (i = 0; i < OUT_SIZE && p->bytes[i] == tag(frame, field + ((i / OUT_STRIDE) & ~1)); ++i) {
    }
    check(i == OUT_SIZE, what);
    snprintf(what, sizeof what, "picture %d runs from %lld to %lld", index, (long long)start,
             (long long)stop);
    check(p->start == start && p->stop == stop, what);
}

typedef struct messages {
    int errors;
    int info_lines;
    char version_line[64];
} messages;

static void print_error(void* context, const char* format, ...) {
    (void)format;
    ++((messages*)context)->errors;
}

static void print_info(void* context, const char* format, ...) {
    messages* log = (messages*)context;
    char line[sizeof log->version_line];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (strncmp(line, "  Version:", 10) == 0) strcpy(log->version_line, line);
    ++log->info_lines;
}

static int convert_by_field_doubling(const frc_dll* dll) {
    messages log = {0, 0, ""};
    frc_callbacks callbacks;
    frc_v_settings settings;
    host_stream host;
    frc_frame_times times;
    unsigned char frame[IN_SIZE];
    frc_out_video* converter;

    memset(&callbacks, 0, sizeof callbacks);
    callbacks.context = &log;
    callbacks.print_error = print_error;
    callbacks.print_info = print_info;
    memset(&settings, 0, sizeof settings);
    settings.in_rate_num = 25;
    settings.in_rate_den = 1;
    settings.field_doubling = 1;
    settings.width = WIDTH;
    settings.height = HEIGHT;
    settings.in_stride = IN_STRIDE;
    settings.out_stride = OUT_STRIDE;
    settings.fourcc = YUY2;
    memset(&host, 0, sizeof host);
    host.stream.get_buffer = get_buffer;
    host.stream.commit_buffer = commit_buffer;
    host.stream.send_info = send_info;

    check(dll->new_instance(&callbacks, NULL) == NULL, "New refuses null settings");
    check(log.errors == 1 && log.info_lines == 0, "one error message for null settings");
    converter = dll->new_instance(&callbacks, &settings);
    check(converter != NULL, "New makes a field-doubling instance");
    if (!converter) return 1;
    check(log.errors == 1 && log.info_lines == 3, "three information lines");
    printf("the library says \"%s\"\n", log.version_line);

    make_frame(frame, 0);
    times.start = 0;
    times.stop = 0;
    times.time_mode = FRC_TIME_MODE_NONE;
    check(dll->put_frame(converter, frame, IN_SIZE, &times) == 1, "PutFrame before Init fails");
    check(dll->init(converter, NULL) == 1, "Init refuses a null stream");
    check(dll->init(converter, &host.stream) == 0, "Init");

    /* Top field first: even lines, then odd lines, each half of the frame's span. */
    check(dll->put_frame(converter, frame, IN_SIZE, &times) == 0, "PutFrame, frame 0");
    check(times.start == 0 && times.stop == FRAME_TICKS, "frame 0 is timed by the library");
    check_field(&host, 0, 0, 0, 0, FRAME_TICKS / 2);
    check_field(&host, 1, 0, 1, FRAME_TICKS / 2, FRAME_TICKS);

    /* New settings take effect on the next frame: now the odd lines come first. */
    settings.bottom_field_first = 1;
    check(dll->update_settings(converter, &settings) == 0, "UpdateSettings");
    make_frame(frame, 1);
    times.start = 10 * FRAME_TICKS;
    times.stop = 11 * FRAME_TICKS;
    times.time_mode = FRC_TIME_MODE_BOTH;
    check(dll->put_frame(converter, frame, IN_SIZE, &times) == 0, "PutFrame, frame 1");
    check_field(&host, 2, 1, 1, 10 * FRAME_TICKS, 10 * FRAME_TICKS + FRAME_TICKS / 2);
    check_field(&host, 3, 1, 0, 10 * FRAME_TICKS + FRAME_TICKS / 2, 11 * FRAME_TICKS);

    /* Done flushes nothing and leaves the instance working. */
    check(dll->done(converter, 0) == 0, "Done");
    check(host.count == 4, "Done delivers nothing");
    make_frame(frame, 2);
    times.start = 11 * FRAME_TICKS;
    times.time_mode = FRC_TIME_MODE_START;
    check(dll->put_frame(converter, frame, IN_SIZE, &times) == 0, "PutFrame after Done");
    check(times.stop == 12 * FRAME_TICKS, "frame 2 gets its stop time");
    check_field(&host, 4, 2, 1, 11 * FRAME_TICKS, 11 * FRAME_TICKS + FRAME_TICKS / 2);
    check_field(&host, 5, 2, 0, 11 * FRAME_TICKS + FRAME_TICKS / 2, 12 * FRAME_TICKS);

    check(dll->put_frame(converter, frame, IN_SIZE - 1, &times) == 1, "a short frame is refused");
    check(host.count == 6 && host.out_of_order == 0, "six pictures, delivered in order");
    dll->free_instance(converter);
    free(host.buffer);
    return 0;
}

static void null_instances(const frc_dll* dll) {
    frc_frame_times times = {0, 0, FRC_TIME_MODE_NONE, 0};
    frc_v_settings settings;
    unsigned char frame[IN_SIZE] = {0};
    memset(&settings, 0, sizeof settings);
    check(dll->init(NULL, NULL) == 1, "Init with no instance");
    check(dll->done(NULL, 0) == 1, "Done with no instance");
    check(dll->put_frame(NULL, frame, IN_SIZE, &times) == 1, "PutFrame with no instance");
    check(dll->update_settings(NULL, &settings) == 1, "UpdateSettings with no instance");
    dll->free_instance(NULL);
}

int main(void) {
    frc_dll dll;
    char path[MAX_PATH];
    if (frc_dll_load(&dll) != 0) return 1;
    if (GetModuleFileNameA(dll.module, path, sizeof path)) printf("loaded %s\n", path);

    null_instances(&dll);
    convert_by_field_doubling(&dll);

    frc_dll_unload(&dll);
    printf("%s\n", failures ? "the host saw failures" : "every check passed");
    return failures ? 1 : 0;
}
