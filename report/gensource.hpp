// The template source of the run (gen(): a file or a text): its lines and
// characters, read with the escapes turned into their markers, comments
// cut off and the HTML of a template page taken out; a position to go
// back to (ENDDO returns to the start of its loop).
#pragma once

#include <cstdint>
#include <string>

namespace mvx::report {

// The next line of the source into the line buffer (pieces of limit - 2
// characters); 1 when a comment was cut off.
int read_template_line(int32_t limit = 4000);
bool template_at_end();
// 1 (text source) when the position lies past the end; for a file, 0 when
// the file could be positioned.
int template_seek(int64_t position);
bool read_template_char(char& c);

// HTML mode and the comment use of the open template file; rewinds it.
void detect_html();
// The entities of an HTML line decoded, then check_html.
void strip_html(std::string& line);
// The tags of the line taken out when what is left is a command line.
void check_html(std::string& line);

}  // namespace mvx::report
