// Buffered binary record files (`fbfile`) behind small unit numbers: the
// entry points for opening, closing (also at program exit), the put and
// get families of the record buffer, and record positioning for
// sequential and direct files. The unit layer below them (the file header,
// the table of units, the unit record) is support/fbunit.hpp.
//
// Every entry exists in the numerical form: every argument by reference,
// names as fixed-length text, and a trailing status that receives 0 or a
// status code. An open writes that status only on failure (callers set it
// to 0 first). Puts and gets take no status: a failure is stored in the
// unit's `status` and in the status variable of the last entry that named
// the unit.
//
// Numbers on disk are little-endian, written field by field; a file made
// on a machine of the other byte order (signature "XVLM") is read and
// written back in its own order.
#pragma once

#include <cstdint>
#include <string>

#include "support/fixedtext.hpp"
#include "support/wfbdel.hpp"

namespace mvx {

// ----------------------------------------------------- numerical entries

void fbunit(int32_t& iunit, int32_t& iret);
void fbopens(int32_t& iunit, ctext name, const int32_t& mode, int32_t& iret);
void fbopend(int32_t& iunit, ctext name, const int32_t& mode, ctext types, int32_t& iret);
// Expands NAME and resolves a list of candidate names first.
void wfbopend(int32_t& iunit, ctext name, const int32_t& mode, ctext types, int32_t& iret);
void fbclose(const int32_t& iunit, int32_t& iret);
void wfbcloseall();
[[noreturn]] void fbexit();

// Parses a direct file's type list ("2I,7R") into its descriptor
// ("002I 007R ") and record size. 0 or -31. In curvetrack's build
// characters 128-255 count as blanks here and in the names of direct
// files (the program profile).
int32_t fbparse_types(ctext types, std::string& descriptor, int32_t& record_size);

// ------------------------------------------------------ put and get family
// They act on the current unit.

void fbputl(const int32_t& value);
void fbputr(const float& value);
void fbputd(const double& value);
void fbputi(const int32_t& value);
void fbputw(const int16_t& value);
void fbputc(ctext text);
void fbputlv(const int32_t& n, const int32_t* values);
void fbputrv(const int32_t& n, const float* values);
void fbputdv(const int32_t& n, const double* values);
void fbputiv(const int32_t& n, const int32_t* values);
void fbputwarr(const int32_t& n, const int16_t* values);
void fbputcv(ctext text);
void fbputs(ctext text);

void fbgetl(int32_t& value);
void fbgetr(float& value);
void fbgetd(double& value);
void fbgeti(int32_t& value);
void fbgetw(int16_t& value);
void fbgetc(ftext text);
void fbgetlv(const int32_t& n, int32_t* values);
void fbgetrv(const int32_t& n, float* values);
void fbgetdv(const int32_t& n, double* values);
void fbgetiv(const int32_t& n, int32_t* values);
void fbgetwarr(const int32_t& n, int16_t* values);
void fbgetcv(ftext text);
void fbgets(ftext text);

// -------------------------------------------- record positioning, transfer

void fbwrited(const int32_t& iunit, const int32_t& irec, int32_t& iret);
void fbreadd(const int32_t& iunit, const int32_t& irec, int32_t& iret);
void fbwrite(const int32_t& iunit, int32_t& iret);
void fbread(const int32_t& iunit, int32_t& iret);
}  // namespace mvx
