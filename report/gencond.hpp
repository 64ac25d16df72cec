// Conditions, loops and switches: IF / ELSE / ENDIF, DO / ENDDO over the
// values of a list, SWITCH / CASE / NOCASE / ENDSWITCH, and the skip
// state every command and text line asks before it acts.
#pragma once

#include <cstdint>
#include <string>

#include "report/genstate.hpp"

namespace mvx::report {

// Mask bits: 1 the current IF branch is skipped, 2 the innermost DO has no
// values, 4 the innermost SWITCH is skipping. 1 when the line is to be
// skipped.
int skip_command(int mask);

void eval_IF(const std::string& line, size_t position);
// The IF without operator: whether the name (without '&') names something.
bool variable_exists(const std::string& name, int32_t tool);
void eval_DO(const std::string& line, size_t position);
void eval_ENDDO();
void eval_SWITCH(const std::string& line, size_t position);
void eval_CASE(const std::string& line, size_t position);
void eval_NOCASE();
void eval_ENDSWITCH();

// Nonzero when the values have one type and count and every element pair
// passes the test `op` (operators of the value tests).
int match_case_values(const VariableValue& a, const VariableValue& b, int op);

}  // namespace mvx::report
