// Work-zone file kinds and the files named through them: the path pattern
// of each kind, the names built from a kind and a base name, and the view
// (kind 101) and axis-system (kind 105) files of two or three matrices.
// String form: NUL-terminated names, the status returned.
#pragma once

#include <cstdint>

namespace mvx {

// Number of reals of a view (two matrices and three pairs) and of an axis
// system (two matrices).
inline constexpr int kViewReals = 38;
inline constexpr int kAxisSystemReals = 32;

// The pattern of a kind (its code taken as an unsigned 16-bit number): a
// non-empty value under the kind's label in section "MolVex files names"
// of the configuration table, else the built-in one; "*" for a code that
// is no kind. The text is valid until the next call.
const char* zonefilepattern(int code);
// The text after the last '.' of the pattern, or the whole pattern. Valid
// until the next call.
const char* zonefileext(int code);
// buffer := the pattern with its first '*' replaced by `base` (the pattern
// alone when `base` is absent or empty or the pattern has no '*'),
// expanded as a file name in `size` bytes. 0, the status of the expansion,
// or -42 when the pattern, or the pattern and the base name, do not fit
// (the buffer then keeps what it held, or receives the base name cut to
// size - 1 characters).
int zonefilename(char* buffer, int code, const char* base, int size);

// 0; -21 no such file; -25 the file cannot be opened or a line lacks its
// numbers (the reals read before it are stored).
int readview(const char* path, float* view);
// 0; -26 the file cannot be written. Lines end with CR LF; the file is
// written beside its target and renamed over it.
int writeview(const char* path, const float* view);
// The view file of a base name (kind 101); a naming status is returned
// instead of reading or writing.
int loadview(const char* base, float* view);
int saveview(const char* base, const float* view);

int readaxissystem(const char* path, float* axes);
int writeaxissystem(const char* path, const float* axes);
int loadaxissystem(const char* base, float* axes);
int saveaxissystem(const char* base, const float* axes);

}  // namespace mvx
