/*
 * Turns numbers into decimal text by handing each one to a platform routine with fixed decimals.
 */
#include "tpvars/textnum.hpp"

#include "platform/decimal.hpp"

namespace mvx::tpvars {

std::string format_f(double x) { return plat::format_fixed(x, 6); }

std::string format_12_4(double x) { return plat::format_c_fixed(x, 12, 4); }

std::string format_14_5(double x) { return plat::format_c_fixed(x, 14, 5); }

}  // namespace mvx::tpvars
