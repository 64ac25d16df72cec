// The report generator on values that hold references to themselves: the
// two-line template "SET &X = &X...&X" (N references) and "&X", for N = 2
// to 12 at EXPAND_LEVEL 10 and 50, and the pair &A = "&B&B", &B = "&A&A".
// Each result is the line cut at its ">>>", checked once before timing.
// Target: every run far under a second, whatever N and the level (a value
// was evaluated again at every level, N^10 evaluations for one reference).
// The runs are entries of a held zone in a work zone of their own: no lock,
// no wait for the next second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/os.hpp"
#include "report/geninfo.hpp"
#include "testutil/testutil.hpp"

namespace {

std::string repeated(const std::string& text, int times) {
    std::string s;
    for (int k = 0; k < times; ++k) s += text;
    return s;
}

class BenchZone {
public:
    BenchZone() {
        mvx::plat::make_directory(dir_ / "home");
        mvx::plat::make_directory(dir_ / "home/config");
        mvx::testing::write_file(dir_ / "home/config/environ.cfg", "");
        mvx::testing::write_file(dir_ / "workzone.dat", "2:1\r\n");
        env_.set("MVXHOME", dir_ / "home").set("ENVPATH", dir_ / "home/config").set("MVXUNITS", "mm");
        env_.set("MVXUSERAD", dir_.path()).unset("MVXZONE");
        const int32_t silent = 1;
        mvx::report::geninfo_set_silent(silent);
        zone_ = mvx::report::geninfo_open_zone(".");
    }
    ~BenchZone() { mvx::report::geninfo_close_zone(zone_); }

    std::string run(const std::string& text) {
        buffer_.assign(20000, '\0');
        mvx::report::geninfo_text_to_buffer(text.c_str(), zone_.c_str(), buffer_.data(),
                                            static_cast<int32_t>(buffer_.size()));
        return buffer_.data();
    }

private:
    mvx::testing::TempDir dir_{true};
    mvx::testing::ScopedEnv env_;
    std::string zone_;
    std::vector<char> buffer_;
};

void run_template(benchmark::State& state, const std::string& text, const std::string& reference) {
    BenchZone zone;
    if (zone.run(text) != repeated(reference, 1998) + ">>>\r\n") {
        state.SkipWithError("not the cut line");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(zone.run(text));
}

std::string level(int64_t n) { return "SET &EXPAND_LEVEL = " + std::to_string(n) + "\n"; }

void SelfReferringValue(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    run_template(state, level(state.range(1)) + "SET &X = " + repeated("&X", n) + "\n&X\n", "&X");
}
BENCHMARK(SelfReferringValue)
    ->ArgsProduct({{2, 3, 4, 5, 6, 8, 12}, {10, 50}})
    ->ArgNames({"N", "level"})
    ->Unit(benchmark::kMillisecond);

void PairReferringToEachOther(benchmark::State& state) {
    run_template(state, level(state.range(0)) + "SET &A = &B&B\nSET &B = &A&A\n&A\n", "&B");
}
BENCHMARK(PairReferringToEachOther)->Arg(10)->Arg(50)->ArgName("level")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
