// The example work zone of the NC post-processor, written with the
// project's writers: tool path 1 of the zone (its parameters, two passes
// over a bump with a pass break, journal keys 29 start point and 37 option
// 1 for start and final moves, the project name, a part database whose
// top is at z = 10) and the run's files in $TMP (the current tool path's
// parameters, an ISO machine definition of plain G-code that splits the
// program after block 300, the text catalogue textg.en).
#pragma once

#include <string>

namespace mvx {

// Writes the zone into ZONE and the run's files into TMP (both existing
// directories), setting MVXZONE and MVXTMPDIR to them. false when a file
// cannot be written.
bool make_ncpost_zone(const std::string& zone, const std::string& tmp);

// Prints journal records 30 and 36 of the example's tool path in the work
// zone MVXZONE.
void print_ncpost_records();

}  // namespace mvx
