// Reading and evaluating the lines of a template.
#pragma once

#include <string>

namespace mvx::report {

// Reads and evaluates every line of the current source.
void evaluate_lines(const std::string& zone_text);
// Sets HTML mode and the comment use for the open template file and
// rewinds it.
void detect_html();

}  // namespace mvx::report
