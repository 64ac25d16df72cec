#include "report/genvars.hpp"

#include "report/genstate.hpp"

namespace mvx::report {

// The variable table is not there yet: the built-ins are their defaults
// (FILE_TYPE "DOS", the comment character '#').
void InitSystemVariables() {
    GeninfoState& g = gen();
    if (g.builtins_initialised) return;
    g.builtins_initialised = true;
    g.cmt_char = '#';
    g.line_end_changed = true;
}

void ClearUserVariables() {}

bool file_type_text(std::string& out) {
    out = "DOS";
    return true;
}

}  // namespace mvx::report
