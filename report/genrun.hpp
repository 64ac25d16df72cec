// The run around the line-by-line evaluation, for the other parts of the
// report generator.
#pragma once

#include <string>

namespace mvx::report {

// Sets MVXZONE for the run and returns the zone text ("./" when the zone
// cannot be expanded or is empty; always ending in a separator).
std::string set_workzone(const char* zone);
// Puts back the MVXZONE of the process and the set-by-program mark.
void restore_workzone();

// At depth 0 a whole top-level run (temporary file, built-ins, read-back);
// above, the lines of an included file. Returns the result text.
std::string evaluate_template(const char* template_path, const std::string& zone_text);

// Every piece of result text at the top level: echoed on the console
// unless a trace level or silent mode is set.
void output_text(const std::string& text);

// Line feeds not preceded by a carriage return become CR LF when the
// output has DOS line ends (FILE_TYPE "DOS", or MVX_GENINFO_DOS defined).
// The text grows as it needs.
void add_crlf(std::string& text);

// A piece of result text written to the temporary file of the run, CR LF
// applied; a short write is error -26 with message 33.
void write_temp_piece(std::string piece);

}  // namespace mvx::report
