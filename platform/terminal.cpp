/*
 * Clears the screen with an escape sequence, skipped when stdout is no terminal.
 */
#include "platform/terminal.hpp"

#include <cstdio>

#include <unistd.h>

#include "platform/os.hpp"

namespace mvx::plat {

bool console_is_terminal() { return ::isatty(::fileno(stdout)) == 1; }

void console_clear() {
    if (!console_is_terminal()) return;
    console_out("\x1b[H\x1b[2J");
    // The sequence ends without a newline, so buffering could delay it.
    console_flush();
}

}  // namespace mvx::plat
