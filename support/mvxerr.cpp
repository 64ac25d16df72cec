/*
 * Sends messages to the console through a record of function pointers that can be replaced. The
 * report functions look up their entry at each call, so a replacement takes effect with the next
 * message. The default entries read the two switches at each message: with trace on, errors and
 * fatal texts join the trace texts on the normal output, while quiet silences only printerror, and
 * only with trace off.
 */
#include "support/mvxerr.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/os.hpp"

namespace mvx {

ErrorHandler errorhandler = {printerror, printfatal, printtrace};

namespace {
struct Switches {
    bool quiet = false;
    bool trace = false;
};
Switches g_switches;

void line_out(const char* message) {
    std::string s(message ? message : "");
    s.push_back('\n');
    plat::console_out(s);
    plat::console_flush();
}

void line_err(const char* message) {
    std::string s(message ? message : "");
    s.push_back('\n');
    plat::console_err(s);
}
}  // namespace

int setquiet(int flag) {
    int old = g_switches.quiet ? 1 : 0;
    g_switches.quiet = flag != 0;
    return old;
}

int settrace(int flag) {
    int old = g_switches.trace ? 1 : 0;
    g_switches.trace = flag != 0;
    return old;
}

void printerror(const char* message) {
    if (g_switches.trace)
        line_out(message);
    else if (!g_switches.quiet)
        line_err(message);
}

void printfatal(const char* message) {
    if (g_switches.trace)
        line_out(message);
    else
        line_err(message);
    plat::exit_process(-1);
}

void printtrace(const char* message) {
    if (g_switches.trace) line_out(message);
}

std::string sformat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The measuring pass uses up ap, so the second pass needs its own copy.
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        // Room for the NUL too: "%d" with 42 gives n = 2 and 3 bytes.
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, ap2);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}

void report_error(const std::string& message) { errorhandler.error(message.c_str()); }
void report_fatal(const std::string& message) { errorhandler.fatal(message.c_str()); }
void report_trace(const std::string& message) { errorhandler.trace(message.c_str()); }

void reset_mvxerr() {
    errorhandler = ErrorHandler{printerror, printfatal, printtrace};
    g_switches = Switches{};
}

}  // namespace mvx
