// igesin on a generated IGES file of about 4 MB holding rational B-spline
// surfaces (128) and curves (126): pass one, a conversion of surfaces
// (option 1) and one of curves (option 2), the dialogue answered from the
// answers file of a batch job, the outputs in a scratch directory.
// Reports the input's MB/s and, from a run in a child, its peak memory.
// Target: the whole conversion under 0.1 s on one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>

#include "iges/igconv.hpp"
#include "iges/igfile.hpp"
#include "iges/igjob.hpp"
#include "iges/igmain.hpp"
#include "iges/igpass.hpp"
#include "iges/igrun.hpp"
#include "iges/igstats.hpp"
#include "iges/igsurf.hpp"
#include "iges/tests/igrecord.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "testutil/reset.hpp"
#include "testutil/testutil.hpp"

namespace {

std::string rec(const std::string& text, char section, long seq) { return igtest::rec(text, section, seq) + "\r\n"; }

std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", v);
    return b;
}

// Parameter data in records of 64 columns, cut after a delimiter.
void add_params(const std::string& params, long de, std::string& p, long& np) {
    size_t i = 0;
    while (i < params.size()) {
        size_t n = std::min<size_t>(64, params.size() - i);
        if (i + n < params.size()) {
            const size_t cut = params.rfind(',', i + n - 1);
            if (cut != std::string::npos && cut >= i) n = cut - i + 1;
        }
        std::string c = params.substr(i, n);
        c.resize(64, ' ');
        p += rec(c + " " + igtest::field8(de).substr(1), 'P', ++np);
        i += n;
    }
}

// A bicubic surface of 6 x 6 control points and a cubic curve of 12.
std::string surface(long k) {
    std::string s = "128,5,5,3,3,0,0,0,0,0";
    for (int dir = 0; dir < 2; ++dir)
        for (double t : {0., 0., 0., 0., 1., 2., 3., 3., 3., 3.}) s += "," + num(t);
    for (int i = 0; i < 36; ++i) s += ",1.";
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            s += "," + num(10.0 * i + static_cast<double>(k)) + "," + num(10.0 * j) + "," + num(0.5 * i * j + 0.001 * k);
    return s + ",0.,3.,0.,3.;";
}

std::string curve(long k) {
    std::string s = "126,11,3,0,0,1,0";
    for (double t : {0., 0., 0., 0., 1., 2., 3., 4., 5., 6., 7., 8., 9., 9., 9., 9.}) s += "," + num(t);
    for (int i = 0; i < 12; ++i) s += ",1.";
    for (int i = 0; i < 12; ++i) s += "," + num(5.0 * i) + "," + num(static_cast<double>(k)) + "," + num(0.25 * i);
    return s + ",0.,9.,0.,0.,1.;";
}

struct Scratch {
    mvx::testing::TempDir dir;
    std::string input;
    size_t bytes = 0;

    Scratch() {
        const long pairs = 1600;
        std::string d, p;
        long np = 0;
        for (long k = 0; k < 2 * pairs; ++k) {
            const long de = 2 * k + 1;
            const int type = k % 2 == 0 ? 128 : 126;
            const long first = np + 1;
            add_params(type == 128 ? surface(k / 2) : curve(k / 2), de, p, np);
            using igtest::field8;
            d += rec(field8(type) + field8(first) + field8(0) + field8(0) + field8(1) + field8(0) + field8(0) +
                         field8(0) + "00000000", 'D', de);
            d += rec(field8(type) + field8(0) + field8(0) + field8(np - first + 1) + field8(0), 'D', de + 1);
        }
        const std::string g = rec("1H,,1H;,4HPROD,5Hbench,6HSYSTEM,3H1.0,32,38,6,308,15,4HRECV,1.0,2,2HMM,", 'G', 1) +
                              rec("1,0.001,15H20260101.120000,0.001,1000.0,6HAUTHOR,3HORG,9,0;", 'G', 2);
        char t[80];
        std::snprintf(t, sizeof t, "S%7dG%7dD%7ldP%7ld", 1, 2, 4 * pairs, np);
        const std::string all = rec("bench", 'S', 1) + g + d + p + rec(t, 'T', 1);
        bytes = all.size();
        input = dir / "bench.igs";
        mvx::testing::write_file(input, all);
        std::string cat;
        for (int i = 1; i <= 200; ++i)
            cat += (i == 90 ? std::string("Convert (S)urfaces (C)urves (P)oints, s(T)atistics, (A)ll, (Q)uit")
                            : "Text " + std::to_string(i)) +
                   "\r\n";
        mvx::testing::write_file(dir / "textg.en", cat);
        mvx::plat::make_directory(dir / "home");
        mvx::plat::make_directory(dir / "home/config");
        mvx::testing::write_file(dir / "home/config/environ.cfg", "");
        mvx::plat::env_set("TXTPATH", dir.path());
        mvx::plat::env_set("MVXLANG", "en");
        mvx::plat::env_set("MVXTMPDIR", dir.path());
        mvx::plat::env_set("MVXHOME", dir / "home");
        mvx::plat::env_set("ENVPATH", dir / "home/config");
        mvx::plat::env_set("CFGPATH", dir / "cfg");
    }
    void answers(const char* type, const std::string& out) const {
        mvx::testing::write_file(dir / "intread.tmp",
                                 "SURFIN  " + input + "\r\nSURFOUT " + out + "\r\nTYPE " + type + "\r\nSELECT\r\n");
    }
};

const Scratch& scratch() {
    static const Scratch s;
    return s;
}

void reset_all() {
    mvx::testing::reset_support();
    mvx::reset_igfile();
    mvx::reset_igrun();
    mvx::reset_igpass();
    mvx::reset_igout();
    mvx::reset_igconv();
    mvx::reset_igjob();
    mvx::reset_igstats();
}

// Pass one and the two conversions, as a batch run's dialogue takes them;
// the surfaces and curves converted.
std::pair<int32_t, int32_t> convert_both() {
    const Scratch& s = scratch();
    reset_all();
    mvx::igrun().run_mode = mvx::kIgBatch;
    bool ok = false;
    s.answers("S", s.dir / "out.mvx");
    mvx::pass1(ok);
    std::pair<int32_t, int32_t> converted;
    for (const char* type : {"S", "C"}) {
        s.answers(type, s.dir / (type[0] == 'S' ? "out.mvx" : "out.crv"));
        bool quit = false;
        mvx::finit(quit);
        mvx::pass2();
        mvx::ig_print_summary();
        const auto& c = mvx::igpass().converted;
        (type[0] == 'S' ? converted.first : converted.second) = type[0] == 'S' ? c[mvx::kIgUntrimmed] : c[mvx::kIgCurves];
    }
    mvx::ig_close_iges_input();
    return converted;
}

void IgesConversion(benchmark::State& state) {
    std::pair<int32_t, int32_t> converted;
    for (auto _ : state) converted = convert_both();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(scratch().bytes));
    state.counters["input_MB"] = static_cast<double>(scratch().bytes) / 1e6;
    state.counters["surfaces"] = converted.first;
    state.counters["curves"] = converted.second;
}
BENCHMARK(IgesConversion)->Unit(benchmark::kMillisecond);

// One whole conversion in a child; its peak resident memory.
void IgesPeakMemory(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state) {
        scratch();
        const auto r = mvx::testing::run_in_child([] {
            convert_both();
            const std::string st = mvx::testing::read_file("/proc/self/status");
            const size_t at = st.find("VmHWM:");
            mvx::plat::console_flush();
            mvx::plat::console_out((at == std::string::npos ? std::string() : st.substr(at, st.find('\n', at) - at)) + "\n");
            mvx::plat::console_flush();
        });
        const size_t at = r.out.rfind("VmHWM:");
        peak = at == std::string::npos ? -1.0 : std::stod(r.out.substr(at + 6)) / 1024.0;
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(IgesPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
