/*
 * Covers the tool path record, its mapping to and from the numbered parameter table, and the files
 * that carry it. The mapping tests write a tool path into a table, look at single slots and read
 * the table into a fresh tool path, because many fields are coded on the way and some do not come
 * back as saved. The file tests then go through the typed files, whose state of new, clean or
 * modified decides whether a save writes. They share the rule that a failed read or write leaves
 * the previous tool path or file as it was.
 */
#include "tpvars/toolpath.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"
#include "tpvars/filefns.hpp"
#include "tpvars/odptabs.hpp"
#include "tpvars/typedfile.hpp"
#include "workzone/outildat.hpp"
#include "workzone/tests/wzfixture.hpp"

using namespace mvx::tpvars;
using mvx::testing::read_file;
using mvx::testing::write_file;

namespace {

// The table is indexed by the parameter number itself. The raw arrays given to the work zone's
// writer hold parameter k at k - 1, so type is slot 28 here and p[27] there.
float slot(const ParameterTable& t, int k) { return t.reals[static_cast<size_t>(k)]; }
std::string text(const ParameterTable& t, int k) { return t.texts[static_cast<size_t>(k)].value_or("<none>"); }

// The tool path's table, written.
ParameterTable written(Toolpath& tp, const std::string* dir = nullptr) {
    // A new table for each call, so a slot cannot show a value from an earlier mapping.
    ParameterTable t;
    EXPECT_EQ(MapParameters(t, kToolpathToTable, tp, nullptr, dir, nullptr), 0);
    return t;
}

Toolpath read_back(ParameterTable& t) {
    // Starts from the defaults, so a field that comes back with another value must have got it
    // from the table.
    Toolpath tp;
    EXPECT_EQ(MapParameters(t, kTableToToolpath, tp, nullptr, nullptr, nullptr), 0);
    return tp;
}

}  // namespace

TEST(ToolpathDefaults, NewInchesAndFill) {
    Toolpath tp;
    EXPECT_EQ(tp.type, 0);
    EXPECT_EQ(tp.cutter.radius.Value(), 3.0f);
    EXPECT_EQ(tp.cutter.Shape(), 2);
    EXPECT_EQ(tp.mDir, 2);
    EXPECT_EQ(tp.mAngle.Value(), 90.0f);
    EXPECT_EQ(tp.autoFlags, 38);
    EXPECT_EQ(tp.zStepType, 1);
    EXPECT_EQ(tp.entryPts.Count(), 0);
    EXPECT_EQ(tp.machZone.viewFlag, 1);
    EXPECT_EQ(tp.machZone.zStop, 1);
    EXPECT_EQ(tp.frRapid.Value(), 8000.0f);

    EXPECT_EQ(tp.Reset(205, nullptr, 2, 0.0f, ""), 1);
    EXPECT_EQ(tp.type, 205);
    // Inch figures are still held in millimetres: 6.35 is a quarter of 25.4 and the tolerance
    // 0.0508 is two thousandths of it. The corner radius is equal to the radius, which keeps the
    // cutter a ball.
    EXPECT_EQ(tp.cutter.radius.Value(), 6.35f);
    EXPECT_EQ(tp.cutter.cornerRadius.Value(), 6.35f);
    EXPECT_EQ(tp.tol.Value(), 0.0508f);
    EXPECT_EQ(tp.frRapid.Value(), 100.0f);
    EXPECT_EQ(tp.spindle.Value(), 1200.0f);
    EXPECT_EQ(tp.par71.Value(), 25.4f);
    EXPECT_EQ(tp.maxSlope.Value(), 5.0f);  // no inch figure

    // Set beforehand, so that the next reset has something to clear.
    tp.forced[3] = {7, 1.0f};
    tp.entryPts.items.resize(2);
    // A nonzero fill goes into the real fields and the given text into the text fields, while the
    // coded choices checked below, such as mDir and zStepType, become 0.
    EXPECT_EQ(tp.Reset(2000, nullptr, 1, 99999.0f, "**"), 1);
    EXPECT_EQ(tp.comment, "**");
    EXPECT_EQ(tp.drvCrv.text, "**");
    EXPECT_EQ(tp.machZone.boundaryCurve.text, "**");
    for (float v : {tp.frCut.Value(), tp.tol.Value(), tp.mAngle.Value(), tp.par100, tp.liRamp.Value(),
                    tp.machZone.xmin, tp.machZone.zmax, tp.cutter.radius.Value()})
        EXPECT_EQ(v, 99999.0f);
    EXPECT_EQ(tp.cppNum, 99999);
    // This field takes 99 where cppNum takes 99999.
    EXPECT_EQ(tp.stkTrim, 99);
    EXPECT_EQ(tp.autoFlags, 38);
    EXPECT_EQ(tp.mDir, 0);
    EXPECT_EQ(tp.zStepType, 0);
    EXPECT_EQ(tp.machZone.viewFlag, 0);
    // A count of -1 differs from the 0 of an empty list, so Count must not be taken as a number of
    // items after such a reset.
    EXPECT_EQ(tp.entryPts.Count(), -1);
    EXPECT_EQ(tp.forced[3].slot, 0);
}

TEST(ToolpathTypes, SetTypeAndFieldResolution) {
    Toolpath tp;
    // Each pair is the type asked for and the type set. The round number of a group is replaced by
    // a member of it, 500 by 502 and 700 by 710 for example, while a specific type and 0 stay as
    // they are.
    const int32_t types[][2] = {{200, 201}, {300, 301}, {400, 401}, {500, 502}, {502, 502},
                                {600, 601}, {700, 710}, {0, 0},     {205, 205}};
    for (const auto& t : types) {
        EXPECT_EQ(tp.SetType(t[0]), t[1]);
        EXPECT_EQ(tp.type, t[1]);
    }
    using F = ToolpathField;
    // The answer depends on type and field together: tol gives 1.0 for type 203 but 0.001 for 201,
    // and liRamp 0.001 for 770 but 0.2 for 201. A resolution of 0, as for maxCut, is a different
    // answer from kNoResolution.
    struct {
        int32_t type;
        F field;
        float scale;
        float expected;
    } cases[] = {
        {201, F::cutterRadius, 2.0f, 0.01f}, {720, F::cutterRadius, 2.0f, 0.1f}, {201, F::maxSlope, 2.0f, 0.001f},
        {201, F::approach, 2.0f, 1.5f},      {203, F::tol, 1.0f, 1.0f},           {201, F::tol, 1.0f, 0.001f},
        {204, F::dzStep, 1.0f, 0.1f},        {201, F::dzStep, 1.0f, 0.0f},        {770, F::liRamp, 2.0f, 0.001f},
        {201, F::liRamp, 2.0f, 0.2f},        {201, F::par79, 1.0f, kNoResolution}, {201, F::maxCut, 1.0f, 0.0f},
        {201, F::stock, 1.0f, kNoResolution}, {201, F::par100, 1.0f, kNoResolution},
    };
    for (const auto& c : cases) {
        tp.type = c.type;
        EXPECT_FLOAT_EQ(tp.FieldResolution(c.field, 7, c.scale), c.expected) << c.type;
    }
    // The type is still 201 from the last row, where par79 had no resolution; setting par78 to 4
    // gives it one.
    tp.par78 = 4;
    EXPECT_FLOAT_EQ(tp.FieldResolution(F::par79, 1, 1.0f), 0.001f);
    EXPECT_EQ(tp.FieldMaximum(F::liRamp, 1, 1.0f), 90.0f);
    EXPECT_EQ(tp.FieldMaximum(F::par113, 1, 1.0f), 90.0f);
    EXPECT_EQ(tp.FieldMaximum(F::tol, 1, 1.0f), 99999.0f);
    // Also relies on the type 201 left by the loop; 208 is then set to get the other answer.
    EXPECT_EQ(tp.HasStockModel(), 0);
    tp.type = 208;
    EXPECT_EQ(tp.HasStockModel(), 1);
    EXPECT_FLOAT_EQ(tp.StockAllowance().Value(), 0.1f);
}

// Each row: a field value, the slot value written, and what reading that
// table gives back (not always the value saved).
TEST(ParameterMapping, CodedSlotsBothWays) {
    // One case of the coding, run in both directions. A row checks a single slot, although the
    // field it sets may affect others too.
    struct Row {
        const char* what;
        // Changes only the fields named, on top of the defaults. The row "pocket width below"
        // depends on that: it needs the default cutter radius of 3.
        std::function<void(Toolpath&)> set;
        int slot;
        // Compared exactly, which works because the values are whole numbers or halves that a
        // float holds without rounding.
        float file;
        // A test on the tool path read back, not a comparison with the one saved, since the coding
        // loses some choices: step type 3 is written as 0 and read as 1, and start point 7 comes
        // back as 0.
        std::function<bool(const Toolpath&)> back;
    };
    // Some slots are computed. Slot 4 is 5 - 5 = 0 for the ball cutter and 5 - 0 = 5 for the flat
    // one. Slot 58 is the pocket width less the cutter diameter and the stock on both sides, 20 -
    // 2 x (5 + 1) = 8, and 0 where the width is too small. Slot 47 carries two fields: 99 stands
    // for lead-in 3 with step type 2, and 3 for the same lead-in with step type 1. The z stop is
    // spread over slots 17 and 52.
    const std::vector<Row> rows = {
        {"ball cutter", [](Toolpath& t) { t.cutter.radius.Assign(5.0f); t.cutter.cornerRadius.Assign(5.0f); }, 4, 0.0f,
         [](const Toolpath& t) { return t.cutter.radius.Value() == 5.0f && t.cutter.cornerRadius.Value() == 5.0f; }},
        {"flat cutter", [](Toolpath& t) { t.cutter.radius.Assign(5.0f); t.cutter.cornerRadius.Assign(0.0f); }, 4, 5.0f,
         [](const Toolpath& t) { return t.cutter.radius.Value() == 5.0f && t.cutter.cornerRadius.Value() == 0.0f; }},
        {"second cutter", [](Toolpath& t) { t.refCutter.radius.Assign(4.0f); t.refCutter.cornerRadius.Assign(1.0f); }, 6,
         4.0f, [](const Toolpath& t) { return t.refCutter.radius.Value() == 4.0f; }},
        {"mDir 1", [](Toolpath& t) { t.mDir = 1; }, 8, 1.0f, [](const Toolpath& t) { return t.mDir == 1; }},
        {"mDir 2", [](Toolpath& t) { t.mDir = 2; }, 8, 0.0f, [](const Toolpath& t) { return t.mDir == 2; }},
        {"mDir special type", [](Toolpath& t) { t.mDir = 1; t.type = 305; }, 8, 0.0f,
         [](const Toolpath& t) { return t.mDir == 2; }},
        {"maxCut 0", [](Toolpath& t) { t.maxCut.Assign(0.0f); }, 12, 100.0f,
         [](const Toolpath& t) { return t.maxCut.Value() == 0.0f; }},
        {"maxCut 7", [](Toolpath& t) { t.maxCut.Assign(7.0f); }, 12, 7.0f,
         [](const Toolpath& t) { return t.maxCut.Value() == 7.0f; }},
        {"z stop 1", [](Toolpath& t) { t.machZone.zStop = 1; t.machZone.zmin = 4.0f; }, 17, -99999.0f,
         [](const Toolpath& t) { return t.machZone.zStop == 1; }},
        {"z stop 3", [](Toolpath& t) { t.machZone.zStop = 3; t.machZone.zmin = 4.0f; }, 52, 2.0f,
         [](const Toolpath& t) { return t.machZone.zStop == 3 && t.machZone.zmin == 4.0f; }},
        {"z stop 4", [](Toolpath& t) { t.machZone.zStop = 4; }, 52, 1.0f,
         [](const Toolpath& t) { return t.machZone.zStop == 4; }},
        {"dzStep by levels", [](Toolpath& t) { t.dzStep.Assign(2.0f); t.zStepType = 3; }, 19, 0.0f,
         [](const Toolpath& t) { return t.zStepType == 1 && t.dzStep.Value() == 0.0f; }},
        {"dzStep constant", [](Toolpath& t) { t.dzStep.Assign(2.0f); t.zStepType = 2; }, 19, 2.0f,
         [](const Toolpath& t) { return t.zStepType == 2; }},
        {"start point 1", [](Toolpath& t) { t.startPt = 1; }, 21, 2.0f, [](const Toolpath& t) { return t.startPt == 1; }},
        {"start point 3", [](Toolpath& t) { t.startPt = 3; }, 21, 1.0f, [](const Toolpath& t) { return t.startPt == 3; }},
        {"start point 7", [](Toolpath& t) { t.startPt = 7; }, 21, 0.0f, [](const Toolpath& t) { return t.startPt == 0; }},
        {"casting", [](Toolpath& t) { t.type = 204; t.stkType = 2; }, 22, 2.0f,
         [](const Toolpath& t) { return t.stkType == 2; }},
        {"stock 3 of 204", [](Toolpath& t) { t.type = 204; t.stkType = 3; }, 55, 1.0f,
         [](const Toolpath& t) { return t.stkType == 3; }},
        {"stock of 201", [](Toolpath& t) { t.type = 201; t.stkType = 2; }, 22, 0.0f,
         [](const Toolpath& t) { return t.stkType == 1; }},
        {"pattern 4", [](Toolpath& t) { t.mPat = 4; }, 27, 3.0f, [](const Toolpath& t) { return t.mPat == 4; }},
        {"pattern 1", [](Toolpath& t) { t.mPat = 1; }, 27, 0.0f, [](const Toolpath& t) { return t.mPat == 1; }},
        {"par30 3", [](Toolpath& t) { t.par30 = 3; }, 30, 1.0f, [](const Toolpath& t) { return t.par30 == 3; }},
        {"par30 1", [](Toolpath& t) { t.par30 = 1; }, 30, 0.0f, [](const Toolpath& t) { return t.par30 == 1; }},
        {"par33 0", [](Toolpath& t) { t.par33 = 0; }, 33, 1.0f, [](const Toolpath& t) { return t.par33 == 0; }},
        {"par33 5", [](Toolpath& t) { t.par33 = 5; }, 33, 0.0f, [](const Toolpath& t) { return t.par33 == 1; }},
        {"boundary stop 5", [](Toolpath& t) { t.machZone.boundaryStop = 5; }, 40, 0.0f,
         [](const Toolpath& t) { return t.machZone.boundaryStop == 5; }},
        {"boundary stop 3", [](Toolpath& t) { t.machZone.boundaryStop = 3; }, 40, 3.0f,
         [](const Toolpath& t) { return t.machZone.boundaryStop == 3; }},
        {"order 3", [](Toolpath& t) { t.mOrder = 3; }, 46, 0.0f, [](const Toolpath& t) { return t.mOrder == 0; }},
        {"lead-in 3, step 2", [](Toolpath& t) { t.liType = 3; t.stepType = 2; }, 47, 99.0f,
         [](const Toolpath& t) { return t.liType == 3 && t.stepType == 2; }},
        {"lead-in 3, step 1", [](Toolpath& t) { t.liType = 3; t.stepType = 1; }, 47, 3.0f,
         [](const Toolpath& t) { return t.liType == 3 && t.stepType == 1; }},
        {"lead-in 2", [](Toolpath& t) { t.liType = 2; t.liRad.Assign(4.0f); }, 36, 0.0f,
         [](const Toolpath& t) { return t.liType == 2 && t.liRad.Value() == 0.0f; }},
        {"step variant 1", [](Toolpath& t) { t.stepVar = 1; }, 51, 2.0f, [](const Toolpath& t) { return t.stepVar == 1; }},
        {"remachining", [](Toolpath& t) { t.remType = 2; }, 54, 1.0f, [](const Toolpath& t) { return t.remType == 2; }},
        {"no remachining", [](Toolpath& t) { t.remType = 0; }, 54, 0.0f, [](const Toolpath& t) { return t.remType == 1; }},
        {"pocket width",
         [](Toolpath& t) { t.stock.Assign(1.0f); t.cutter.radius.Assign(5.0f); t.minPktW.Assign(20.0f); }, 58, 8.0f,
         [](const Toolpath& t) { return t.minPktW.Value() == 20.0f; }},
        {"pocket width below", [](Toolpath& t) { t.minPktW.Assign(1.0f); }, 58, 0.0f,
         [](const Toolpath& t) { return t.minPktW.Value() == 0.0f; }},
        {"par80 3", [](Toolpath& t) { t.par80 = 3; }, 80, 1.0f, [](const Toolpath& t) { return t.par80 == 3; }},
        {"par80 1", [](Toolpath& t) { t.par80 = 1; }, 80, 0.0f, [](const Toolpath& t) { return t.par80 == 2; }},
        {"par106 1", [](Toolpath& t) { t.par106 = 1; }, 106, 0.0f, [](const Toolpath& t) { return t.par106 == 1; }},
        {"par106 2", [](Toolpath& t) { t.par106 = 2; }, 106, 1.0f, [](const Toolpath& t) { return t.par106 == 2; }},
        {"par107 2", [](Toolpath& t) { t.par107 = 2; }, 107, 0.0f, [](const Toolpath& t) { return t.par107 == 2; }},
        {"par107 1", [](Toolpath& t) { t.par107 = 1; }, 107, 1.0f, [](const Toolpath& t) { return t.par107 == 1; }},
        {"par112 1", [](Toolpath& t) { t.par112 = 1; }, 112, 0.0f, [](const Toolpath& t) { return t.par112 == 1; }},
        {"slot 38 of 304", [](Toolpath& t) { t.type = 304; t.edge.Assign(6.0f); }, 38, 6.0f,
         [](const Toolpath& t) { return t.edge.Value() == 6.0f; }},
        {"slot 38 by z block", [](Toolpath& t) { t.zBlock = 1; t.dzBlock.Assign(2.5f); }, 38, 2.5f,
         [](const Toolpath& t) { return t.dzBlock.Value() == 2.5f && t.totalDepth.Value() == 0.0f; }},
        {"par79 of 207 unused", [](Toolpath& t) { t.type = 207; t.par79b.Assign(3.0f); t.par103Mode = 2; }, 79, 0.0f,
         [](const Toolpath& t) { return t.par79b.Value() == 0.0f && t.par103Mode == 2; }},
        {"par79 of 207", [](Toolpath& t) { t.type = 207; t.par79b.Assign(3.0f); t.par103Mode = 3; }, 79, 3.0f,
         [](const Toolpath& t) { return t.par79b.Value() == 3.0f && t.par103Mode == 3; }},
        {"par103", [](Toolpath& t) { t.par103.Assign(2.0f); t.par103Mode = 1; }, 103, 2.0f,
         [](const Toolpath& t) { return t.par103Mode == 1; }},
        {"angle of special type", [](Toolpath& t) { t.type = 601; t.mAngle.Assign(30.0f); }, 39, 0.0f,
         [](const Toolpath& t) { return t.mAngle.Value() == 0.0f; }},
    };
    for (const Row& r : rows) {
        Toolpath tp;
        r.set(tp);
        ParameterTable t = written(tp);
        // The first slot stays 1 whatever field changes. A parameter file with 0 there counts as
        // unreadable.
        EXPECT_EQ(slot(t, 1), 1.0f);
        EXPECT_EQ(slot(t, r.slot), r.file) << r.what;
        // Read into another object, so a value cannot seem to survive just because it was never
        // overwritten.
        Toolpath back = read_back(t);
        EXPECT_TRUE(r.back(back)) << r.what;
    }
}

TEST(ParameterMapping, FileValuesNumberExtraAndTexts) {
    ParameterTable t;
    Toolpath tp;
    // Start points are written as 0, 1 or 2, and 1.5 equals none of the coded values, so the
    // result is 0.
    t.reals[21] = 1.5f;   // compared exactly
    // Cut to 1 first; the pattern is one more than its slot, hence 2.
    t.reals[27] = 1.5f;   // truncated
    // Close enough to 100 to count as the 100 that is written for a maxCut of 0.
    t.reals[12] = 100.004f;
    t.reals[2] = 30012.0f;
    t.reals[28] = 773.0f;
    t.reals[50] = 1.0f;
    t.reals[38] = 4.0f;  // par38 for 771 to 773
    t.reals[91] = 1.25f;
    t.reals[96] = -7.9f;
    t.texts[63] = "VIEW";
    int32_t number = 0;
    ExtraRecord extra;
    ASSERT_EQ(MapParameters(t, kTableToToolpath, tp, &extra, nullptr, &number), 0);
    EXPECT_EQ(tp.startPt, 0);
    EXPECT_EQ(tp.mPat, 2);
    EXPECT_EQ(tp.maxCut.Value(), 0.0f);
    // The number comes out as stored; it is only split into 12 and 3 when a file name is made from
    // it.
    EXPECT_EQ(number, 30012);
    EXPECT_EQ(tp.type, 773);
    // Slot 38 is shared. It goes to edge for type 304 and to dzBlock when zBlock is 1, but for
    // this type to par38, so dzBlock has to stay 0.
    EXPECT_EQ(tp.par38.Value(), 4.0f);
    EXPECT_EQ(tp.dzBlock.Value(), 0.0f);
    EXPECT_EQ(extra.reals[0], 1.25f);
    // Truncation goes towards zero, so -7.9 gives -7 and not -8.
    EXPECT_EQ(extra.value, -7);
    EXPECT_EQ(tp.machZone.viewName, "VIEW");
    // A view name in the table switches the flag from its default of 1 to 2.
    EXPECT_EQ(tp.machZone.viewFlag, 2);
    EXPECT_EQ(tp.par103Mode, 2);

    // A description of 100 characters goes as 80 and 20, and comes back whole.
    std::string desc(100, 'd');
    // Marks the first character of the second part, so a split one place too early or late would
    // show.
    desc[80] = 'X';
    tp.cutterDesc = desc;
    tp.comment = "a comment";
    ParameterTable w = written(tp);
    EXPECT_EQ(text(w, 67), desc.substr(0, 80));
    EXPECT_EQ(text(w, 68), desc.substr(80));
    EXPECT_EQ(text(w, 61), "a comment");
    EXPECT_EQ(text(w, 69), "<none>");
    Toolpath back = read_back(w);
    EXPECT_EQ(back.cutterDesc, desc);
    // A short first part is padded to 80 before the second is appended.
    w.texts[67] = "short";
    // 5 letters and 75 blanks. Without the padding the second part would move up and the two could
    // no longer be told apart.
    EXPECT_EQ(read_back(w).cutterDesc, "short" + std::string(75, ' ') + desc.substr(80));
    // Texts longer than the fields are cut at their capacity.
    w.texts[63] = std::string(80, 'v');
    w.texts[61] = std::string(80, 'c');
    back = read_back(w);
    EXPECT_EQ(back.machZone.viewName.size(), kViewNameCapacity);
    EXPECT_EQ(back.comment.size(), kCommentCapacity);
}

TEST(ParameterMapping, AnIntegerSlotBeyondTheRangeLeavesTheToolpathAlone) {
    // A 32-bit integer ends at 2147483647, and C++ leaves the conversion of a larger float, an
    // infinity or a NaN undefined. The range therefore has to be tested before converting.
    for (float bad : {3e9f, -3e9f, NAN, INFINITY}) {
        ParameterTable t;
        // A good value in a slot with a lower number than the bad one. If fields were stored while
        // the table is being read, the type would already be 205 when slot 53 fails.
        t.reals[28] = 205.0f;
        t.reals[53] = bad;
        Toolpath tp;
        tp.comment = "before";
        tp.type = 301;
        int32_t number = 5;
        // The number passed in is also left alone, so the caller can go on with its old state
        // after a 1.
        EXPECT_EQ(MapParameters(t, kTableToToolpath, tp, nullptr, nullptr, &number), 1) << bad;
        EXPECT_EQ(tp.comment, "before");
        EXPECT_EQ(tp.type, 301);
        EXPECT_EQ(number, 5);
    }
    // A real slot takes any value; slot 52 is not read when zmin ends it.
    ParameterTable t;
    t.reals[9] = 3e9f;
    t.reals[17] = -99999.0f;
    t.reals[52] = 3e9f;
    Toolpath tp;
    EXPECT_EQ(MapParameters(t, kTableToToolpath, tp, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(tp.machZone.zStop, 1);
}

TEST(ParameterMapping, ForcedValuesAreWrittenLastAndAnnounced) {
    // The announcements go to standard output, so the mapping runs in a child process and its
    // output is compared as a whole.
    auto r = mvx::testing::run_in_child([] {
        Toolpath tp;
        // Slot 3 normally takes the cutter radius, 3 by default; finding 7.5 there shows that the
        // forced value was written after it.
        tp.forced[0] = {3, 7.5f};
        // Slot 0 marks an unused entry, and 141 is one beyond the last slot that can be forced.
        // Both are passed over without a message.
        tp.forced[1] = {0, 1.0f};
        tp.forced[2] = {141, 1.0f};
        tp.forced[3] = {140, -2.0f};
        ParameterTable t = written(tp);
        if (slot(t, 3) != 7.5f || slot(t, 140) != -2.0f) mvx::plat::console_out("wrong\n");
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "Force 3 to 7.500000\nForce 140 to -2.000000\n");
}

class CurveNames : public ::testing::Test {
protected:
    mvx::testing::TempDir tmp;
};

TEST_F(CurveNames, ReadingCompletesWritingMakesRelative) {
    // The final slash matters, because names are appended to this text directly.
    const std::string dir = tmp.path() + "/";
    // A file without an extension: its full path is kept as it is because the file is there, where
    // a name that is not found gets ".crv".
    write_file(dir + "exists", "x");
    // Reading supplies a missing directory and a missing extension. Writing does the reverse for
    // the directory only, and only where it is the given one. A name of 70 characters is over the
    // limit of 63 and passes unchanged both ways.
    struct {
        std::string name;
        bool writing;
        std::string expected;
    } cases[] = {
        {"", false, ""},
        {"exists", false, dir + "exists.crv"},  // a relative name is looked for from the working directory
        {dir + "exists", false, dir + "exists"},
        {"curve", false, dir + "curve.crv"},
        {"curve.c", false, dir + "curve.c"},
        {"/other/curve", false, "/other/curve.crv"},
        {dir + "curve.crv", true, "curve.crv"},
        {"/other/curve.crv", true, "/other/curve.crv"},
        {std::string(70, 'n'), false, std::string(70, 'n')},  // cannot be split: kept whole
        {dir + std::string(70, 'n') + ".crv", true, dir + std::string(70, 'n') + ".crv"},
    };
    for (const auto& c : cases) EXPECT_EQ(CurveFileName(c.name, &dir, c.writing), c.expected) << c.name;
    // Without a directory the name is not completed at all, not even with the extension.
    EXPECT_EQ(CurveFileName("curve", nullptr, false), "curve");
}

class TypedFiles : public mvx::testing::WorkZoneFixture {};

TEST_F(TypedFiles, LoadingItemFiles) {
    const std::string niv = zone + "/outil1.niv";
    // The third argument selects how the file is handled: 2 reads it into items, while 1 refers to
    // it by name, which a level file refuses below with 10.
    LevelFile missing(&niv, 1, 2);
    EXPECT_EQ(missing.Load(nullptr, 0, 0), 7);
    // A file that was not found leaves the object new, so a later save has nothing to write.
    EXPECT_EQ(missing.GetState(), kStateNew);

    // In the second row the value after the top is higher than the top, 8 against 3, and that row
    // is refused.
    write_file(niv, "10 5 1\r\n3 8 1\r\n");
    LevelFile bad(&niv, 1, 2);
    EXPECT_EQ(bad.Load(nullptr, 0, 0), 8);
    // The rows before the bad one stay in the list, so after an 8 the contents are partial and
    // must not be used as the whole file.
    ASSERT_EQ(bad.levels.Count(), 1);
    EXPECT_EQ(bad.levels.items[0].top.Value(), 10.0f);

    write_file(niv, "10 5 1\r\n");
    LevelFile by_name(&niv, 1, 1);
    EXPECT_EQ(by_name.Load(nullptr, 0, 0), 10);
    LevelFile good(&niv, 1, 2);
    EXPECT_EQ(good.Load(nullptr, 0, 0), 0);
    EXPECT_EQ(good.GetState(), kStateClean);
    EXPECT_EQ(good.Save(), 0);  // clean: nothing written
    // SaveAs does not replace an existing file, not even the object's own. A path that is too long
    // gives the same 16.
    EXPECT_EQ(good.SaveAs(niv, 1), 16);
    EXPECT_EQ(good.SaveAs(std::string(611, 'p'), 1), 16);

    write_file(niv, "");
    write_file(zone + "/outil1.per", "");
    write_file(zone + "/outil1.mul", "");
    LevelFile empty_levels(&niv, 1, 2);
    // An empty file is a valid list of no levels or points, but a zone needs its rows, so there it
    // gives 8.
    EXPECT_EQ(empty_levels.Load(nullptr, 0, 0), 0);
    EXPECT_EQ(empty_levels.levels.Count(), 0);
    EntryPointFile empty_points(nullptr, 1, 2);
    const std::string empty_per = zone + "/outil1.per";
    // A path given to Load serves when the object was built without a name.
    EXPECT_EQ(empty_points.Load(&empty_per, 0, 0), 0);
    EXPECT_EQ(empty_points.points.Count(), 0);
    ZoneFile empty_zone(nullptr, 1, 2);
    const std::string mul = zone + "/outil1.mul";
    EXPECT_EQ(empty_zone.Load(&mul, 0, 0), 8);

    // A carriage return that ends no line reaches the item as a blank.
    const std::string per = zone + "/outil2.per";
    write_file(per, "1 2\r3\r\n4 5 6\r\n");
    EntryPointFile points(&per, 1, 2);
    EXPECT_EQ(points.Load(nullptr, 0, 0), 0);
    ASSERT_EQ(points.points.Count(), 2);
    // The 3 after the carriage return belongs to the first point, and 4 starts the second, so the
    // lone return did not end the line.
    EXPECT_EQ(points.points.items[0].z, 3.0f);
    EXPECT_EQ(points.points.items[1].x, 4.0f);

    // A directory is treated like a missing file and gives 7.
    EXPECT_EQ(TypedFile(nullptr, 0, 0).Load(&zone, 0, 0), 7);  // a directory
    std::string too_long(611, 'x');
    EXPECT_EQ(LevelFile(nullptr, 1, 2).Load(&too_long, 0, 0), 5);
}

// An item file names its own member as its item only once that member is
// built: taken earlier, the pointer to the member's base (a virtual one
// for the zone) is read from storage that holds whatever was there
// before. Each file is built here in storage full of other bytes and
// must still read its text into its own member.
TEST_F(TypedFiles, ItemFilesBuiltInUsedStorageReadIntoTheirMembers) {
    const std::string mul = zone + "/outil4.mul", niv = zone + "/outil4.niv", per = zone + "/outil4.per";
    write_file(mul, "1\r\n1 0 0 5\r\n0 1 0 0\r\n0 0 1 0\r\n0. 0. 0. 1.\r\n1 0 0 -5\r\n0 1 0 0\r\n0 0 1 0\r\n"
                    "0. 0. 0. 1.\r\n0 10\r\n0 5\r\n0 1\r\n");
    write_file(niv, "10 5 1\r\n");
    write_file(per, "11 22 33\r\n");
    // The first argument is a null pointer that only carries the type; it is not dereferenced. The
    // same steps then serve all three kinds of file.
    auto in_used_storage = [](auto* kind, auto&& check) {
        using File = std::remove_pointer_t<decltype(kind)>;
        // Raw bytes have no alignment of their own, so the storage takes that of the type built in
        // it.
        alignas(File) unsigned char storage[sizeof(File)];
        // A pattern that is not zero, so a pointer taken from storage that is not yet built cannot
        // pass for a null pointer or a good address.
        std::memset(storage, 0xA5, sizeof storage);
        File* f = new (storage) File(nullptr, 1, 2);
        // A failed ASSERT inside the check returns from the check alone, so the destructor below
        // still runs.
        check(*f);
        // Called by hand, because an object placed in existing storage is not destroyed
        // automatically.
        f->~File();
    };
    in_used_storage(static_cast<ZoneFile*>(nullptr), [&](ZoneFile& f) {
        ASSERT_EQ(f.Load(&mul, 0, 0), 0);
        // Element 12 holds the x translation, as points are multiplied as row vectors. The 5 comes
        // from the fourth column of the file.
        EXPECT_EQ(f.zone.matrix[12], 5.0f);
    });
    in_used_storage(static_cast<LevelFile*>(nullptr), [&](LevelFile& f) {
        ASSERT_EQ(f.Load(&niv, 0, 0), 0);
        ASSERT_EQ(f.levels.Count(), 1);
        EXPECT_EQ(f.levels.items[0].top.Value(), 10.0f);
    });
    in_used_storage(static_cast<EntryPointFile*>(nullptr), [&](EntryPointFile& f) {
        ASSERT_EQ(f.Load(&per, 0, 0), 0);
        ASSERT_EQ(f.points.Count(), 1);
        EXPECT_EQ(f.points.items[0].y, 22.0f);
    });
}

TEST_F(TypedFiles, SavingAndWholeFileFailures) {
    const std::string niv = zone + "/outil3.niv";
    LevelFile fresh(&niv, 1, 2);
    EXPECT_EQ(fresh.Save(), 0);  // new: nothing to write
    EXPECT_NE(NotAFile(niv), 0);
    LevelList levels;
    levels.items.resize(1);
    levels.items[0].top.Assign(2.0f);
    // Assign marks the file as modified, which is what makes the next save write.
    fresh.Assign(levels);
    EXPECT_EQ(fresh.Save(), 0);
    EXPECT_EQ(read_file(niv), "      2.0000       0.0000       0.0000\r\n");

    // A failed close is a failed write; the old file stays.
    fresh.Assign(LevelList{});
    // The data has been written by the time of the close, so a save that looked only at the writes
    // would report success and replace the old file.
    mvx::plat::inject_file_fault(mvx::plat::FileOp::Close, 1, EIO);
    EXPECT_EQ(fresh.Save(), 9);
    mvx::plat::clear_file_faults();
    EXPECT_EQ(read_file(niv), "      2.0000       0.0000       0.0000\r\n");
    // Still modified, so the save can be tried again without assigning the levels anew.
    EXPECT_EQ(fresh.GetState(), kStateModified);
    // Neither the failed save nor the good one leaves a fresh file behind,
    // and a file that happens to bear a likely temporary name is not written.
    const std::string bystander = niv + ".tmp" + std::to_string(mvx::plat::process_id());
    write_file(bystander, "keep");
    fresh.Assign(LevelList{});
    EXPECT_EQ(fresh.Save(), 0);
    EXPECT_EQ(read_file(bystander), "keep");
    EXPECT_EQ(read_file(niv), "");
    // Removed before the search, since its name would match as well. The dot at the end of the
    // searched text keeps outil3.niv itself from matching.
    mvx::plat::remove_file(bystander);
    for (const std::string& e : mvx::plat::list_directory(zone))
        EXPECT_EQ(e.find("outil3.niv."), std::string::npos) << e;

    // By name: a modified file is not saved; a copy goes under a new name.
    RawTextFile raw(&niv, 1, 1);
    EXPECT_EQ(raw.Load(nullptr, 0, 0), 0);
    EXPECT_EQ(raw.SaveAs(zone + "/copy.niv", 2), 22);
    EXPECT_EQ(raw.SaveAs(zone + "/copy.niv", 1), 0);
    // After a copy the object goes by the new name.
    EXPECT_EQ(raw.GetName(), zone + "/copy.niv");
    EXPECT_EQ(read_file(zone + "/copy.niv"), read_file(niv));
    // A length of -1 takes the text up to its terminator.
    raw.SetContents("x", -1, false);
    EXPECT_EQ(raw.Save(), 23);

    // A read error is no end of file (the start of this process's memory
    // cannot be read).
    const std::string memory = "/proc/self/mem";
    RawTextFile unreadable(&memory, 1, 2);
    EXPECT_EQ(unreadable.Load(nullptr, 0, 0), 8);
    TypedFile dir(&zone, 1, 2);
    // Reading a directory as a whole file fails with 5, although Load reports it as 7.
    EXPECT_EQ(dir.WholeFileRead(-1024, false), 5);
    // Text mode both ways; several chunks.
    const std::string txt = zone + "/raw.txt";
    std::string body(3000, 'a');
    body += "\nend\n";
    RawTextFile w(&txt, 1, 2);
    w.SetContents(body.c_str(), -1, false);
    EXPECT_EQ(w.Save(), 0);
    // The text has two line feeds, and each gains a carriage return in the file: 3005 characters
    // become 3007 bytes.
    EXPECT_EQ(read_file(txt).size(), body.size() + 2);
    RawTextFile r(&txt, 1, 2);
    EXPECT_EQ(r.Load(nullptr, 0, 0), 0);
    EXPECT_EQ(r.Contents(), body);
    r.readChunk_ = 100;
    // A single call takes one chunk and returns 1 while more remains. It starts at the beginning
    // again and replaces the contents, so 100 of the 3005 characters are left.
    EXPECT_EQ(r.ReadContents(), 1);
    EXPECT_EQ(r.Contents(), body.substr(0, 100));
}

TEST_F(TypedFiles, ParameterFileThroughTheWorkZoneReaderAndWriter) {
    // A .par written by the work zone's writer.
    std::vector<float> p(mvx::kParCount, 0.0f);
    // The texts lie end to end in one block, each with a fixed length and filled with blanks; the
    // array below is only a view of it, so the block must outlive it.
    std::vector<char> area(static_cast<size_t>(mvx::kParCount * mvx::kParTextLength), ' ');
    mvx::ftext_array texts{area.data(), mvx::kParTextLength};
    p[0] = 1.0f;
    p[1] = 12.0f;    // number
    p[3] = 4.0f;     // radius
    p[27] = 205.0f;  // type
    p[8] = 0.02f;    // tol
    // Text 61 is at index 60, the same shift by one as for the numbers.
    texts[60].assign("the comment");
    texts[63].assign("drive");
    const std::string par = zone + "/outil12.par";
    mvx::write_par_named(mvx::ctext(par), p.data(), texts);
    // The writer has no return value and reports a failure by setting the first parameter to 0.
    // The fixed value of 1 above is needed for that test to mean anything.
    ASSERT_NE(p[0], 0.0f);

    ParameterFile file(&par, 1, 2);
    ASSERT_EQ(file.Load(nullptr, 0, 0), 0);
    Toolpath tp;
    int32_t number = 0;
    // Loading only reads the table; the tool path is filled in this separate step, which also
    // hands out the number.
    ASSERT_EQ(file.FillToolpath(tp, nullptr, &number), 0);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(tp.type, 205);
    EXPECT_EQ(tp.cutter.radius.Value(), 4.0f);
    EXPECT_FLOAT_EQ(tp.tol.Value(), 0.02f);
    EXPECT_EQ(tp.comment, "the comment");
    EXPECT_EQ(tp.drvCrv.text, zone + "/drive.crv");  // completed against the file's directory

    // Written back in inches, scale 2: parameter 1 = 1 / 25.4 / 2.
    const std::string out = zone + "/outil13.par";
    std::string failing = "x";
    const std::string dir = zone + "/";
    EXPECT_EQ(tp.WriteParameterFile(out, &dir, 13, 2, 2.0f, nullptr, &failing), 0);
    EXPECT_EQ(failing, "");
    std::vector<float> q(mvx::kParCount, 0.0f);
    mvx::read_par_named(mvx::ctext(out), q.data(), texts);
    // 1 / 25.4 / 2 is about 0.0197, so a reader can tell the unit and the scale from this
    // parameter alone.
    EXPECT_NEAR(q[0], 1.0f / 25.4f / 2.0f, 1e-5);
    EXPECT_EQ(q[1], 13.0f);
    // The directory passed to the writer is taken off again, while the extension added on reading
    // stays.
    EXPECT_EQ(texts[63].str(), "drive.crv");
    Toolpath again;
    EXPECT_EQ(again.ReadParameterFile(out, nullptr), 0);
    EXPECT_EQ(again.comment, "the comment");

    // A first parameter of 0 is an unreadable file; the tool path stays.
    p[0] = 0.0f;
    mvx::write_par_named(mvx::ctext(par), p.data(), texts);
    EXPECT_EQ(ParameterFile(&par, 1, 2).Load(nullptr, 0, 0), 8);
    // Load tells an unreadable file, 8, from a missing one, 7. ReadParameterFile gives 7 for both,
    // so its caller cannot tell them apart.
    EXPECT_EQ(again.ReadParameterFile(par, nullptr), 7);
    EXPECT_EQ(again.ReadParameterFile(zone + "/none.par", nullptr), 7);
    EXPECT_EQ(again.comment, "the comment");
    // An integer slot beyond the range: 7, unchanged.
    p[0] = 1.0f;
    // Index 52 is slot 53, an integer slot. The file itself is readable, and it is the mapping
    // that refuses it.
    p[52] = 5e9f;
    mvx::write_par_named(mvx::ctext(par), p.data(), texts);
    EXPECT_EQ(again.ReadParameterFile(par, nullptr), 7);
    EXPECT_EQ(again.type, 205);
    // A file that cannot be written: its error and the failing path.
    const std::string nowhere = zone + "/no/such/outil.par";
    EXPECT_EQ(again.WriteParameterFile(nowhere, nullptr, 1, 1, 1.0f, nullptr, &failing), 9);
    // The path is reported as it was given, so the caller can show it in a message.
    EXPECT_EQ(failing, nowhere);
    // Reset from a parameter file takes that file.
    Toolpath from;
    // The type argument of 0 has no effect here: the 205 comes from the file.
    EXPECT_EQ(from.Reset(0, &out, 1, 0.0f, ""), 1);
    EXPECT_EQ(from.type, 205);
}
