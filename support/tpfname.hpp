// The file names of the tool paths of the work zone.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

// name := the expanded and resolved file name of tool path n with
// extension ext ($TMP/outil<ext> for 0, else $MVXZONE/outil<main>[.<sub>]<ext>),
// left-justified.
void tpfname(const int32_t& n, ftext name, ctext ext);

}  // namespace mvx
