/*
 * Keeps the process's one profile value, ncpost until set_program_profile stores another.
 */
#include "support/profile.hpp"

namespace mvx {

namespace {
Program g_program = Program::ncpost;
}

void set_program_profile(Program program) { g_program = program; }
Program program_profile() { return g_program; }
void reset_profile() { g_program = Program::ncpost; }

}  // namespace mvx
