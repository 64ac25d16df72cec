// The point file of a tool path (outil<n>.res, $TMP/outil.res for the
// current tool path): one header line, then one line per point, every line
// 36 columns and ended by CR LF.
//
//   header: H as F10.2, the coordinate-order flag F as I10, then I10 and
//           I6 zeros;
//   point:  x, y, z as F10.3 and the integer code as I6; all three
//           coordinates as F10.2 when z is a mark (90000 or more) or any of
//           them is -10000 or less. A value too wide for its field shows as
//           10 asterisks.
//
// When F is not 0 the first two columns hold y then x; the writer writes
// what its caller passes and the readers swap. Readers take the first 36
// columns of a line as free-form numbers.
//
// Every argument passes by reference; UNIT is a numbered unit of the
// record layer. Creating and writing stop the program on failure; the
// readers report theirs.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

// Creates the point file of tool path N on UNIT (an existing one is
// replaced) and writes its header (crfres).
void create_res(const int32_t& unit, const int32_t& n, const int32_t& f, const float& h);
// Creates NAME on UNIT as a new sequential text file, the old file deleted
// (a failed open stops the program with the open's fatal message), and
// writes the header H, F, 0, 0; a header that cannot be written stops the
// program ("Unable to write to file <NAME>").
void crfres(const int32_t& unit, ctext name, const int32_t& f, const float& h);
// Writes one point line; a failed write stops the program ("Error writing
// to file on unit <UNIT>").
void ecores(const int32_t& unit, const float& x, const float& y, const float& z, const int32_t& icode);

// Opens the point file of tool path N for reading and reads its header
// (open_res_file).
void open_res_read(const int32_t& unit, const int32_t& n, int32_t& f, float& h);
// Opens NAME for reading on UNIT and reads the header: H := its first
// value, F := its second. A missing file or an unreadable header gives
// F = -1 and H = -1.0 (no stop; the unit is then not left connected).
// Otherwise the file stays open for the point reads; the caller closes it.
void open_res_file(const int32_t& unit, ctext name, int32_t& f, float& h);
// Why open_res_file gave F = -1.
enum class ResOpenFault { none, not_opened, empty, bad_header };
// The same, FAULT := why it gave F = -1 (none when the header was read).
void open_res_file(const int32_t& unit, ctext name, int32_t& f, float& h, ResOpenFault& fault);
// The reason as a user reads it ("" for none).
const char* res_open_fault_text(ResOpenFault fault);

// Reads the next point line into X, Y, Z, ICODE; blank lines are passed
// over. ENDED := false when a point was read, true at the end of the file
// and on a line that does not read (X, Y, Z, ICODE are then unchanged).
// STATUS tells the two apart: 0 a point, -23 the end of the file, -25 a
// line that does not read (a damaged file, not a shorter tool path), -12 a
// unit that is not open. LINES := the lines taken (blank ones included).
void read_res_point(const int32_t& unit, float& x, float& y, float& z, int32_t& icode, bool& ended,
                    int32_t& status);
void read_res_point(const int32_t& unit, float& x, float& y, float& z, int32_t& icode, bool& ended,
                    int32_t& status, int64_t& lines);
void read_res_point(const int32_t& unit, float& x, float& y, float& z, int32_t& icode, bool& ended);

}  // namespace mvx
