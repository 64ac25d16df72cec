// Values of the run that the main program derives from the work zone's
// data: the program name, the tilted-axis flag, the safety height, the
// minimum plane and the clearance height. The work-zone values come in as
// arguments; the results go into the records.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx::ncpost {

// ppfich().program_name from the work zone's project name (FOUND 0: there
// is none): two blanks without one; the whole name when it is longer than
// 8 characters; else its first word (10 characters), with a "0" before a
// word of one character.
void program_name(ctext project, int32_t found);

// The tilted-axis flag from the Z of the tool axis (0, 0, 1) taken into
// the machine frame: Z times the work-zone scale, within 0.0001 of 1 counts
// as 1. Sets pprun().tilted and returns it.
int32_t tool_axis_tilted(float axis_z);

// The safety height of an untilted axis from the top of the part box in
// the tool path's frame: the integer part of corner radius + parameter 11
// (not below 0) + parameter 18 + box top + 2.
void untilted_safety_height(float box_top);
// The safety height of a tilted axis from the height Z of the tool path:
// the integer part of parameter 18 + Z + 2.
void tilted_safety_height(float z);

// The minimum plane from the top of the part box in the machine frame, and
// the clearance height of the start moves (start point z Z0; options 1 and
// 4 of journal record 37, option #82). Returns them through the arguments.
void start_planes(float box_top, float z0, float& minimum_plane, float& clearance);

}  // namespace mvx::ncpost
