// The section-curve tracker.
#include "curvetrack/run.hpp"
#include "platform/cmdline.hpp"
#include "platform/os.hpp"
#include "support/profile.hpp"

// Hands over to init_car_main once the command line, the stop signals and the program profile are
// set up.
int main(int argc, char** argv) {
    mvx::plat::take_command_line(argc, argv, mvx::ct::init_car_usage(), true);
    mvx::plat::catch_stop_signals();
    mvx::set_program_profile(mvx::Program::curvetrack);
    mvx::ct::init_car_main();
    return 0;
}
