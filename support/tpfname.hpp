// The file names of the tool paths of the work zone.
#pragma once

#include <cstdint>
#include <string>

#include "support/fixedtext.hpp"

namespace mvx {

// name := the expanded and resolved file name of tool path n with
// extension ext ($TMP/outil<ext> for 0, else $MVXZONE/outil<main>[.<sub>]<ext>),
// left-justified.
void tpfname(const int32_t& n, ftext name, ctext ext);
// The number text of tool path n, the part of its file names after
// "outil": empty for 0; else its main number (n modulo 10000), then '.'
// and its sub number (n / 10000) when that is not 0. Every 32-bit number
// gets its full text.
std::string toolpath_number_text(int32_t n);

}  // namespace mvx
