// The installation's length unit, the work-zone scale and the zone's gap.
//
// The unit code (1 millimetres, 2 inches: $MVXUNITS is exactly "inch") and
// the scale (item "EC" of zone.inf, 1 when missing or not above 0) are
// read on the first request of the process and kept. A work-zone length
// times the output factor (unit factor / scale) is the length to print in
// the installation's unit. The gap is numeric key 31 of zone.inf, a
// 60-character text laid out "(f10.3,a20)" with "   gap" after the value.
// Arguments pass by reference.
#pragma once

#include <cstdint>

namespace mvx {

// CODE := the unit code, SCALE := the work-zone scale.
void read_units(int32_t& code, float& scale);
void unit_code(int32_t& code);
void zone_scale(float& scale);
// F := unit_factor(unit code) / scale.
void output_factor(float& f);
// 0.03937008 (one millimetre in inches) for code 2, else 1.0.
float unit_factor(const int32_t& code);
// 2 for code 2, else 1.
int32_t normalize_unit_code(const int32_t& code);
// GAP := the zone's gap, 0 when it has none. A gap text whose first value
// does not read stops the program.
void read_zone_gap(float& gap);
// Stores GAP as the zone's gap: its record is rewritten, or one appended.
void write_zone_gap(const float& gap);

// Forgets the unit and scale read (tests).
void reset_liunite();

}  // namespace mvx
