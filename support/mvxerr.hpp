// The three replaceable message entries of the library (error, fatal,
// trace) and the quiet and trace switches that steer the default handlers.
#pragma once

#include <string>

namespace mvx {

using MessageHandler = void (*)(const char* message);

struct ErrorHandler {
    MessageHandler error;  // a failure the calling service survives
    MessageHandler fatal;  // a failure after which the program must not go on
    MessageHandler trace;  // progress texts
};

// Services call the entries through this record, never a default by name.
extern ErrorHandler errorhandler;

int setquiet(int flag);  // returns the previous switch (0 or 1)
int settrace(int flag);

void printerror(const char* message);
[[noreturn]] void printfatal(const char* message);
void printtrace(const char* message);

// Convenience for services: format with printf-style %s, %d, %c, %x, %*s
// (never a real conversion: reals go through the platform's rounding) and
// call the entry.
std::string sformat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void report_error(const std::string& message);
void report_fatal(const std::string& message);
void report_trace(const std::string& message);

// Default entries, both switches off (tests).
void reset_mvxerr();

}  // namespace mvx
