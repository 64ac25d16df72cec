// The report generator's entries: a template (a file, or a text held in
// memory) is evaluated against a work zone and its result delivered to an
// output file or to the caller's buffer. No entry returns a status: an
// error is printed on standard output, the partial output kept as
// geneval.tmp, and the entry returns with no result (a buffer entry leaves
// an empty text in the buffer).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/fixedtext.hpp"

namespace mvx::report {

// Texts are NUL-terminated; a null zone means "$MVXZONE", a null output
// path means no output file. The buffer forms need a result shorter than
// the buffer's length.
void geninfo_file(const char* template_path, const char* zone, const char* output_path);
void geninfo_file_to_buffer(const char* template_path, const char* zone, char* buffer, int32_t length);
void geninfo_text(const char* template_text, const char* zone, const char* output_path);
void geninfo_text_to_buffer(const char* template_text, const char* zone, char* buffer, int32_t length);

// The numerical forms: every text is a fixed-length text.
void geninfo_file_f(ctext template_path, ctext zone, ctext output_path);
void geninfo_file_to_buffer_f(ctext template_path, ctext zone, ftext buffer);
void geninfo_text_f(ctext template_text, ctext zone, ctext output_path);
void geninfo_text_to_buffer_f(ctext template_text, ctext zone, ftext buffer);

// A fixed-length text as a text: none for a declared length below 1,
// otherwise the characters up to the first NUL, trailing blanks cut but
// never the first character (an all-blank text becomes one blank).
std::optional<std::string> fixed_to_text(ctext text);
// Back: the first characters of the text that fit, blank-padded.
void text_to_fixed(const std::string& text, ftext out);

// A held zone: set once for a series of entries, which then share their
// variables and readers and neither lock nor restore MVXZONE. The zone
// text returned is passed to the entries as their zone and finally to
// geninfo_close_zone.
std::string geninfo_open_zone(const char* zone);
void geninfo_close_zone(const std::string& zone_text);

// Silent mode: result text is not echoed on the console.
void geninfo_set_silent(const int32_t& on);

// The commands that act on the system outside the run: EXECUTE (a command
// line), FILE (a file the template names), POSTSCRIPT with a path and SET
// of an environment variable ($NAME). On in a new process; a process that
// evaluates templates it does not trust turns them off, and each is then
// refused as it is in an evaluated text. The run state's reset puts it on.
void geninfo_set_outside_commands(const int32_t& on);

}  // namespace mvx::report
