// The reserved names of the work zone, its journals and batches.
#pragma once

#include <cstdint>
#include <string>

#include "report/genstate.hpp"

namespace mvx::report {

// Fills the value for a reserved name (count -1 when the name is one
// but has no value); type 0, count 0 for any other name.
void Get_JZvariable(const std::string& name, const std::string& zone, int32_t tool, VariableValue& out);

}  // namespace mvx::report
