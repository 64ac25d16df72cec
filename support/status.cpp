/*
 * Turns a status code into a short fixed text through one switch, with no table or state behind
 * it, so calls may come in any order.
 */
#include "support/status.hpp"

namespace mvx {

// The code is a plain int32_t, so a number outside the enumeration is accepted and ends in the
// default; the result is therefore never null. It points to a string literal, which the caller
// must not free.
const char* statustext(int32_t code) {
    switch (code) {
        case kOk: return "OK (no error)";
        case kNoUnit: return "Invalid unit";
        case kNotOpen: return "File is not open";
        case kBadOperation: return "Invalid operation";
        case kAlreadyOpen: return "File already open";
        case kBadFileName: return "Invalid filename";
        case kCreateFailed: return "Creation failed";
        case kEndOfFile: return "End of file error";
        case kBusy: return "File is busy";
        case kReadError: return "File read error";
        case kWriteError: return "File write error";
        case kNotRecordFile: return "Invalid file";
        case kSyntax: return "Syntax error";
        case kOverflow: return "Overround error";
        case kBadType: return "Invalid type";
        case kPastRecord: return "Data file error";
        case kNoMemory: return "Memory allocation error";
        case kTooLong: return "Data is too long";
        case kUndefined: return "Undefined environment variable";
        default: return "Unknown error !";
    }
}

}  // namespace mvx
