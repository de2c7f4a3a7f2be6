/*
 * Defines the entry point through which GStreamer loads the plugin; loading succeeds only if the
 * element `frcrate` can be registered.
 */
#include <gst/gst.h>

#include "frc_rate.h"

namespace {

gboolean plugin_init(GstPlugin* plugin) {
    return GST_ELEMENT_REGISTER(frcrate, plugin);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, frcrate,
                  "Frame-rate conversion that weaves fields between any two rates", plugin_init,
                  FRC_PLUGIN_VERSION, "Proprietary", "bk_trans_video_framerate",
                  "bk_trans_video_framerate")
