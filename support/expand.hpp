// Name expansion ($ variables and ? path lists) and the file-name
// normalisation.
#pragma once

#include <cstdint>
#include <string>

#include "support/fixedtext.hpp"

namespace mvx {

// Re-expansion of replaced text stops at this depth: a variable that refers
// to itself, directly or through others, ends with kSyntax.
inline constexpr int kMaxExpansionDepth = 32;

// Room given to the expansion of a name that has no limit of its own: a
// longer name cannot name a file on this system anyway.
inline constexpr int32_t kWholeNameRoom = 4096;

// String forms: a text buffer of length `len` (blank-padded for expchaine
// and expfic; NUL-terminated for the _str forms).
void expchaine(char* buffer, int32_t& status, int32_t len);
int32_t expchaine_str(char* buffer, int32_t len);
void expfic(char* buffer, int32_t& status, int32_t len);
int32_t expfic_str(char* buffer, int32_t size);

// Numerical forms.
void wexpfic(ctext src, ftext dst, int32_t& status);
void wexpchaine(ctext src, ftext dst, int32_t& status);

// The same expansions on a std::string, as if it were held in a buffer of
// `len` characters (the result takes at most len - 1). The text changes
// only when the status is 0 or kUndefined; trailing blanks are cut.
int32_t expchaine_string(std::string& text, int32_t len);
int32_t expfic_string(std::string& text, int32_t len);

// The file-name normalisation alone: runs of '/' and '\' become one '/',
// and a "." component between two separators is dropped.
std::string normalise_file_name(const std::string& text);

}  // namespace mvx
