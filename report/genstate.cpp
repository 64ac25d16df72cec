#include "report/genstate.hpp"

#include "report/psout.hpp"

namespace mvx::report {

GeninfoState& gen() {
    static GeninfoState state;
    return state;
}

void reset_geninfo() {
    reset_psout();
    gen() = GeninfoState{};
}

}  // namespace mvx::report
