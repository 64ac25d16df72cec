// The NC post-processor run as a process on a work zone and a $TMP of its
// own.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"
#include "workzone/journal.hpp"
#include "workzone/tests/plainsearch.hpp"

using mvx::testing::crlf_lines;
using mvx::testing::file_exists;
using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace {

using Lines = std::vector<std::string>;

// A parameter file: 140 lines, value, "   : ", number.

const Lines kPlainDefinition{" 1%",         " 1M30", "1 ()", " 1T",  "1",   "1",   "0",   "1 10 N 0", "0 10",
                             " 1M6",        " 0",    "0 G0 9999 0",  "0 G1", "0",   "0 0", " 0",      "0",
                             "0",           "0",     "0 1",  " 0",   "0",   "0 0", " 0",   "0",        "0",
                             "0",           "1 1",   "0",    "0",    "0",   "0",   "0"};

// The texts of key KEY in the journal of tool path 7 in ZONE, in order.
Lines journal_texts(const std::string& zone, int32_t key) {
    mvx::testing::ScopedEnv env;
    env.set("MVXZONE", zone);
    Lines texts;
    int32_t position = 0;
    for (;;) {
        mvx::fchar<240> text;
        mvx::journal_read_key_f(7, position, key, text);
        if (position <= 0) break;
        texts.push_back(text.str());
    }
    mvx::reset_journal();
    return texts;
}

// What names the programs of the last run: the paths of ncfile.lis, and
// records 36 and 30 (its name first) of each, as one list per kind.
struct Named {
    Lines list, paths, statistics;
    bool operator==(const Named&) const = default;
};
Named named(const std::string& zone) {
    Named n;
    n.list = crlf_lines(read_file(zone + "/ncfile.lis"));
    n.paths = journal_texts(zone, 36);
    for (const std::string& t : journal_texts(zone, 30)) n.statistics.push_back(t.substr(0, t.find(' ')));
    return n;
}
void PrintTo(const Named& n, std::ostream* os) {
    for (const auto& [label, lines] : {std::pair{"list", &n.list}, {"36", &n.paths}, {"30", &n.statistics}}) {
        *os << label << ":";
        for (const std::string& l : *lines) *os << " " << l;
        *os << "; ";
    }
}
// The programs NAMES of OUT as the list and the journal name them.
Named naming(const std::string& out, const Lines& names) {
    Named n;
    for (const std::string& name : names) {
        n.list.push_back(out + "/" + name);
        n.paths.push_back(out + "/" + name);
        n.statistics.push_back(name);
    }
    return n;
}

class NcpostRun : public ::testing::Test {
protected:
    void SetUp() override {
        zone = tmp / "zone";
        out = tmp / "out";
        mvx::plat::make_directory(zone);
        mvx::plat::make_directory(out);
        mvx::testing::EmptyInstallation{tmp.path()};
        std::string cat;
        for (int k = 1; k <= 170; ++k) cat += (k == 83 ? std::string("Run stopped.") : "text " + std::to_string(k)) + "\r\n";
        write_file(tmp / "textg.fr", cat);
        const std::map<int, double> par{{1, 1},   {2, 7},    {3, 3},    {4, 5},   {18, 1},
                                        {23, 800}, {24, 300}, {25, 2000}, {26, 5}};
        write_file(tmp / "outil.par", mvx::testing::parameter_file(par));
        write_file(zone + "/outil7.par", mvx::testing::parameter_file(par));
        points({"    10.000    20.000     5.000 -1001", "    15.000    20.000     5.000   800"});
        definition({});
    }

    struct Result {
        int status;
        std::string out;
    };
    // The shell command of a run from DIR (the temporary directory unless
    // given), its console into the log; the shell becomes the program.
    std::string command(const std::string& dir = "") {
        const std::string t = tmp.path();
        return "cd '" + (dir.empty() ? t : dir) + "' && exec /usr/bin/env -i MVXTMPDIR='" + t + "' TXTPATH='" + t +
               "' MVXLANG=fr MVXUNITS=mm MVXZONE='" + zone + "' MVXDATAOUT='" + out + "' MVXHOME='" + t +
               "/home' ENVPATH='" + t + "/home/config' '" + MVX_PROGRAM + "' > '" + (logs / "out") + "' 2>&1";
    }
    // A run from DIR (the temporary directory unless given).
    Result run(const std::string& dir = "") {
        int status = mvx::plat::run_command(command(dir));
        return {status, read_file(logs / "out")};
    }
    void points(const Lines& records) {
        std::string r = "      0.00         0         0     0\r\n";
        for (const std::string& l : records) r += l + "\r\n";
        write_file(zone + "/outil7.res", r);
    }
    // machine.dat: the plain lines with CHANGED ones and EXTRA lines after.
    void definition(const std::map<int, std::string>& changed, const Lines& extra = {}) {
        std::string text;
        for (size_t i = 0; i < kPlainDefinition.size(); ++i) {
            auto it = changed.find(static_cast<int>(i + 1));
            text += (it == changed.end() ? kPlainDefinition[i] : it->second) + "\r\n";
        }
        for (const std::string& l : extra) text += l + "\r\n";
        write_file(tmp / "machine.dat", text);
    }
    bool marker_left() { return file_exists(tmp / "erreur.tmp"); }
    // A stopped run: exit 1, the stop lines, the marker there, no NC file
    // and an empty list.
    void expect_stopped(const Result& r, const std::string& message) {
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Stop - Program terminated."), std::string::npos) << r.out;
        EXPECT_TRUE(marker_left());
        EXPECT_TRUE(list_names(out).empty());
        EXPECT_EQ(read_file(zone + "/ncfile.lis"), "");
    }

    TempDir tmp;
    TempDir logs;
    std::string zone, out;
};

TEST_F(NcpostRun, WritesTheProgramListsItAndReleasesTheMarker) {
    Result r = run();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("text 56 V 8.87"), std::string::npos) << r.out;
    // No part database: the part top is at 0, with a warning.
    EXPECT_NE(r.out.find("basepart.bas"), std::string::npos) << r.out;
    const Lines nc = crlf_lines(read_file(out + "/0701.blc"));
    ASSERT_GE(nc.size(), 4u);
    EXPECT_EQ(nc.front(), "%");
    EXPECT_EQ(nc.back(), "M30");
    // The first point comes at the safety height: 3 + 0 + 1 + 0 + 2.
    bool first = false, second = false;
    for (const std::string& l : nc) {
        first = first || l.find("X10.000Y20.000Z6.000") != std::string::npos;
        second = second || l.find("X15.000") != std::string::npos;
    }
    EXPECT_TRUE(first && second) << read_file(out + "/0701.blc");
    EXPECT_EQ(read_file(zone + "/ncfile.lis"), out + "/0701.blc\r\n");
    EXPECT_TRUE(file_exists(zone + "/posoutil.res"));
    EXPECT_FALSE(marker_left());
}

TEST_F(NcpostRun, ABadMachineDefinitionStopsTheRun) {
    struct Case {
        std::map<int, std::string> changed;
        Lines extra;
        std::string message;
    };
    const std::vector<Case> cases{
        {{}, {"#68 1"}, "#68 1"},
        {{}, {"#36 1"}, "#36 1"},
        {{{6, "x"}}, {}, "text 82  6 :"},
        {{{5, "6"}}, {}, "text 82  5 :"},
        {{{30, "7 0 1 F 0 0 1"}}, {}, "unknown speedform 7"},
        {{{22, "1 XXZ"}}, {}, "text 82 22 :"},
        {{{18, "1 0"}}, {}, "text 82 18 :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        mvx::plat::remove_file(tmp / "erreur.tmp");
        definition(c.changed, c.extra);
        expect_stopped(run(), c.message);
    }
}

TEST_F(NcpostRun, AMissingInputFileStopsTheRunNamingIt) {
    struct Case {
        std::string file;
        std::string message;
    };
    const std::vector<Case> cases{
        {"machine.dat", "machine.dat\""},
        {"outil.par", "text 84 \"outil.par\"\nRun stopped.\n"},
        {"zone/outil7.par", "text 84 \"outil.par\""},
        {"zone/outil7.res", "outil7.res\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetUp();
        mvx::plat::remove_file(tmp / "erreur.tmp");
        mvx::plat::remove_file(tmp / c.file);
        expect_stopped(run(), c.message);
    }
}

TEST_F(NcpostRun, AnEarlierRunsMarkerRefusesTheStart) {
    write_file(tmp / "erreur.tmp", "curvetrack\r\n");
    Result r = run();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(" A previous error has been detected. Previous program was:\n - curvetrack"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(marker_left());
    EXPECT_FALSE(file_exists(zone + "/ncfile.lis"));
}

TEST_F(NcpostRun, APartDatabaseOrFrameFileThatDoesNotReadStopsTheRun) {
    write_file(zone + "/basepart.bas", "");
    expect_stopped(run(), "basepart.bas\"");

    mvx::plat::remove_file(zone + "/basepart.bas");
    mvx::plat::remove_file(tmp / "erreur.tmp");
    write_file(zone + "/outil7.mul", "not a frame\r\n");
    expect_stopped(run(), "outil7.mul\"");
}

TEST_F(NcpostRun, ADamagedPointLineOrAPositionOutOfRangeStopsTheRun) {
    struct Case {
        Lines records;
        std::string line;
    };
    const std::vector<Case> cases{
        {{"    10.000    20.000     5.000 -1001", "", "    15.000  damaged", "    15.000    20.000     5.000   800"},
         "line 4"},
        {{"    10.000    20.000     5.000 -1001", " 30001.000    20.000     5.000   800"}, "line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        mvx::plat::remove_file(tmp / "erreur.tmp");
        points(c.records);
        Result r = run();
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("Error reading \"" + zone + "/outil7.res\" " + c.line + "\nRun stopped.\nStop - Program terminated."),
                  std::string::npos)
            << r.out;
        EXPECT_TRUE(marker_left());
        // The NC file that was under way is not left behind.
        EXPECT_TRUE(list_names(out).empty());
    }
}

// A run that stops before its first program is in place, the run before
// having left one: an empty list and no records 30, 36, 33 or 34 (the
// start deletes those of the run before); the program of the run before
// is deleted at the first program's open only, so a run that stops
// before that leaves it as it was.
TEST_F(NcpostRun, AStopBeforeTheFirstProgramNamesNone) {
    struct Case {
        const char* name;
        std::function<void()> damage;
        bool earlier_program_kept;
    };
    const std::vector<Case> cases{
        {"no point file", [&] { mvx::plat::remove_file(zone + "/outil7.res"); }, true},
        {"an empty point file", [&] { write_file(zone + "/outil7.res", ""); }, true},
        {"a damaged first point", [&] { points({"    10.000  damaged"}); }, true},
        // The first program's open fails: the output directory is gone.
        {"no output directory",
         [&] {
             for (const std::string& n : list_names(out)) mvx::plat::remove_file(out + "/" + n);
             ASSERT_TRUE(mvx::plat::remove_directory(out));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        mvx::plat::remove_file(tmp / "erreur.tmp");
        ASSERT_EQ(run().status, 0);
        ASSERT_EQ(named(zone), naming(out, {"0701.blc"}));
        const std::string earlier = read_file(out + "/0701.blc");

        c.damage();
        Result r = run();
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("Stop - Program terminated."), std::string::npos) << r.out;
        EXPECT_EQ(read_file(zone + "/ncfile.lis"), "");
        for (int32_t k : {30, 36, 33, 34}) EXPECT_EQ(journal_texts(zone, k), Lines{}) << k;
        if (c.earlier_program_kept) {
            EXPECT_EQ(list_names(out), Lines{"0701.blc"});
            EXPECT_TRUE(read_file(out + "/0701.blc") == earlier);
        } else {
            EXPECT_NE(r.out.find("\"" + out + "/0701.blc\""), std::string::npos) << r.out;
            EXPECT_FALSE(mvx::plat::exists(out));
        }
    }
}

// A point record of the point file.
std::string point(double x, double y, double z, int code) {
    char line[64];
    std::snprintf(line, sizeof line, "%10.3f%10.3f%10.3f%6d", x, y, z, code);
    return line;
}
// N points along x from 0 at z 5 with CODE; RAPID_AT (when not -1) is a
// rapid move.
Lines cut(int n, int code, int rapid_at = -1) {
    Lines r;
    for (int i = 0; i < n; ++i) r.push_back(point(i, 0, 5, i == rapid_at ? 20000 : code));
    return r;
}

// Definitions without header comments, numbered from 90 by 1, splitting
// by block number at 100 (margin 10), and an approach distance of 2.
class NcpostSplit : public NcpostRun {
protected:
    void SetUp() override {
        NcpostRun::SetUp();
        const std::map<int, double> par{{1, 1},    {2, 7},    {3, 3},     {4, 5},  {18, 1}, {20, 2},
                                        {23, 800}, {24, 300}, {25, 2000}, {26, 5}};
        write_file(tmp / "outil.par", mvx::testing::parameter_file(par));
        write_file(zone + "/outil7.par", mvx::testing::parameter_file(par));
    }
    void split_definition(const std::string& line7, const Lines& extra = {}) {
        definition({{7, line7}, {8, "1 90 N 0"}, {9, "0 1"}, {28, "0 0"}}, extra);
    }
    std::string nc(int k) { return read_file(out + "/070" + std::to_string(k) + ".blc"); }
};

// A tool path split into a few hundred files, run twice: each run leaves
// one set of records 30, 36, 33 and 34 per file in the journal, the
// second run reusing the records of the first that its start deleted, so
// that the journal ends as the first run left it; the records of the
// journal that the runs do not write stay as they were.
TEST_F(NcpostSplit, AFewHundredFilesLeaveOneSetOfRecordsEach) {
    mvx::testing::ScopedEnv env;
    env.set("MVXZONE", zone);
    {
        for (int32_t key : {31, 41}) {
            const std::string text = key == 31 ? "SET-A" : "12.5   outil.zma";
            int32_t position = 0;
            mvx::journal_write_key_f(7, position, key, text.data(), static_cast<int32_t>(text.size()));
            ASSERT_GT(position, 0);
        }
        mvx::reset_journal();
    }
    split_definition("1 100 0");
    points(cut(2000, 800));
    const std::string journal = zone + "/outil7.inf";
    std::string first;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("run " + std::to_string(pass + 1));
        Result r = run();
        ASSERT_EQ(r.status, 0) << r.out;
        const Lines files = crlf_lines(read_file(zone + "/ncfile.lis"));
        ASSERT_GE(files.size(), 250u);
        ASSERT_LE(files.size(), 999u);
        const mvx::testing::PlainFile j(read_file(journal));
        const auto values = [&](const char* code) {
            Lines texts;
            for (int32_t n : j.all_live(code)) {
                int64_t start = 0;
                EXPECT_TRUE(j.seek(n, start));
                const size_t at = static_cast<size_t>(start) + 4 + 16 + 3;
                const size_t length = static_cast<uint8_t>(j.bytes[at]);
                std::string t = j.bytes.substr(at + 1, length);
                while (!t.empty() && t.back() == '\x01') t.pop_back();
                texts.push_back(t);
            }
            return texts;
        };
        // The paths of key 36 are the files of the list, in their order.
        EXPECT_EQ(values("36"), files);
        const Lines thirty = values("30");
        ASSERT_EQ(thirty.size(), files.size());
        for (size_t k = 0; k < files.size(); ++k) {
            const std::string name = files[k].substr(files[k].rfind('/') + 1);
            EXPECT_EQ(thirty[k].substr(0, name.size() + 1), name + " ") << k;
        }
        EXPECT_EQ(values("33").size(), files.size());
        EXPECT_EQ(values("34").size(), files.size());
        EXPECT_EQ(values("31"), Lines{"SET-A"});
        EXPECT_EQ(values("41"), Lines{"12.5   outil.zma"});
        EXPECT_EQ(j.record_count, static_cast<int32_t>(4 * files.size() + 2));
        EXPECT_EQ(j.chain(), j.record_count);
        if (pass == 0) first = j.bytes;
    }
    EXPECT_TRUE(read_file(journal) == first);
    EXPECT_FALSE(file_exists(zone + "/outil7.lck"));
}

TEST_F(NcpostSplit, ADamagedLineInTheSecondFileLeavesTheFirstComplete) {
    split_definition("1 100 10");
    Lines records = cut(24, 800);
    records.push_back("  damaged");
    points(records);
    Result r = run();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("outil7.res\" line 26"), std::string::npos) << r.out;
    EXPECT_TRUE(marker_left());
    EXPECT_EQ(list_names(out), (std::vector<std::string>{"0701.blc"}));
    const Lines first = crlf_lines(nc(1));
    EXPECT_EQ(first.back(), "M30");
}

// A run that stops with its second program under way: the list and the
// journal name the first program only, which is whole; the programs of
// the run before (three) are gone, and no fresh file is left.
TEST_F(NcpostSplit, AStopWithASecondProgramUnderWayNamesTheFirstOnly) {
    split_definition("1 100 10");
    struct Case {
        const char* name;
        Lines records;
        size_t cut_bytes;  // taken off the end of the point file
    };
    Lines damaged = cut(24, 800);
    damaged.push_back("  damaged");
    Lines wide = cut(24, 800);
    wide.push_back(point(30001, 0, 5, 800));
    const std::vector<Case> cases{
        {"a damaged line", damaged, 0},
        // The last line cut after its second number and without its end.
        {"a point file cut short", cut(26, 800), 20},
        {"a position out of range", wide, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mvx::plat::remove_file(tmp / "erreur.tmp");
        points(cut(40, 800));
        ASSERT_EQ(run().status, 0);
        ASSERT_EQ(named(zone), naming(out, {"0701.blc", "0702.blc", "0703.blc"}));

        points(c.records);
        const std::string res = read_file(zone + "/outil7.res");
        write_file(zone + "/outil7.res", res.substr(0, res.size() - c.cut_bytes));
        Result r = run();
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("Error reading \"" + zone + "/outil7.res\""), std::string::npos) << r.out;
        EXPECT_EQ(named(zone), naming(out, {"0701.blc"}));
        EXPECT_EQ(journal_texts(zone, 33).size(), 1u);
        EXPECT_EQ(journal_texts(zone, 34).size(), 1u);
        EXPECT_EQ(list_names(out), Lines{"0701.blc"});
        EXPECT_EQ(crlf_lines(nc(1)).back(), "M30");
    }
}

// A run killed with its second program under way: the list and the
// journal name the first program only. The header template of each
// program runs a command that, once the first program is in place, says
// so and waits (20 s at most); the run is killed meanwhile.
TEST_F(NcpostSplit, AKillWithASecondProgramUnderWayNamesTheFirstOnly) {
    write_file(zone + "/workzone.dat", "2:1\r\n");
    const std::string held = zone + "/held", released = zone + "/released";
    write_file(zone + "/hold.sh", "if [ -e '" + out + "/0701.blc' ]; then\n  : > '" + held +
                                      "'\n  n=0\n  while [ ! -e '" + released +
                                      "' ] && [ $n -lt 2000 ]; do sleep 0.01; n=$((n+1)); done\nfi\n");
    write_file(zone + "/hold.tpl", "EXECUTE sh '" + zone + "/hold.sh'\n");
    split_definition("1 100 10", {"#83 hold.tpl 0 0"});
    points(cut(24, 800));
    const std::string script = "(" + command(zone) + ") & pid=$!; n=0; while [ ! -e '" + held + "' ] && [ $n -lt 2000 ]; " +
                               "do sleep 0.01; n=$((n+1)); done; kill -9 $pid; wait $pid 2>/dev/null; : > '" + released +
                               "'; [ -e '" + held + "' ]";
    ASSERT_EQ(mvx::plat::run_command(script), 0) << read_file(logs / "out");
    EXPECT_EQ(named(zone), naming(out, {"0701.blc"}));
    EXPECT_EQ(crlf_lines(nc(1)).back(), "M30");
    // The second program was under way: its fresh file is there.
    const Lines left = list_names(out);
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.starts_with("0702.blc."); }), 1)
        << ::testing::PrintToString(left);
}

// Size, length and time splits and the file names of #44, each with the
// journal options that turn them on.
TEST_F(NcpostSplit, SplitsBySizeLengthTimeAndNamesWithout44Counter) {
    struct Case {
        const char* name;
        std::map<int, std::string> lines;
        Lines extra;
        std::string options;  // key 37, with key 38 holding 1
        Lines points;
        std::vector<Lines> files;
        Lines cutting;  // the console's cutting statistics of each file, when given
    };
    Lines wide;  // points 100 apart along x
    for (int i = 0; i < 16; ++i) wide.push_back(point(100 * i, 0, 5, 800));
    const std::vector<Case> cases{
        // 120 characters with each CR LF counted as 2 reached after X4: the
        // split comes at the next call (forced, no margin).
        {"size", {{18, "1 120 0"}}, {}, "0", cut(12, 800),
         {{"%", "N90T5M6", "N91G1X0.000Y0.000Z6.000F2000", "N92Z7.000", "N93G1Z5.000F300", "N94G1X1.000F800", "N95X2.000", "N96X3.000", "N97X4.000", "N98G1Z6.000F2000", "M30"},
          {"%", "N90T5M6", "N91G1X5.000Y0.000Z6.000F2000", "N92X4.000", "N93Z7.000", "N94G1Z5.000F300", "N95G1X5.000F800", "N96X6.000", "N97X7.000", "N98G1Z6.000F2000", "M30"},
          {"%", "N90T5M6", "N91G1X8.000Y0.000Z6.000F2000", "N92X7.000", "N93Z7.000", "N94G1Z5.000F300", "N95G1X8.000F800", "N96X9.000", "N97X10.000", "N98G1Z6.000F2000", "M30"},
          {"%", "N90T5M6", "N91G1X11.000Y0.000Z6.000F2000", "N92X10.000", "N93Z7.000", "N94G1Z5.000F300", "N95G1X11.000F800", "N96G1Z6.000F2000", "M30"}}, {}},
        // Limit 1 m, margin 10 percent: forced once the feed length passes
        // 1100 mm.
        {"length", {{19, "1 1"}}, {}, "0 0 0 0 0 1", wide,
         {{"%", "N90T5M6", "N91G1X0.000Y0.000Z6.000F2000", "N92Z7.000", "N93G1Z5.000F300", "N94G1X100.000F800", "N95X200.000", "N96X300.000", "N97X400.000", "N98X500.000", "N99X600.000", "N100X700.000", "N101X800.000", "N102X900.000", "N103X1000.000", "N104X1100.000", "N105G1Z6.000F2000", "M30"},
          {"%", "N90T5M6", "N91G1X1200.000Y0.000Z6.000F2000", "N92X1100.000", "N93Z7.000", "N94G1Z5.000F300", "N95G1X1200.000F800", "N96X1300.000", "N97X1400.000", "N98X1500.000", "N99G1Z6.000F2000", "M30"}}, {}},
        // Limit 1 minute at feed 800: the margin of 10 percent of one
        // minute is 0; the split comes once 800 mm have been cut.
        {"time", {{19, "1 0"}}, {}, "0 0 0 0 0 1", wide,
         {{"%", "N90T5M6", "N91G1X0.000Y0.000Z6.000F2000", "N92Z7.000", "N93G1Z5.000F300", "N94G1X100.000F800", "N95X200.000", "N96X300.000", "N97X400.000", "N98X500.000", "N99X600.000", "N100X700.000", "N101X800.000", "N102G1Z6.000F2000", "M30"},
          {"%", "N90T5M6", "N91G1X900.000Y0.000Z6.000F2000", "N92X800.000", "N93Z7.000", "N94G1Z5.000F300", "N95G1X900.000F800", "N96X1000.000", "N97X1100.000", "N98X1200.000", "N99X1300.000", "N100X1400.000", "N101X1500.000", "N102G1Z6.000F2000", "M30"}},
         // Each file's own statistics: 804 mm in 1.0 min, then 804 mm (the
         // first block adds nothing) in 0.9 min.
         {"text 49     804.0 text 102 /        1.0 text 52", "text 49     804.0 text 102 /        0.9 text 52"}},
        // The same length split as a partial split: its text with the
        // counter, the tool line, the re-approach over the last point.
        {"length inside the file", {{19, "2 1 (PART~U)"}}, {}, "0 0 0 0 0 1", wide,
         {{"%", "N90T5M6", "N91G1X0.000Y0.000Z6.000F2000", "N92Z7.000", "N93G1Z5.000F300", "N94G1X100.000F800", "N95X200.000", "N96X300.000", "N97X400.000", "N98X500.000", "N99X600.000", "N100X700.000", "N101X800.000", "N102X900.000", "N103X1000.000", "N104X1100.000", "N105G1Z6.000F2000", "N106(PART02)", "N107T5M6", "N108G1X1100.000Y0.000Z6.000F2000", "N109Z7.000", "N110G1Z5.000F300", "N111G1X1200.000F800", "N112X1300.000", "N113X1400.000", "N114X1500.000", "N115G1Z6.000F2000", "M30"}}, {}},
        // The first name without the counter, then 02 and 03.
        {"three files with #44", {{7, "1 100 10"}}, {"#44"}, "0", cut(36, 800),
         {{"%", "N90T5M6", "N91G1X0.000Y0.000Z6.000F2000", "N92Z7.000", "N93G1Z5.000F300", "N94G1X1.000F800", "N95X2.000", "N96X3.000", "N97X4.000", "N98X5.000", "N99X6.000", "N100X7.000", "N101X8.000", "N102X9.000", "N103X10.000", "N104X11.000", "N105X12.000", "N106X13.000", "N107X14.000", "N108X15.000", "N109X16.000", "N110G1Z6.000F2000", "M30"},
          {"%", "N90T5M6", "N91G1X17.000Y0.000Z6.000F2000", "N92X16.000", "N93Z7.000", "N94G1Z5.000F300", "N95G1X17.000F800", "N96X18.000", "N97X19.000", "N98X20.000", "N99X21.000", "N100X22.000", "N101X23.000", "N102X24.000", "N103X25.000", "N104X26.000", "N105X27.000", "N106X28.000", "N107X29.000", "N108X30.000", "N109X31.000", "N110G1Z6.000F2000", "M30"},
          {"%", "N90T5M6", "N91G1X32.000Y0.000Z6.000F2000", "N92X31.000", "N93Z7.000", "N94G1Z5.000F300", "N95G1X32.000F800", "N96X33.000", "N97X34.000", "N98X35.000", "N99G1Z6.000F2000", "M30"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mvx::plat::remove_file(tmp / "erreur.tmp");
        for (const std::string& f : list_names(out)) mvx::plat::remove_file(out + "/" + f);
        {
            mvx::testing::ScopedEnv env;
            env.set("MVXZONE", zone);
            for (const auto& [k, text] : {std::pair{37, c.options}, std::pair{38, std::string("1")}}) {
                int32_t position = 0;
                mvx::journal_delete_key(7, position, k);
                position = 0;
                mvx::journal_write_key_f(7, position, k, text.data(), static_cast<int32_t>(text.size()));
                mvx::reset_journal();
            }
        }
        std::map<int, std::string> lines{{8, "1 90 N 0"}, {9, "0 1"}, {28, "0 0"}};
        for (const auto& [k, v] : c.lines) lines[k] = v;
        definition(lines, c.extra);
        points(c.points);
        Result r = run();
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<Lines> got;
        std::string listed;
        for (const std::string& n : list_names(out)) {
            got.push_back(crlf_lines(read_file(out + "/" + n)));
            listed += out + "/" + n + "\r\n";
        }
        EXPECT_EQ(got, c.files);
        if (!c.cutting.empty()) {
            Lines cutting;
            for (size_t at = r.out.find("text 49"); at != std::string::npos; at = r.out.find("text 49", at + 1))
                cutting.push_back(r.out.substr(at, r.out.find('\n', at) - at));
            EXPECT_EQ(cutting, c.cutting) << r.out;
        }
        EXPECT_EQ(read_file(zone + "/ncfile.lis"), listed);
    }
}


// Runs whose cause the usual messages do not name: standard output and
// standard error apart, with some of the environment changed.
class NcpostMessages : public NcpostRun {
protected:
    struct Split {
        int status;
        std::string out, err;
    };
    // CHANGES replace or add variables; an empty value removes one.
    Split run_with(const std::map<std::string, std::string>& changes) {
        const std::string t = tmp.path();
        std::map<std::string, std::string> env{{"MVXTMPDIR", t},       {"TXTPATH", t},
                                               {"MVXLANG", "fr"},      {"MVXUNITS", "mm"},
                                               {"MVXZONE", zone},      {"MVXDATAOUT", out},
                                               {"MVXHOME", t + "/home"}, {"ENVPATH", t + "/home/config"}};
        for (const auto& [k, v] : changes) env[k] = v;
        // Each run starts without the marker that an earlier stop left.
        mvx::plat::remove_file(tmp / "erreur.tmp");
        std::string vars;
        for (const auto& [k, v] : env)
            if (!v.empty()) vars += " " + k + "='" + v + "'";
        // Not from $TMP, whose catalogue a search of the current
        // directory would find.
        const int status = mvx::plat::run_command("cd '" + logs.path() + "' && /usr/bin/env -i" + vars + " '" + MVX_PROGRAM +
                                                  "' > '" + (logs / "out") + "' 2> '" + (logs / "err") + "'");
        return {status, read_file(logs / "out"), read_file(logs / "err")};
    }
    static bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
};

constexpr const char* kDerivingHint =
    "TMP was being derived from the work zone's number because MVXTMPDIR is not set; setting MVXTMPDIR to a "
    "directory avoids this.\n";

TEST_F(NcpostMessages, AFailedDerivationOfTmpNamesMvxtmpdir) {
    const std::string home = tmp / "home";
    const std::string conf = tmp / "conf";
    mvx::plat::make_directory(conf);
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string message;
    };
    const Case cases[] = {
        {"no MVXCONF, no installation counter", {{"MVXTMPDIR", ""}, {"MVXTMP", tmp / "t"}},
         "Error reading '" + home + "/client/mvxconf/workzone.num' file\n"},
        {"a counter directory without its file", {{"MVXTMPDIR", ""}, {"MVXTMP", tmp / "t"}, {"MVXCONF", conf}},
         "Error reading '" + conf + "/workzone.num' file\n"},
    };
    for (const Case& c : cases) {
        const Split r = run_with(c.env);
        EXPECT_EQ(r.status, 255) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_TRUE(has(r.err, c.message)) << c.what << "\n" << r.err;
        // The fatal message's own blank line, then the cause.
        EXPECT_TRUE(r.err.ends_with(c.message + "\n" + kDerivingHint)) << c.what << "\n" << r.err;
    }
    EXPECT_TRUE(has(run_with(cases[0].env).err, "Undefined variable : '$MVXCONF'\n"));

    // The derivation that works: the zone's number names the directory
    // that holds the run's inputs, and nothing is said.
    write_file(conf + "/workzone.num", "0000002a\r\n");
    const std::string derived = tmp / "t/0000002b";
    mvx::plat::make_directory(tmp / "t");
    mvx::plat::make_directory(derived);
    write_file(derived + "/outil.par", read_file(tmp / "outil.par"));
    write_file(derived + "/machine.dat", read_file(tmp / "machine.dat"));
    const Split ok = run_with({{"MVXTMPDIR", ""}, {"MVXTMP", tmp / "t"}, {"MVXCONF", conf}});
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    EXPECT_EQ(ok.err, "");
    EXPECT_EQ(read_file(zone + "/workzone.num"), "0000002b\r\n");
    EXPECT_EQ(read_file(zone + "/ncfile.lis"), out + "/0701.blc\r\n");
}

TEST_F(NcpostMessages, AMissingZoneDirectoryIsNamed) {
    const std::string missing = tmp / "nozone";
    const Split r = run_with({{"MVXZONE", missing}});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, " \"ncfile.lis\"\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with("Stop - Program terminated.\n")) << r.out;
    EXPECT_EQ(r.err, "The work zone \"" + missing + "\" named by MVXZONE is not an existing directory.\n");
    // The zone that is there says nothing.
    const Split ok = run_with({});
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    EXPECT_EQ(ok.err, "");
}

TEST_F(NcpostMessages, APointFileThatDoesNotReadSaysWhy) {
    const std::string res = zone + "/outil7.res";
    struct Case {
        const char* what;
        std::string content;  // none: no file
        std::string reason;   // what standard error holds
    };
    const Case cases[] = {
        {"empty", "", "\"" + res + "\": the file is empty.\n"},
        {"not a point file", "garbage\r\n 1 2 3 4\r\n",
         "\"" + res + "\": not a point file: line 1 does not read as a header of two numbers.\n"},
        {"missing", "-", ""},
    };
    for (const Case& c : cases) {
        if (c.content == "-")
            mvx::plat::remove_file(res);
        else
            write_file(res, c.content);
        const Split r = run_with({});
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_TRUE(has(r.out, "text 84 \"" + res + "\"\nRun stopped.\nStop - Program terminated.\n")) << c.what << r.out;
        EXPECT_EQ(r.err, c.reason) << c.what;
    }
}

TEST_F(NcpostMessages, AGarbageMachineDefinitionIsShownEscaped) {
    definition({{1, std::string("\x1b[2J\x01garbage\xff\x7f", 14)}});
    const Split r = run_with({});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "\\x1B[2J\\x01garbage\\xFF\\x7F\n")) << r.out;
    for (char c : r.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << mvx::testing::hex(r.out);
}

TEST_F(NcpostMessages, AMissingCatalogueIsToldOnceAtTheStart) {
    const Split plain = run_with({});
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_EQ(plain.err, "");
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string settings;
    };
    const Case cases[] = {
        {"no TXTPATH", {{"TXTPATH", ""}}, "(TXTPATH is not set, MVXLANG is \"fr\")"},
        {"no MVXLANG", {{"MVXLANG", ""}}, "(TXTPATH is \"" + tmp.path() + "\", MVXLANG is not set)"},
    };
    for (const Case& c : cases) {
        mvx::plat::remove_file(zone + "/ncfile.lis");
        const Split r = run_with(c.env);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
        // The fallback texts stay where the catalogue's would be.
        EXPECT_TRUE(has(r.out, "No text in file")) << c.what << "\n" << r.out;
        EXPECT_TRUE(has(read_file(out + "/0701.blc"), "No text in file")) << c.what;
        const std::string head = "Warning: the text catalogue \"";
        const size_t at = r.err.find(head);
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "\" (?TXT/textg.$MVXLANG) is not found " + c.settings +
                                   ": messages and NC comments taken from it read \"No text in file\".\n"))
            << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find(head, at + 1), std::string::npos) << c.what << "\n" << r.err;
    }
}

}  // namespace

// Header and trailer templates, run from the work zone as the README has
// it (its workzone.dat there). Each template run waits for the next
// second: the cases share runs.
class NcpostTemplates : public NcpostRun {
protected:
    void SetUp() override {
        NcpostRun::SetUp();
        write_file(zone + "/workzone.dat", "2:1\r\n");
    }
    Lines nc() { return crlf_lines(read_file(out + "/0701.blc")); }
    // What the template runs may leave: the lock, their temporary files,
    // the result file.
    void expect_nothing_left() {
        for (const std::string& n : list_names(zone)) {
            EXPECT_FALSE(n == "geninfo.lck" || (n.starts_with("gen") && n != "geneval.tmp" && n.ends_with(".tmp")))
                << n;
        }
        EXPECT_FALSE(file_exists(tmp / "f1234.tmp"));
    }
};

// #83 as numbered blocks without blanks, #85 as comments after the
// statistics and before the program end; NUMERO and the #84 values reach
// the template although the process environment answered every lookup of
// the run, a lower-case #84 name upper-cased, its ~F value the NC file.
TEST_F(NcpostTemplates, HeaderAsNumberedBlocksTrailerAsComments) {
    write_file(zone + "/head.tpl", "TP $NUMERO\nfile $OUTIL_NOM end\n");
    write_file(zone + "/tail.tpl", "done $NUMERO\n");
    definition({{3, "1 [ ]"}}, {"#83 head.tpl 2 1", "#84 1", "outil_nom ~F", "#85 tail.tpl 0 0"});
    const Result r = run(zone);
    ASSERT_EQ(r.status, 0) << r.out;
    const Lines lines = nc();
    const std::string all = read_file(out + "/0701.blc");
    auto at = [&](const std::string& l) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == l) return static_cast<int>(i);
        return -1;
    };
    const int head = at("N10TP7");
    ASSERT_GE(head, 0) << all;
    EXPECT_EQ(lines[static_cast<size_t>(head + 1)], "N20file0701.blcend") << all;
    // The header template follows the header comments.
    EXPECT_EQ(lines[static_cast<size_t>(head - 1)].front(), '[') << all;
    const int tail = at("[done 7 ]");
    ASSERT_GE(tail, 0) << all;
    EXPECT_EQ(lines[static_cast<size_t>(tail + 1)], "M30") << all;
    EXPECT_EQ(static_cast<size_t>(tail + 2), lines.size()) << all;
    expect_nothing_left();
}

// A missing template: one console line, and the run goes on.
TEST_F(NcpostTemplates, AMissingTemplateIsNamedAndTheRunGoesOn) {
    definition({}, {"#83 nothere.tpl 1 0"});
    const Result r = run(zone);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("file nothere.tpl" + std::string(49, ' ') + "missing\n"), std::string::npos) << r.out;
    EXPECT_EQ(nc().back(), "M30");
    expect_nothing_left();
}

// A template with an error: the NC file is written without its lines, a
// result file left by an earlier run that stopped is not copied in, the
// file's journal records and the counter are in the zone and nothing of
// the template run is left.
TEST_F(NcpostTemplates, ATemplateErrorLeavesTheProgramWhole) {
    mvx::testing::ScopedEnv env;
    env.set("MVXZONE", zone);
    {
        const std::string set = "SET-A";
        int32_t position = 0;
        mvx::journal_write_key_f(7, position, 31, set.data(), static_cast<int32_t>(set.size()));
        mvx::reset_journal();
    }
    write_file(zone + "/bad.tpl", "text\nENDIF\n");
    write_file(tmp / "f1234.tmp", "STALE\r\n");
    definition({}, {"#83 bad.tpl 1 0"});
    const Result r = run(zone);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ENDIF"), std::string::npos) << r.out;
    const std::string all = read_file(out + "/0701.blc");
    EXPECT_EQ(all.find("STALE"), std::string::npos) << all;
    for (const std::string& l : nc()) EXPECT_NE(l, "text") << all;
    EXPECT_EQ(nc().back(), "M30");
    EXPECT_TRUE(file_exists(zone + "/posoutil.res"));
    for (const int32_t key : {30, 36}) {
        mvx::fchar<80> value;
        int32_t position = 0;
        mvx::journal_read_key_f(7, position, key, value);
        EXPECT_FALSE(value.text().blank()) << "key " << key;
    }
    mvx::reset_journal();
    expect_nothing_left();
}

// A template that loads the tool path (a TP_ value) and sets GEOM_REPERE
// moves the frames of the process: the blocks after it are those of the
// same run without a template, in a zone whose tool-path frame is not the
// identity.
TEST_F(NcpostTemplates, ATemplateLeavesTheFramesOfTheRun) {
    write_file(zone + "/outil7.mul",
               "1\r\n1 0 0 5.0\r\n0 1 0 2.0\r\n0 0 1 0.0\r\n0. 0. 0. 1.\r\n"
               "1 0 0 -5.0\r\n0 1 0 -2.0\r\n0 0 1 0.0\r\n0. 0. 0. 1.\r\n0 10\r\n0 5\r\n0 1\r\n");
    // A machining angle, which the tool-path load turns its frame by.
    write_file(zone + "/outil7.par", mvx::testing::parameter_file({{1, 1}, {2, 7}, {3, 3}, {4, 5}, {18, 1}, {23, 800},
                                                                  {24, 300}, {25, 2000}, {26, 5}, {39, 30}}));
    const Result plain = run(zone);
    ASSERT_EQ(plain.status, 0) << plain.out;
    Lines expected = nc();
    mvx::plat::remove_file(zone + "/ncfile.lis");

    write_file(zone + "/head.tpl", "SET GEOM_REPERE = MACHINE\nr &TP_CRAD(7)\n");
    definition({}, {"#83 head.tpl 1 0"});
    const Result r = run(zone);
    ASSERT_EQ(r.status, 0) << r.out;
    Lines lines = nc();
    // The template's one line comes after the header comments.
    auto it = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("r "); });
    ASSERT_NE(it, lines.end()) << read_file(out + "/0701.blc") << r.out;
    lines.erase(it);
    EXPECT_EQ(lines, expected) << r.out << read_file(out + "/0701.blc");
    expect_nothing_left();
}

namespace {

// The post-processor started as a process of its own (run from the zone,
// as the templates need), its $TMP in TMPDIR; with HOLD, it waits once it
// has made the fresh file of a target of that name until a stop signal
// comes (the platform's test seam).
class NcpostInterrupted : public NcpostTemplates {
protected:
    int start(const std::string& hold, const std::string& tmpdir = "") {
        const std::string t = tmpdir.empty() ? tmp.path() : tmpdir;
        std::vector<std::string> env{"MVXTMPDIR=" + t, "TXTPATH=" + t, "MVXLANG=fr", "MVXUNITS=mm",
                                     "MVXZONE=" + zone, "MVXDATAOUT=" + out, "MVXHOME=" + tmp / "home",
                                     "ENVPATH=" + tmp / "home/config"};
        if (!hold.empty()) env.push_back("MVX_TEST_HOLD=" + hold);
        return mvx::testing::start_program({MVX_PROGRAM, {}, env, zone, "", logs / "out"});
    }
    std::string console() { return read_file(logs / "out"); }
    std::vector<std::string> locks() {
        std::vector<std::string> found;
        for (const std::string& n : list_names(zone))
            if (n.ends_with(".lck")) found.push_back(n);
        return found;
    }
};

// SIGINT or SIGTERM while an NC program is being written, its header
// template waiting under geninfo.lck: the run ends as a stop does (exit
// 128 + the signal, the run marker left), the fresh program, the lock and
// the template's temporary file gone, the NC set counter of the run before
// whole.
TEST_F(NcpostInterrupted, AStopSignalEndsTheRunAsAStopDoes) {
    write_file(zone + "/head.tpl", "TP $NUMERO\n");
    definition({}, {"#83 head.tpl 1 0"});
    ASSERT_EQ(run(zone).status, 0);
    const std::string counter = read_file(zone + "/posoutil.res");
    ASSERT_FALSE(counter.empty());
    for (int sig : {SIGINT, SIGTERM}) {
        mvx::plat::remove_file(zone + "/ncfile.lis");
        const int pid = start("0701.blc");
        const bool held = mvx::testing::wait_until([&] { return !mvx::testing::fresh_files(out, "0701.blc").empty(); });
        mvx::testing::send_signal(pid, sig);
        EXPECT_EQ(mvx::testing::wait_program(pid), 128 + sig) << console();
        ASSERT_TRUE(held) << console();
        EXPECT_TRUE(mvx::testing::fresh_files(out).empty()) << sig;
        EXPECT_TRUE(locks().empty()) << sig;
        expect_nothing_left();
        EXPECT_EQ(read_file(zone + "/posoutil.res"), counter) << sig;
        EXPECT_TRUE(marker_left()) << sig;
        mvx::plat::remove_file(tmp / "erreur.tmp");
    }
}

// A stop signal while the run waits for a journal lock that another
// process holds ends the wait at once; that process's lock stays as it is.
TEST_F(NcpostInterrupted, AStopSignalEndsAWaitForAnotherProcesssLock) {
    const std::string lock = zone + "/outil7.lck";
    const std::string mine = std::to_string(mvx::plat::process_id()) + std::string(1, '\0');
    write_file(lock, mine);
    const int pid = start("");
    const bool started = mvx::testing::wait_until([&] { return marker_left(); });
    mvx::testing::send_signal(pid, SIGTERM);
    EXPECT_EQ(mvx::testing::wait_program(pid), 128 + SIGTERM) << console();
    ASSERT_TRUE(started);
    EXPECT_EQ(read_file(lock), mine);
    EXPECT_EQ(locks(), std::vector<std::string>{"outil7.lck"});
    EXPECT_TRUE(list_names(out).empty());
}

// A $TMP of 185 characters: every name the run builds in it is within
// the name limit, and the fresh names beside them count for nothing.
TEST_F(NcpostInterrupted, ALongTmpPath) {
    const std::string t = tmp.path() + "/" + std::string(185 - tmp.path().size() - 1, 'd');
    ASSERT_EQ(t.size(), 185u);
    mvx::plat::make_directory(t);
    for (const char* f : {"outil.par", "machine.dat", "textg.fr"}) write_file(t + "/" + f, read_file(tmp / f));
    write_file(zone + "/head.tpl", "TP $NUMERO\n");
    write_file(t + "/machine.dat", read_file(t + "/machine.dat") + "#83 head.tpl 1 0\r\n");
    EXPECT_EQ(mvx::testing::wait_program(start("", t)), 0) << console();
    const Lines nc = crlf_lines(read_file(out + "/0701.blc"));
    ASSERT_FALSE(nc.empty()) << console();
    EXPECT_EQ(nc.back(), "M30");
    EXPECT_NE(std::find(nc.begin(), nc.end(), "TP 7"), nc.end()) << read_file(out + "/0701.blc");
    EXPECT_EQ(list_names(t), (std::vector<std::string>{"machine.dat", "outil.par", "textg.fr"}));
}

}  // namespace
