// The safety height of a tool path: numeric key 41 of its journal, a
// 40-character text of the height in free form followed by "   outil.zma",
// with a fallback to the older file outil<n>.zma (one free-form line),
// whose value is then copied into the journal. Arguments pass by
// reference.
#pragma once

#include <cstdint>

namespace mvx {

// Z := the safety height of tool path N (of its main number when N is
// above 1000); FOUND := 1 when one was found, else 0 and Z unchanged. The
// older file is read on UNIT, with a warning on the console. A height
// that does not read stops the program.
void read_safety_height(const int32_t& unit, const int32_t& n, float& z, int32_t& found);
// Writes Z to outil<N>.zma and to journal key 41 of tool path N (the
// record there rewritten, else a deleted one reused or one appended);
// FOUND := 1 when the journal write gave a record.
void store_safety_height(const int32_t& n, const float& z, int32_t& found);

}  // namespace mvx
