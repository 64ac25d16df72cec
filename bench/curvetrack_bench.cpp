// The whole section-curve tracker, run as a process on synthetic sections
// of a smooth surface over a disc: n X sections and n Y sections of n
// points each, for n = 10 to 200, written once per size into a $TMP of
// their own with the tracker's section writers. Reports the time per
// section point; target: linear in the number of section points (the
// fixed cost of a run, its 1,000,000-point arrays and the process start,
// dominates the smallest sizes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "curvetrack/section.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/fichfuns.hpp"
#include "testutil/testutil.hpp"

namespace {

constexpr float kRadius = 50.0f;

float surface(float x, float y) { return 10.0f + 2.0f * std::sin(x / 20.0f) * std::cos(y / 15.0f); }

// Sections of direction d (1: at fixed x, along y) across the disc.
void write_sections(const std::string& path, int32_t d, int32_t n) {
    using mvx::ct::Point;
    const int32_t unit = mvx::freeunit();
    int32_t st = 0;
    mvx::ct::ouvrir_binaire(unit, mvx::ctext(path), 2, st);
    if (st != 0 || mvx::fio::write_unformatted(unit, 0.0f, 0.0f) != mvx::fio::kOk) std::abort();
    std::vector<Point> pts(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        const float fixed = -kRadius + 2.0f * kRadius * static_cast<float>(i) / static_cast<float>(n + 1);
        const float half = std::sqrt(kRadius * kRadius - fixed * fixed);
        for (int32_t k = 0; k < n; ++k) {
            const float along = -half + 2.0f * half * static_cast<float>(k) / static_cast<float>(n - 1);
            const float x = d == 1 ? fixed : along, y = d == 1 ? along : fixed;
            pts[static_cast<size_t>(k)] = Point{x, y, surface(x, y)};
        }
        if (mvx::ct::ecrire_section_sep(unit, pts, 1, n) != 0) std::abort();
    }
    if (mvx::fio::close(unit) != mvx::fio::kOk) std::abort();
}

// The $TMP of size n, written on first use in the temporary directory of
// the run and removed with it at the end.
struct Inputs {
    mvx::testing::TempDir root;
    std::map<int32_t, std::string> dirs;
    const std::string& get(int32_t n) {
        auto it = dirs.find(n);
        if (it != dirs.end()) return it->second;
        const std::string dir = root / std::to_string(n);
        mvx::plat::make_directory(dir);
        write_sections(dir + "/diff1.sav", 1, n);
        write_sections(dir + "/diff2.sav", 2, n);
        // The step: a quarter over the spacing of the sections, so that the
        // section ends near the disc's edge find their neighbours; the run
        // tracks the edge as one closed curve.
        const std::string step = std::to_string(1.25f * 2.0f * kRadius / static_cast<float>(n + 1)) + "\r\n";
        auto f = mvx::plat::File::open(dir + "/opt01", "wb");
        if (!f || !f->write(step)) std::abort();
        return dirs.emplace(n, dir).first->second;
    }
};
Inputs& inputs() {
    static Inputs i;
    return i;
}

void BM_WholeRun(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const std::string& dir = inputs().get(n);
    const std::string cmd = "cd '" + dir + "' && MVXTMPDIR='" + dir + "' '" MVX_BIN_DIR "/curvetrack' > /dev/null";
    for (auto _ : state) {
        if (mvx::plat::run_command(cmd) != 0) {
            state.SkipWithError("curvetrack failed");
            break;
        }
    }
    const double points = 2.0 * n * n;
    state.counters["section_points"] = points;
    state.counters["per_point"] =
        benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeRun)->Arg(10)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
