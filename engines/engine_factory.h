#pragma once

#include <memory>

#include "engines/base_engine.h"

namespace frc {

// The one place that knows the engine classes: the field-doubling engine when the settings ask
// for field doubling, the frame-rate conversion engine otherwise. Null when no memory can be
// had; never throws.
std::unique_ptr<BaseEngine> make_engine(bool field_doubling);

}  // namespace frc
