// The translator's questions (integers, yes/no, file names), the answers
// file of a batch run and the environment wrappers.
#pragma once

#include <cstdint>
#include <string>

#include "support/fixedtext.hpp"

namespace mvx {

// The answer stored under KEY in $TMP/intread.tmp: status 0 with the
// answer (blank for a key the file lacks), else the status of the failure
// (no answers file: the caller asks the console).
void intread_answer(ctext key, ftext answer, int32_t& status);
// The batch jobs that write the answers file: iges/igjob.hpp.

// Environment wrappers: status 0, -43 undefined (the buffer holds the
// name), -32 a text that does not fit.
void fgetenv(ctext name, ftext value, int32_t& status);
void fenv_get_in_place(ftext buffer, int32_t& status);
void fgetpath(ctext name, ftext value, int32_t& status);
void fenv_path_in_place(ftext buffer, int32_t& status);
void fgetenv2(ctext section, ctext key, ftext value, int32_t& status);
void fenv_get2_in_place(ctext section, ftext buffer, int32_t& status);
void fgetenv_indexed(ctext section, const int32_t& i, ftext value, int32_t& status);
void fenv_get_indexed(ctext section, const int32_t& i, ftext buffer, int32_t& status);
void fenv_set_entry(ctext name, ctext list, int32_t& status);
void fenv_set_file(ctext name, ctext list, int32_t& status);

// An answer the run cannot take from the answers file (or after the end
// of the console input) ends the run: the answer, the warning, the stop.
[[noreturn]] void ig_refused_answer(const std::string& answer, int32_t warning);

void ig_ask_integer(ctext question, const int32_t& def, int32_t& result);
void ig_ask_yes_no(ctext question, const bool& def, bool& result);
// NAME holds the default and receives the answer (blank: none given).
void ig_ask_file_name(ctext question, const bool& is_input, std::string& name, bool& forced_scan);
// Asks for the IGES input, opens it, finds its sections and reads its
// Global section; ok false when no name was given.
void ig_open_iges_input(bool& ok);

// Whether the flag file ?CFG/<name> is there.
bool ig_flag_file(const std::string& name);

}  // namespace mvx
