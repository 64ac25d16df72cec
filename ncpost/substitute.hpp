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
// The same for a piece of a file name: each '/' or '\' of a variable's
// value becomes '_', so that no value of the run's data names a directory.
std::string substituted_for_name(ctext source);

// 0 to 9 for a digit character, -1 for any other.
void digit_value(const char& c, int32_t& number);

}  // namespace mvx::ncpost
