// Opens whatever bytes it is given as an IGES input and reads it the way
// the translator does: record length, sections, the Global section, every
// directory entry and every entity's parameters to the end of its list.
// A damaged file must end in a fatal stop (here a throw, caught below) or
// in a normal end, never in a read outside a buffer or a loop that does
// not end.
#include <cstdint>
#include <fstream>
#include <string>

#include "iges/igfile.hpp"
#include "iges/igparam.hpp"
#include "iges/igrun.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/errfuns.hpp"
#include "testutil/fuzzscratch.hpp"

namespace {

struct Stopped {};

// A catalogue of its own, found through the process environment alone.
void set_up() {
    const auto& scratch = mvx::fuzzing::Scratch::get();
    std::ofstream cat(scratch.path("textg.en"), std::ios::binary | std::ios::trunc);
    for (int i = 1; i <= 200; ++i) cat << "Text " << i << "\r\n";
    const std::string dir = scratch.path("");
    mvx::plat::env_set("TXTPATH", dir);
    mvx::plat::env_set("MVXLANG", "en");
    mvx::plat::env_set("MVXTMPDIR", dir);
    mvx::set_stop_seam([] { throw Stopped{}; });
}

void read_all() {
    bool opened = false, ok = false;
    const std::string name = mvx::fuzzing::Scratch::get().path("in.igs");
    mvx::ig_open_iges_file(7, mvx::ctext(name), opened, false);
    if (!opened) return;
    mvx::ig_locate_sections(false, ok);
    if (!ok) return;
    mvx::ig_read_global_section();
    const int32_t entries = mvx::igfile().count[mvx::kSectD];
    for (int32_t n = 1; n <= entries && n < 20000; n += 2) {
        mvx::IgDirEntry de{};
        mvx::ig_read_de(n, de);
        int64_t p = de[1] < 0 ? -int64_t{de[1]} : int64_t{de[1]};
        mvx::readst(mvx::kSectP, p);
        mvx::prchi();
        for (int32_t k = 0; k < 100000; ++k) {
            mvx::fchar<80> v;
            mvx::prchtk('F', v);
            if (mvx::igfile().state == 2) break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    mvx::fuzzing::Scratch::get().put("in.igs", data, size);
    // The console lines (which show damaged records as they are) go to a
    // file of their own.
    mvx::fio::OpenSpec console;
    console.file = mvx::fuzzing::Scratch::get().path("console.txt");
    console.status = mvx::fio::Status::Replace;
    mvx::fio::open(mvx::fio::kConsoleOutput, console);
    mvx::reset_igfile();
    mvx::reset_igrun();
    mvx::igrun().run_mode = mvx::kIgBatch;
    try {
        read_all();
    } catch (const Stopped&) {
    }
    mvx::fio::reset_fortran_units();
    mvx::reset_igfile();
    return 0;
}
