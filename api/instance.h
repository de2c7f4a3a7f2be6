#pragma once

#include <memory>

#include "bk_trans_video_framerate.h"
#include "engines/base_engine.h"

// The instance behind the host's opaque pointer. It owns its engine, which is never null in an
// instance that the host holds, and its own copy of the host's callbacks record.
struct frc_out_video {
    frc_callbacks callbacks;  // with the empty printer in place of every null one
    std::unique_ptr<frc::BaseEngine> engine;
    bool field_doubling;  // the engine kind, fixed at creation: settings updates keep it
};
