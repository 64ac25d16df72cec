#include "report/genstate.hpp"

#include "report/psout.hpp"

namespace mvx::report {

GeninfoState& gen() {
    // Never destroyed: the exit handler that gives back a run's lock and
    // temporary file reads it after the destructors of function statics.
    static auto* state = new GeninfoState;
    return *state;
}

void reset_geninfo() {
    reset_psout();
    gen() = GeninfoState{};
}

}  // namespace mvx::report
