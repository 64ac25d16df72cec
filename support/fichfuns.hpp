// Sequential files of the numerical modules on numbered units: the free-unit
// search, formatted sequential opens for reading, writing a new file or
// appending, unformatted sequential opens, and the existence test. Every
// name goes through the file-name resolution first. Units stay connected
// until the caller closes them; this module keeps no table of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/fixedtext.hpp"

namespace mvx {

// Error numbers of opensq (positive; not status codes).
enum OpenSqError : int32_t {
    kSqOk = 0,
    kSqOpenFailed = 1,    // cannot be opened (also a blank name, modes 2 and 3)
    kSqDeleteFailed = 2,  // the existing file cannot be deleted (mode 2)
    kSqMissing = 3,       // no such file (mode 1; also a blank name in mode 1)
    kSqEndFailed = 4,     // positioning at the end failed (mode 3)
    kSqRewindFailed = 5,  // rewinding failed (modes 1 and 2)
};

// Opens NAME on UNIT as a formatted sequential file: |IOMODE| 1 reads an
// existing file, 2 writes a new one (an existing one is replaced), 3
// appends (creating the file when missing). IOMODE > 0: ERR := the error
// number, and a unit left half-open is closed keeping its file. IOMODE < 0:
// any failure is a fatal stop. A mode other than 1 to 3 is always fatal.
void opensq(const int32_t& unit, ctext name, const int32_t& iomode, int32_t& err);
// The entry of the other programs: the same as opensq.
void opensqx(const int32_t& unit, ctext name, const int32_t& iomode, int32_t& err);
// The first unit from 3 upward that is not connected (5 and 6 are the
// console's); -1 when the inquiry about a unit fails.
int32_t freeunit();
// FLAG := 1 when NAME resolves to an existing file, else 0.
void fexist(ctext name, int32_t& flag);
// Opens NAME on UNIT as an unformatted sequential file. ERR := the status of
// the resolution (0 the file exists, -21 it does not, -42 name too long).
// IOMODE 2 removes the file and opens a new one whatever ERR says; any other
// mode opens the existing file and rewinds it, and only when ERR is 0. A
// failing open or rewind ends the program with an input/output error report.
void openuf(const int32_t& unit, ctext name, const int32_t& iomode, int32_t& err);
// The run-time's stop after a failed transfer or open: "Input/output error
// on unit N, file PATH: <reason>" on standard error, then the stop after an
// error. IOS is the record layer's iostat.
[[noreturn]] void io_error_stop(int32_t unit, const std::string& path, int ios);
// The same stop with `where` in place of "unit N, file PATH": an internal
// read names the text it took its values from.
[[noreturn]] void io_error_stop(std::string_view where, int ios);
// VALUE := 960.
void fichconst(int32_t& value);

}  // namespace mvx
