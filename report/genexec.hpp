// The commands that reach beyond the template: INCLUDE evaluates another
// template in place, FILE opens a second output, EXECUTE runs a command
// line and stores its exit code.
#pragma once

#include <cstdint>
#include <string>

namespace mvx::report {

// The number of result characters the included template gave.
int32_t eval_INCLUDE(const std::string& line, size_t position);
std::string evaluate_include_file(const std::string& path);
void eval_FILE(const std::string& line, size_t position);
void eval_EXECUTE(const std::string& line, size_t position);

// The command text with its references evaluated: every value a
// reference inserts is quoted for the shell where it stands (outside
// quotes, inside double or single quotes, inside command substitutions,
// nested ones included), so that it is one argument and never shell
// syntax; the rest is passed as written, escape markers turned back.
std::string expand_command(const std::string& command);

}  // namespace mvx::report
