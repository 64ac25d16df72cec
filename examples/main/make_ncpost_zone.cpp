// Writes the example work zone of ncpost, or prints the journal records
// that a run of ncpost left in it:
//     make_ncpost_zone <zone directory> <temporary directory>
//     make_ncpost_zone --records <zone directory>
#include <string>

#include "examples/ncpostzone.hpp"
#include "platform/os.hpp"
#include "support/profile.hpp"

int main(int argc, char** argv) {
    mvx::set_program_profile(mvx::Program::ncpost);
    if (argc == 3 && std::string(argv[1]) == "--records") {
        if (!mvx::plat::env_set("MVXZONE", argv[2])) return 1;
        mvx::print_ncpost_records();
        mvx::plat::console_flush();
        return 0;
    }
    if (argc != 3) {
        mvx::plat::console_err(
            "usage: make_ncpost_zone <zone directory> <temporary directory>\n"
            "       make_ncpost_zone --records <zone directory>\n");
        return 2;
    }
    const bool done = mvx::make_ncpost_zone(argv[1], argv[2]);
    mvx::plat::console_flush();
    mvx::plat::exit_process(done ? 0 : 1);
}
