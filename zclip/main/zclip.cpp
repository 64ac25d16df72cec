// zclip: clips the current tool path at its height limit.
#include "platform/os.hpp"
#include "support/profile.hpp"
#include "zclip/limz.hpp"

int main(int argc, char** argv) {
    mvx::plat::take_command_line(argc, argv, mvx::limz_usage(), false);
    mvx::plat::catch_stop_signals();
    mvx::set_program_profile(mvx::Program::zclip);
    const int status = mvx::limz_main();
    mvx::plat::console_flush();
    mvx::plat::exit_process(status);
}
