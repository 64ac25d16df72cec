// zclip on a generated path of a million points (half of it above the
// limit, a marker every 100,000 points) against a bare loop that formats
// as many lines of the same widths with snprintf into one buffer and
// writes it at once; and the peak memory of runs at 1 and 3 million
// points, which the batches keep flat. Each run is the program's main in a
// child process of its own, on a work zone of its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"
#include "zclip/limz.hpp"

namespace {

constexpr char kHeader[] = "     12.50         0         0     0\r\n";
constexpr int kLine = 38;  // 3 x 10 + 6 columns and CR LF

// A zone whose tool path 7 has N points, limit 13.5 (3.5 over the part's
// top, taken as z = 0 without a database: limit 3.5 here), z swinging
// about the limit so that half of the path lies above it.
class BenchZone {
public:
    explicit BenchZone(int64_t n) {
        for (const char* d : {"zone", "tmp", "home", "home/config"}) mvx::plat::make_directory(dir_ / d);
        mvx::testing::write_file(dir_ / "home/config/environ.cfg", "");
        std::string par;
        for (int i = 1; i <= 140; ++i) {
            const float v = i == 1 ? 1.0f : i == 2 ? 7.0f : i == 3 ? 2.0f : i == 18 ? 1.0f : i == 20 ? 0.5f : 0.0f;
            char line[64];
            std::snprintf(line, sizeof line, "%14.5f   : %3d \r\n", static_cast<double>(v), i);
            par += line;
        }
        mvx::testing::write_file(dir_ / "tmp/outil.par", par);
        std::string res(kHeader);
        res.reserve(static_cast<size_t>(n + 1) * kLine);
        char line[64];
        for (int64_t i = 0; i < n; ++i) {
            if (i % 100000 == 50000) {
                res += "  99999.00  99999.00  99999.00     5\r\n";
                continue;
            }
            const double z = 3.5 + 10.0 * std::sin(static_cast<double>(i) * 0.001);
            std::snprintf(line, sizeof line, "%10.3f%10.3f%10.3f%6d\r\n", static_cast<double>(i % 100000) * 0.01,
                          static_cast<double>(i / 100000) * 0.5, z, static_cast<int>(i % 7));
            res += line;
        }
        mvx::testing::write_file(dir_ / "zone/outil7.res", res);
    }

    // Runs zclip's main in a child; its console, with the child's peak
    // resident memory in kB after the run as a last line "VmHWM: <n> kB".
    mvx::testing::ChildResult run() const {
        mvx::testing::ScopedEnv env;
        env.set("MVXZONE", dir_ / "zone")
            .set("MVXTMPDIR", dir_ / "tmp")
            .set("MVXHOME", dir_ / "home")
            .set("ENVPATH", dir_ / "home/config")
            .set("MVXUNITS", "mm");
        return mvx::testing::run_in_child([] {
            mvx::limz_main();
            mvx::plat::console_flush();
            mvx::plat::console_out(peak_line() + "\n");
            mvx::plat::console_flush();
        });
    }

private:
    static std::string peak_line() {
        std::string status = mvx::testing::read_file("/proc/self/status");
        const size_t at = status.find("VmHWM:");
        return at == std::string::npos ? std::string() : status.substr(at, status.find('\n', at) - at);
    }

    mvx::testing::TempDir dir_;
};

double peak_mib(const std::string& out) {
    const size_t at = out.rfind("VmHWM:");
    return at == std::string::npos ? -1.0 : std::stod(out.substr(at + 6)) / 1024.0;
}

// The bare loop: N lines of the point file's widths into one buffer, one
// write.
void bare_loop(int64_t n, const std::string& path) {
    std::string buf(static_cast<size_t>(n) * kLine + 1, '\0');
    char* p = buf.data();
    for (int64_t i = 0; i < n; ++i) {
        const double z = 3.5 + 10.0 * std::sin(static_cast<double>(i) * 0.001);
        p += std::snprintf(p, 64, "%10.3f%10.3f%10.3f%6d\r\n", static_cast<double>(i % 100000) * 0.01,
                           static_cast<double>(i / 100000) * 0.5, z, static_cast<int>(i % 7));
    }
    auto f = mvx::plat::File::open(path, "wb");
    if (f) {
        f->write(buf.data(), static_cast<size_t>(p - buf.data()));
        f->close();
    }
}

void ZclipAgainstBareLoop(benchmark::State& state) {
    const int64_t n = 1000000;
    BenchZone zone(n);
    mvx::testing::TempDir scratch;
    double zclip_ms = 0, bare_ms = 0, peak = 0;
    for (auto _ : state) {
        const int64_t t0 = mvx::plat::monotonic_ms();
        const mvx::testing::ChildResult r = zone.run();
        const int64_t t1 = mvx::plat::monotonic_ms();
        bare_loop(n, scratch / "bare.res");
        const int64_t t2 = mvx::plat::monotonic_ms();
        if (r.exit_code != 0) state.SkipWithError("zclip failed");
        peak = peak_mib(r.out);
        zclip_ms += static_cast<double>(t1 - t0);
        bare_ms += static_cast<double>(t2 - t1);
        state.SetIterationTime(static_cast<double>(t1 - t0) / 1000.0);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["zclip_ms"] = zclip_ms / runs;
    state.counters["bare_ms"] = bare_ms / runs;
    // zclip's speed as a share of the bare loop's: the target is 1.5 or more.
    state.counters["speed_ratio"] = bare_ms / zclip_ms;
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(ZclipAgainstBareLoop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void ZclipPeakMemory(benchmark::State& state) {
    const int64_t n = state.range(0) * 1000000;
    BenchZone zone(n);
    double peak = 0;
    for (auto _ : state) {
        const mvx::testing::ChildResult r = zone.run();
        if (r.exit_code != 0) state.SkipWithError("zclip failed");
        peak = peak_mib(r.out);
    }
    // The same for every length of path: the batches are allocated once.
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(ZclipPeakMemory)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
