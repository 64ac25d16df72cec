// The machine definition $TMP/machine.dat: its fixed lines into ppmach,
// its option lines into ppadd, and the rules that settle them afterwards.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx::ncpost {

// Reads $TMP/machine.dat on unit 10; stops the run on any error. Takes the
// options of journal record 37 and the limit of record 38 from infoption
// and the tilted-axis flag from pprun, which the run has set before.
void limach();

// The file line (1-based) that holds fixed line N (1 to 33) of the last
// definition read.
int32_t fixed_line_position(int32_t n);

// The output unit of option #41 (1 millimetres, 2 inches), 0 when the
// definition does not give one: it replaces the installation's unit code
// and, with it, the output factor.
int32_t output_unit_option();

// Converts the lengths of the definition into the units of the run: the
// distance of the periodic insertion (line 33 mode 2) and the length limit
// of line 19 are taken to thousandths for millimetres (UNIT_CODE 1, the
// code after option #41), and the #43 margin is settled against the limit.
void adjust_machine_units(int32_t unit_code);

// The axis word of line 22 (upper-cased, blanks removed): 1 when it is
// valid or turns mapping off (empty or "XYZ"), else 0. Sets the mapping.
int32_t check_axis_word();

// Blanks LINE (its first LENGTH characters) from the first CHARACTER on,
// or from column 23 when that character stands before column 23.
void cut_line_label(ftext line, int32_t length, char character);

}  // namespace mvx::ncpost
