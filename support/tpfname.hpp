// The file names of the tool paths of the work zone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
// "outil" + the number text of tool path n + `ext`: the base of all its
// file names.
std::string toolpath_base_name(int32_t n, std::string_view ext);
// The base name in the temporary directory ("$TMP/") for tool path 0, in
// the work zone ("$MVXZONE/") for any other, not yet expanded.
std::string toolpath_unexpanded_name(int32_t n, std::string_view ext);
// The name tpfname gives, whole: no fixed buffer limits it.
std::string toolpath_file_name(int32_t n, std::string_view ext);

}  // namespace mvx
