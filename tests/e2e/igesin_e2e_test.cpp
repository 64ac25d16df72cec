// igesin as a whole: answers on standard input, a catalogue of the test's
// own, a fresh directory and environment per test.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "iges/tests/igrecord.hpp"
#include "platform/os.hpp"
#include "testutil/testutil.hpp"
#include "testutil/reset_workzone.hpp"
#include "workzone/zoneinfo.hpp"

using mvx::testing::file_exists;
using mvx::testing::read_file;
using mvx::testing::write_file;

namespace {

std::string rec(const std::string& text, char section, int seq) { return igtest::rec(text, section, seq) + "\r\n"; }

// An IGES file without entities, in the given unit flag.
std::string no_entities(int flag) {
    const std::string g = "1H,,1H;,4HPROD,8Hpart.igs,6HSYSTEM,3H1.0,32,38,6,308,15,4HRECV,1.0," +
                          std::to_string(flag) + ",2HIN,1,0.001,15H20260101.120000,0.001,100.0,6HAUTHOR,3HORG;";
    return rec("No entities", 'S', 1) + rec(g.substr(0, 72), 'G', 1) + rec(g.substr(72), 'G', 2) +
           rec("S      1G      2D      0P      0", 'T', 1);
}

const char* kMenu = "Convert (S)urfaces (C)urves (P)oints, s(T)atistics, (A)ll, (Q)uit";
const std::string kUnitRecord = "    2     2 100    0.00 * \r\n  0.25399999618530E+02 \r\n";

class IgesinRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::string cat;
        for (int i = 1; i <= 200; ++i) cat += (i == 90 ? std::string(kMenu) : "Text " + std::to_string(i)) + "\r\n";
        write_file(dir / "textg.en", cat);
        mvx::plat::make_directory(dir / "cfg");
        mvx::testing::EmptyInstallation(dir.path()).point(env);
        env.set("TXTPATH", dir.path())
            .set("MVXLANG", "en")
            .set("MVXTMPDIR", dir.path())
            .set("CFGPATH", dir / "cfg")
            .unset("MVX_IGES_OFFSET")
            .unset("MVX_IGES_ORPHANS");
    }
    // Runs igesin in the test directory with these lines on its input.
    int run(const std::vector<std::string>& answers) {
        std::string in;
        for (const auto& a : answers) in += a + "\n";
        write_file(dir / "answers.txt", in);
        return mvx::plat::run_command("cd '" + dir.path() + "' && '" + std::string(MVX_PROGRAM) +
                                      "' < answers.txt > out.txt 2> err.txt");
    }
    std::string out() { return read_file(dir / "out.txt"); }

    mvx::testing::TempDir dir;
    mvx::testing::ScopedEnv env;
};

// A file of entities at level 7, in inches.
std::string level7_file(const std::vector<std::pair<int, std::string>>& entities) {
    using igtest::field8;
    const std::string g = "1H,,1H;,4HPROD,8Hpart.igs,6HSYSTEM,3H1.0,32,38,6,308,15,4HRECV,1.0,1,2HIN,1,0.001,"
                          "15H20260101.120000,0.001,100.0,6HAUTHOR,3HORG;";
    std::string d, p;
    int k = 0, np = 0;
    for (const auto& [type, params] : entities) {
        const int de = 2 * k + 1;
        ++k;
        const int first = np + 1;
        for (size_t i = 0; i < params.size(); i += 64) {
            std::string text = params.substr(i, 64);
            text.resize(64, ' ');
            p += rec(text + " " + field8(de).substr(1), 'P', ++np);
        }
        d += rec(field8(type) + field8(first) + field8(0) + field8(0) + field8(7) + field8(0) + field8(0) +
                     field8(0) + "00000000", 'D', de) +
             rec(field8(type) + field8(0) + field8(0) + field8(np - first + 1) + field8(0) + std::string(24, ' ') +
                     field8(0), 'D', de + 1);
    }
    char t[80];
    std::snprintf(t, sizeof t, "S      1G      2D%7dP%7d", 2 * k, np);
    return rec("Level 7", 'S', 1) + rec(g.substr(0, 72), 'G', 1) + rec(g.substr(72), 'G', 2) + d + p + rec(t, 'T', 1);
}

std::string point_and_line() { return level7_file({{116, "116,1.,2.,3.;"}, {110, "110,0.,0.,0.,1.,2.,3.;"}}); }

// Batch runs: the test directory is the work zone and $TMP; the jobs are
// written with the work zone's own writers.
class IgesinBatch : public IgesinRun {
protected:
    void SetUp() override {
        IgesinRun::SetUp();
        env.set("MVXZONE", dir.path());
        reset_zone();
    }
    void TearDown() override { reset_zone(); }
    // Forgets the zone's records, so that the next access reads its files.
    static void reset_zone() { mvx::testing::reset_workzone(); }
    void job(const std::string& text) {
        int32_t p = 0;
        mvx::zoneinfo_write_surface_f(p, text.data(), static_cast<int32_t>(text.size()));
        ASSERT_GT(p, 0);
        reset_zone();
    }
    std::vector<std::string> jobs() {
        reset_zone();
        std::vector<std::string> out;
        int32_t p = 0;
        for (;;) {
            std::string t(512, ' ');
            mvx::zoneinfo_read_surface_f(p, mvx::ftext(t));
            if (p <= 0) break;
            out.emplace_back(mvx::ctext(t).trimmed());
        }
        reset_zone();
        return out;
    }
    int batch() {
        write_file(dir / "int.tmp", "");
        return run({});
    }
};

TEST_F(IgesinBatch, ASurfaceJobAndThenACurveJob) {
    write_file(dir / "part.igs", point_and_line());
    job("1 part.mvx 0.0 0 2 0 part.igs 1");
    job("2 curves.crv 0.0 0 2 0 part.igs 1");
    ASSERT_EQ(batch(), 0) << out();
    // No summary, no dialogue: only the blank lines the passes write in
    // both modes.
    EXPECT_EQ(out(), "\n\n");
    EXPECT_EQ(read_file(dir / "part.mvx").rfind(kUnitRecord, 0), 0u);
    EXPECT_FALSE(file_exists(dir / "int.tmp"));
    EXPECT_EQ(read_file(dir / "intread.tmp"), "SURFIN  part.igs\r\nSURFOUT part.mvx\r\nTYPE S\r\nSELECT\r\n");
    EXPECT_EQ(jobs(), (std::vector<std::string>{"1 part.mvx 0.0 0 2 0 part.igs 2", "2 curves.crv 0.0 0 2 0 part.igs 1"}));
    ASSERT_EQ(batch(), 0) << out();
    EXPECT_EQ(read_file(dir / "curves.crv").rfind(kUnitRecord, 0), 0u);
    EXPECT_EQ(jobs()[1], "2 curves.crv 0.0 0 2 0 part.igs 2");
    // No job left: the trigger goes, nothing is read or written.
    mvx::plat::remove_file(dir / "curves.crv");
    ASSERT_EQ(batch(), 0) << out();
    EXPECT_EQ(out(), "");
    EXPECT_FALSE(file_exists(dir / "int.tmp"));
    EXPECT_FALSE(file_exists(dir / "curves.crv"));
}

TEST_F(IgesinBatch, ADamagedInputLeavesTheJobPendingAndTheOldOutput) {
    write_file(dir / "part.igs", point_and_line().substr(0, 300));
    write_file(dir / "part.mvx", "old\r\n");
    job("1 part.mvx 0.0 0 2 0 part.igs 1");
    EXPECT_EQ(batch(), 1) << out();
    EXPECT_NE(out().find("Stop - Program terminated.\n"), std::string::npos) << out();
    EXPECT_EQ(read_file(dir / "part.mvx"), "old\r\n");
    EXPECT_EQ(jobs(), (std::vector<std::string>{"1 part.mvx 0.0 0 2 0 part.igs 1"}));
}

TEST_F(IgesinRun, OptionsOneTwoAndStatisticsThenQuit) {
    write_file(dir / "part.igs", point_and_line());
    ASSERT_EQ(run({"part", "S", "", "", "C", "", "", "T", "", "Q"}), 0) << out();
    const std::string o = out();
    EXPECT_NE(o.find("   part.igs --> part.mvx\n"), std::string::npos) << o;
    EXPECT_NE(o.find("   part.igs --> part.crv\n"), std::string::npos) << o;
    EXPECT_NE(o.find("    Text 98     0 /    0\n    Text 99     0 /    0\n\n"), std::string::npos) << o;
    EXPECT_NE(o.find("    Text 100    "), std::string::npos) << o;
    EXPECT_NE(o.find(" /    1"), std::string::npos) << o;
    EXPECT_NE(o.find("Text 93\n-------\n                                             --Dependant---\n"), std::string::npos) << o;
    EXPECT_NE(o.find("Level | 110 116\n---------------\n    7 |   1   1\n\n"), std::string::npos) << o;
    EXPECT_TRUE(file_exists(dir / "part.mvx"));
    EXPECT_TRUE(file_exists(dir / "part.crv"));
}

TEST_F(IgesinRun, BannerGlobalLinesAndTheUnitRecordOfAFileWithoutEntities) {
    write_file(dir / "part.igs", no_entities(1));
    ASSERT_EQ(run({"part", "", "", "", "Q"}), 0) << out();
    const std::string o = out();
    EXPECT_EQ(o.rfind("\nText 87   (V2.114)\nText 88\n\n\n Text 89 : \n", 0), 0u) << o;
    EXPECT_NE(o.find("\nText 110: part.igs\nText 109: PROD\nText 111: SYSTEM\nText 112: 1.0\n"
                     "Text 113: RECV\nText 114: AUTHOR\nText 115: ORG\n\n"),
              std::string::npos)
        << o;
    EXPECT_NE(o.find(" Text 91 [part.mvx] : "), std::string::npos) << o;
    EXPECT_NE(o.find("   part.igs --> part.mvx\n"), std::string::npos) << o;
    EXPECT_EQ(read_file(dir / "part.mvx"), kUnitRecord);
    EXPECT_TRUE(file_exists(dir / "mvxigspt.dat"));
    EXPECT_EQ(read_file(dir / "err.txt"), "");
}

TEST_F(IgesinRun, TwoConversionsThenTheEndOfInput) {
    write_file(dir / "part.igs", no_entities(1));
    write_file(dir / "part.crv", "old\r\n");
    // Surfaces, then curves; the input ends at the third option question,
    // whose default after option 1 is to quit.
    ASSERT_EQ(run({"part.igs", "S", "", "", "C", "", "curves.crv"}), 0) << out();
    EXPECT_EQ(read_file(dir / "part.mvx"), kUnitRecord);
    EXPECT_EQ(read_file(dir / "curves.crv"), kUnitRecord);
    EXPECT_EQ(read_file(dir / "part.crv"), "old\r\n");
    const std::string o = out();
    EXPECT_NE(o.find(std::string(" ") + kMenu + " [Q] : "), std::string::npos) << o;
}

TEST_F(IgesinRun, MillimetresWriteNoUnitRecordAndStatisticsNoFile) {
    write_file(dir / "mm.igs", no_entities(2));
    ASSERT_EQ(run({"mm", "1", "", "", "T", "", "Q"}), 0) << out();
    EXPECT_EQ(read_file(dir / "mm.mvx"), "");
    EXPECT_FALSE(file_exists(dir / "mm.crv"));
}

TEST_F(IgesinRun, NoInputEndsTheRunWithNothingWritten) {
    ASSERT_EQ(run({"missing", ""}), 0) << out();
    EXPECT_NE(out().find(" Text 89 : Text 85\a\n Text 89 : "), std::string::npos) << out();
    std::vector<std::string> files;
    for (const auto& e : mvx::plat::list_directory(dir.path()))
        if (e.find(".mvx") != std::string::npos || e == "mvxigspt.dat") files.push_back(e);
    EXPECT_TRUE(files.empty());
}

TEST_F(IgesinRun, WithoutTheCfgPathListTheFlagFilesAreAbsent) {
    write_file(dir / "part.igs", no_entities(1));
    env.unset("CFGPATH");
    ASSERT_EQ(run({"part", "1", "", "", "Q"}), 0) << out();
    EXPECT_EQ(read_file(dir / "part.mvx"), kUnitRecord);
    write_file(dir / "cfg/e110.dat", "");
    env.set("CFGPATH", dir / "cfg");
    ASSERT_EQ(run({"part", "1", "", "", "Q"}), 0) << out();
    EXPECT_EQ(read_file(dir / "part.mvx"), kUnitRecord);
}

TEST_F(IgesinRun, AnOutputThatCannotBeMadeAtTheEndOfInputStopsTheRun) {
    write_file(dir / "part.igs", no_entities(1));
    mvx::plat::make_directory(dir / "part.mvx");
    EXPECT_EQ(run({"part", "1", ""}), 1) << out();
    EXPECT_NE(out().find("\"part.mvx\" - Text 86\nStop - Program terminated.\n"), std::string::npos) << out();
}

// A zone directory that is not there holds no job to take: the batch run
// says so and stops, the trigger used up as any batch run uses it.
TEST_F(IgesinBatch, AMissingZoneDirectoryStopsTheBatchRun) {
    const std::string missing = dir / "nozone";
    env.set("MVXZONE", missing);
    EXPECT_EQ(batch(), 1) << out();
    EXPECT_EQ(out(), "Stop - Program terminated.\n");
    EXPECT_EQ(read_file(dir / "err.txt"), "The work zone \"" + missing + "\" named by MVXZONE is not an existing directory.\n");
    EXPECT_FALSE(file_exists(dir / "int.tmp"));
    // An existing zone without jobs (no zone.inf) is the quiet end.
    env.set("MVXZONE", dir.path());
    EXPECT_EQ(batch(), 0) << out();
    EXPECT_EQ(out(), "");
    EXPECT_EQ(read_file(dir / "err.txt"), "");
    EXPECT_FALSE(file_exists(dir / "int.tmp"));
}

TEST_F(IgesinRun, AFailedDerivationOfTmpNamesMvxtmpdir) {
    mvx::plat::make_directory(dir / "zone");
    env.unset("MVXTMPDIR").unset("MVXCONF").set("MVXTMP", dir / "t").set("MVXZONE", dir / "zone");
    EXPECT_EQ(run({}), 255) << out();
    EXPECT_EQ(out(), "");
    EXPECT_EQ(read_file(dir / "err.txt"),
              "Undefined variable : '$MVXCONF'\nError reading '" + (dir / "home") +
                  "/client/mvxconf/workzone.num' file\n\n"
                  "TMP was being derived from the work zone's number because MVXTMPDIR is not set; setting "
                  "MVXTMPDIR to a directory avoids this.\n");
}

// igesin started as a process of its own with the fixture's environment;
// with HOLD, it waits once it has made the fresh file of a target of that
// name until a stop signal comes (the platform's test seam).
class IgesinInterrupted : public IgesinRun {
protected:
    int start(const std::string& hold, const std::string& input) {
        std::vector<std::string> environment;
        for (const char* name : {"TXTPATH", "MVXLANG", "MVXTMPDIR", "MVXHOME", "ENVPATH", "CFGPATH"})
            if (auto v = mvx::plat::env_get(name)) environment.push_back(std::string(name) + "=" + *v);
        if (!hold.empty()) environment.push_back("MVX_TEST_HOLD=" + hold);
        return mvx::testing::start_program({MVX_PROGRAM, {}, environment, dir.path(), input, dir / "out.txt"});
    }
    void answers(const std::vector<std::string>& lines) {
        std::string in;
        for (const auto& a : lines) in += a + "\n";
        write_file(dir / "answers.txt", in);
    }
};

// SIGINT or SIGTERM while a conversion writes its output and its report:
// exit 128 + the signal, the output and the report of the conversion
// before whole, no fresh file left.
TEST_F(IgesinInterrupted, AStopSignalKeepsTheOldOutputAndReport) {
    write_file(dir / "part.igs", point_and_line());
    answers({"part", "S", "", "", "Q"});
    for (int sig : {SIGINT, SIGTERM}) {
        write_file(dir / "part.mvx", "old output\r\n");
        write_file(dir / "mvxigspt.dat", " old report\r\n");
        const int pid = start("mvxigspt.dat", dir / "answers.txt");
        const bool held =
            mvx::testing::wait_until([&] { return !mvx::testing::fresh_files(dir.path(), "mvxigspt.dat").empty(); });
        mvx::testing::send_signal(pid, sig);
        EXPECT_EQ(mvx::testing::wait_program(pid), 128 + sig) << out();
        ASSERT_TRUE(held) << out();
        EXPECT_EQ(read_file(dir / "part.mvx"), "old output\r\n") << sig;
        EXPECT_EQ(read_file(dir / "mvxigspt.dat"), " old report\r\n") << sig;
        EXPECT_TRUE(mvx::testing::fresh_files(dir.path()).empty()) << sig;
    }
}

// A stop after the conversion has opened its report (the 3-D trimming
// curve file cannot be made and the input has ended) keeps the report of
// the conversion before, as it keeps the output.
TEST_F(IgesinInterrupted, AStopAfterTheReportIsOpenKeepsTheOldReport) {
    write_file(dir / "part.igs", point_and_line());
    write_file(dir / "part.mvx", "old output\r\n");
    write_file(dir / "mvxigspt.dat", " old report\r\n");
    mvx::plat::make_directory(dir / "domaine.dat");
    EXPECT_EQ(run({"part", "S*", "", "", "", "", "", "", "", "y", ""}), 1) << out();
    EXPECT_NE(out().find("\"domaine.dat\" - Text 86\nStop - Program terminated.\n"), std::string::npos) << out();
    EXPECT_EQ(read_file(dir / "part.mvx"), "old output\r\n");
    EXPECT_EQ(read_file(dir / "mvxigspt.dat"), " old report\r\n");
    EXPECT_TRUE(mvx::testing::fresh_files(dir.path()).empty());
}

// A stop signal while igesin waits for an answer on the console ends the
// wait at once: exit 130, nothing written.
TEST_F(IgesinInterrupted, AStopSignalEndsAWaitForAnAnswer) {
    write_file(dir / "part.igs", point_and_line());
    const std::string console = dir / "console";
    ASSERT_TRUE(mvx::testing::make_fifo(console));
    const int pid = start("", console);
    {
        // The first answer, then nothing more while the line stays open.
        std::ofstream typed(console);
        typed << "part\n" << std::flush;
        const bool asked = mvx::testing::wait_until([&] { return out().find(kMenu) != std::string::npos; });
        mvx::testing::send_signal(pid, SIGINT);
        EXPECT_EQ(mvx::testing::wait_program(pid), 128 + SIGINT) << out();
        ASSERT_TRUE(asked) << out();
    }
    EXPECT_FALSE(file_exists(dir / "part.mvx"));
    EXPECT_FALSE(file_exists(dir / "mvxigspt.dat"));
    EXPECT_TRUE(mvx::testing::fresh_files(dir.path()).empty());
}

}  // namespace
