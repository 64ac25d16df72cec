// Setting variables and path lists in the environment table, entries of
// the configuration table, and storing either table back into a file.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

// Numerical form of Wputenv; a name or value longer than 511 characters
// is refused with kOverflow.
void setpar(ctext name, ctext value, int32_t& iret);

int Wputenv(const char* name, const char* value);
int Wputpath(const char* name, const char* value);
int setcfg(const char* section, const char* key, const char* value);
int savecfg(const char* filename);
int saveenv(const char* filename);

}  // namespace mvx
