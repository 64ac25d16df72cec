/*
 * Drops the sign of a float; widening and narrowing back are exact.
 */
#include "tpvars/angle.hpp"

#include <cmath>

namespace mvx::tpvars {

float angle_abs(float x) { return static_cast<float>(std::fabs(static_cast<double>(x))); }

}  // namespace mvx::tpvars
