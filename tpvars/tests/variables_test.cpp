/*
 * Checks how named tool path variables are read, set and defined, from the parameter file on disk
 * to the value a caller gets. A test writes files into a temporary zone, asks for a variable by
 * name, and compares type, elements and count in one string. Sets go to a Toolpath object and are
 * read back from it, while user variables live in the table that also lists the built-in ones.
 * That table and the last loaded tool path outlast a single call, so the order of steps inside a
 * test matters and the fixture resets both around it.
 */
#include "tpvars/getmvxvr.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testutil/reset_tpvars.hpp"
#include "testutil/testutil.hpp"
#include "tpvars/mvxvartab.hpp"
#include "tpvars/strtable.hpp"
#include "tpvars/varinfo.hpp"
#include "parfixture.hpp"
#include "workzone/outildat.hpp"
#include "workzone/tests/wzfixture.hpp"

using namespace mvx::tpvars;
using mvx::testing::write_file;

namespace {

// "t<type>:" and the elements: reals and integers as numbers, texts as
// they are, triples as "x y z", separated by '|'.
std::string show(const VariableValue& v) {
    std::ostringstream o;
    o << "t" << v.type << ":";
    for (size_t k = 0; k < v.elements.size(); ++k) {
        const ValueElement& e = v.elements[k];
        if (k) o << "|";
        // The type picks the member to print, so a value stored under the wrong type shows as a
        // wrong number or text. Types 1, 2 and 3 take the default branch and print one real.
        switch (v.type) {
            case kTypeInt: o << e.i[0]; break;
            case kTypeChar: o << e.text; break;
            case kTypeCoord:
            case kTypeStep: o << e.r[0] << " " << e.r[1] << " " << e.r[2]; break;
            default: o << e.r[0]; break;
        }
    }
    // The count is printed only when it differs from the number of elements. An expected string
    // without '#' therefore also checks the count: "t1:4|1" passes only with a count of 2.
    if (v.count != static_cast<int32_t>(v.elements.size())) o << "#" << v.count;
    return o.str();
}

// Gives each test an empty layer and a small text file. The reset runs before and after, because a
// leftover user row would shift the ids (UNIT must get 1001) and a leftover tool path could answer
// for a file that was never read.
class Variables : public mvx::testing::WorkZoneFixture {
protected:
    void SetUp() override {
        WorkZoneFixture::SetUp();
        mvx::testing::reset_tpvars_layer();
        const std::string txt = tmp.path() + "/txt";
        // Only a few values have texts, so both outcomes can be tested: TP_ZBLOCK 2 reads "Two",
        // while 3 falls back to "TP_ZBLOCK-3". Direction 2 has no short form 2.S, and the key x is
        // not a number.
        write_tree(txt + "/tpvarinfo.en",
                   "[TP_CSHAPE]\r\n3 = Bull\r\n"
                   "[TP_MDIR]\r\n1 = Climb\r\n1.S = C\r\n2 = Conventional\r\n"
                   "[TP_TYPE]\r\n201 = Pocket\r\n"
                   "[TP_ZBLOCK]\r\n2 = Two\r\nx = Other\r\n");
        // The two unset calls keep the caller's environment out: MVXUSERAD could turn radii into
        // diameters, and MVXDEBUG makes a load print a trace line.
        env.set("TXTPATH", txt).set("MVXLANG", "en").unset("MVXUSERAD").unset("MVXDEBUG");
    }
    void TearDown() override {
        mvx::testing::reset_tpvars_layer();
        WorkZoneFixture::TearDown();
    }
    void write_par(int32_t n, const std::map<int, float>& values, const std::map<int, std::string>& texts = {}) {
        mvx::testing::write_parameter_file(ToolpathFileName(n, ".par", &zone), n, values, texts);
    }
    void write_mul(int32_t n) {
        write_file(ToolpathFileName(n, ".mul", &zone), "0\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0. 0. 0. 1.\r\n");
    }
    // The fixture tool path 12: distinct values in the mapped slots.
    void fixture() {
        // The key is the slot number in the parameter file. Slot 9 holds 0.02 and comes back as
        // TP_TOL, slot 28 holds 201 and comes back as the text "Pocket". Slot 60 holds 46 =
        // 32+8+4+2, four set bits, which is why four of the five TP_AUTO switches below read 1.
        write_par(12,
                  {{3, 1},      {4, 4},      {5, 2},     {6, 0},    {7, 1.5f},   {8, 1},    {9, 0.02f},  {10, 0.5f},
                   {11, 0.25f}, {12, 7},     {13, 1},    {14, 11},  {15, 2},     {16, 12},  {17, -3},    {18, 20},
                   {20, 4},     {21, 2},     {22, 2},    {23, 650}, {24, 250},   {25, 9000}, {26, 12000}, {27, 2},
                   {28, 201},   {31, 1.25f}, {32, 1},    {34, 2},   {36, 2.5f},  {37, 8},   {50, 2},     {38, 30},
                   {39, 30},    {40, 3},     {41, 15},   {42, 10},  {43, 9},     {45, 40},  {46, 2},     {47, 2},
                   {48, 6},     {49, 3},     {51, 2},    {52, 1},   {53, 17},    {54, 1},   {56, 0.1f},  {57, 1},
                   {58, 3},     {59, 5},     {60, 46}},
                  {{61, "A comment"}, {62, "bound"}, {63, "VIEW1"}, {64, "drive"}, {67, "Cutter 4 mm"}});
        write_mul(12);
        write_file(ToolpathFileName(12, ".niv", &zone), "10 5 1\r\n");
        write_file(ToolpathFileName(12, ".per", &zone), "1 2 3\r\n");
    }
    // Starts from a new value at each call, so nothing from an earlier request can pass for an
    // answer.
    std::string get(const std::string& name, int32_t n = 12) {
        VariableValue v;
        GetToolpathVariable(name, zone, n, v);
        return show(v);
    }
};

}  // namespace

// Every built-in variable: its value, a text set into a copy of the loaded
// tool path, the result and the value read back.
TEST_F(Variables, EveryBuiltinVariableGetAndSet) {
    fixture();
    struct Row {
        const char* name;
        std::string value;
        std::string set;
        // 0 means the value was set, 1 that a list variable does not take text, 2 that the
        // variable cannot be set, 3 that the text is no valid value.
        int result;
        std::string after;  // empty: unchanged
    };
    // The parameter file holds the bare names "bound" and "drive", yet the values read are full
    // paths with .crv. A name set later is not expanded: "b" reads back as "b".
    const std::string bound = zone + "/bound.crv", drive = zone + "/drive.crv";
    // The set texts also cover the conversions: " 1.5 mm" gives 1.5, "18.9" is cut to 18, an empty
    // text gives 0 for a number, and "x" is refused. A view name of 50 characters keeps 40. Where
    // corner radius and radius are equal, as in TP_RCRADS with 2 and 2, one element is given
    // instead of two.
    const std::vector<Row> rows = {
        {"TP_NUM", "t4:12", "5", 2, ""},
        {"TP_COMMENT", "t5:A comment", "New", 0, "t5:New"},
        {"TP_TYPE", "t5:Pocket", "Pocket", 2, ""},
        {"TP_BRAD", "t1:4", "4.5", 0, "t1:4.5"},
        {"TP_CRAD", "t1:1", " 1.5 mm", 0, "t1:1.5"},
        {"TP_RADS", "t1:4|1", "1", 2, ""},
        {"TP_DIMS", "t1:4|1", "1", 2, ""},
        {"TP_CDIAM", "t1:8", "10", 0, "t1:10"},
        {"TP_CDESC", "t5:Cutter 4 mm", "", 0, "t5:"},
        {"TP_CSHAPE", "t5:Bull", "Bull", 2, ""},
        {"TP_CPPNUM", "t4:17", "18.9", 0, "t4:18"},
        {"TP_RCBRAD", "t1:2", "3", 0, "t1:3"},
        {"TP_RCCRAD", "t1:2", "0", 0, "t1:0"},
        {"TP_RCRADS", "t1:2", "1", 2, ""},
        {"TP_RCDIMS", "t1:2", "1", 2, ""},
        {"TP_RCDIAM", "t1:4", "6", 0, "t1:6"},
        {"TP_RCSHAPE", "t5:TP_RCSHAPE-2", "9", 2, ""},
        {"TP_FRRAPID", "t2:9000", "8000", 0, "t2:8000"},
        {"TP_FRAPPROACH", "t2:250", "", 0, "t2:0"},
        {"TP_FRCUT", "t2:650", "651", 0, "t2:651"},
        {"TP_SPINDLE", "t2:12000", "x", 3, ""},
        {"TP_AUTOFLAGS", "t4:46", "1", 0, "t4:1"},
        {"TP_AUTOSTEPOVER", "t5:TP_AUTOSTEPOVER-0", "1", 0, "t5:TP_AUTOSTEPOVER-1"},
        {"TP_AUTOPKTW", "t5:TP_AUTOPKTW-1", "0", 0, "t5:TP_AUTOPKTW-0"},
        {"TP_AUTORAMPW", "t5:TP_AUTORAMPW-1", "no such text", 3, ""},
        {"TP_AUTOZSTEP", "t5:TP_AUTOZSTEP-1", "0", 0, "t5:TP_AUTOZSTEP-0"},
        {"TP_AUTODRILLZPLANE", "t5:TP_AUTODRILLZPLANE-1", "0", 0, "t5:TP_AUTODRILLZPLANE-0"},
        {"TP_TOL", "t1:0.02", "0.01", 0, "t1:0.01"},
        {"TP_STOCK", "t1:0.5", "1", 0, "t1:1"},
        {"TP_APPROACH", "t1:4", "5", 0, "t1:5"},
        {"TP_RETRACT", "t1:20", "21", 0, "t1:21"},
        {"TP_LINK", "t1:8", "9", 0, "t1:9"},
        {"TP_STEP", "t1:1.5", "2", 0, "t1:2"},
        {"TP_EDGE", "t1:3", "4", 0, "t1:4"},
        {"TP_MAXCUT", "t1:7", "8", 0, "t1:8"},
        {"TP_MAXPKTW", "t1:9", "10", 0, "t1:10"},
        {"TP_MINPKTW", "t1:12", "13", 0, "t1:13"},
        {"TP_MAXPKTD", "t1:6", "7", 0, "t1:7"},
        {"TP_MINRAMPW", "t1:5", "6", 0, "t1:6"},
        {"TP_MINSTOCK", "t1:0.1", "0.2", 0, "t1:0.2"},
        {"TP_PECKPLUNGE", "t1:1.25", "2", 0, "t1:2"},
        {"TP_TOTALDEPTH", "t1:30", "31", 0, "t1:31"},
        {"TP_EXTRAD", "t1:15", "16", 0, "t1:16"},
        {"TP_DZBLOCK", "t1:0", "1", 0, "t1:1"},
        {"TP_ZBLOCK", "t5:Two", "3", 0, "t5:TP_ZBLOCK-3"},
        {"TP_STKTRIM", "t5:TP_STKTRIM-1", "0", 0, "t5:TP_STKTRIM-0"},
        {"TP_MANGLE", "t3:30", "90", 0, "t3:90"},
        {"TP_MAXSLOPE", "t3:3", "4", 0, "t3:4"},
        {"TP_SLOPELIMIT", "t3:40", "41", 0, "t3:41"},
        {"TP_MINX", "t1:1", "0", 0, "t1:0"},
        {"TP_MINY", "t1:2", "0", 0, "t1:0"},
        {"TP_MAXX", "t1:11", "0", 0, "t1:0"},
        {"TP_MAXY", "t1:12", "0", 0, "t1:0"},
        {"TP_ZPLANE", "t1:-3", "-4", 0, "t1:-4"},
        {"TP_ZSTOP", "t5:TP_ZSTOP-4", "2", 0, "t5:TP_ZSTOP-2"},
        {"TP_VIEWNAME", "t5:VIEW1", std::string(50, 'v'), 0, "t5:" + std::string(40, 'v')},
        {"TP_BCRV", "t5:" + bound, "b", 0, "t5:b"},
        {"TP_BSTOP", "t5:TP_BSTOP-3", "1", 0, "t5:TP_BSTOP-1"},
        {"TP_CSIDE", "t5:TP_CSIDE-2", "3", 0, "t5:TP_CSIDE-3"},
        {"TP_MDIR", "t5:Climb", "Conventional", 0, "t5:Conventional"},
        {"TP_MPAT", "t5:TP_MPAT-3", "1", 0, "t5:TP_MPAT-1"},
        {"TP_MORDER", "t5:TP_MORDER-2", "1", 0, "t5:TP_MORDER-1"},
        {"TP_ISTARTPT", "t4:1", "4", 0, "t4:4"},
        {"TP_CSTARTPT", "t5:TP_CSTARTPT-1", "2", 0, "t5:TP_CSTARTPT-2"},
        {"TP_DRIVEDIR", "t5:TP_DRIVEDIR-1", "2", 0, "t5:TP_DRIVEDIR-2"},
        {"TP_ENTRYPTS", "t101:1 2 3", "1", 1, ""},
        {"TP_ZSTEPTYPE", "t5:TP_ZSTEPTYPE-3", "1", 0, "t5:TP_ZSTEPTYPE-1"},
        {"TP_DZSTEP", "t1:0", "2", 0, "t1:2"},
        {"TP_VARZSTEPS", "t102:10 5 1", "1", 1, ""},
        {"TP_DRVCRV", "t5:" + drive, "d", 0, "t5:d"},
        {"TP_MCRV", "t5:", "m", 0, "t5:m"},
        {"TP_REMTYPE", "t5:TP_REMTYPE-2", "1", 0, "t5:TP_REMTYPE-1"},
        {"TP_LITYPE", "t5:TP_LITYPE-2", "3", 0, "t5:TP_LITYPE-3"},
        {"TP_LIRAD", "t1:2.5", "3", 0, "t1:3"},
        {"TP_LIRAMP", "t3:10", "11", 0, "t3:11"},
        {"TP_STEPVAR", "t5:TP_STEPVAR-1", "2", 0, "t5:TP_STEPVAR-2"},
        {"TP_STEPTYPE", "t5:TP_STEPTYPE-1", "2", 0, "t5:TP_STEPTYPE-2"},
        {"TP_STKTYPE", "t5:TP_STKTYPE-2", "3", 0, "t5:TP_STKTYPE-3"},
        {"TP_STKTHK", "t1:0.25", "1", 0, "t1:1"},
    };
    // Ids 2 to 80 make 79 built-in variables, so a new one needs a row here too.
    ASSERT_EQ(rows.size(), 79u);
    for (const Row& r : rows) {
        EXPECT_EQ(get(r.name), r.value) << r.name;
        Toolpath* loaded = GetToolpathDetails(zone, 12);
        ASSERT_NE(loaded, nullptr);
        // The set must not touch the loaded tool path, since later rows read it again. With
        // TP_BRAD changed to 4.5 in place, TP_RADS would no longer read 4|1 nor TP_CDIAM 8.
        Toolpath copy(*loaded);
        EXPECT_EQ(SetToolpathVariableText(&copy, r.name, r.set), r.result) << r.name;
        VariableValue back;
        VariableDef* entry = FindVariable(r.name);
        ASSERT_NE(entry, nullptr);
        // The access starts from the type of the table row. An enumerated variable still comes
        // back as text, type 5.
        back.type = entry->type;
        ToolpathVariableAccess(&copy, 12, r.name, nullptr, *entry, back, false);
        // After a refused set the expected text is the loaded value, which proves that the refusal
        // left the copy as it was.
        EXPECT_EQ(show(back), r.after.empty() ? r.value : r.after) << r.name;
    }
}

TEST_F(Variables, ComputedValues) {
    Toolpath tp;
    struct {
        // The effective type adds 10000 times the stock type or the step variant: 204 with stock
        // type 3 gives 30204, 305 with variant 2 gives 20305. Types 209 and 503 are replaced by
        // 205 and 10502, and 201 stays as it is.
        int32_t type, stkType, stepVar, effective;
    } types[] = {{204, 3, 0, 30204}, {204, 2, 0, 20204}, {204, 1, 0, 10204}, {209, 0, 0, 205},
                 {503, 0, 0, 10502}, {305, 0, 1, 10305}, {305, 0, 2, 20305}, {201, 0, 0, 201}};
    for (const auto& t : types) {
        // One object serves all the rows, so the three inputs are assigned each time and none
        // carries over.
        tp.type = t.type;
        tp.stkType = t.stkType;
        tp.stepVar = t.stepVar;
        EXPECT_EQ(EffectiveToolpathType(tp), t.effective) << t.type;
    }
    // The type decides here, not the stored direction: mDir is 1, but 601 reads 4 and refuses a
    // new direction with 3. The text route passes that 3 on. Type 506 reads 3 in the same way.
    tp.type = 601;
    tp.mDir = 1;
    EXPECT_EQ(MachiningDirection(tp), 4);
    EXPECT_EQ(SetMachiningDirection(tp, 1), 3);
    EXPECT_EQ(SetToolpathVariableText(&tp, "TP_MDIR", "1"), 3);
    tp.type = 506;
    EXPECT_EQ(MachiningDirection(tp), 3);
    tp.type = 201;
    EXPECT_EQ(SetToolpathVariableText(&tp, "TP_MANGLE", "45"), 0);
    EXPECT_EQ(tp.mDir, 1);
    EXPECT_EQ(MachiningAngle(tp), 45.0f);
    // An angle of 90 is kept as direction 2 with a stored angle of 0, while 45 is kept with
    // direction 1. Code that reads mAngle alone would take 90 for 0, so the angle has to be asked
    // through MachiningAngle.
    EXPECT_EQ(SetToolpathVariableText(&tp, "TP_MANGLE", "90"), 0);
    EXPECT_EQ(tp.mAngle.Value(), 0.0f);
    EXPECT_EQ(tp.mDir, 2);

    // The radius as a diameter, asked at every request; the corner radius
    // never doubled.
    tp.cutter.radius.Assign(5.0f);
    tp.cutter.cornerRadius.Assign(1.0f);
    VariableValue v;
    env.set("MVXUSERAD", "diameter");
    CutterDimsValue(tp.cutter, v, UserRadiusIsDiameter());
    EXPECT_EQ(show(v), "t1:10|1");
    // The word is compared with case, so "Diameter" leaves the radius as it is.
    env.set("MVXUSERAD", "Diameter");
    EXPECT_EQ(UserRadiusIsDiameter(), 0);
    // A corner radius of 0 is still listed as a second element.
    tp.cutter.cornerRadius.Assign(0.0f);
    CutterDimsValue(tp.cutter, v, false);
    EXPECT_EQ(show(v), "t1:5|0");
    // A corner radius equal to the radius is dropped. The comparison uses the plain radius: 5
    // equals 5 although the printed value is already doubled to 10.
    tp.cutter.cornerRadius.Assign(5.0f);
    CutterDimsValue(tp.cutter, v, true);
    EXPECT_EQ(show(v), "t1:10");

    // A comment of 100 characters keeps 79; a large integer is a bad value.
    EXPECT_EQ(SetToolpathVariableText(&tp, "TP_COMMENT", std::string(100, 'c')), 0);
    EXPECT_EQ(tp.comment.size(), 79u);
    // 3e9 lies above 2147483647, the largest 32-bit integer.
    EXPECT_EQ(SetToolpathVariableText(&tp, "TP_CPPNUM", "3e9"), 3);
    // Blanks alone count as 0 and are accepted, unlike a text such as "x".
    EXPECT_EQ(SetToolpathVariableText(&tp, "TP_CPPNUM", "  "), 0);
    EXPECT_EQ(tp.cppNum, 0);
    // A name missing from the table gives 1.
    EXPECT_EQ(SetToolpathVariableText(&tp, "TP_NONE", "1"), 1);
    // A value without elements, or of another type, is a bad value.
    VariableValue empty;
    empty.type = kTypeDist;
    EXPECT_EQ(SetToolpathVariable(&tp, "TP_TOL", empty), 3);
    MakeIntValue(empty, 1, kTypeInt);
    EXPECT_EQ(SetToolpathVariable(&tp, "TP_TOL", empty), 3);
    VariableValue points;
    points.type = kTypeCoord;
    points.count = 1;
    points.elements.resize(1);
    // Given as a value, points for this list variable return 2, where the text route returned 1.
    EXPECT_EQ(SetToolpathVariable(&tp, "TP_ENTRYPTS", points), 2);
    // 38 is 32+4+2. Switching the flag off clears bit 32 alone and leaves 6, so the neighbouring
    // flags survive.
    tp.autoFlags = 38;
    EXPECT_EQ(SetToolpathVariableText(&tp, "TP_AUTODRILLZPLANE", "0"), 0);
    EXPECT_EQ(tp.autoFlags, 6);
}

TEST_F(Variables, EnumeratedTexts) {
    // A whole number is returned without a look at the table, so even -3, which has no text, comes
    // back. Other texts are searched for, and -1 means not found.
    EXPECT_EQ(EnumValueFromText(61, " 2 "), 2);
    EXPECT_EQ(EnumValueFromText(61, "-3"), -3);
    EXPECT_EQ(EnumValueText(61, 1, nullptr, false), "Climb");
    EXPECT_EQ(EnumValueFromText(61, "Climb"), 1);
    EXPECT_EQ(EnumValueFromText(61, "2x"), -1);
    // 4294967297 is 2 to the 32nd plus 1; cut to 32 bits it would become 1 and pass for "Climb".
    EXPECT_EQ(EnumValueFromText(61, "4294967297"), -1);  // beyond 32 bits: looked up as text
    EXPECT_EQ(EnumValueFromText(61, "Nothing"), -1);
    std::vector<int32_t> seen;
    EXPECT_EQ(ForEachEnumValue(61, [&](int32_t value, const std::string&) {
                  seen.push_back(value);
                  return 0;
              }),
              0);
    // The key 1.S is passed over, so each value is reported once.
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
    // A result other than 0 ends the walk and becomes its result.
    EXPECT_EQ(ForEachEnumValue(61, [](int32_t value, const std::string&) { return value == 2 ? 7 : 0; }), 7);
    // The text file has no section for number 62.
    EXPECT_EQ(ForEachEnumValue(62, [](int32_t, const std::string&) { return 0; }), -1);
}

TEST_F(Variables, NamesUserRowsAndTheTable) {
    // This has to be the first request of the test: UNIT then takes the first user row, and the
    // ids and positions below count on that.
    EXPECT_EQ(get("UNIT"), "t5:mm");  // defined by the first request, no tool path needed
    // Names match with case, and an unknown name or one with such an ending leaves a value of type
    // 0 without elements.
    for (const char* name : {"TP_NOSUCH", "tp_tol", "TP_TOL.X", "TP_ENTRYPTS.X"}) {
        VariableValue v;
        GetToolpathVariable(name, zone, 12, v);
        EXPECT_EQ(v.type, 0) << name;
        EXPECT_EQ(v.count, 0) << name;
    }
    VariableValue v;
    EXPECT_EQ(GetToolpathVariableField("<user-start>", nullptr, zone, 12, v), 1);
    EXPECT_EQ(show(v), "t5:\?\?<user-start>(char)\?\?");
    // User ids are 1000 plus the row, counted from 1.
    EXPECT_EQ(VariableId("UNIT"), 1001);
    EXPECT_EQ(VariableSource("<user-start>"), 3);
    EXPECT_EQ(VariableNameOfId(70), "TP_VARZSTEPS");
    // Positions count from 0: the 79 built-in variables take 0 to 78, the marker 79 and UNIT 80,
    // so 81 is past the end.
    EXPECT_EQ(VariableNameAt(79), "<user-start>");
    EXPECT_EQ(VariableNameAt(81), std::nullopt);
    EXPECT_EQ(VariableNameAt(200), std::nullopt);

    TypedValue dist;
    dist.type = kTypeDist;
    dist.real = 2.0f;
    // A user row can be defined as a distance, but reading it gives 3 and a fixed text, unlike the
    // integer and real rows below.
    ASSERT_NE(DefineUserVariable("LEN", dist), nullptr);
    EXPECT_EQ(GetToolpathVariableField("LEN", nullptr, zone, 12, v), 3);
    EXPECT_EQ(show(v), "t5:Whoops!!");
    DefineUserInt("COUNT", 4);
    EXPECT_EQ(get("COUNT"), "t4:4");
    DefineUserReal("RATE", 1.5f);
    EXPECT_EQ(get("RATE"), "t2:1.5");
    TypedValue text;
    text.type = kTypeChar;
    text.text = "inch";
    EXPECT_EQ(AssignUserVariable("UNIT", text), 0);
    EXPECT_EQ(get("UNIT"), "t5:inch");
    // Assigning works on user rows only; a built-in name gives 2.
    EXPECT_EQ(AssignUserVariable("TP_TOL", text), 2);
    // The tool path route refuses a user variable, here even without a tool path.
    EXPECT_EQ(SetToolpathVariableText(nullptr, "UNIT", "x"), 2);

    // The table as printed: 80 lines and one per user row.
    auto dump = mvx::testing::run_in_child([] { DumpVariableTable(); });
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 84);
    EXPECT_NE(dump.out.find("[TP_NUM        ]=   2 type=int  , src=1, ro=1, data=0 [<null>]\n"), std::string::npos);
    EXPECT_NE(dump.out.find("]=1001 type=char , src=3, ro=0, data="), std::string::npos);

    // Type 3 is no user value.
    auto bad = mvx::testing::run_in_child([] {
        TypedValue angle;
        angle.type = kTypeDegrees;
        VariableDef* d = DefineUserVariable("ANGLE", angle);
        if (d && !std::holds_alternative<std::monostate>(d->data)) mvx::plat::console_out("data\n");
    });
    EXPECT_EQ(bad.err, "Internal error setting [ANGLE] to type 3\n");
    EXPECT_EQ(bad.out, "");

    // At most 119 user rows.
    int defined = 4;  // UNIT, LEN, COUNT, RATE
    while (DefineUserInt("U" + std::to_string(defined), 1)) ++defined;
    EXPECT_EQ(defined, 119);
    // Assigning to an unknown name needs a new row, and 4 reports that none is left.
    EXPECT_EQ(AssignUserVariable("ONE_MORE", text), 4);
    EXPECT_EQ(VariableId("U118"), 1119);
}

// One tool path is remembered, known by zone and number together. Files are rewritten between
// requests with other tolerances, so the number returned tells which load answered.
TEST_F(Variables, TheCachedToolpath) {
    fixture();
    EXPECT_EQ(get("TP_TOL"), "t1:0.02");
    // The same number of the same zone is not read again.
    write_par(12, {{28, 201}, {9, 0.07f}});
    EXPECT_EQ(get("TP_TOL"), "t1:0.02");
    // Another number, then the first again: read again.
    write_par(13, {{28, 201}, {9, 0.03f}});
    write_mul(13);
    EXPECT_EQ(get("TP_TOL", 13), "t1:0.03");
    // Reading 13 pushed 12 out, so 12 is loaded again and shows the 0.07 written earlier.
    EXPECT_EQ(get("TP_TOL"), "t1:0.07");
    // Another zone with the same number: its own tool path.
    const std::string other = tmp.path() + "/other";
    mvx::plat::make_directory(other);
    // The file of tool path 13 under number 12 makes a mix-up visible: 0.03 can come only from
    // this zone, as 12 in the first zone holds 0.07.
    write_file(other + "/outil12.par", mvx::testing::read_file(zone + "/outil13.par"));
    VariableValue v;
    GetToolpathVariable("TP_TOL", other, 12, v);
    EXPECT_EQ(show(v), "t1:0.03");
    GetToolpathMachDir(other, 12, v);
    EXPECT_EQ(show(v), "t5:Conventional");  // no key 2.S: the plain text

    // A tool path whose parameters cannot be read answers nothing of the
    // one before it; TP_NUM is the number asked.
    EXPECT_EQ(get("TP_TOL", 14), "t1:");
    EXPECT_EQ(get("TP_TYPE", 14), "t6:");
    EXPECT_EQ(get("TP_NUM", 14), "t4:14");
    // A user variable does not depend on the tool path and still answers.
    EXPECT_EQ(get("UNIT", 14), "t5:mm");
    GetToolpathMachDir(zone, 14, v);
    EXPECT_EQ(v.type, 0);
    EXPECT_EQ(GetToolpathDetails(zone, 14), nullptr);
    // Only the zone file missing: the new parameters answer.
    write_par(15, {{28, 201}, {9, 0.04f}, {8, 1}});
    EXPECT_EQ(get("TP_TOL", 15), "t1:0.04");
    GetToolpathMachDir(zone, 15, v);
    EXPECT_EQ(show(v), "t5:C");

    // The trace of a load.
    env.set("MVXDEBUG", "1");
    const std::string z = zone;
    // Number 16 has no file either, so the trace shows the failing result 7 and the path that was
    // tried.
    auto r = mvx::testing::run_in_child([z] {
        VariableValue w;
        GetToolpathVariable("TP_TOL", z, 16, w);
    });
    EXPECT_EQ(r.out, "GetToolpathDetails([" + zone + "],16)=7,[" + zone + "/outil16.par]\n");
}

namespace {
// Stands in for loading. The object is static because the caller uses the returned pointer after
// the call, and its tolerance equals the number asked, so 9 in the answer proves that this
// function was reached.
Toolpath* hooked(const std::string&, int32_t number) {
    static Toolpath tp;
    tp.tol.Assign(static_cast<float>(number));
    tp.mDir = 1;
    return &tp;
}
}  // namespace

TEST_F(Variables, SubKeysAndTheDetailsHook) {
    SetToolpathDetailsHook(hooked);
    VariableValue v;
    EXPECT_EQ(GetToolpathVariableField("TP_MDIR", ".S", zone, 3, v), 0);
    EXPECT_EQ(show(v), "t5:C");
    // ".int" gives the number itself as text and skips the text file.
    EXPECT_EQ(GetToolpathVariableField("TP_MDIR", ".int", zone, 3, v), 0);
    EXPECT_EQ(show(v), "t5:1");
    EXPECT_EQ(get("TP_TOL", 9), "t1:9");  // no file read: the hook answers
    GetToolpathMachDir(zone, 9, v);
    EXPECT_EQ(show(v), "t5:C");
    // The hook must be taken out again or it would answer in later tests. Without it, number 9 has
    // no file and the value is empty.
    SetToolpathDetailsHook(nullptr);
    EXPECT_EQ(get("TP_TOL", 9), "t1:");
}
