// The section-curve tracker run as a process on a $TMP of its own.
#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"

using mvx::testing::file_exists;
using mvx::testing::hex;
using mvx::testing::read_file;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace {

struct P {
    float x, y, z;
};

std::string le32(uint32_t u) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return s;
}
std::string real(float v) { return le32(std::bit_cast<uint32_t>(v)); }
std::string int32(int32_t v) { return le32(static_cast<uint32_t>(v)); }
std::string point_record(const P& p) { return "\x0C" + real(p.x) + real(p.y) + real(p.z) + "\x0C"; }
std::string section_file(const std::vector<std::vector<P>>& sections) {
    std::string r = "\x4B" + std::string("\x08\0\0\0\0\0\0\0\0\x08", 10);
    for (const auto& s : sections) {
        for (const P& p : s) r += point_record(p);
        r += point_record({99999, 99999, 99999});
    }
    return r + "\x82";
}

// A typed direct file as the record files write it: the 160-byte header,
// the descriptor, the empty user block, the records.
std::string direct_file(const std::string& descriptor, int32_t count, const std::string& records) {
    const int32_t data = 160 + static_cast<int32_t>(descriptor.size());
    std::string h = "MLVX" + int32(-1) + int32(data + 128 + static_cast<int32_t>(records.size())) + int32(data) +
                    int32(count) + int32(0) + std::string(128, '\0') + std::string("\x01\x01\x00\x01\0\0\0\0", 8);
    return h + descriptor + std::string(128, '\0') + records;
}

// A framed file of records of reals.
std::string framed(const std::vector<std::vector<float>>& recs) {
    std::string r = "\x4B";
    for (const auto& v : recs) {
        std::string data;
        for (float f : v) data += real(f);
        r += static_cast<char>(data.size()) + data + static_cast<char>(data.size());
    }
    return r + "\x82";
}

class CurvetrackRun : public ::testing::Test {
public:
    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    // Runs the program in $TMP with an environment of its own.
    Result run(const std::string& args = "") {
        std::string cmd = "cd '" + tmp.path() + "' && /usr/bin/env -i MVXTMPDIR='" + tmp.path() + "' '" +
                          MVX_PROGRAM + "' " + args + " > '" + (logs / "out") + "' 2> '" + (logs / "err") + "'";
        int status = mvx::plat::run_command(cmd);
        return {status, read_file(logs / "out"), read_file(logs / "err")};
    }
    void put(const std::string& name, const std::string& content) { write_file(tmp / name, content); }
    std::string get(const std::string& name) { return read_file(tmp / name); }
    void remove(const std::string& name) { mvx::plat::remove_file(tmp / name); }

    void standard_input() {
        put("opt01", "0.5\r\n");
        put("diff1.sav", section_file({{{10, 0, 0}, {10, 25, 5}}, {{20, 0, 1}, {20, 5, 1}}}));
        put("diff2.sav", section_file({{{0, 12, 0}, {30, 12, 3}}}));
    }

    TempDir tmp;
    TempDir logs;
};

TEST_F(CurvetrackRun, CutsBothDirections) {
    standard_input();
    Result r = run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("DX,DY:  10.00000 25.00000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("NX NY  0 0 20\n"), std::string::npos);
    EXPECT_NE(r.out.find("CUT X\nCUT Y\n"), std::string::npos);

    EXPECT_EQ(get("decoupe.dat"), " 0.5000000 20\r\n");
    // Cell side 10, origin (0, 2): the first X section crosses y = 12 and
    // y = 22; z is interpolated along it.
    const float slope = 5.0f / 25.0f;
    std::string rec = real(10) + real(0) + real(0) + real(10) + real(12) + real(12.0f * slope) + real(10) +
                      real(22) + real(22.0f * slope) + real(10) + real(25) + real(5) + real(20) + real(0) + real(1) +
                      real(20) + real(5) + real(1);
    EXPECT_EQ(hex(get("recx.res")), hex(direct_file(std::string("003R \0", 6), 6, rec)));
    std::string base;
    for (int32_t v : {1, 2, 2, 1, 1, 2, 3, 2, 2, 0, 3, 4, 2, 3, 2, 5, 6, 3, 1, 3}) base += int32(v);
    EXPECT_EQ(hex(get("basex.res")), hex(direct_file(std::string("005I \0", 6), 4, base)));
    // The index lines were read back into the cell index and removed.
    EXPECT_FALSE(file_exists(tmp / "indicex.res"));
    EXPECT_FALSE(file_exists(tmp / "indicey.res"));
    EXPECT_NE(r.out.find("CUT Y\n"), std::string::npos);
    EXPECT_NE(r.out.find(" CELL X\nNB :  1 3\n CELL Y\nNB :  2 3\n"), std::string::npos) << r.out;
    // Grid 3 x 2: the first X section reaches cells (2, 1), (2, 2) and
    // (2, 3), the last beyond the grid; the second (3, 1); the Y section
    // (1, 2) to (3, 2).
    std::string ints;
    for (int32_t v : {1, 2, 4}) ints += int32(v);
    EXPECT_EQ(hex(get("bcarx.rec")), hex(direct_file(std::string("001I \0", 6), 3, ints)));
    ints.clear();
    for (int32_t v : {1, 2, 3}) ints += int32(v);
    EXPECT_EQ(hex(get("bcary.rec")), hex(direct_file(std::string("001I \0", 6), 3, ints)));
    ints.clear();
    for (int32_t v : {1, 1, 2, 2, 3, 3}) ints += int32(v);
    EXPECT_EQ(hex(get("carreaux.rec")), hex(direct_file(std::string("002I \0", 6), 3, ints)));
    EXPECT_EQ(hex(get("carreauy.rec")), hex(direct_file(std::string("002I \0", 6), 3, ints)));
    std::vector<std::vector<float>> grid{{2, 0}};
    const float E = 99999.0f;
    for (float x : {0.0f, 10.0f, 20.0f, 30.0f}) {
        grid.push_back({x, 2, 0});
        grid.push_back({x, 22, 0});
        grid.push_back({E, E, E});
    }
    for (float y : {2.0f, 12.0f, 22.0f}) {
        grid.push_back({0, y, 0});
        grid.push_back({30, y, 0});
        grid.push_back({E, E, E});
    }
    EXPECT_EQ(hex(get("grille.res")), hex(framed(grid)));
    EXPECT_EQ(get("matrice.dat"), " 0.000000E+00 2.000000 3 2 3 3\r\n");
    EXPECT_EQ(get("indice.dat"), " 1\r\n");
    // No curve: the section ends lie apart.
    EXPECT_EQ(hex(get("c0")), hex(framed({{0, 0, 0}, {E, E, E}})));
    EXPECT_EQ(hex(get("residu.tmp")), hex(framed({{2, 0}})));
    EXPECT_FALSE(file_exists(tmp / "carx1.res"));
    EXPECT_FALSE(file_exists(tmp / "erreur.tmp"));
}

TEST_F(CurvetrackRun, TheCellDumpWithDebugLines) {
    standard_input();
    put("dbug.dat", "");
    Result r = run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("INIT CARREAU i j n:  2 1 1\nINIT CARREAU i j n:  2 2 2\nINIT CARREAU i j n:  3 1 3\n"),
              std::string::npos)
        << r.out;
    const float E = 99999.0f;
    // Cell 1 of the X sections: the first piece of the first section.
    EXPECT_EQ(hex(get("carx1.res")), hex(framed({{2, 0}, {10, 0, 0}, {10, 12, 12.0f * 0.2f}, {E, E, E}})));
    EXPECT_EQ(hex(get("carx3.res")), hex(framed({{2, 0}, {20, 0, 1}, {20, 5, 1}, {E, E, E}})));
    EXPECT_TRUE(file_exists(tmp / "cary3.res"));
    EXPECT_FALSE(file_exists(tmp / "carx4.res"));
    EXPECT_FALSE(file_exists(tmp / "cary4.res"));
}

TEST_F(CurvetrackRun, AGridOverTheCellMatrixIsErrorHundredBeforeTracking) {
    standard_input();
    // A Y section far beyond the X sections, cells of side 0.5.
    put("diff2.sav", section_file({{{0, 12, 0}, {30, 12, 3}}, {{0, 3000, 0}, {30, 3000, 3}}}));
    Result r = run("1 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("procedure init_matrice variable matcar"), std::string::npos) << r.out;
    EXPECT_TRUE(file_exists(tmp / "erreur.tmp"));
    EXPECT_FALSE(file_exists(tmp / "c0"));
    EXPECT_FALSE(file_exists(tmp / "grille.res"));
    EXPECT_FALSE(file_exists(tmp / "indice.dat"));
}

TEST_F(CurvetrackRun, CommandWords) {
    struct Case {
        const char* args;
        const char* decoupe;
        const char* indice;
        const char* curves;
    };
    const Case cases[] = {
        {"", " 0.5000000 20\r\n", " 1\r\n", "c0"},
        {"3", " 0.5000000 20\r\n", " 3\r\n", "c2"},
        {"3 25", " 0.5000000 25\r\n", " 3\r\n", "c2"},
        {"3 25 7", " 0.5000000 20\r\n", " 3\r\n", "c2"},  // three words: the factor is derived
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        remove("c0");
        remove("c2");
        standard_input();
        Result r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(get("decoupe.dat"), c.decoupe);
        EXPECT_EQ(get("indice.dat"), c.indice);
        EXPECT_TRUE(file_exists(tmp / c.curves));
        EXPECT_EQ(r.out.find("DX,DY") == std::string::npos, std::string(c.args) == "3 25");
        EXPECT_FALSE(file_exists(tmp / "erreur.tmp"));
    }
}

TEST_F(CurvetrackRun, BadInputStopsNamingItWithNothingWritten) {
    struct Case {
        const char* what;
        const char* args;
        void (*spoil)(CurvetrackRun&);
        std::string named;
    };
    const Case cases[] = {
        {"no diff1.sav", "", [](CurvetrackRun& t) { t.remove("diff1.sav"); }, "/diff1.sav: file not found"},
        {"damaged diff2.sav", "",
         [](CurvetrackRun& t) {
             std::string d = t.get("diff2.sav");
             d[d.size() - 2] = 0x07;
             t.put("diff2.sav", d);
         },
         "/diff2.sav: damaged"},
        {"no opt01", "", [](CurvetrackRun& t) { t.remove("opt01"); }, "/opt01: file not found"},
        {"r = 0", "", [](CurvetrackRun& t) { t.put("opt01", "0\r\n"); }, "/opt01 must be above 0"},
        {"level word x", "x", [](CurvetrackRun&) {}, "word 1 \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {"decoupe.dat", "recx.res", "recy.res", "basex.res", "basey.res", "indicex.res"})
            remove(f);
        standard_input();
        c.spoil(*this);
        Result r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("Stop - Program terminated."), std::string::npos);
        for (const char* f : {"decoupe.dat", "recx.res", "basex.res", "indicex.res", "erreur.tmp", "c0", "grille.res",
                              "matrice.dat", "indice.dat"})
            EXPECT_FALSE(file_exists(tmp / f)) << f;
    }
}

// A section file whose writer never closed it (no end byte after its last
// whole record) may hold any part of the data: the run stops naming it,
// as for a file cut inside a record.
TEST_F(CurvetrackRun, ASectionFileNeverClosedStopsNamingIt) {
    for (const char* name : {"diff1.sav", "diff2.sav"}) {
        SCOPED_TRACE(name);
        for (const char* f : {"decoupe.dat", "recx.res", "basex.res", "indicex.res", "c0"}) remove(f);
        standard_input();
        std::string d = get(name);
        d.pop_back();
        put(name, d);
        Result r = run();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("/" + std::string(name) + ": damaged"), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("Stop - Program terminated."), std::string::npos) << r.out;
        for (const char* f : {"decoupe.dat", "recx.res", "basex.res", "indicex.res", "c0", "grille.res", "indice.dat"})
            EXPECT_FALSE(file_exists(tmp / f)) << f;
    }
}

// Section files that hold their header and no section give nothing to
// grid or track: the run stops naming both, whatever the command words.
TEST_F(CurvetrackRun, SectionFilesWithoutASectionStopNamingThem) {
    for (const char* args : {"", "1 25"}) {
        SCOPED_TRACE(args);
        for (const char* f : {"decoupe.dat", "recx.res", "basex.res", "indicex.res", "c0"}) remove(f);
        put("opt01", "1\r\n");
        put("diff1.sav", section_file({}));
        put("diff2.sav", section_file({}));
        Result r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("/diff1.sav, " + tmp.path() + "/diff2.sav: no section"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("DX,DY"), std::string::npos) << r.out;
        for (const char* f : {"decoupe.dat", "recx.res", "basex.res", "indicex.res", "c0", "grille.res", "indice.dat"})
            EXPECT_FALSE(file_exists(tmp / f)) << f;
    }
}

// X sections from a rising boundary up to y = 3, Y sections from x = -1 to
// the boundary: the boundary is one curve through the ends of both
// directions, the tops of the X sections another.
TEST_F(CurvetrackRun, TracksCurvesThroughBothDirections) {
    put("opt01", "1\r\n");
    std::vector<std::vector<P>> x, y;
    for (float v : {0.0f, 1.0f, 2.0f, 3.0f}) x.push_back({{v, v * 0.5f, 0}, {v, 3, 0}});
    for (float v : {0.25f, 0.75f, 1.25f}) y.push_back({{-1, v, 0}, {2 * v, v, 0}});
    put("diff1.sav", section_file(x));
    put("diff2.sav", section_file(y));
    Result r = run("2");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("CUT Y\n NIV:    1     X1 X2 Y1 Y2 Z       3      3      2      2      0\n"),
              std::string::npos)
        << r.out;
    const float E = 99999.0f;
    // The tracked curves, chained: the boundary (taken reversed, its
    // attribute being -1) goes on through the two Y-section curves, the
    // second of which repeats the end it was reached at; the tops stay
    // alone. Neither chain closes.
    EXPECT_EQ(hex(get("c1")), hex(framed({{0, 0, 0},
                                          {E, E, E},
                                          {3, 1.5f, 0}, {0, 0, 0}, {-1, 0.25f, 0}, {-1, 1.25f, 0}, {-1, 0.25f, 0},
                                          {E, E, 1},
                                          {0, 3, 0}, {3, 3, 0}, {E, E, 1}})));
    EXPECT_EQ(hex(get("residu.tmp")),
              hex(framed({{2, 0}, {0, 0, 0}, {3, 1.5f, 0}, {0, 3, 0}, {3, 3, 0}, {-1, 0.25f, 0}})));
    EXPECT_FALSE(file_exists(tmp / "erreur.tmp"));
    EXPECT_FALSE(file_exists(tmp / "c0"));
}

TEST_F(CurvetrackRun, MarkerOfAnEarlierRunRefusesTracking) {
    standard_input();
    put("erreur.tmp", "@(#)zclip 1.0\r\n");
    Result r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("A previous error has been detected. Previous program was:\n - @(#)zclip 1.0"),
              std::string::npos)
        << r.out;
    // The cutting ran before the check; tracking wrote nothing.
    EXPECT_TRUE(file_exists(tmp / "decoupe.dat"));
    EXPECT_TRUE(file_exists(tmp / "recx.res"));
    EXPECT_FALSE(file_exists(tmp / "c0"));
    EXPECT_FALSE(file_exists(tmp / "residu.tmp"));
    EXPECT_EQ(get("erreur.tmp"), "@(#)zclip 1.0\r\n");
}

// Without MVXTMPDIR the run derives TMP from the work zone's number; when
// that cannot be done the stop's message is followed by the setting that
// avoids it, and a derivation that works says nothing.
TEST_F(CurvetrackRun, AFailedDerivationOfTmpNamesMvxtmpdir) {
    const std::string hint =
        "TMP was being derived from the work zone's number because MVXTMPDIR is not set; setting MVXTMPDIR to a "
        "directory avoids this.\n";
    mvx::plat::make_directory(logs / "home");
    mvx::plat::make_directory(logs / "home/config");
    mvx::plat::make_directory(logs / "zone");
    write_file(logs / "home/config/environ.cfg", "");
    auto run_deriving = [&](const std::string& vars) {
        const int status = mvx::plat::run_command("cd '" + tmp.path() + "' && /usr/bin/env -i " + vars + " '" +
                                                  MVX_PROGRAM + "' > '" + (logs / "out") + "' 2> '" + (logs / "err") + "'");
        return Result{status, read_file(logs / "out"), read_file(logs / "err")};
    };
    Result r = run_deriving("");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "The environment variable 'MVXHOME' is not defined\n\n" + hint);

    const std::string zone_vars = "MVXHOME='" + (logs / "home") + "' ENVPATH='" + (logs / "home/config") +
                                  "' MVXZONE='" + (logs / "zone") + "' MVXTMP='" + (logs / "t") + "'";
    r = run_deriving(zone_vars);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Undefined variable : '$MVXCONF'\nError reading '" + (logs / "home") +
                         "/client/mvxconf/workzone.num' file\n\n" + hint);

    // The zone's number names $TMP, the test's directory through a link.
    write_file(logs / "zone/workzone.num", "0000002b\r\n");
    mvx::plat::make_directory(logs / "t");
    ASSERT_EQ(mvx::plat::run_command("ln -s '" + tmp.path() + "' '" + (logs / "t/0000002b") + "'"), 0);
    standard_input();
    r = run_deriving(zone_vars);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(file_exists(tmp / "decoupe.dat"));
}

// SIGINT or SIGTERM while the curves are being tracked into the curve
// file: the run ends as a stop in its guarded stage does (exit 128 + the
// signal, the run marker left), the curve file and the residue of the run
// before whole, no fresh file left.
TEST_F(CurvetrackRun, AStopSignalWhileTrackingKeepsTheOldFiles) {
    for (int sig : {SIGINT, SIGTERM}) {
        standard_input();
        put("c0", "old curves");
        put("residu.tmp", "old residue");
        remove("erreur.tmp");
        const int pid = mvx::testing::start_program(
            {MVX_PROGRAM, {}, {"MVXTMPDIR=" + tmp.path(), "MVX_TEST_HOLD=c0"}, tmp.path(), "", logs / "out"});
        const bool held =
            mvx::testing::wait_until([&] { return !mvx::testing::fresh_files(tmp.path(), "c0").empty(); });
        mvx::testing::send_signal(pid, sig);
        EXPECT_EQ(mvx::testing::wait_program(pid), 128 + sig) << read_file(logs / "out");
        ASSERT_TRUE(held) << read_file(logs / "out");
        EXPECT_EQ(get("c0"), "old curves") << sig;
        EXPECT_EQ(get("residu.tmp"), "old residue") << sig;
        EXPECT_TRUE(mvx::testing::fresh_files(tmp.path()).empty()) << sig;
        EXPECT_TRUE(file_exists(tmp / "erreur.tmp")) << sig;
    }
}

}  // namespace
