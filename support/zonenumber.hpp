// The work zone's number: 8 hexadecimal digits in $MVXZONE/workzone.num.
// A zone that has none draws the next number from the counter file
// $MVXCONF/workzone.num (else $MVXHOME/client/mvxconf/workzone.num) under
// the lock "<counter>.lck", so that two zones never draw the same number.
#pragma once

#include <optional>
#include <string>

namespace mvx {

// The zone's number; nullopt after the fatal report (MVXZONE or the
// counter undefined, a file that cannot be read or written, a zone file
// holding anything but 8 hexadecimal digits: the number becomes part of a
// path).
std::optional<std::string> zone_number();

}  // namespace mvx
