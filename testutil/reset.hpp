// One reset of the whole support library for tests, in the order its
// modules need.
#pragma once

namespace mvx::testing {

// Puts every module of the support library (and the platform's record
// units, clock and fault seams) back to its starting state:
//  1. what holds files open: the line channels, the record-file units and
//     the platform's numbered units (nothing is written out);
//  2. the modules that keep names and switches: the run marker and error
//     report, the locks, the operating-system helpers;
//  3. the text catalogues and the environment, configuration and text
//     tables, which free their tables; then the text-table module
//     (its named formats), which must come before the memory blocks;
//  4. the memory blocks and pools (every live block taken back);
//  5. the message handlers and the program profile, used by all of the
//     above while they reset;
//  6. the platform's local time, manual clock and file faults.
void reset_support();

}  // namespace mvx::testing
