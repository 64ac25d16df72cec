/*
 * Writes the files of a tool path into a work zone, loads them together and checks the fields, the
 * computation frame and the returned codes. A load takes the .par first and the .mul after it, so
 * a failure at the second leaves the new parameters in place, while the .niv and .per are
 * optional. The tests load several tool paths into one object on purpose, to show that levels and
 * entry points do not carry over. Saving runs the other way and is proved by loading the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/geometry.hpp"
#include "testutil/testutil.hpp"
#include "tpvars/filefns.hpp"
#include "tpvars/toolpath.hpp"
#include "tpvars/typedfile.hpp"
#include "parfixture.hpp"
#include "workzone/outildat.hpp"
#include "workzone/reperes.hpp"
#include "workzone/tests/wzfixture.hpp"

using namespace mvx::tpvars;
using mvx::testing::read_file;
using mvx::testing::write_file;

namespace {

// A frame file, or a .mul, of a translation: each row "1 0 0 tx" says
// x' = x + tx.
std::string translation(float tx, float ty, float tz) {
    auto n = [](float v) { return std::to_string(v); };
    // The second block is the inverse of the first, so its offsets have the opposite sign.
    return "1\r\n1 0 0 " + n(tx) + "\r\n0 1 0 " + n(ty) + "\r\n0 0 1 " + n(tz) + "\r\n0. 0. 0. 1.\r\n" + "1 0 0 " +
           n(-tx) + "\r\n0 1 0 " + n(-ty) + "\r\n0 0 1 " + n(-tz) + "\r\n0. 0. 0. 1.\r\n0 10\r\n0 5\r\n0 1\r\n";
}

// File names come from ToolpathFileName with the fixture's zone, the same function the naming test
// checks, so the tests write where a load will look.
class Loading : public mvx::testing::WorkZoneFixture {
protected:
    // A parameter file of tool path n: parameter k = value, texts by number.
    void write_par(int32_t n, const std::map<int, float>& values, const std::map<int, std::string>& texts = {}) {
        mvx::testing::write_parameter_file(ToolpathFileName(n, ".par", &zone), n, values, texts);
    }
    std::string file(int32_t n, const char* ext) { return ToolpathFileName(n, ext, &zone); }
    static void expect_point(const float* p, float x, float y, float z) {
        EXPECT_NEAR(p[0], x, 1e-4);
        EXPECT_NEAR(p[1], y, 1e-4);
        EXPECT_NEAR(p[2], z, 1e-4);
    }
};

}  // namespace

// 30012 becomes 12 followed by ".3", and 0 leaves the number out. A separator is added only where
// the zone has none, a final backslash turns into a slash, and an empty or null zone gives the
// bare file name.
TEST(ToolpathFileNames, ZoneSeparatorAndNumber) {
    const std::string a = "/w/z", b = "/w/z/", c = "/w/z\\", empty;
    struct {
        int32_t n;
        const char* ext;
        const std::string* zone;
        const char* expected;
    } cases[] = {
        {12, ".par", &a, "/w/z/outil12.par"}, {12, ".par", &b, "/w/z/outil12.par"},
        {12, ".par", &c, "/w/z/outil12.par"}, {30012, ".niv", nullptr, "outil12.3.niv"},
        {0, ".par", &a, "/w/z/outil.par"},     {5, ".per", &empty, "outil5.per"},
    };
    for (const auto& k : cases) EXPECT_EQ(ToolpathFileName(k.n, k.ext, k.zone), k.expected);
}

TEST(LimitFile, FourSegmentsOfTheWidenedBox) {
    mvx::testing::TempDir tmp;
    Box2 box;
    box.xmin = 0;
    box.xmax = 10;
    box.ymin = 0;
    box.ymax = 5;
    Transform identity;
    const std::string path = tmp / "outil1.lim";
    // The margin of 1 widens the box from 0..10 by 0..5 to -1..11 by -1..6. The four sides are
    // separate segments, each with its own head line and each starting where the one before ended,
    // so the outline closes.
    ASSERT_EQ(WriteLimitFile(box, identity, path, 1.0f), 0);
    auto p = [](const char* x, const char* y) {
        return std::string(x) + " " + y + "        0.00000\r\n";
    };
    const std::string head = "   2   0   1    0.0000 *\r\n";
    EXPECT_EQ(read_file(path), head + p("      -1.00000", "      -1.00000") + p("      11.00000", "      -1.00000") +
                                   head + p("      11.00000", "      -1.00000") + p("      11.00000", "       6.00000") +
                                   head + p("      11.00000", "       6.00000") + p("      -1.00000", "       6.00000") +
                                   head + p("      -1.00000", "       6.00000") + p("      -1.00000", "      -1.00000"));
}

TEST(RotationMatrix, TheZoneFilesFactorAndTheRowVectorForm) {
    Transform r;
    ToolpathRotationMatrix(0, 0, 90, r);
    // 90 x 0.01745511 is not quite a right angle: the cosine is no zero.
    EXPECT_NEAR(r.matrix[0], std::cos(90.0 * 0.01745511), 1e-6);
    EXPECT_NE(r.matrix[0], 0.0f);
    float p[3] = {1, 0, 0};
    // The point is transformed in place, and the x axis lands on minus y.
    mvx::transfpoint(p, r.matrix, p);
    EXPECT_NEAR(p[1], -1.0f, 1e-6);
    EXPECT_EQ(r.matrix[15], 1.0f);
    EXPECT_EQ(r.matrix[12], 0.0f);
}

TEST_F(Loading, AFullLoadSetsTheFieldsAndTheComputationFrame) {
    // This translation links the part's frame to the machine's; the entry points below are
    // converted with it.
    write_file(zone + "/transfo.dat", translation(10, 20, 30));
    // type 773, dzStep 2 (constant step), ball radius 4
    write_par(12, {{28, 773}, {19, 2}, {3, 4}, {39, 0}}, {{61, "first"}});
    write_file(file(12, ".mul"), translation(5, 0, 0));
    write_file(file(12, ".niv"), "10 5 1\r\n5 0 2\r\n");
    write_file(file(12, ".per"), "11 22 33\r\n10 20 30\r\n");
    Toolpath tp;
    // Starts with a text, so that the check below proves a successful load clears it.
    std::string failing = "x";
    ASSERT_EQ(tp.Load(12, zone, nullptr, &failing), 0);
    EXPECT_EQ(failing, "");
    EXPECT_EQ(tp.type, 773);
    EXPECT_EQ(tp.comment, "first");
    EXPECT_EQ(tp.cutter.radius.Value(), 4.0f);
    // The step of 2 in the parameters alone would give type 2, constant step. The presence of the
    // .niv overrides that with 3.
    EXPECT_EQ(tp.zStepType, 3);  // the levels are in force whatever the parameters say
    ASSERT_EQ(tp.varZSteps.Count(), 2);
    EXPECT_EQ(tp.varZSteps.items[1].step.Value(), 2.0f);
    // Entry points from the part's frame into the machine frame.
    ASSERT_EQ(tp.entryPts.Count(), 2);
    // The translation of transfo.dat is taken off: 11 - 10 = 1 for the first point and 30 - 30 = 0
    // for the second.
    EXPECT_NEAR(tp.entryPts.items[0].x, 1.0f, 1e-4);
    EXPECT_NEAR(tp.entryPts.items[1].z, 0.0f, 1e-4);
    EXPECT_EQ(tp.entryMode, 1);
    // Frame 3 is the tool path's frame: the base point (5, 0, 0) is its origin.
    EXPECT_EQ(tp.machZone.matrix[12], 5.0f);
    float p[3] = {5, 1, 0};
    // The point starts at x = 5, the origin of the frame, so it must come out at x = 0. With an
    // identity frame it would stay at 5.
    ASSERT_EQ(mvx::reppoint(1, p), 0);
    expect_point(p, 0, 1, 0);

    // Another tool path without its .niv: no levels of the first; without .mul:
    // the new parameters, the identity zone, frame 3 as it was.
    write_par(13, {{28, 201}, {19, 0}});
    // The same object is loaded again, so whatever the new files do not supply has to be reset by
    // the load itself.
    ASSERT_EQ(tp.Load(13, zone, nullptr, &failing), 7);
    EXPECT_EQ(failing, file(13, ".mul"));
    EXPECT_EQ(tp.type, 201);
    EXPECT_EQ(tp.zStepType, 1);
    EXPECT_EQ(tp.varZSteps.Count(), 0);
    EXPECT_EQ(tp.machZone.IsIdentity(), 1);
    float q[3] = {5, 1, 0};
    // Still 5 - 5 = 0: the failed load has not touched the frame that the first one set.
    ASSERT_EQ(mvx::reppoint(1, q), 0);
    expect_point(q, 0, 1, 0);
    write_file(file(13, ".mul"), translation(0, 0, 0));
    ASSERT_EQ(tp.Load(13, zone, nullptr, &failing), 0);
    EXPECT_EQ(tp.varZSteps.Count(), 0);
    EXPECT_EQ(tp.entryPts.Count(), 0);
    EXPECT_EQ(tp.zStepType, 1);

    // No .par: 7, the tool path unchanged; an unreadable .mul: 8.
    EXPECT_EQ(tp.Load(14, zone, nullptr, &failing), 7);
    EXPECT_EQ(failing, file(14, ".par"));
    EXPECT_EQ(tp.type, 201);
    write_par(15, {{28, 205}});
    // The file exists but holds no rows, which gives 8 where a missing one gives 7.
    write_file(file(15, ".mul"), "");
    EXPECT_EQ(tp.Load(15, zone, nullptr, nullptr), 8);
    EXPECT_EQ(tp.type, 205);
}

TEST_F(Loading, MachiningAngleAndTypeFixUps) {
    // Slot 51 = 1 comes back as step variant 2. The guide mode follows from what else is present:
    // 2 with a drive curve, 3 with an entry point file and 1 with neither.
    write_par(1, {{28, 305}, {51, 1}, {39, 90}}, {{64, "drive.crv"}});
    write_file(file(1, ".mul"), translation(0, 0, 0));
    Toolpath tp;
    ASSERT_EQ(tp.Load(1, zone, nullptr, nullptr), 0);
    EXPECT_EQ(tp.stepVar, 2);
    EXPECT_EQ(tp.guideMode, 2);
    // The zone matrix carries the rotation of the zone files' factor.
    Transform r;
    ToolpathRotationMatrix(0, 0, 90, r);
    // The .mul holds an identity matrix, so what is found here is the rotation of the machining
    // angle alone.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(tp.machZone.matrix[i], r.matrix[i]) << i;
    EXPECT_NEAR(tp.machZone.matrix[0], std::cos(90.0 * 0.01745511), 1e-6);

    write_par(2, {{28, 305}, {51, 1}});
    write_file(file(2, ".mul"), translation(0, 0, 0));
    write_file(file(2, ".per"), "1 2 3\r\n");
    ASSERT_EQ(tp.Load(2, zone, nullptr, nullptr), 0);
    EXPECT_EQ(tp.guideMode, 3);
    // The reload without the .per must work the mode out afresh, not keep the 3 of the load
    // before.
    mvx::tpvars::FileDelete(file(2, ".per"));
    ASSERT_EQ(tp.Load(2, zone, nullptr, nullptr), 0);
    EXPECT_EQ(tp.guideMode, 1);
    write_par(3, {{28, 773}});
    write_file(file(3, ".mul"), translation(0, 0, 0));
    ASSERT_EQ(tp.Load(3, zone, nullptr, nullptr), 0);
    // Type 773 without entry points gets mode 2; with points, as in the full load above, it is 1.
    EXPECT_EQ(tp.entryMode, 2);
}

TEST_F(Loading, ZoneTraceOnStandardOutput) {
    write_par(4, {{28, 201}, {39, 0}});
    write_file(file(4, ".mul"), translation(0, 0, 0));
    env.set("MVXMENU_MZDEBUG", "1");
    const std::string z = zone;
    // The trace goes to standard output, so the load runs in a child process whose output can be
    // collected.
    auto r = mvx::testing::run_in_child([z] {
        Toolpath tp;
        tp.Load(4, z, nullptr, nullptr);
    });
    EXPECT_EQ(r.exit_code, 0);
    // Searching backwards from position 0 matches only at the start, so this checks how the trace
    // begins and leaves the rest free.
    EXPECT_EQ(r.out.rfind("Load 4 - mzone:\n0\n1.000000 0.000000 0.000000 0.000000\n", 0), 0u) << r.out;
}

TEST_F(Loading, SavingWritesTheFilesAndALoadReadsThemBack) {
    const std::string out = tmp.path() + "/out";
    mvx::plat::make_directory(out);
    // Stale files are put there first, so the checks below show that they are replaced and not
    // merely present.
    write_file(out + "/outil7.lim", "old");
    write_file(out + "/outil7.cur", "old");
    write_file(zone + "/drive.crv", "curve");

    Toolpath tp;
    tp.type = 308;
    // The default is 90, and a load would turn the zone matrix by that angle.
    tp.mAngle.Assign(0.0f);
    tp.comment = "saved";
    tp.drvCrv.text = zone + "/drive.crv";
    tp.machZone.xmax = 10;
    tp.machZone.ymax = 5;
    tp.zStepType = 3;
    tp.varZSteps.items.resize(1);
    tp.varZSteps.items[0].top.Assign(3.0f);
    tp.entryPts.items.resize(1);
    tp.entryPts.items[0].x = 1.0f;
    tp.startPt = 4;
    tp.mPat = 1;  // not kept: written as 0, read back as 1
    std::string failing = "x";
    ASSERT_EQ(tp.mCao_to_Usi(7, out, nullptr, 1, 1.0f, nullptr, &failing), 0);
    EXPECT_EQ(failing, "");
    for (const char* ext : {".par", ".mul", ".lim", ".niv", ".per", ".cur"})
        EXPECT_EQ(NotAFile(out + "/outil7" + ext), 0) << ext;
    EXPECT_NE(NotAFile(out + "/outil7.c2"), 0);
    // The drive curve is copied next to the other files under the tool path's own name.
    EXPECT_EQ(read_file(out + "/outil7.cur"), "curve");
    EXPECT_EQ(read_file(out + "/outil7.lim").substr(0, 26), "   2   0   1    0.0000 *\r\n");

    Toolpath back;
    ASSERT_EQ(back.Load(7, out, nullptr, &failing), 0);
    EXPECT_EQ(back.type, 308);
    EXPECT_EQ(back.comment, "saved");
    EXPECT_EQ(back.startPt, 4);
    EXPECT_EQ(back.mPat, 1);
    EXPECT_EQ(back.zStepType, 3);
    EXPECT_EQ(back.varZSteps.Count(), 1);
    ASSERT_EQ(back.entryPts.Count(), 1);
    EXPECT_NEAR(back.entryPts.items[0].x, 1.0f, 1e-4);
    EXPECT_EQ(back.machZone.xmax, 10.0f);
    // The curve lies outside the directory saved to, so its full path is kept in the parameter
    // file.
    EXPECT_EQ(back.drvCrv.text, zone + "/drive.crv");

    // Nothing to write: the files go.
    back.zStepType = 1;
    back.entryPts.Clear();
    back.drvCrv.text.clear();
    back.type = 201;
    ASSERT_EQ(back.mCao_to_Usi(7, out, nullptr, 0, 0.0f, nullptr, &failing), 0);
    // These have to disappear, not just stay unwritten: a leftover .niv would put its levels back
    // in force at the next load.
    for (const char* ext : {".lim", ".niv", ".per", ".cur"}) EXPECT_NE(NotAFile(out + "/outil7" + ext), 0) << ext;

    // A zone that cannot be written: the .par fails first.
    const std::string nowhere = tmp.path() + "/none";
    // The directory does not exist. The failing path names the first file tried, since the save
    // ends there.
    EXPECT_EQ(back.mCao_to_Usi(7, nowhere, nullptr, 1, 1.0f, nullptr, &failing), 9);
    EXPECT_EQ(failing, nowhere + "/outil7.par");
}
