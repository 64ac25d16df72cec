// The console progress bar: 30 stars under a percentage scale.
#pragma once

#include <cstdint>

namespace mvx::ct {

// Shows the bar for DONE of TOTAL (a total below 1 counts as 1); DONE 0
// prints the scale and starts a new bar. Returns the stars due (0 to 30).
int32_t gcompt_afficher(const int32_t& total, const int32_t& done);
// A carriage return, flushed.
void gcompt_retour();
// Clears the console when it is a terminal.
void gcompt_effacer();
// Forgets the stars shown (tests).
void reset_gcompt();

}  // namespace mvx::ct
