#pragma once

#include <gst/video/video.h>

G_BEGIN_DECLS

// A video buffer pool that hands out the buffer released last. GStreamer's own pool hands out
// the one released first, so its buffers take turns and the next picture always goes into the
// one least recently touched, which a large picture has long pushed out of the processor's
// caches; here the library writes into the warmest, and buffers beyond what downstream holds
// at once stay idle.
#define FRC_TYPE_RECENT_POOL (frc_recent_pool_get_type())
G_DECLARE_FINAL_TYPE(FrcRecentPool, frc_recent_pool, FRC, RECENT_POOL, GstBufferPool)

GstBufferPool* frc_recent_pool_new(void);

G_END_DECLS
