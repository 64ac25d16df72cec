// Writes the demonstration work zone of zclip:
//     make_zclip_zone <zone directory> <temporary directory>
#include <string>

#include "examples/zclipzone.hpp"
#include "platform/os.hpp"
#include "support/profile.hpp"

int main(int argc, char** argv) {
    mvx::set_program_profile(mvx::Program::zclip);
    if (argc != 3) {
        mvx::plat::console_err("usage: make_zclip_zone <zone directory> <temporary directory>\n");
        return 2;
    }
    const bool done = mvx::make_zclip_zone(argv[1], argv[2]);
    mvx::plat::console_flush();
    mvx::plat::exit_process(done ? 0 : 1);
}
