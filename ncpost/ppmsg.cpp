#include "ncpost/ppmsg.hpp"

#include "ncpost/ppstate.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/errfuns.hpp"

namespace mvx::ncpost {

void console_line(std::string_view text) {
    const size_t n = text.find_last_not_of(' ');
    if (n != std::string_view::npos) plat::console_out(text.substr(0, n + 1));
    plat::console_out("\n");
}

namespace {

[[noreturn]] void stop_run() {
    console_line(pp_text(83));
    stop_after_error();
}

// A line of the machine definition as it can be shown on a terminal: a
// byte that does not print (a control byte, a terminal escape, a byte of
// a file that is no text) is shown as \xNN, so that a damaged file neither
// drives the terminal nor hides what it holds.
std::string shown_line(std::string_view line) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 0x20 && u < 0x7F) || u == '\t') {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0xF]);
        }
    }
    return out;
}

}  // namespace

void report_open_error(std::string_view name, int32_t status) {
    console_line(pp_text(status == 2 ? 86 : 84) + " \"" + std::string(name) + "\"");
    stop_run();
}

void machine_line_error(int32_t line, int32_t stop) {
    console_line(pp_text(82) + fio::format("(i3)", line) + " :");
    if (line >= 1 && line <= kMachineLines)
        console_line(shown_line(ppmach().lines[static_cast<size_t>(line - 1)].view()));
    if (stop != 0) stop_run();
}

void fatal_message(std::string_view text, int32_t stop) {
    console_line(text);
    if (stop != 0) stop_run();
}

void print_line(std::string_view text, int32_t sw) {
    if (sw == 1) console_line(text);
}

void read_error_stop(std::string_view name, std::string_view where, int64_t k) {
    fatal_message("Error reading \"" + std::string(name) + "\" " + std::string(where) + " " + std::to_string(k), 1);
    stop_after_error();  // not reached
}

}  // namespace mvx::ncpost
