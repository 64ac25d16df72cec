// Opens whatever bytes it is given as an IGES input and reads it the way
// the translator does: record length, sections, the Global section, every
// directory entry and every entity's parameters to the end of its list;
// then converts it as pass two of options 1, 2, 3 and 5 does, into files
// of the scratch directory (with the 3-D trimming curves for option 1).
// A damaged file must end in a fatal stop (here a throw, caught below) or
// in a normal end, never in a read outside a buffer or a loop that does
// not end.
#include <cstdint>
#include <string>

#include "iges/igconv.hpp"
#include "iges/igfile.hpp"
#include "iges/igglobal.hpp"
#include "iges/igmain.hpp"
#include "iges/igparam.hpp"
#include "iges/igpass.hpp"
#include "iges/igrun.hpp"
#include "iges/igsurf.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/errfuns.hpp"
#include "testutil/fuzzscratch.hpp"

namespace {

struct Stopped {};

// A catalogue of its own, found through the process environment alone.
void set_up() {
    const auto& scratch = mvx::fuzzing::Scratch::get();
    std::string cat;
    for (int i = 1; i <= 200; ++i) cat += "Text " + std::to_string(i) + "\r\n";
    mvx::plat::replace_file_whole(scratch.path("textg.en"), cat);
    const std::string dir = scratch.path("");
    // An environment table of its own, so that a variable the conversions
    // look up is simply undefined.
    mvx::plat::make_directory(scratch.path("home"));
    mvx::plat::make_directory(scratch.path("home/config"));
    mvx::plat::replace_file_whole(scratch.path("home/config/environ.cfg"), "");
    mvx::plat::env_set("MVXHOME", scratch.path("home"));
    mvx::plat::env_set("ENVPATH", scratch.path("home/config"));
    mvx::plat::env_set("TXTPATH", dir);
    mvx::plat::env_set("MVXLANG", "en");
    mvx::plat::env_set("MVXTMPDIR", dir);
    mvx::set_stop_seam([] { throw Stopped{}; });
}

// True when the whole file was read.
bool read_all() {
    bool opened = false, ok = false;
    const std::string name = mvx::fuzzing::Scratch::get().path("in.igs");
    mvx::ig_open_iges_file(7, mvx::ctext(name), opened, false);
    if (!opened) return false;
    mvx::ig_locate_sections(false, ok);
    if (!ok) return false;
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
    return true;
}

// Pass two of OPTION, its files committed as at a conversion's end.
void convert(int32_t option) {
    const auto& scratch = mvx::fuzzing::Scratch::get();
    mvx::reset_igout();
    mvx::reset_igpass();
    mvx::reset_igconv();
    mvx::IgRunState& rs = mvx::igrun();
    rs.option = option;
    rs.output_unit = rs.trim3d_unit = rs.report_unit = 0;
    rs.curves3d = option == 1;
    const char* kNames[] = {"out.mvx", "out.crv", "out.pnt", "", "out.mvx"};
    int32_t status = 1;
    if (option != 4) {
        mvx::ig_open_whole(11, scratch.path(kNames[option - 1]), status);
        if (status == 0) rs.output_unit = 11;
    }
    mvx::ig_open_whole(12, scratch.path("mvxigspt.dat"), status);
    if (status == 0) rs.report_unit = 12;
    if (rs.curves3d) {
        mvx::ig_open_whole(13, scratch.path("domaine.dat"), status);
        if (status == 0) rs.trim3d_unit = 13;
    }
    mvx::ig_start_output(rs.output_unit);
    mvx::pass2();
    mvx::ig_suspend_output(1);
    for (int32_t unit : {rs.output_unit, rs.report_unit, rs.trim3d_unit})
        if (unit != 0) mvx::ig_commit_whole(unit);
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
    mvx::reset_igglobal();
    mvx::reset_igrun();
    mvx::igrun().run_mode = mvx::kIgBatch;
    bool read = false;
    try {
        read = read_all();
    } catch (const Stopped&) {
    }
    if (read) {
        for (int32_t option : {1, 2, 3, 5}) {
            try {
                convert(option);
            } catch (const Stopped&) {
                // The files of a stopped conversion are given up.
                for (int unit : {11, 12, 13}) mvx::fio::close(unit);
            }
        }
    }
    mvx::reset_igout();
    mvx::reset_igpass();
    mvx::reset_igconv();
    mvx::fio::reset_fortran_units();
    mvx::reset_igfile();
    mvx::reset_igglobal();
    return 0;
}
