// The post-processor on a generated tool path of 1,000,000 points (X, Y
// and Z change at every point, numbered blocks), run as a process.
//
// One file: against a bare loop that formats the same block lines with
// snprintf into one buffer and writes it at once. Once, before timing,
// the block lines of both are compared. Target: ncpost at least the bare
// loop's speed. Then the peak resident size of the process on 1 and
// 3 million points (through /usr/bin/time; target: flat).
//
// Split: the same tool path split by block number into about 250 and 500
// NC files in one run (no header or trailer template), each file adding
// its four records to the tool path's journal, which keeps the deleted
// records of the runs before. Each split run is paired with a one-file run
// made just before it. Target: the 500-file run at most 1.5 times the
// one-file run, and the journal's share (the split run's time less the
// one-file run's) at most doubling when the file count doubles. The
// journal's size and record count at the end are reported. The journal's
// part of such runs is also timed alone, in this process, for 250, 500 and
// 1000 files (the deletions at a run's start, then four records a file),
// where the time of a doubled file count is measured without the noise of
// the rest of the run.
//
//   ncpost_bench [--points=N] [--split=F1,F2,...] [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os.hpp"
#include "workzone/journal.hpp"
#include "testutil/testutil.hpp"

namespace {

long g_points = 1000000;
std::vector<long> g_split_files = {250, 500};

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

std::string point_file() {
    std::string res = "      0.00         0         0     0\r\n";
    res.reserve(static_cast<size_t>(g_points) * 38 + 64);
    for (long i = 0; i < g_points; ++i) {
        const P p = point(i);
        char line[64];
        std::snprintf(line, sizeof line, "%10.3f%10.3f%10.3f%6d\r\n", p.x, p.y, p.z, 800);
        res += line;
    }
    return res;
}

// A work zone with the point file, $TMP with the run's files. ISO, N
// words by 1 from 10, no modal words, no comments; with `split_at`, a new
// file when the block number reaches it (line 7, no margin).
class Zone {
public:
    Zone(long split_at, const std::string& points) {
        for (const char* d : {"/zone", "/tmp", "/out", "/home", "/home/config"})
            mvx::plat::make_directory(dir() + d);
        write_whole(dir() + "/home/config/environ.cfg", "");
        std::string cat;
        for (int k = 1; k <= 170; ++k) cat += "text " + std::to_string(k) + "\r\n";
        write_whole(dir() + "/tmp/textg.en", cat);
        write_whole(dir() + "/tmp/outil.par", par_file());
        write_whole(dir() + "/zone/outil1.par", par_file());
        const std::string split = split_at > 0 ? "1 " + std::to_string(split_at) + " 0" : "0";
        const std::string lines[] = {" 1%",  " 1M30", "0",    " 0T", "1",   "0",   split, "1 10 N 0", "0 1", " 0", " 0",
                                     "0 G0 99999 0",  "0 G1", "0",  "0 0", " 0",  "0",  "0",        "0",   "0 1", " 0",
                                     "0",    "0 0",   " 0",   "0",   "0",   "0",   "0 0", "0",      "0",   "0",   "0", "0"};
        std::string def;
        for (const std::string& l : lines) def += l + "\r\n";
        write_whole(dir() + "/tmp/machine.dat", def);
        write_whole(dir() + "/zone/outil1.res", points);
    }
    const std::string& dir() const { return tmp_.path(); }

    std::string command() const {
        const std::string& d = dir();
        return "cd '" + d + "/zone' && exec env -i MVXZONE='" + d + "/zone' MVXTMPDIR='" + d + "/tmp' MVXHOME='" + d +
               "/home' ENVPATH='" + d + "/home/config' TXTPATH='" + d + "/tmp' MVXLANG=en MVXUNITS=mm MVXDATAOUT='" + d +
               "/out' '" + MVX_BIN_DIR + "/ncpost' > /dev/null";
    }
    bool run() const { return mvx::plat::run_command(command()) == 0; }

    // The NC files of the last run, as its list names them.
    long nc_files() const {
        const std::string list = mvx::testing::read_file(dir() + "/zone/ncfile.lis");
        long n = 0;
        for (char c : list) n += c == '\n';
        return n;
    }
    std::string journal() const { return dir() + "/zone/outil1.inf"; }

private:
    mvx::testing::TempDir tmp_;
};

std::unique_ptr<Zone> g_one;
std::map<long, std::unique_ptr<Zone>> g_split;  // by the file count asked for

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

double g_ncpost_seconds = 0, g_bare_seconds = 0;
std::map<long, double> g_journal_seconds;  // by file count

// A split case's runs, each next to a one-file run made just before it, so
// that a machine whose speed drifts compares runs made at the same speed.
struct SplitTimes {
    std::vector<double> split, one;
};
std::map<long, SplitTimes> g_split_times;  // by the file count asked for

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double seconds_of(const Zone& zone, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = zone.run() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Ncpost(benchmark::State& state) {
    for (auto _ : state) {
        if (!g_one->run()) state.SkipWithError("ncpost failed");
    }
}

void BM_NcpostSplit(benchmark::State& state) {
    const Zone& zone = *g_split.at(state.range(0));
    SplitTimes& times = g_split_times[state.range(0)];
    for (auto _ : state) {
        bool ok = true;
        times.one.push_back(seconds_of(*g_one, ok));
        times.split.push_back(seconds_of(zone, ok));
        if (!ok) state.SkipWithError("ncpost failed");
        state.SetIterationTime(times.split.back());
    }
    state.counters["nc_files"] = static_cast<double>(zone.nc_files());
    state.counters["one_file_ms"] = 1000 * median(times.one);
}

// The journal's part of a split run alone, in this process: the deletions
// at the start of a run, then the four records of each of F files written
// at -1 as the statistics write them, on a journal that holds the records
// of the run before. Each operation takes and drops the journal's lock.
void BM_JournalOfARun(benchmark::State& state) {
    static mvx::testing::TempDir dir;
    mvx::plat::env_set("MVXZONE", dir.path());
    const long files = state.range(0);
    const int32_t n = static_cast<int32_t>(files);  // a journal of its own
    const std::string thirty(170, 's'), path = dir.path() + "/out/0101.blc", angles(40, 'a');
    const auto one_run = [&] {
        for (int32_t key : {30, 36, 33, 34}) {
            int32_t position = 0;
            mvx::journal_delete_key(n, position, key);
        }
        for (long k = 0; k < files; ++k)
            for (const auto& [key, text] : {std::pair{30, &thirty}, {36, &path}, {33, &angles}, {34, &angles}}) {
                int32_t position = -1;
                mvx::journal_write_key_f(n, position, key, text->data(), static_cast<int32_t>(text->size()));
                if (position <= 0) state.SkipWithError("journal write failed");
            }
    };
    one_run();  // the run before
    for (auto _ : state) one_run();
    state.counters["us_per_file"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate |
                                                                                       benchmark::Counter::kInvert);
}

void BM_BareLoop(benchmark::State& state) {
    for (auto _ : state) {
        std::string out = bare_loop();
        auto f = mvx::plat::File::open(g_one->dir() + "/bare.txt", "wb");
        f->write(out.data(), out.size());
        f->close();
        benchmark::DoNotOptimize(out.data());
    }
}

// The run's blocks of the points from the third on.
std::string ncpost_blocks() {
    const std::string nc = mvx::testing::read_file(g_one->dir() + "/out/0101.blc");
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
            const std::string name = r.benchmark_name();
            if (name.find("BM_NcpostSplit/") != 0 && name.find("BM_Ncpost") == 0) g_ncpost_seconds = s;
            if (name.find("BM_JournalOfARun/") == 0) g_journal_seconds[std::atol(name.c_str() + 17)] = s;
            if (name.find("BM_BareLoop") == 0) g_bare_seconds = s;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Record count (header word at offset 16) and size of a record file.
void journal_figures(const std::string& path, long& records, long& bytes) {
    const std::string f = mvx::testing::read_file(path);
    bytes = static_cast<long>(f.size());
    records = 0;
    if (f.size() >= 20)
        for (int i = 0; i < 4; ++i) records |= static_cast<long>(static_cast<uint8_t>(f[16 + static_cast<size_t>(i)])) << (8 * i);
}

// Medians over the pairs of runs: the split run, the one-file run, their
// ratio and their difference (the journal's share).
void report_split() {
    long previous_files = 0;
    double previous_share = 0;
    for (const auto& [asked, times] : g_split_times) {
        const Zone& zone = *g_split.at(asked);
        long records = 0, bytes = 0;
        journal_figures(zone.journal(), records, bytes);
        std::vector<double> ratios, shares;
        for (size_t k = 0; k < times.split.size(); ++k) {
            ratios.push_back(times.split[k] / times.one[k]);
            shares.push_back(times.split[k] - times.one[k]);
        }
        const double share = median(shares);
        std::printf("split into %ld files: %.3f s, one file %.3f s (medians of %zu pairs): %.2f times the one-file "
                    "run (target 1.5); journal's share %.3f s",
                    zone.nc_files(), median(times.split), median(times.one), times.split.size(), median(ratios), share);
        if (previous_files > 0 && previous_share > 0)
            std::printf(", %.2f times the share of %ld files (%.2f times the files; target: at most that)",
                        share / previous_share, previous_files,
                        static_cast<double>(zone.nc_files()) / static_cast<double>(previous_files));
        std::printf("\n  journal at the end: %ld bytes, %ld records\n", bytes, records);
        previous_files = zone.nc_files();
        previous_share = share;
    }
}

void report_journal() {
    long previous = 0;
    for (const auto& [files, seconds] : g_journal_seconds) {
        std::printf("journal of a run of %ld files: %.3f s, %.0f us a file", files, seconds,
                    1e6 * seconds / static_cast<double>(files));
        if (previous > 0)
            std::printf(", %.2f times the time of %ld files (%.2f times the files; target: at most that)",
                        seconds / g_journal_seconds[previous], previous,
                        static_cast<double>(files) / static_cast<double>(previous));
        std::printf("\n");
        previous = files;
    }
}

std::vector<long> number_list(const char* text) {
    std::vector<long> out;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) break;
        if (v > 0) out.push_back(v);
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

}  // namespace

BENCHMARK(BM_Ncpost)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JournalOfARun)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a.substr(0, 9) == "--points=")
            g_points = std::atol(argv[i] + 9);
        else if (a.substr(0, 8) == "--split=")
            g_split_files = number_list(argv[i] + 8);
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    {
        const std::string points = point_file();
        g_one = std::make_unique<Zone>(0, points);
        for (long files : g_split_files) {
            // Blocks are numbered by 1 from 10; a file holds the blocks up
            // to the split number.
            const long per_file = (g_points + files - 1) / files;
            g_split[files] = std::make_unique<Zone>(10 + per_file, points);
            benchmark::RegisterBenchmark("BM_NcpostSplit", BM_NcpostSplit)
                ->Arg(files)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(5);
        }
    }
    if (!g_one->run()) {
        std::fprintf(stderr, "ncpost failed on the generated tool path\n");
        return 1;
    }
    const std::string ours = ncpost_blocks();
    if (ours.empty() || ours != bare_loop()) {
        std::fprintf(stderr, "ncpost's blocks and the bare loop's lines differ\n");
        const std::string nc = mvx::testing::read_file(g_one->dir() + "/out/0101.blc");
        std::fprintf(stderr, "%.600s\n---\n%.300s\n", nc.c_str(), bare_loop().c_str());
        return 1;
    }
    std::printf("%ld points: the block lines of ncpost and of the bare loop are equal\n", g_points);
    // A first split run leaves its records in the journal, as a shop's
    // earlier runs do: the timed runs delete and reuse them.
    for (const auto& [files, zone] : g_split) {
        if (!zone->run()) {
            std::fprintf(stderr, "ncpost failed on the split tool path\n");
            return 1;
        }
    }
    Times reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_ncpost_seconds > 0)
        std::printf("ncpost %.3f s, bare loop %.3f s: ncpost at %.2f of the bare loop's speed (target 1.0)\n",
                    g_ncpost_seconds, g_bare_seconds, g_bare_seconds / g_ncpost_seconds);
    report_split();
    report_journal();
    for (long count : {1000000L, 3000000L}) {
        if (!mvx::plat::exists("/usr/bin/time")) {
            std::printf("no /usr/bin/time: the peak memory is not measured\n");
            break;
        }
        if (count != g_points) {
            g_points = count;
            g_one = std::make_unique<Zone>(0, point_file());
        }
        const std::string report = g_one->dir() + "/peak.txt";
        if (mvx::plat::run_command("/usr/bin/time -o '" + report + "' -f %M sh -c \"" + g_one->command() + "\"") != 0) {
            std::fprintf(stderr, "ncpost failed on the generated tool path\n");
            return 1;
        }
        const std::string kb = mvx::testing::read_file(report);
        std::printf("%ld points: ncpost's peak resident size %s kB\n", count, kb.substr(0, kb.find('\n')).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
