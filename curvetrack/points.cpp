/*
 * Range-checked truncation of reals, and storage of the identification text.
 */
#include "curvetrack/points.hpp"

#include "support/trterror.hpp"

namespace mvx::ct {

bool trunc_int32(double v, int32_t& out) {
    out = 0;
    // Negated so that NaN fails; -2147483648.9 passes, as it truncates to -2147483648.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

void set_identification(std::string_view line) { mvxsccs().text().assign(line); }

}  // namespace mvx::ct
