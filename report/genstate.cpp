#include "report/genstate.hpp"

namespace mvx::report {

GeninfoState& gen() {
    static GeninfoState state;
    return state;
}

void reset_geninfo() { gen() = GeninfoState{}; }

}  // namespace mvx::report
