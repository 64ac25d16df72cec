// igesin: converts the surfaces, curves and points of an IGES file into
// surface data files, in a console dialogue.
#include "iges/igmain.hpp"
#include "platform/os.hpp"
#include "support/profile.hpp"

int main(int argc, char** argv) {
    mvx::plat::take_command_line(argc, argv, mvx::iges_usage(), false);
    mvx::plat::catch_stop_signals();
    mvx::set_program_profile(mvx::Program::igesin);
    const int status = mvx::iges_main();
    mvx::plat::console_flush();
    mvx::plat::exit_process(status);
}
