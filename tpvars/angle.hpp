// The absolute value of a 32-bit real, computed in double precision. The
// post-processor's head angles and the axis tests of this layer use this
// one routine, so that both compare the same numbers.
#pragma once

namespace mvx::tpvars {

float angle_abs(float x);

}  // namespace mvx::tpvars
