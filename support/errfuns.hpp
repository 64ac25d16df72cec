// Fatal stops of the numerical modules: a routine name and a message with
// integer values put into its '%' signs go to the console, then the program
// stops after an error.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "support/fixedtext.hpp"

namespace mvx {

// Prints "Fatal error in <routine> : " (not when the routine is blank), the
// message with values[k] in place of its k-th '%', "Program terminated.",
// then stops the program. Values are taken from the left, one per '%';
// a '%' for which no value is left stays as it is.
[[noreturn]] void fatalerr(ctext routine, ctext message, std::span<const int32_t> values);

// fatalerr with the one value.
[[noreturn]] void fatalerr1(ctext routine, ctext message, const int32_t& value);

// When index > max: fatalerr with "Table <table> overflow, index=% > max=%"
// (an 80-character message) and the values (index, max). Otherwise nothing.
void tabcheck(ctext routine, ctext table, const int32_t& max, const int32_t& index);

// One line of a stop message on the console, through unit 6 (the console
// of the numerical modules) as free-form output: `text` shows as it
// stands, then the line end. Every stop message goes this way, so that
// its lines keep their order with the program's own console records.
void console_line(std::string_view text);

// The stop of a numerical module after an error: prints
// "Stop - Program terminated." and ends the process with status 1.
[[noreturn]] void stop_after_error();

// Test binaries only: a function that stop_after_error calls after its
// line and before the process ends. A fuzz target gives one that throws a
// type of its own, caught at its entry, so that it goes on with the next
// input; an empty function puts the plain stop back.
void set_stop_seam(std::function<void()> seam);

}  // namespace mvx
