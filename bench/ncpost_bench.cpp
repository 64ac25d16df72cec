// The post-processor on a generated tool path of 1,000,000 points (X, Y
// and Z change at every point, one NC file, numbered blocks), run as a
// process, against a bare loop that formats the same block lines with
// snprintf into one buffer and writes it at once. Once, before timing,
// the block lines of both are compared. Target: ncpost at least half the
// bare loop's speed. Then the peak resident size of the process on 1 and
// 3 million points (through /usr/bin/time; target: flat).
//
//   ncpost_bench [--points=N] [benchmark options]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"

namespace {

long g_points = 1000000;
std::string g_dir;

struct P {
    float x, y, z;
};

// The points as the point file holds them (3 decimals).
P point(long i) {
    const double x = static_cast<double>(i % 2000) * 0.05;
    const double y = static_cast<double>(i / 2000) * 0.05 + static_cast<double>(i % 7) * 0.001;
    const double z = 5.0 + std::sin(static_cast<double>(i) * 0.01);
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f", x, y, z);
    P p{};
    std::sscanf(text, "%f %f %f", &p.x, &p.y, &p.z);
    return p;
}

void write_whole(const std::string& path, const std::string& text) {
    auto f = mvx::plat::File::open(path, "wb");
    if (!f || f->write(text.data(), text.size()) != text.size() || !f->close()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

std::string par_file() {
    std::string r;
    for (int i = 1; i <= 140; ++i) {
        double v = 0;
        switch (i) {
        case 1: case 2: v = 1; break;
        case 3: case 4: v = 3; break;
        case 23: v = 800; break;
        case 24: v = 300; break;
        case 25: v = 2000; break;
        case 26: v = 4; break;
        default: break;
        }
        char line[64];
        std::snprintf(line, sizeof line, "%14.5f   : %3d\r\n", v, i);
        r += line;
    }
    return r;
}

// A work zone with the point file, $TMP with the run's files.
void make_zone() {
    static mvx::testing::TempDir dir;
    g_dir = dir.path();
    for (const char* d : {"/zone", "/tmp", "/out", "/home", "/home/config"}) mvx::plat::make_directory(g_dir + d);
    write_whole(g_dir + "/home/config/environ.cfg", "");
    std::string cat;
    for (int k = 1; k <= 170; ++k) cat += "text " + std::to_string(k) + "\r\n";
    write_whole(g_dir + "/tmp/textg.en", cat);
    write_whole(g_dir + "/tmp/outil.par", par_file());
    write_whole(g_dir + "/zone/outil1.par", par_file());
    // ISO, N words by 1 from 10, no split, no modal words, no comments.
    const char* lines[] = {" 1%",  " 1M30", "0",   " 0T", "1",   "0",   "0", "1 10 N 0", "0 1", " 0", " 0",
                           "0 G0 99999 0",  "0 G1", "0",  "0 0", " 0",  "0", "0",        "0",   "0 1", " 0",
                           "0",    "0 0",   " 0",  "0",   "0",   "0",   "0 0", "0",      "0",   "0",   "0", "0"};
    std::string def;
    for (const char* l : lines) def += std::string(l) + "\r\n";
    write_whole(g_dir + "/tmp/machine.dat", def);
    std::string res = "      0.00         0         0     0\r\n";
    res.reserve(static_cast<size_t>(g_points) * 38 + 64);
    for (long i = 0; i < g_points; ++i) {
        const P p = point(i);
        char line[64];
        std::snprintf(line, sizeof line, "%10.3f%10.3f%10.3f%6d\r\n", p.x, p.y, p.z, 800);
        res += line;
    }
    write_whole(g_dir + "/zone/outil1.res", res);
}

std::string command() {
    const std::string& d = g_dir;
    return "cd '" + d + "/zone' && exec env -i MVXZONE='" + d + "/zone' MVXTMPDIR='" + d + "/tmp' MVXHOME='" + d +
           "/home' ENVPATH='" + d + "/home/config' TXTPATH='" + d + "/tmp' MVXLANG=en MVXUNITS=mm MVXDATAOUT='" + d +
           "/out' '" + MVX_BIN_DIR + "/ncpost' > /dev/null";
}

// The block lines of the points after the first two (whose blocks carry
// the first-move words): what the bare loop writes.
std::vector<P> g_point_list;

std::string bare_loop() {
    if (g_point_list.empty())
        for (long i = 0; i < g_points; ++i) g_point_list.push_back(point(i));
    std::string out;
    out.reserve(static_cast<size_t>(g_points) * 40);
    char line[96];
    long block = 10;
    // The first blocks: the tool's first point, the feed block; then one
    // block a point.
    block += 2;
    for (long i = 2; i < g_points; ++i) {
        const P& p = g_point_list[static_cast<size_t>(i)];
        const int n = std::snprintf(line, sizeof line, "N%ldX%.3fY%.3fZ%.3f\r\n", block++, p.x, p.y, p.z);
        out.append(line, static_cast<size_t>(n));
    }
    return out;
}

std::string g_bare;
double g_ncpost_seconds = 0, g_bare_seconds = 0;

void BM_Ncpost(benchmark::State& state) {
    for (auto _ : state) {
        if (mvx::plat::run_command(command()) != 0) state.SkipWithError("ncpost failed");
    }
}

void BM_BareLoop(benchmark::State& state) {
    for (auto _ : state) {
        std::string out = bare_loop();
        auto f = mvx::plat::File::open(g_dir + "/bare.txt", "wb");
        f->write(out.data(), out.size());
        f->close();
        benchmark::DoNotOptimize(out.data());
    }
}

// The run's blocks of the points from the third on.
std::string ncpost_blocks() {
    const std::string nc = mvx::testing::read_file(g_dir + "/out/0101.blc");
    const std::string first = "N12X";
    const size_t b = nc.find("\r\n" + first);
    const size_t e = nc.rfind("\r\nN");  // the retract at the end
    if (b == std::string::npos || e == std::string::npos || e <= b) return {};
    return nc.substr(b + 2, e - b);
}

class Times : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const double s = r.GetAdjustedRealTime() / 1e9 * (r.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
            if (r.benchmark_name().find("BM_Ncpost") == 0) g_ncpost_seconds = s;
            if (r.benchmark_name().find("BM_BareLoop") == 0) g_bare_seconds = s;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_Ncpost)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a.substr(0, 9) == "--points=")
            g_points = std::atol(argv[i] + 9);
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    make_zone();
    if (mvx::plat::run_command(command()) != 0) {
        std::fprintf(stderr, "ncpost failed on the generated tool path\n");
        return 1;
    }
    const std::string ours = ncpost_blocks();
    if (ours.empty() || ours != bare_loop()) {
        std::fprintf(stderr, "ncpost's blocks and the bare loop's lines differ\n");
        const std::string nc = mvx::testing::read_file(g_dir + "/out/0101.blc");
        std::fprintf(stderr, "%.600s\n---\n%.300s\n", nc.c_str(), bare_loop().c_str());
        return 1;
    }
    std::printf("%ld points: the block lines of ncpost and of the bare loop are equal\n", g_points);
    Times reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_ncpost_seconds > 0)
        std::printf("ncpost %.3f s, bare loop %.3f s: ncpost at %.2f of the bare loop's speed (target 0.5)\n",
                    g_ncpost_seconds, g_bare_seconds, g_bare_seconds / g_ncpost_seconds);
    for (long n : {1000000L, 3000000L}) {
        if (!mvx::plat::exists("/usr/bin/time")) {
            std::printf("no /usr/bin/time: the peak memory is not measured\n");
            break;
        }
        if (n != g_points) {
            g_points = n;
            make_zone();
        }
        const std::string report = g_dir + "/peak.txt";
        if (mvx::plat::run_command("/usr/bin/time -o '" + report + "' -f %M sh -c \"" + command() + "\"") != 0) {
            std::fprintf(stderr, "ncpost failed on the generated tool path\n");
            return 1;
        }
        const std::string kb = mvx::testing::read_file(report);
        std::printf("%ld points: ncpost's peak resident size %s kB\n", n, kb.substr(0, kb.find('\n')).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
