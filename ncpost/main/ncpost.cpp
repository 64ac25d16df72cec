// The NC post-processor.
#include "ncpost/run.hpp"
#include "support/profile.hpp"

int main() {
    mvx::set_program_profile(mvx::Program::ncpost);
    mvx::ncpost::machine7_main();
    return 0;
}
