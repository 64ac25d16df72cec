// zclip as a whole: the demonstration zone of the tree copied into a
// fresh directory, run with an environment of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"

using mvx::testing::file_exists;
using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::write_file;

namespace {

const std::string kExample = std::string(MVX_SOURCE_DIR) + "/examples/zclip";

// The clip of the demonstration path at 13.5 (3.5 above the part's top).
const std::string kClipped =
    "     12.50         0         0     0\r\n"
    "     0.000     0.000     5.000     1\r\n"
    "    10.000     0.000    10.000     1\r\n"
    "    17.000     0.000    13.500     1\r\n"
    "  99999.00  99999.00  99999.00     5\r\n"
    "    46.250     0.000    13.500     2\r\n"
    "    50.000     0.000    12.000     1\r\n"
    "    60.000     0.000     8.000     1\r\n"
    "    69.982     0.000    13.500     3\r\n"
    "    70.013     0.000    13.500     3\r\n"
    "    80.000     0.000     6.000     1\r\n";

const std::string kOld = "old clipped file\r\n";

// The point file of N points: header, then x, y, z, code in the writer's
// columns.
std::string point_file(const std::vector<std::vector<float>>& points, const std::string& header = "     12.50         0         0     0") {
    std::string s = header + "\r\n";
    char line[64];
    for (const auto& p : points) {
        std::snprintf(line, sizeof line, "%10.3f%10.3f%10.3f%6d\r\n", p[0], p[1], p[2], static_cast<int>(p[3]));
        s += line;
    }
    return s;
}

// A frame file: a title, then the columns of M1 and of M2, four values
// each: here translations by T and -T.
std::string translation_frame(float tx, float ty, float tz) {
    auto matrix = [](float x, float y, float z) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "1 0 0 %g\r\n0 1 0 %g\r\n0 0 1 %g\r\n0 0 0 1\r\n", x, y, z);
        return std::string(buf);
    };
    return "translation\r\n" + matrix(tx, ty, tz) + matrix(-tx, -ty, -tz);
}

class ZclipRun : public ::testing::Test {
public:
    void SetUp() override {
        for (const char* d : {"zone", "tmp", "home", "home/config"}) mvx::plat::make_directory(dir / d);
        write_file(dir / "home/config/environ.cfg", "");
        for (const std::string& f : list_names(kExample + "/zone")) put("zone/" + f, read_file(kExample + "/zone/" + f));
        put("tmp/outil.par", read_file(kExample + "/tmp/outil.par"));
    }
    int run() {
        const std::string d = dir.path();
        return mvx::plat::run_command("cd '" + d + "' && /usr/bin/env -i MVXZONE='" + d + "/zone' MVXTMPDIR='" + d +
                                      "/tmp' MVXHOME='" + d + "/home' ENVPATH='" + d +
                                      "/home/config' MVXUNITS=mm '" + MVX_PROGRAM + "' > out.txt 2> err.txt");
    }
    void put(const std::string& name, const std::string& content) { write_file(dir / name, content); }
    std::string get(const std::string& name) { return read_file(dir / name); }
    std::string out() { return get("out.txt"); }

    mvx::testing::TempDir dir;
};

TEST_F(ZclipRun, ClipsTheDemonstrationPath) {
    put("tmp/outil.res", kOld);
    ASSERT_EQ(run(), 0) << out() << get("err.txt");
    EXPECT_EQ(get("tmp/outil.res"), kClipped);
    EXPECT_EQ(out(), "3.500000\nZMAX 13.50000\nlecture\nfin de lecture 10\n");
    EXPECT_EQ(get("err.txt"), "");
    // Nothing else is left in $TMP: no marker, no fresh file.
    EXPECT_EQ(list_names(dir / "tmp"), (std::vector<std::string>{"outil.par", "outil.res"}));
}

TEST_F(ZclipRun, FramesOfTheMachineAndOfThePath) {
    // Machine z = base z + 10: the part's top is at 20 there and the limit
    // at 23.5. The path's frame: base = path + (100, 0, 5), so machine =
    // path + (100, 0, 15) and the limit lies at z = 8.5 of the path; the
    // crossings come back in the path's own coordinates.
    put("zone/transfo.dat", translation_frame(0, 0, -10));
    put("zone/outil7.mul", translation_frame(100, 0, 5));
    ASSERT_EQ(run(), 0) << out() << get("err.txt");
    EXPECT_NE(out().find("ZMAX 23.50000\n"), std::string::npos) << out();
    const std::string res = get("tmp/outil.res");
    EXPECT_EQ(res.substr(0, 3 * 38),
              "     12.50         0         0     0\r\n"
              "     0.000     0.000     5.000     1\r\n"
              "     7.000     0.000     8.500     1\r\n")
        << res;
    EXPECT_NE(res.find("  99999.00  99999.00  99999.00     5\r\n"), std::string::npos);
    EXPECT_NE(res.find("    58.750     0.000     8.500     1\r\n    60.000     0.000     8.000     1\r\n"),
              std::string::npos)
        << res;
}

TEST_F(ZclipRun, TheCurrentPathClippedInPlace) {
    // Tool path 0: the path read is $TMP/outil.res itself, replaced only
    // once it has been read whole.
    std::string par = get("tmp/outil.par");
    const size_t at = par.find("       7.00000   :   2");
    ASSERT_NE(at, std::string::npos);
    par.replace(at, 14, "       0.00000");
    put("tmp/outil.par", par);
    put("tmp/outil.res", get("zone/outil7.res"));
    ASSERT_EQ(run(), 0) << out();
    EXPECT_EQ(get("tmp/outil.res"), kClipped);
}

TEST_F(ZclipRun, AFullBatchGivesASecondEmptyOne) {
    std::vector<std::vector<float>> points(999001, std::vector<float>{1, 2, 3, 4});
    put("zone/outil7.res", point_file(points));
    ASSERT_EQ(run(), 0) << get("err.txt");
    EXPECT_EQ(out(), "3.500000\nZMAX 13.50000\nlecture\nlecture\nfin de lecture 0\n");
    EXPECT_EQ(get("tmp/outil.res"), get("zone/outil7.res"));
}

TEST_F(ZclipRun, YBeforeXAndBlankLines) {
    put("zone/outil7.res", "  12.5 1\r\n  2 1 3 7\r\n\r\n   \r\n 4,3,20,8\n");
    ASSERT_EQ(run(), 0) << out();
    EXPECT_EQ(get("tmp/outil.res"),
              "     12.50         0         0     0\r\n"
              "     1.000     2.000     3.000     7\r\n"
              "     2.235     3.235    13.500     8\r\n");
}

TEST_F(ZclipRun, AZoneWithoutADatabaseMeasuresTheLimitFromZero) {
    for (const char* f : {"basepart.bas", "basevisu.bas", "baseface.bas"}) mvx::plat::remove_file(dir / ("zone/" + std::string(f)));
    ASSERT_EQ(run(), 0) << out();
    EXPECT_EQ(out(), "3.500000\nbasepart.bas not found: the limit is measured from z = 0\nZMAX 3.500000\n"
                     "lecture\nfin de lecture 10\n");
    // The whole path lies above 3.5: only the marker stays.
    EXPECT_EQ(get("tmp/outil.res"), "     12.50         0         0     0\r\n  99999.00  99999.00  99999.00     5\r\n");
}

TEST_F(ZclipRun, BadInputStopsNamingItAndKeepsTheOldFile) {
    struct Case {
        const char* what;
        void (*spoil)(ZclipRun&);
        std::string named;
    };
    const Case cases[] = {
        {"no parameters", [](ZclipRun& t) { mvx::plat::remove_file(t.dir / "tmp/outil.par"); }, "outil.par"},
        {"no point file", [](ZclipRun& t) { mvx::plat::remove_file(t.dir / "zone/outil7.res"); }, "/zone/outil7.res"},
        {"a bad header", [](ZclipRun& t) { t.put("zone/outil7.res", "header\r\n 1 2 3 4\r\n"); }, "/zone/outil7.res"},
        {"a damaged middle line",
         [](ZclipRun& t) { t.put("zone/outil7.res", point_file({{0, 0, 1, 1}, {0, 0, 20, 1}}) + " 1 2 x 4\r\n 1 2 3 4\r\n"); },
         "/zone/outil7.res line 4"},
        {"a line with three values", [](ZclipRun& t) { t.put("zone/outil7.res", " 1 0\r\n 1 2 3\r\n"); },
         "/zone/outil7.res line 2"},
        {"a line cut short by a slash", [](ZclipRun& t) { t.put("zone/outil7.res", " 1 0\r\n 1 2 3 4\r\n 1 2 /\r\n"); },
         "/zone/outil7.res line 3"},
        {"an unreadable database", [](ZclipRun& t) { t.put("zone/basepart.bas", "not a database\r\n"); }, "basepart.bas"},
        {"no counted entity",
         [](ZclipRun& t) {
             std::string b = t.get("zone/basepart.bas");
             b.replace(b.size() - 48 + 8, 4, std::string(4, '\0'));  // the entity's state: 0
             t.put("zone/basepart.bas", b);
         },
         "basepart.bas"},
        {"an unreadable path frame", [](ZclipRun& t) { t.put("zone/outil7.mul", "frame\r\nx y\r\n"); }, "/zone/outil7.mul"},
        {"an unreadable machine frame", [](ZclipRun& t) { t.put("zone/transfo.dat", "frame\r\n"); }, "/zone/transfo.dat"},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const char* f : {"tmp/erreur.tmp", "tmp/mvxerror.prg", "zone/outil7.mul", "zone/transfo.dat"})
            mvx::plat::remove_file(dir / f);
        put("tmp/outil.res", kOld);
        c.spoil(*this);
        EXPECT_EQ(run(), 1) << c.what;
        const std::string o = out();
        EXPECT_NE(o.find("*** The following error(s) occurred ***"), std::string::npos) << c.what << "\n" << o;
        const size_t at = o.find("Error number   10 : ");
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << o;
        const std::string line = o.substr(at, o.find('\n', at) - at);
        EXPECT_NE(line.find(c.named), std::string::npos) << c.what << ": " << line;
        EXPECT_NE(o.find("in program : @(#)limz\t1.3 01/10/00 MOLVEX VERSION\n"), std::string::npos) << o;
        EXPECT_TRUE(o.ends_with("Stop - Program terminated.\n")) << c.what << "\n" << o;
        EXPECT_TRUE(file_exists(dir / "tmp/erreur.tmp")) << c.what;
        EXPECT_NE(get("tmp/mvxerror.prg").find(line), std::string::npos) << c.what;
        EXPECT_EQ(get("tmp/outil.res"), kOld) << c.what;
        for (const std::string& f : list_names(dir / "tmp"))
            EXPECT_EQ(f.find(".tmp."), std::string::npos) << c.what << ": " << f;
    }
}

// The report names the point file the same way whatever is wrong with it;
// standard error says which it is.
TEST_F(ZclipRun, ABadPointFileSaysWhy) {
    const std::string res = dir / "zone/outil7.res";
    struct Case {
        const char* what;
        std::string content;  // "-": no file
        std::string reason;
    };
    const Case cases[] = {
        {"missing", "-", "the file does not exist"},
        {"empty", "", "the file is empty"},
        {"not a point file", "header\r\n 1 2 3 4\r\n", "not a point file: line 1 does not read as a header of two numbers"},
    };
    for (const Case& c : cases) {
        SetUp();
        mvx::plat::remove_file(dir / "tmp/erreur.tmp");
        if (c.content == "-")
            mvx::plat::remove_file(res);
        else
            put("zone/outil7.res", c.content);
        EXPECT_EQ(run(), 1) << c.what;
        EXPECT_NE(out().find("Error number   10 : " + res + "\n"), std::string::npos) << c.what << "\n" << out();
        EXPECT_EQ(get("err.txt"), "\"" + res + "\": " + c.reason + ".\n") << c.what;
    }
}

// TMP derived from the work zone's number: a counter that is not there
// stops the run with its own message and the setting that avoids it.
TEST_F(ZclipRun, AFailedDerivationOfTmpNamesMvxtmpdir) {
    const std::string d = dir.path();
    auto run_deriving = [&] {
        return mvx::plat::run_command("cd '" + d + "' && /usr/bin/env -i MVXZONE='" + d + "/zone' MVXTMP='" + d +
                                      "/t' MVXHOME='" + d + "/home' ENVPATH='" + d + "/home/config' MVXUNITS=mm '" +
                                      MVX_PROGRAM + "' > out.txt 2> err.txt");
    };
    EXPECT_EQ(run_deriving(), 255);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(get("err.txt"), "Undefined variable : '$MVXCONF'\nError reading '" + d +
                                  "/home/client/mvxconf/workzone.num' file\n\n"
                                  "TMP was being derived from the work zone's number because MVXTMPDIR is not set; "
                                  "setting MVXTMPDIR to a directory avoids this.\n");
    // The zone's own number names the directory: nothing more is said.
    put("zone/workzone.num", "0000002b\r\n");
    mvx::plat::make_directory(dir / "t");
    mvx::plat::make_directory(dir / "t/0000002b");
    put("t/0000002b/outil.par", get("tmp/outil.par"));
    EXPECT_EQ(run_deriving(), 0) << out() << get("err.txt");
    EXPECT_EQ(get("err.txt"), "");
    EXPECT_EQ(get("t/0000002b/outil.res"), kClipped);
}

// The clipper started as a process of its own, its $TMP in TMPDIR; with
// HOLD, it waits once it has made the fresh file of a target of that name
// until a stop signal comes (the platform's test seam).
class ZclipInterrupted : public ZclipRun {
public:
    std::vector<std::string> environment(const std::string& tmpdir) {
        const std::string d = dir.path();
        return {"MVXZONE=" + d + "/zone", "MVXTMPDIR=" + tmpdir, "MVXHOME=" + d + "/home",
                "ENVPATH=" + d + "/home/config", "MVXUNITS=mm"};
    }
    int start(const std::string& hold) {
        std::vector<std::string> env = environment(dir / "tmp");
        env.push_back("MVX_TEST_HOLD=" + hold);
        return mvx::testing::start_program({MVX_PROGRAM, {}, env, dir.path(), "", dir / "out.txt"});
    }
    int run_in(const std::string& tmpdir) {
        return mvx::testing::wait_program(
            mvx::testing::start_program({MVX_PROGRAM, {}, environment(tmpdir), dir.path(), "", dir / "out.txt"}));
    }
    bool fresh_file_made() {
        return mvx::testing::wait_until([&] { return !mvx::testing::fresh_files(dir / "tmp", "outil.res").empty(); });
    }
};

// SIGINT, SIGTERM and SIGHUP while the clipped file is being written end
// the run as a stop does: exit 128 + the signal, the old file whole, no
// fresh file left (zclip takes no run marker unless it reports an error).
TEST_F(ZclipInterrupted, AStopSignalKeepsTheOldFileWhole) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        put("tmp/outil.res", kOld);
        const int pid = start("outil.res");
        const bool held = fresh_file_made();
        mvx::testing::send_signal(pid, sig);
        EXPECT_EQ(mvx::testing::wait_program(pid), 128 + sig) << out();
        ASSERT_TRUE(held) << sig;
        EXPECT_EQ(get("tmp/outil.res"), kOld) << sig;
        EXPECT_EQ(list_names(dir / "tmp"), (std::vector<std::string>{"outil.par", "outil.res"})) << sig;
    }
}

// A killed run leaves its fresh file: the next run's writer removes it,
// and leaves alone the fresh file of a process that still runs.
TEST_F(ZclipInterrupted, TheNextRunRemovesTheFreshFileOfAKilledOne) {
    put("tmp/outil.res", kOld);
    const int pid = start("outil.res");
    const bool held = fresh_file_made();
    mvx::testing::send_signal(pid, SIGKILL);
    EXPECT_EQ(mvx::testing::wait_program(pid), -SIGKILL);
    ASSERT_TRUE(held);
    const std::vector<std::string> left = mvx::testing::fresh_files(dir / "tmp");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(get("tmp/outil.res"), kOld);

    const std::string live = "outil.res.tmp." + std::to_string(mvx::plat::process_id()) + ".9";
    put("tmp/" + live, "another writer's\r\n");
    ASSERT_EQ(run(), 0) << out();
    EXPECT_EQ(get("tmp/outil.res"), kClipped);
    EXPECT_EQ(list_names(dir / "tmp"), (std::vector<std::string>{"outil.par", "outil.res", live}));
    EXPECT_EQ(get("tmp/" + live), "another writer's\r\n");
}

// A $TMP of 185 characters: "$TMP/outil.res" is within the name limit
// and so is the clipped file, whatever the fresh name beside it; a $TMP
// whose "outil.res" is over the limit stops naming that file.
TEST_F(ZclipInterrupted, ALongTmpPathAndTheNameLimit) {
    auto long_dir = [&](size_t length) {
        const std::string t = dir.path() + "/" + std::string(length - dir.path().size() - 1, 'd');
        mvx::plat::make_directory(t);
        write_file(t + "/outil.par", get("tmp/outil.par"));
        write_file(t + "/outil.res", kOld);
        return t;
    };
    const std::string within = long_dir(185);
    ASSERT_EQ(within.size(), 185u);
    ASSERT_EQ(run_in(within), 0) << out();
    EXPECT_EQ(read_file(within + "/outil.res"), kClipped);
    EXPECT_EQ(list_names(within), (std::vector<std::string>{"outil.par", "outil.res"}));

    const std::string over = long_dir(195);
    EXPECT_EQ(run_in(over), 1) << out();
    EXPECT_NE(out().find("\nFichier " + over + "/outil.res iomode= 2, err= 1\n"), std::string::npos) << out();
    EXPECT_EQ(read_file(over + "/outil.res"), kOld);
    EXPECT_EQ(list_names(over), (std::vector<std::string>{"outil.par", "outil.res"}));
}

}  // namespace
