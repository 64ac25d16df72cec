// The run of the section-curve tracker: the command line, the parameters,
// the cell grid and the cutting of both directions, then the later stages.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/cmdline.hpp"

namespace mvx::ct {

// The command-line words, read and checked before anything else: the
// level (word 1, default 1) and the cell factor (word 2, only when there
// are exactly two words; 0 derives it). A word that is not an integer
// stops the run naming it.
struct CommandLine {
    int32_t niveau = 1;
    int32_t facteur = 0;
};
CommandLine lire_ligne_commande();

// The whole run; returns at its normal end.
void init_car_main();
// What `curvetrack --help` and `curvetrack --version` print.
plat::ProgramUsage init_car_usage();

// Puts every process-wide record of the tracker back as at start (tests).
void reset_curvetrack();

}  // namespace mvx::ct
