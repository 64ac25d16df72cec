// Reading a 4 MB IGES input the way pass one and the passes do: open,
// locate the sections, read the Global section, then every entry and
// every entity's parameters. Target: well under 0.1 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "iges/igfile.hpp"
#include "iges/igglobal.hpp"
#include "iges/igparam.hpp"
#include "iges/igrun.hpp"
#include "iges/tests/igrecord.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "testutil/testutil.hpp"

namespace {

// A record with its line end.
std::string rec(const std::string& text, char section, long seq) { return igtest::rec(text, section, seq) + "\r\n"; }

std::string field(long v) { return igtest::field8(v); }

// The input lives in a temporary directory of the run, removed at the end.
struct Scratch {
    mvx::testing::TempDir dir;
    std::string path = dir / "input.igs";
};

// About 4 MB: entities of one directory entry and two P records each.
const std::string& input() {
    static const Scratch scratch;
    static const bool written = [] {
        const long n = 12000;
        std::string d, p;
        for (long k = 0; k < n; ++k) {
            d += rec(field(110) + field(2 * k + 1) + std::string(48, ' ') + "00000000", 'D', 2 * k + 1);
            d += rec(field(110) + field(0) + field(0) + field(2), 'D', 2 * k + 2);
            p += rec("110,1.25,2.5,3.75,10.125,-20.25,30.5,0.001,0.002,0.003,1.0E0,   " + field(2 * k + 1).substr(1), 'P', 2 * k + 1);
            p += rec("2.0D0,3.0D0;" + std::string(53, ' ') + field(2 * k + 1).substr(1), 'P', 2 * k + 2);
        }
        std::string g = rec("1H,,1H;,4HPROD,4Hname,6HSYSTEM,3H1.0,32,38,6,308,15,4HRECV,1.0,2,2HMM,", 'G', 1) +
                        rec("1,0.001,,0.001,100.0,6HAUTHOR,3HORG;", 'G', 2);
        char t[80];
        std::snprintf(t, sizeof t, "S%7dG%7dD%7ldP%7ld", 1, 2, 2 * n, 2 * n);
        std::string all = rec("bench", 'S', 1) + g + d + p + rec(t, 'T', 1);
        auto f = mvx::plat::File::open(scratch.path, "wb");
        f->write(all);
        f->close();
        return true;
    }();
    (void)written;
    return scratch.path;
}

void ReadWholeInput(benchmark::State& state) {
    mvx::igrun().run_mode = mvx::kIgBatch;
    for (auto _ : state) {
        mvx::reset_igfile();
        mvx::fio::reset_fortran_units();
        bool opened = false, ok = false;
        mvx::ig_open_iges_file(3, mvx::ctext(input()), opened, false);
        mvx::ig_locate_sections(false, ok);
        mvx::ig_read_global_section();
        double sum = 0;
        for (int32_t n = 1; n <= mvx::igfile().count[mvx::kSectD]; n += 2) {
            mvx::IgDirEntry de{};
            mvx::ig_read_de(n, de);
            mvx::readst(mvx::kSectP, de[1]);
            mvx::prchi();
            for (int i = 0; i < 12; ++i) sum += mvx::prchr();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ReadWholeInput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
