// Removal of a record file by name (expanded, a list of candidate names
// resolved), for callers that need nothing else of the record files.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

void wfbdel(ctext name, int32_t& iret);

}  // namespace mvx
