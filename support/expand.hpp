// Name expansion ($ variables and ? path lists) and setting variables.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

// String forms: a text buffer of length `len` (blank-padded for expchaine
// and expfic; NUL-terminated for the _str forms).
void expchaine(char* buffer, int32_t& status, int32_t len);
int32_t expchaine_str(char* buffer, int32_t len);
void expfic(char* buffer, int32_t& status, int32_t len);
int32_t expfic_str(char* buffer, int32_t size);

// Numerical forms.
void wexpfic(ctext src, ftext dst, int32_t& status);
void wexpchaine(ctext src, ftext dst, int32_t& status);
void setpar(ctext name, ctext value, int32_t& iret);

int Wputenv(const char* name, const char* value);
int Wputpath(const char* name, const char* value);
int setcfg(const char* section, const char* key, const char* value);
int savecfg(const char* filename);
int saveenv(const char* filename);

}  // namespace mvx
