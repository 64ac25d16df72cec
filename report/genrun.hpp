// The run around the line-by-line evaluation, for the other parts of the
// report generator.
#pragma once

#include <string>

namespace mvx::report {

// Sets MVXZONE for the run and returns the zone text ("./" when the zone
// cannot be expanded or is empty; always ending in a separator).
std::string set_workzone(const char* zone);
// Puts back the MVXZONE of the process and the set-by-program mark; false
// when MVXZONE could not be put back (error -43 with message 37 for the
// caller to report).
bool restore_workzone();

// At depth 0 a whole top-level run (temporary file, built-ins, read-back);
// above, the lines of an included file. Evaluated against gen().zone_text,
// which the entry sets. Returns the result text.
std::string evaluate_template(const char* template_path);

// Gives geninfo.lck back when the run holds it.
void release_run_lock();
// Closes the output of the FILE command when one is open. Kept, it is
// renamed over its name (a failure is error -26 with message 18 and the
// name); otherwise it is removed and the old file stays.
void close_file_output(bool keep = true);

}  // namespace mvx::report
