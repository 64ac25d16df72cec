// Console messages and stops of the post-processor. Every stop after an
// error prints its lines, then "Stop - Program terminated.", and ends the
// process with status 1; the run marker stays behind for the next run to
// see.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/fixedtext.hpp"

namespace mvx::ncpost {

// One console line (trailing blanks cut).
void console_line(std::string_view text);

// Catalogue text 84 (86 for STATUS 2), a blank and NAME in double quotes,
// then catalogue text 83; stops the run.
[[noreturn]] void report_open_error(std::string_view name, int32_t status);
// Catalogue text 82, LINE right-justified in 3 columns and " :", then the
// machine definition's line; with STOP catalogue text 83 and the run stops.
void machine_line_error(int32_t line, int32_t stop);
// The trimmed TEXT; with STOP catalogue text 83 and the run stops.
void fatal_message(std::string_view text, int32_t stop);
// The trimmed TEXT when SWITCH is 1.
void print_line(std::string_view text, int32_t sw);

// The stop for data that cannot be read: Error reading "<name>" line <k>.
[[noreturn]] void read_error_stop(std::string_view name, std::string_view where, int64_t k);

}  // namespace mvx::ncpost
