/*
 * Builds the engine a flag selects; the caller owns it and must still attach a stream and
 * configure it.
 */
#include "engines/engine_factory.h"

#include <new>

#include "engines/fd_engine.h"
#include "engines/frc_engine_x.h"

namespace frc {

std::unique_ptr<BaseEngine> make_engine(bool field_doubling) {
    if (field_doubling) return std::unique_ptr<BaseEngine>(new (std::nothrow) FD_Engine);
    return std::unique_ptr<BaseEngine>(new (std::nothrow) FRC_EngineX);
}

}  // namespace frc
