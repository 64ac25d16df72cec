// The NC post-processor.
#include "ncpost/run.hpp"
#include "platform/os.hpp"
#include "support/profile.hpp"

// Command line, stop signals and program profile are set before machine7_main runs; whenever that
// returns, exit status is 0.
int main(int argc, char** argv) {
    mvx::plat::take_command_line(argc, argv, mvx::ncpost::machine7_usage(), false);
    mvx::plat::catch_stop_signals();
    mvx::set_program_profile(mvx::Program::ncpost);
    mvx::ncpost::machine7_main();
    return 0;
}
