// Status codes of the support library and the work-zone data: 0 for
// success, a negative code for a failure.
#pragma once

#include <cstdint>

namespace mvx {

enum Status : int32_t {
    kOk = 0,
    kNoUnit = -11,         // no such unit, no such table
    kNotOpen = -12,        // unit or channel not open
    kBadOperation = -13,   // mode or operation not allowed, name too long
    kAlreadyOpen = -14,    // unit already open
    kBadFileName = -21,    // file missing, cannot be opened or removed
    kCreateFailed = -22,   // file cannot be created
    kEndOfFile = -23,      // record number out of range, end of data, not found
    kBusy = -24,           // (no service returns it)
    kReadError = -25,
    kWriteError = -26,
    kNotRecordFile = -27,  // not a buffered record file
    kSyntax = -31,         // syntax error, bad type letter, format mismatch
    kOverflow = -32,       // value does not fit, text too long or cut
    kBadType = -33,        // type mismatch, wrong record kind
    kPastRecord = -34,     // read or write past the end of the record
    kNoMemory = -41,
    kTooLong = -42,        // no room in the buffer, line too long
    kUndefined = -43,      // undefined variable (goes on with a substitute)
    kUnresolvedPath = -44, // unresolved '?' path reference
};

// The short text of a status code; "Unknown error !" for any other code.
const char* statustext(int32_t code);

}  // namespace mvx
