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
#define MAX_PICTURES 16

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
    for (line = 0; line < HEIGHT; ++line) {
        memset(data + line * IN_STRIDE, tag(frame, line), LINE_BYTES);
    }
}

static frc_v_settings yuy2_settings(int32_t in_num, int32_t in_den, int32_t out_num,
                                    int32_t out_den) {
    frc_v_settings settings;
    memset(&settings, 0, sizeof settings);
    settings.in_rate_num = in_num;
    settings.in_rate_den = in_den;
    settings.out_rate_num = out_num;
    settings.out_rate_den = out_den;
    settings.width = WIDTH;
    settings.height = HEIGHT;
    settings.in_stride = IN_STRIDE;
    settings.out_stride = OUT_STRIDE;
    settings.fourcc = YUY2;
    return settings;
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

static void start_host(host_stream* host) {
    memset(host, 0, sizeof *host);
    host->stream.get_buffer = get_buffer;
    host->stream.commit_buffer = commit_buffer;
    host->stream.send_info = send_info;
}

/* Output picture `index` holds on each even line 2j input line 2j + even_parity of frame
 * even_frame, on each odd line 2j + 1 input line 2j + odd_parity of frame odd_frame, and is
 * shown from start to stop. */
static void check_picture(const host_stream* host, int index, int even_frame, int even_parity,
                          int odd_frame, int odd_parity, int64_t start, int64_t stop) {
    const picture* p = &host->pictures[index];
    char what[120];
    int i;
    snprintf(what, sizeof what, "picture %d: lines of frame %d (parity %d) and %d (parity %d)",
             index, even_frame, even_parity, odd_frame, odd_parity);
    if (index >= host->count) {
        check(0, what);
        return;
    }
    check(p->size == OUT_SIZE, what);
    for (i = 0; i < OUT_SIZE; ++i) {
        const int line = i / OUT_STRIDE;
        const int even = line % 2 == 0;
        const int source = (line & ~1) + (even ? even_parity : odd_parity);
        if (p->bytes[i] != tag(even ? even_frame : odd_frame, source)) break;
    }
    check(i == OUT_SIZE, what);
    snprintf(what, sizeof what, "picture %d runs from %lld to %lld", index, (long long)start,
             (long long)stop);
    check(p->start == start && p->stop == stop, what);
}

/* One field of a frame, each of its lines shown on two output lines. */
static void check_field(const host_stream* host, int index, int frame, int field, int64_t start,
                        int64_t stop) {
    check_picture(host, index, frame, field, frame, field, start, stop);
}

static void check_whole(const host_stream* host, int index, int frame, int64_t start,
                        int64_t stop) {
    check_picture(host, index, frame, 0, frame, 1, start, stop);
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

static void null_instances(const frc_dll* dll) {
    frc_frame_times times = {0, 0, FRC_TIME_MODE_NONE, 0};
    frc_v_settings settings = yuy2_settings(25, 1, 25, 1);
    unsigned char frame[IN_SIZE] = {0};
    check(dll->init(NULL, NULL) == 1, "Init with no instance");
    check(dll->done(NULL, 0) == 1, "Done with no instance");
    check(dll->put_frame(NULL, frame, IN_SIZE, &times) == 1, "PutFrame with no instance");
    check(dll->update_settings(NULL, &settings) == 1, "UpdateSettings with no instance");
    dll->free_instance(NULL);
}

#define FIELD_FRAME 400000 /* 25 frames per second */

static void field_doubling(const frc_dll* dll) {
    messages log = {0, 0, ""};
    frc_callbacks callbacks;
    frc_v_settings settings = yuy2_settings(25, 1, 0, 0);
    host_stream host;
    frc_frame_times times = {0, 0, FRC_TIME_MODE_NONE, 0};
    unsigned char frame[IN_SIZE];
    frc_out_video* converter;

    memset(&callbacks, 0, sizeof callbacks);
    callbacks.context = &log;
    callbacks.print_error = print_error;
    callbacks.print_info = print_info;
    settings.field_doubling = 1;
    start_host(&host);

    check(dll->new_instance(&callbacks, NULL) == NULL, "New refuses null settings");
    check(log.errors == 1 && log.info_lines == 0, "one error message for null settings");
    converter = dll->new_instance(&callbacks, &settings);
    check(converter != NULL, "New makes a field-doubling instance");
    if (!converter) return;
    check(log.errors == 1 && log.info_lines == 3, "three information lines");
    printf("the library says \"%s\"\n", log.version_line);

    make_frame(frame, 0);
    check(dll->put_frame(converter, frame, IN_SIZE, &times) == 1, "PutFrame before Init fails");
    check(dll->init(converter, NULL) == 1, "Init refuses a null stream");
    check(dll->init(converter, &host.stream) == 0, "Init");

    /* Top field first: even lines, then odd lines, each half of the frame's span. */
    check(dll->put_frame(converter, frame, IN_SIZE, &times) == 0, "PutFrame, frame 0");
    check(times.start == 0 && times.stop == FIELD_FRAME, "frame 0 is timed by the library");
    check_field(&host, 0, 0, 0, 0, FIELD_FRAME / 2);
    check_field(&host, 1, 0, 1, FIELD_FRAME / 2, FIELD_FRAME);

    /* New settings take effect on the next frame: now the odd lines come first. */
    settings.bottom_field_first = 1;
    check(dll->update_settings(converter, &settings) == 0, "UpdateSettings");
    make_frame(frame, 1);
    times.start = 10 * FIELD_FRAME;
    times.stop = 11 * FIELD_FRAME;
    times.time_mode = FRC_TIME_MODE_BOTH;
    check(dll->put_frame(converter, frame, IN_SIZE, &times) == 0, "PutFrame, frame 1");
    check_field(&host, 2, 1, 1, 10 * FIELD_FRAME, 10 * FIELD_FRAME + FIELD_FRAME / 2);
    check_field(&host, 3, 1, 0, 10 * FIELD_FRAME + FIELD_FRAME / 2, 11 * FIELD_FRAME);

    /* Done flushes nothing and leaves the instance working. */
    check(dll->done(converter, 0) == 0, "Done");
    check(host.count == 4, "Done delivers nothing");
    make_frame(frame, 2);
    times.start = 11 * FIELD_FRAME;
    times.time_mode = FRC_TIME_MODE_START;
    check(dll->put_frame(converter, frame, IN_SIZE, &times) == 0, "PutFrame after Done");
    check(times.stop == 12 * FIELD_FRAME, "frame 2 gets its stop time");
    check_field(&host, 4, 2, 1, 11 * FIELD_FRAME, 11 * FIELD_FRAME + FIELD_FRAME / 2);
    check_field(&host, 5, 2, 0, 11 * FIELD_FRAME + FIELD_FRAME / 2, 12 * FIELD_FRAME);

    check(dll->put_frame(converter, frame, IN_SIZE - 1, &times) == 1, "a short frame is refused");
    check(host.count == 6 && host.out_of_order == 0, "six pictures, delivered in order");
    dll->free_instance(converter);
    free(host.buffer);
}

/* Film at 23.976 frames per second into video at 29.97: four frames make five pictures, two of
 * them woven from the fields of neighbouring frames, on the exact 30000/1001 output clock. */
static void film_to_video(const frc_dll* dll) {
    static const int pictures_after[8] = {1, 2, 3, 5, 6, 7, 8, 10};
    static const int64_t clock[11] = {0,       333667,  667334,  1001001, 1334667, 1668334,
                                      2002001, 2335667, 2669334, 3003001, 3336667};
    const frc_v_settings settings = yuy2_settings(24000, 1001, 30000, 1001);
    host_stream host;
    unsigned char frame[IN_SIZE];
    frc_out_video* converter = dll->new_instance(NULL, &settings);
    int k;

    check(converter != NULL, "New makes a conversion instance");
    if (!converter) return;
    start_host(&host);
    check(dll->init(converter, &host.stream) == 0, "Init");
    for (k = 0; k < 8; ++k) {
        frc_frame_times times = {0, 0, FRC_TIME_MODE_NONE, 0};
        char what[64];
        make_frame(frame, k);
        check(dll->put_frame(converter, frame, IN_SIZE, &times) == 0, "PutFrame");
        snprintf(what, sizeof what, "%d pictures after frame %d", pictures_after[k], k);
        check(host.count == pictures_after[k], what);
    }
    check_whole(&host, 0, 0, clock[0], clock[1]);
    check_picture(&host, 1, 1, 0, 1, 0, clock[1], clock[2]);
    check_picture(&host, 2, 1, 1, 2, 0, clock[2], clock[3]);
    check_picture(&host, 3, 2, 1, 3, 0, clock[3], clock[4]);
    check_whole(&host, 4, 3, clock[4], clock[5]);
    check_whole(&host, 9, 7, clock[9], clock[10]);
    check(host.out_of_order == 0, "the pictures are delivered in order");
    check(dll->done(converter, 0) == 0, "Done");
    dll->free_instance(converter);
    free(host.buffer);
}

int main(void) {
    frc_dll dll;
    char path[MAX_PATH];
    if (frc_dll_load(&dll) != 0) return 1;
    if (GetModuleFileNameA(dll.module, path, sizeof path)) printf("loaded %s\n", path);

    null_instances(&dll);
    field_doubling(&dll);
    film_to_video(&dll);

    frc_dll_unload(&dll);
    printf("%s\n", failures ? "the host saw failures" : "every check passed");
    return failures ? 1 : 0;
}
