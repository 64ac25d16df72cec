// Template errors: one routine reports every error of the report generator
// with a status code and a message number, keeps the partial output as
// geneval.tmp and returns to the entry of the run.
#pragma once

#include <cstdint>

namespace mvx::report {

// Thrown by geninfo_error to the running entry, which catches it; it never
// leaves the report generator.
struct GeninfoAbort {
    int32_t code;
};

// The message texts, numbered 0 to 75; "" outside that range.
const char* geninfo_message(int number);

// Reports the error and returns to the running entry. Outside an entry, or
// when an error was already reported since the entry began, the process
// ends with the code as its exit status.
[[noreturn]] void geninfo_error(int32_t code, int message);

}  // namespace mvx::report
