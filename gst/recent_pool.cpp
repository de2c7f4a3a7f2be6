/*
 * Puts a stack of released buffers in front of GStreamer's pool: release pushes, acquire pops, and
 * an empty stack falls through to the parent class, which still handles allocation and
 * configuration. Buffers on the stack are not in the parent's queue, so stop has to hand them back
 * before the parent stops. The lock guards the stack, since buffers may be released on a different
 * thread from the one that acquires them.
 */
#include "recent_pool.h"

struct _FrcRecentPool {
    GstBufferPool parent;
    GMutex lock;
    GPtrArray* idle;  // released buffers, the last released last; under the lock
    guint size;       // the configured buffer size
};

G_DEFINE_TYPE(FrcRecentPool, frc_recent_pool, GST_TYPE_BUFFER_POOL)

namespace {

GstBufferPoolClass* parent_pool_class() {
    return GST_BUFFER_POOL_CLASS(frc_recent_pool_parent_class);
}

gboolean frc_recent_pool_set_config(GstBufferPool* pool, GstStructure* config) {
    if (!parent_pool_class()->set_config(pool, config)) return FALSE;
    guint size = 0;
    // Read only after the parent has accepted the configuration; a refused one leaves the old size
    // in force. Release compares each buffer with this size.
    gst_buffer_pool_config_get_params(config, nullptr, &size, nullptr, nullptr);
    FRC_RECENT_POOL(pool)->size = size;
    return TRUE;
}

GstFlowReturn frc_recent_pool_acquire(GstBufferPool* pool, GstBuffer** buffer,
                                      GstBufferPoolAcquireParams* params) {
    FrcRecentPool* self = FRC_RECENT_POOL(pool);
    // A flushing pool answers as GStreamer's does.
    if (!GST_BUFFER_POOL_IS_FLUSHING(pool)) {
        g_mutex_lock(&self->lock);
        // Taking the last entry moves no others: after A, B and C are released in that order,
        // index 2 yields C, and B is next.
        GstBuffer* recent =
            self->idle->len > 0
                ? static_cast<GstBuffer*>(g_ptr_array_steal_index(self->idle, self->idle->len - 1))
                : nullptr;
        g_mutex_unlock(&self->lock);
        if (recent) {
            *buffer = recent;
            return GST_FLOW_OK;
        }
    }
    return parent_pool_class()->acquire_buffer(pool, buffer, params);
}

void frc_recent_pool_release(GstBufferPool* pool, GstBuffer* buffer) {
    FrcRecentPool* self = FRC_RECENT_POOL(pool);
    // A buffer that GStreamer's pool would free (its memory changed, resized or still shared)
    // goes that way.
    if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_TAG_MEMORY) ||
        gst_buffer_get_size(buffer) != self->size || !gst_buffer_is_all_memory_writable(buffer)) {
        parent_pool_class()->release_buffer(pool, buffer);
        return;
    }
    g_mutex_lock(&self->lock);
    // The array takes over the caller's reference without adding one, and acquire passes that same
    // reference on.
    g_ptr_array_add(self->idle, buffer);
    g_mutex_unlock(&self->lock);
}

// GStreamer's pool frees, and counts, only the buffers in its own queue: the idle ones go there
// before it stops.
gboolean frc_recent_pool_stop(GstBufferPool* pool) {
    FrcRecentPool* self = FRC_RECENT_POOL(pool);
    g_mutex_lock(&self->lock);
    while (self->idle->len > 0) {
        // Stolen before it is handed over, so a buffer is never on both lists. Index 0 keeps the
        // order of release.
        auto* buffer = static_cast<GstBuffer*>(g_ptr_array_steal_index(self->idle, 0));
        parent_pool_class()->release_buffer(pool, buffer);
    }
    g_mutex_unlock(&self->lock);
    return parent_pool_class()->stop(pool);
}

void frc_recent_pool_finalize(GObject* object) {
    FrcRecentPool* self = FRC_RECENT_POOL(object);
    // The array has no free function, so this frees the array itself but would not unref buffers
    // left in it; stop is what empties it.
    g_ptr_array_unref(self->idle);
    g_mutex_clear(&self->lock);
    G_OBJECT_CLASS(frc_recent_pool_parent_class)->finalize(object);
}

}  // namespace

// Acquire, release and stop depend on each other: a buffer that release puts on the stack can be
// reached only through the other two.
static void frc_recent_pool_class_init(FrcRecentPoolClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = frc_recent_pool_finalize;
    GstBufferPoolClass* pool_class = GST_BUFFER_POOL_CLASS(klass);
    pool_class->set_config = frc_recent_pool_set_config;
    pool_class->acquire_buffer = frc_recent_pool_acquire;
    pool_class->release_buffer = frc_recent_pool_release;
    pool_class->stop = frc_recent_pool_stop;
}

static void frc_recent_pool_init(FrcRecentPool* self) {
    g_mutex_init(&self->lock);
    self->idle = g_ptr_array_new();
}

GstBufferPool* frc_recent_pool_new(void) {
    // A new GstObject starts with a floating reference; sinking it gives the caller a full one to
    // unref.
    return GST_BUFFER_POOL(gst_object_ref_sink(g_object_new(FRC_TYPE_RECENT_POOL, nullptr)));
}
