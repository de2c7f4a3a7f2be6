/* A C host in strict C99: the public header must be complete on its own, so it is the only
 * include. The test suite calls these two functions from C++. */
#include "bk_trans_video_framerate.h"

/* Sizes and field offsets of the records as a C compiler lays them out, in the order that
 * header_test.cpp expects. Returns how many values it wrote. */
size_t frc_c_record_layout(size_t* values, size_t capacity);

/* Creates a field-doubling instance without callbacks, puts one 4x2 "GRAY" frame and answers
 * how many output frames reached the stream (2), or -1 when a call failed. */
int frc_c_field_doubling_frames(void);

size_t frc_c_record_layout(size_t* values, size_t capacity) {
    const size_t layout[] = {
#include "record_layout.inc"
    };
    const size_t count = sizeof layout / sizeof layout[0];
    size_t i;
    for (i = 0; i < count && i < capacity; ++i) values[i] = layout[i];
    return i;
}

/* The stream record first, so that the stream pointer leads back to the host. */
typedef struct c_host {
    frc_out_stream stream;
    unsigned char picture[8];
    int frames;
} c_host;

static void* FRC_CALL c_get_buffer(frc_out_stream* stream, uint32_t size) {
    c_host* host = (c_host*)stream;
    return size == sizeof host->picture ? host->picture : NULL;
}

static int32_t FRC_CALL c_commit_buffer(frc_out_stream* stream, uint32_t size) {
    (void)stream;
    (void)size;
    return 0;
}

static int32_t FRC_CALL c_send_info(frc_out_stream* stream, int64_t offset, uint32_t id, void* data,
                                    uint32_t size) {
    (void)offset;
    (void)data;
    (void)size;
    if (id == FRC_INFO_FRAME_END) ((c_host*)stream)->frames += 1;
    return 0;
}

int frc_c_field_doubling_frames(void) {
    static const unsigned char frame[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    frc_v_settings settings = {0};
    c_host host = {{0}, {0}, 0};
    frc_frame_times times = {0, 0, FRC_TIME_MODE_NONE, 0};
    frc_out_video* instance;
    int32_t failed;

    settings.in_rate_num = 25;
    settings.in_rate_den = 1;
    settings.field_doubling = 1;
    settings.width = 4;
    settings.height = 2;
    settings.in_stride = 4;
    settings.out_stride = 4;
    settings.fourcc =
        (uint32_t)'G' | (uint32_t)'R' << 8 | (uint32_t)'A' << 16 | (uint32_t)'Y' << 24;

    host.stream.get_buffer = c_get_buffer;
    host.stream.commit_buffer = c_commit_buffer;
    host.stream.send_info = c_send_info;

    instance = FRCOutVideoNew(NULL, &settings);
    if (instance == NULL) return -1;
    failed = FRCOutVideoInit(instance, &host.stream);
    failed |= FRCOutVideoPutFrame(instance, frame, (int32_t)sizeof frame, &times);
    failed |= FRCOutVideoDone(instance, 0);
    FRCOutVideoFree(instance);
    return failed ? -1 : host.frames;
}
