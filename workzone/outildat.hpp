// The parameter file of a tool path (outil<n>.par, $TMP/outil.par for the
// current tool path): 140 lines, line i holding parameter i, each ended by
// CR LF, trailing blanks cut, at most 100 characters.
//
// In memory a parameter set is two arrays of the caller: P, 140 reals
// (P(1) is p[0]), and T, 140 fixed texts of the caller's length. Each
// parameter is a plain number, a length, or a text; a number keeps its
// value in P with a blank T, a text its text in T with 0 in P.
//
//   number line: the value as F14.5, "   : ", the parameter number as I3,
//                " ", then its label from the texte catalogue;
//   text line:   the parameter number as I3, " :", the text.
//
// Lengths are stored in the file divided by the work-zone scale, and
// parameter 10 also less the zone's gap; memory value = (file value + gap)
// x scale.
//
// No service has a status: the readers report a file that cannot be
// opened or read by P(1) = 0, the writers one that cannot be written the
// same way, in the array they wrote. Arguments pass by reference.
#pragma once

#include <cstdint>

#include "support/charfuns.hpp"
#include "support/fixedtext.hpp"
#include "support/openc2.hpp"

namespace mvx {

inline constexpr int32_t kParCount = 140;
// The text length of the tool-path variable layer's parameter sets.
inline constexpr int32_t kParTextLength = 80;

// Reads the parameter file of tool path N without conversion.
void read_par(const int32_t& n, float* p, ftext_array t);
// read_par, then par_from_file_units (also after a failed read).
void read_convert_par(const int32_t& n, float* p, ftext_array t);
// read_convert_par of the current tool path.
void read_current_par(float* p, ftext_array t);
// Writes the parameter file of tool path N without conversion; P(44) :=
// 3.0 in P.
void write_par(const int32_t& n, float* p, ftext_array t);
// par_to_file_units(P) in place, then write_par.
void convert_write_par(const int32_t& n, float* p, ftext_array t);
// convert_write_par of the current tool path on a copy of P and T (texts
// of 80 characters): the caller's arrays are unchanged.
void write_current_par(const float* p, ftext_array t);
// read_par and write_par on the file NAME, no conversion. The file is
// written under a fresh name beside NAME and renamed over it once
// complete, so that a failed write leaves the old file.
void read_par_named(ctext name, float* p, ftext_array t);
void write_par_named(ctext name, float* p, ftext_array t);
// Reads up to 140 lines of an open line channel: the parameters not read
// are 0 or blank. A line over 100 characters, a read failure or a value
// that does not read stops the reading with P(1) := 0.
void read_par_lines(const C2Channel& channel, float* p, ftext_array t);
// Writes the 140 lines to an open line channel; a line that cannot be
// written stops the writing with P(1) := 0.
void write_par_lines(const C2Channel& channel, float* p, ftext_array t);
// P(i) := 0 and T(i) := blank for every parameter.
void clear_par(float* p, ftext_array t);
// File units to internal units and back, in place, with the zone's scale
// and gap as they are at the call.
void par_from_file_units(float* p);
void par_to_file_units(float* p);
// NPAR := 140, NTEXT := 80.
void par_dimensions(int32_t& npar, int32_t& ntext);

}  // namespace mvx
