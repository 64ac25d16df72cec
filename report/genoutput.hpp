// Where result text goes: the console echo, the CR-LF conversion of line
// ends, the temporary file of the run.
#pragma once

#include <string>

namespace mvx::report {

// Text of the report generator to the console, the escape markers turned
// back into the characters they stand for: no line leaves with them (the
// error block shows the template line, traces show lines and values).
void console_text(std::string text);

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
