// The process-wide state of the tool-path variables, in one record: the
// variable table, the UNIT flag, the cached tool path and its key, and the
// hook. For the layer's own modules only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tpvars/getmvxvr.hpp"
#include "tpvars/mvxvartab.hpp"

namespace mvx::tpvars {

struct LayerState {
    LayerState();
    std::vector<VariableDef> table;
    bool unitDefined = false;
    std::unique_ptr<Toolpath> owned;  // created on the first request
    Toolpath* current = nullptr;      // none when the last load found no parameters
    bool loaded = false;              // nothing is cached before the first load
    std::string zone;
    int32_t number = -1;
    ToolpathDetailsHook hook = nullptr;
};

LayerState& layer_state();

}  // namespace mvx::tpvars
