// The skip state of conditions, loops and switches.
#pragma once

namespace mvx::report {

// Mask bits: 1 the current IF branch is skipped, 2 the innermost DO has no
// values, 4 the innermost SWITCH is skipping. 1 when the line is to be
// skipped.
int skip_command(int mask);

}  // namespace mvx::report
