// The lists of the work zone's objects, read from its workzone.dat: the
// tool paths (WZ_TPLIST) and the batches (WZ_BALIST).
#pragma once

#include "report/genstate.hpp"

namespace mvx::report {

// The list as an int value, stored in the variable table (as a list) the
// first time a run reads it; type 0 and nothing stored when the file has
// no such line. A missing file is error -12 with message 55 and its name;
// a 1001st entry error -32 with message 36.
void load_toolpath_list(VariableValue& result);
void load_batch_list(VariableValue& result);
// Either list may be left out.
void load_workzone_lists(VariableValue* toolpaths, VariableValue* batches);

}  // namespace mvx::report
