#include "engines/engine_factory.h"

#include <new>

#include "engines/fd_engine.h"

namespace frc {

std::unique_ptr<BaseEngine> make_engine(bool field_doubling) {
    if (field_doubling) return std::unique_ptr<BaseEngine>(new (std::nothrow) FD_Engine);
    // FRC_EngineX is not part of this build yet: without it there is no conversion engine to
    // make, and creation fails as it would for want of memory.
    return nullptr;
}

}  // namespace frc
