// Directory entries and the parameter tokenizer of the IGES input. All
// reading goes through readst and the file state of igfile.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/fixedtext.hpp"

namespace mvx {

// The 20 fields of a directory entry (field i at index i - 1).
using IgDirEntry = std::array<int32_t, 20>;

// Directory entry n (odd, its first D record).
void lidsct(const int32_t& n, IgDirEntry& record, ftext label);
void ig_read_de(const int32_t& n, IgDirEntry& record);
// The fields of a directory record (80 columns) read directly when each
// is blank or holds an optional sign and digits that end at its last
// column, as files write them: the first record into fields 1-9 and 10,
// the second into 11-17, 19 and 20 and LABEL. The values are those of
// the record's edits, (BZ,9I8,1X,I7) and (BN,7I8,A8,I8,1X,I7); false,
// with nothing stored, for a record holding any other field (which the
// edits then read).
bool ig_read_plain_de_record(std::string_view line, bool second, IgDirEntry& record, fchar<8>& label);
// Blank status, subordinate switch, use flag, hierarchy.
void ig_split_status(const IgDirEntry& record, std::array<int32_t, 4>& parts);
bool ig_is_surface_type(const IgDirEntry& record);
bool ig_is_curve_type(const IgDirEntry& record);
bool ig_is_point_type(const IgDirEntry& record);

// The next parameter as text: kind 'A' a string, 'I' an integer, 'F' a real.
void prchtk(char kind, ftext value);
void prchs(ftext value);
// Global parameters 1 and 2, the delimiters. With DECLARES (parameter 1)
// the string's character is the parameter delimiter from the character
// after the string on. Each also ends at a default ',' after its string.
void ig_read_delimiter_param(ftext value, const bool& declares);
int32_t prchi();
double prchr();
float prchr_single();
// Up to N reals read with prchr into OUT as floats, one after the other,
// ended by the end of the list (whose place is left as it is): how many
// were read.
size_t ig_read_reals(float* out, size_t n);
// Up to 3N reals read so into the N triples at OUT, x, y and z of each in
// turn: how many reals were read.
size_t ig_read_real_triples(std::array<float, 3>* out, size_t n);
void ig_skip_integers(const int32_t& n);
void ig_skip_reals(const int32_t& n);
void ig_skip_strings(const int32_t& n);

void ig_next_column();
void ig_skip_blanks();
// Scans to one of STOPS into TOKEN; COUNT := the characters found (also
// those that did not fit).
void ig_scan_to_delimiter(std::string_view stops, ftext token, int64_t& count);
void ig_show_error_column();
void ig_split_two_digit_fields(const int32_t& n, int32_t& a, int32_t& b, int32_t& c, int32_t& d);

}  // namespace mvx
