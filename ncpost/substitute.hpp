// Variables of the machine definition's texts: '~' and a letter, a digit,
// or a number in double quotes, replaced by values of the run at the time
// of the call.
#pragma once

#include <cstdint>
#include <string>

#include "support/fixedtext.hpp"

namespace mvx::ncpost {

// RESULT := SOURCE (up to its last non-blank) with its variables replaced,
// blank-padded or cut at the result's length.
void substitute_text(ctext source, ftext result);
// The same without a length limit on the result.
std::string substituted(ctext source);

// 0 to 9 for a digit character, -1 for any other.
void digit_value(const char& c, int32_t& number);

}  // namespace mvx::ncpost
