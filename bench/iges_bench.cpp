// igesin on a generated IGES file of about 4 MB holding rational B-spline
// surfaces (128) and curves (126): pass one, a conversion of surfaces
// (option 1) and one of curves (option 2), the dialogue answered from the
// answers file of a batch job, the outputs in a scratch directory.
// Reports the input's MB/s, the conversion's speed as a share of a parse
// floor timed in the same run, and, from a run in a child, its peak
// memory. Before the timing, the outputs are checked against the sums of
// the reference files. Target: the whole conversion under 0.1 s on one
// core, and within twice the floor's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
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
    // Entered: the translator writes its report of the entities not
    // converted in the working directory.
    mvx::testing::TempDir dir{true};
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

// The parse floor: the same file read and every numeric parameter token
// of its P records converted with std::from_chars (integers where the
// token has no point, reals otherwise). The sum keeps the loop honest.
double parse_floor() {
    auto f = mvx::plat::File::open(scratch().input, "rb");
    std::string all(static_cast<size_t>(f->size()), '\0');
    all.resize(f->read(all.data(), all.size()));
    f->close();
    double sum = 0;
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        const std::string_view record(all.data() + at, end - at);
        at = end + 1;
        if (record.size() < 73 || record[72] != 'P') continue;
        const char* p = record.data();
        const char* const stop = p + 64;
        while (p < stop) {
            const char* q = p;
            while (q < stop && *q != ',' && *q != ';') ++q;
            if (q == stop) break;  // the blanks after the record's last delimiter
            if (std::find(p, q, '.') == q) {
                int32_t v = 0;
                std::from_chars(p, q, v);
                sum += v;
            } else {
                double v = 0;
                std::from_chars(p, q, v);
                sum += v;
            }
            p = q + 1;
        }
    }
    return sum;
}

// FNV-1a of a file's bytes.
uint64_t checksum(const std::string& path) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : mvx::testing::read_file(path)) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// The sums of the surface and curve files that the translator wrote for
// this input before its number reading and field formatting were made
// direct: any changed byte shows.
constexpr uint64_t kSurfaceSum = 0x82046322890d13fcull;
constexpr uint64_t kCurveSum = 0xd406d59a1e73fda9ull;

bool outputs_as_before() {
    convert_both();
    const uint64_t s = checksum(scratch().dir / "out.mvx");
    const uint64_t c = checksum(scratch().dir / "out.crv");
    if (s == kSurfaceSum && c == kCurveSum) return true;
    std::fprintf(stderr, "outputs differ from the reference: out.mvx %016llx out.crv %016llx\n",
                 static_cast<unsigned long long>(s), static_cast<unsigned long long>(c));
    return false;
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The conversion and the parse floor one after the other in each round;
// the time shown is the conversion's.
void IgesConversion(benchmark::State& state) {
    static const bool same = outputs_as_before();
    if (!same) {
        state.SkipWithError("outputs differ from the reference");
        return;
    }
    std::pair<int32_t, int32_t> converted;
    double conversion_ms = 0, floor_ms = 0, sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        converted = convert_both();
        const double c = ms_since(t0);
        const auto t1 = std::chrono::steady_clock::now();
        sum += parse_floor();
        floor_ms += ms_since(t1);
        conversion_ms += c;
        state.SetIterationTime(c / 1000.0);
    }
    benchmark::DoNotOptimize(sum);
    const double runs = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(scratch().bytes));
    state.counters["input_MB"] = static_cast<double>(scratch().bytes) / 1e6;
    state.counters["surfaces"] = converted.first;
    state.counters["curves"] = converted.second;
    state.counters["conversion_ms"] = conversion_ms / runs;
    state.counters["floor_ms"] = floor_ms / runs;
    // The conversion's speed as a share of the floor's: the target is 0.5
    // or more (the conversion within twice the floor's time).
    state.counters["speed_ratio"] = floor_ms / conversion_ms;
}
BENCHMARK(IgesConversion)->UseManualTime()->Unit(benchmark::kMillisecond);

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
