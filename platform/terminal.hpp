// Whether standard output is a terminal, and clearing it. No command
// interpreter is started: the terminal's own clear sequence is written.
#pragma once

namespace mvx::plat {

bool console_is_terminal();
// Clears the terminal and puts the cursor home; nothing when standard
// output is not a terminal.
void console_clear();

}  // namespace mvx::plat
