#pragma once

#include "frc/options.h"

namespace frc::tool {

// The tool's commands; each returns the exit code and throws a Failure for a failure.
int run_convert(const ConvertArguments& arguments);
int run_cadence(const CadenceArguments& arguments);
int run_demo(const DemoArguments& arguments);
int run_formats();

}  // namespace frc::tool
