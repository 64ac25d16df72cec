// Evaluating the lines of a template: the dispatch of commands, and text
// lines with their references. The keywords are in genkeywords.hpp, the
// reading of the source in gensource.hpp, and the service the commands use
// to evaluate a text as a template of its own in genexpand.hpp. Every
// evaluation runs against the work zone of the run, gen().zone_text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mvx::report {

// Reads and evaluates every line of the current source.
void evaluate_lines();

// Evaluates the line buffer; the number of characters added to the result.
int32_t evaluate_line();
// Runs a command (a Keyword found at `at` in the line buffer); the number
// of result characters it added.
int32_t eval_command(int index, size_t at);

}  // namespace mvx::report
