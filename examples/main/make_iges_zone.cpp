// Writes the demonstration work zone of igesin, or shows its surface jobs:
//     make_iges_zone <zone directory>
//     make_iges_zone --jobs <zone directory>
#include <string>

#include "examples/igeszone.hpp"
#include "platform/os.hpp"
#include "support/profile.hpp"

int main(int argc, char** argv) {
    mvx::set_program_profile(mvx::Program::igesin);
    const bool jobs = argc == 3 && std::string(argv[1]) == "--jobs";
    if (argc != 2 && !jobs) {
        mvx::plat::console_err("usage: make_iges_zone [--jobs] <zone directory>\n");
        return 2;
    }
    bool done = true;
    if (jobs) {
        done = mvx::plat::env_set("MVXZONE", argv[2]);
        for (const auto& [n, text] : mvx::iges_zone_jobs())
            mvx::plat::console_out("SU record " + std::to_string(n) + ": " + text + "\n");
    } else {
        done = mvx::make_iges_zone(argv[1]);
    }
    mvx::plat::console_flush();
    mvx::plat::exit_process(done ? 0 : 1);
}
