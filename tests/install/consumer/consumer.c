/* A host program built against an installed bk_trans_video_framerate, as a user builds it: one
 * frame in, field doubled, two pictures out. It also checks that the library announces the
 * version that its package declared (FRC_PACKAGE_VERSION, from the CMake package or from
 * pkg-config), so an installed tree whose files disagree is caught. */
#include <bk_trans_video_framerate.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#define WIDTH 4
#define HEIGHT 4
#define GRAY 0x59415247u /* "GRAY": one byte per pixel */

static char version_line[64];
static unsigned char output[WIDTH * HEIGHT];
static int frames_out;

static void print_info(void* context, const char* format, ...) {
    char line[sizeof version_line];
    va_list args;
    (void)context;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (strncmp(line, "  Version:", 10) == 0) memcpy(version_line, line, sizeof line);
}

static void* FRC_CALL get_buffer(frc_out_stream* stream, uint32_t size) {
    (void)stream;
    return size == sizeof output ? output : NULL;
}

static int32_t FRC_CALL commit_buffer(frc_out_stream* stream, uint32_t size) {
    (void)stream;
    (void)size;
    return 0;
}

static int32_t FRC_CALL send_info(frc_out_stream* stream, int64_t offset, uint32_t id, void* data,
                                  uint32_t size) {
    (void)stream;
    (void)offset;
    (void)data;
    (void)size;
    if (id == FRC_INFO_FRAME_END) ++frames_out;
    return 0;
}

int main(void) {
    frc_callbacks callbacks;
    frc_v_settings settings;
    frc_out_stream stream;
    frc_frame_times times = {0, 0, FRC_TIME_MODE_NONE, 0};
    unsigned char input[WIDTH * HEIGHT];
    frc_out_video* converter;
    int i;

    memset(&callbacks, 0, sizeof callbacks);
    callbacks.print_info = print_info;
    memset(&settings, 0, sizeof settings);
    settings.in_rate_num = 25;
    settings.in_rate_den = 1;
    settings.field_doubling = 1;
    settings.width = WIDTH;
    settings.height = HEIGHT;
    settings.in_stride = WIDTH;
    settings.out_stride = WIDTH;
    settings.fourcc = GRAY;
    memset(&stream, 0, sizeof stream);
    stream.get_buffer = get_buffer;
    stream.commit_buffer = commit_buffer;
    stream.send_info = send_info;
    for (i = 0; i < WIDTH * HEIGHT; ++i) input[i] = (unsigned char)(i / WIDTH); /* line number */

    converter = FRCOutVideoNew(&callbacks, &settings);
    if (!converter) {
        fprintf(stderr, "FRCOutVideoNew failed\n");
        return 1;
    }
    if (FRCOutVideoInit(converter, &stream) != 0 ||
        FRCOutVideoPutFrame(converter, input, (int32_t)sizeof input, &times) != 0 ||
        FRCOutVideoDone(converter, 0) != 0) {
        fprintf(stderr, "a call failed\n");
        FRCOutVideoFree(converter);
        return 1;
    }
    FRCOutVideoFree(converter);

    if (strcmp(version_line, "  Version:  " FRC_PACKAGE_VERSION) != 0) {
        fprintf(stderr, "the library says \"%s\", its package %s\n", version_line,
                FRC_PACKAGE_VERSION);
        return 1;
    }
    /* The second picture is the field on the odd lines, each line written twice: 1 1 3 3. */
    for (i = 0; i < WIDTH * HEIGHT; ++i) {
        if (output[i] != (i / WIDTH | 1)) break;
    }
    if (frames_out != 2 || i != WIDTH * HEIGHT) {
        fprintf(stderr, "%d pictures out, the last one wrong at byte %d\n", frames_out, i);
        return 1;
    }
    printf("bk_trans_video_framerate %s: 1 frame in, 2 field pictures out\n", FRC_PACKAGE_VERSION);
    return 0;
}
