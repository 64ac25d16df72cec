/*
 * Exercises the number scanning and formatting helpers, the units and scale defaults, and the
 * geometry and machining values that are written to text and read back. Most readers return 0 on
 * success and can hand back a rest pointer showing where reading stopped; the tests pin that
 * position as well as the values left after a failure. The element types carry the list types: a
 * list reads one level or point after another and keeps those before the first bad one. Expected
 * strings are exact, so a change in width, decimals or rounding shows up here.
 */
#include "tpvars/unitsscl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tpvars/angle.hpp"
#include "tpvars/tpdtsimp.hpp"
#include "tpvars/textnum.hpp"

using namespace mvx::tpvars;

namespace {

// A matrix with a rotation about z by 90 degrees and a translation.
Transform turned() {
    Transform t;
    // Translation sits in elements 12 to 14, and the x axis maps to (0, 1, 0). A point (x, y, z)
    // becomes (10 - y, 20 + x, 30 + z).
    float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    mvx::copymatrix(t.matrix, m);
    return t;
}

void expect_matrix(const float* a, const float* b) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-5) << "element " << i;
}

}  // namespace

TEST(TextNumbers, ScanLikeTheCScannerAndWriteThroughTheRounding) {
    // The used count includes leading white space: "  1.5 x" consumes 5 characters. A failed scan
    // consumes none, so the caller's pointer stays where it was. A number too large for a float,
    // such as 1e40, still succeeds and gives infinity.
    struct {
        const char* text;
        bool ok;
        float value;
        size_t used;
    } cases[] = {
        {"  1.5 x", true, 1.5f, 5}, {"-2", true, -2.0f, 2},   {"+3.", true, 3.0f, 3},  {"0.", true, 0.0f, 2},
        {"1e2,", true, 100.0f, 3},  {"\n\t.5", true, 0.5f, 4}, {"abc", false, 0, 0},   {"--1", false, 0, 0},
        {"", false, 0, 0},          {"1e40", true, INFINITY, 4},
    };
    for (auto c : cases) {
        const char* p = c.text;
        float v = -99;
        EXPECT_EQ(scan_real(p, v), c.ok) << c.text;
        EXPECT_EQ(static_cast<size_t>(p - c.text), c.used) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    const char* p = " 12x";
    int32_t i = 0;
    EXPECT_TRUE(scan_int(p, i));
    EXPECT_EQ(i, 12);
    p = "1.9";
    EXPECT_TRUE(scan_int(p, i));
    EXPECT_EQ(i, 1);
    p = "x";
    EXPECT_FALSE(scan_int(p, i));
    EXPECT_EQ(format_f(0.5), "0.500000");
    EXPECT_EQ(format_f(-1.0000005), "-1.000001");  // ties away from zero on the exact value
    EXPECT_EQ(format_12_4(2.5), "      2.5000");
    EXPECT_EQ(format_12_4(0.00005), "      0.0001");
    // The width of 12 is a minimum: this result has 14 characters and is not cut.
    EXPECT_EQ(format_12_4(123456789.0), "123456789.0000");
}

TEST(UnitsScaled, DefaultsChangeCounterAndZeroes) {
    // Default units, default scale and the change counter are shared by all UnitsScaled objects,
    // so they must be put back before the counts below mean anything.
    reset_unitsscl();
    UnitsScaled u;
    EXPECT_EQ(u.GetUnits(), 1);
    EXPECT_EQ(u.GetScale(), 1.0f);
    // Zero is not stored as a new value. The object has no units of its own yet, so the setter
    // returns 0 while GetUnits falls back to the default 1.
    EXPECT_EQ(u.SetUnits(0), 0);
    EXPECT_EQ(u.SetScale(0.0f), 0.0f);  // nothing changed, the value in force
    EXPECT_EQ(u.SetUnits(2), 2);
    EXPECT_EQ(u.SetUnits(0), 2);
    EXPECT_EQ(u.SetScale(0.5f), 0.5f);
    EXPECT_EQ(u.SetScale(0.0f), 0.5f);
    EXPECT_EQ(u.GetUnits(), 2);
    EXPECT_EQ(u.GetScale(), 0.5f);

    UnitsScaled v;
    EXPECT_EQ(v.IsOutOfDate(0), 0);
    EXPECT_EQ(UnitsScaled::SetDefaultUnits(2), 2);
    EXPECT_EQ(UnitsScaled::SetDefaultUnits(2), 2);  // no change, no count
    EXPECT_EQ(UnitsScaled::SetDefaultScale(0.0f), 1.0f);
    EXPECT_EQ(UnitsScaled::ChangeCounter(), 1);
    EXPECT_EQ(v.GetUnits(), 2);
    // Argument 0 only asks, so the answer stays 1 on the next call. Argument 1 asks and also
    // brings the object up to date, which is why the third call gives 0 until a default changes
    // again.
    EXPECT_EQ(v.IsOutOfDate(0), 1);
    EXPECT_EQ(v.IsOutOfDate(1), 1);
    EXPECT_EQ(v.IsOutOfDate(0), 0);
    EXPECT_EQ(UnitsScaled::SetDefaultScale(25.4f), 25.4f);
    EXPECT_EQ(v.GetScale(), 25.4f);
    EXPECT_EQ(v.IsOutOfDate(0), 1);
    reset_unitsscl();
    EXPECT_EQ(UnitsScaled::ChangeCounter(), 0);
    EXPECT_EQ(UnitsScaled::DefaultUnits(), 1);
}

TEST(Transforms, ProductPowerInverseAndAxis) {
    Transform t = turned();
    EXPECT_EQ(t.IsIdentity(), 0);
    EXPECT_EQ(Transform().IsIdentity(), 1);
    EXPECT_EQ(t.Power(0).IsIdentity(), 1);
    Transform inv = t;
    inv.Invert();
    // Negative powers are powers of the inverse, so -1 must match Invert and -2 the inverse
    // multiplied by itself.
    expect_matrix(t.Power(-1).matrix, inv.matrix);
    expect_matrix(t.Power(1).matrix, t.matrix);
    expect_matrix(t.Power(2).matrix, t.Product(t).matrix);
    EXPECT_EQ(t.Product(inv).IsIdentity(), 1);
    expect_matrix(t.Power(3).matrix, t.Power(2).Product(t).matrix);
    expect_matrix(t.Power(-2).matrix, inv.Product(inv).matrix);

    EXPECT_EQ(t.AxisKind(), 5);  // z stays vertical
    Transform tilted;
    mvx::rotmatrix(tilted.matrix, 0.1, 0.0, 0.0);
    EXPECT_EQ(tilted.AxisKind(), 7);
    Axis a;
    a.SetFromTransform(tilted);
    EXPECT_FLOAT_EQ(a.z, tilted.matrix[10]);
    // Deviations of 0.000009 in every component still count as vertical, while 0.00002 in y alone
    // does not. The tolerance lies between the two.
    a.x = 0.000009f;
    a.y = -0.000009f;
    a.z = 1.000009f;
    EXPECT_EQ(a.VerticalTest(), 5);
    a.y = -0.00002f;
    EXPECT_EQ(a.VerticalTest(), 7);

    Vector3 v, w;
    EXPECT_EQ(v.Equals(w), 1);
    w.x = 0.00002f;
    EXPECT_EQ(v.Equals(w), 0);
    EXPECT_EQ(angle_abs(-2.5f), 2.5f);
    EXPECT_EQ(angle_abs(0.0f), 0.0f);
}

TEST(MachiningZoneText, WriteThenReadBack) {
    MachiningZone z;
    mvx::copymatrix(z.matrix, turned().matrix);
    // Bounds go in as min and max pairs for x, y and z, the same order in which the text lists
    // them.
    float box[6] = {-1.5f, 2.25f, 3, 4, -5, 6.125f};
    z.Assign(box);
    std::string text = z.Write();
    // The leading 1 marks a matrix that is not the identity. Each text row takes elements i, i+4,
    // i+8 and i+12, so the translation ends the row. The second block is the inverse: from x' = 10
    // - y and y' = 20 + x follow x = y' - 20 and y = 10 - x', hence the -20 and 10.
    EXPECT_EQ(text,
              "1\n"
              "0.000000 -1.000000 0.000000 10.000000\n"
              "1.000000 0.000000 0.000000 20.000000\n"
              "0.000000 0.000000 1.000000 30.000000\n"
              "0. 0. 0. 1.\n"
              "0.000000 1.000000 0.000000 -20.000000\n"
              "-1.000000 0.000000 -0.000000 10.000000\n"  // "%f" keeps the sign of a negative zero
              "0.000000 -0.000000 1.000000 -30.000000\n"
              "0. 0. 0. 1.\n"
              "-1.500000 2.250000\n"
              "3.000000 4.000000\n"
              "-5.000000 6.125000\n");
    MachiningZone back;
    EXPECT_EQ(back.Read(text.c_str(), nullptr), 0);
    expect_matrix(back.matrix, z.matrix);
    EXPECT_EQ(back.xmin, -1.5f);
    EXPECT_EQ(back.zmax, 6.125f);
    EXPECT_EQ(MachiningZone().Write().substr(0, 2), "0\n");

    float pair[32];
    EXPECT_EQ(z.MatrixPair(pair), 0);
    expect_matrix(pair, z.matrix);
    expect_matrix(pair + 16, z.Power(-1).matrix);

    float record[38] = {};
    mvx::copymatrix(record, turned().matrix);
    // In the frame record the matrix fills elements 0 to 15 and the box elements 32 to 37. The 16
    // elements between stay zero here, and the matrix and bounds still come out right.
    for (int i = 0; i < 6; ++i) record[32 + i] = static_cast<float>(i + 1);
    MachiningZone f;
    f.AssignFromFrame(record);
    expect_matrix(f.matrix, turned().matrix);
    EXPECT_EQ(f.xmin, 1.0f);
    EXPECT_EQ(f.zmax, 6.0f);
    f.Clear();
    EXPECT_EQ(f.IsIdentity(), 1);
    EXPECT_EQ(f.zmax, 0.0f);
}

TEST(MachiningZoneText, FlagsRowsAndBlankLines) {
    // Flag 0: the identity whatever rows follow; the box is still read from
    // line 10 on. Empty lines do not count.
    MachiningZone z;
    EXPECT_EQ(z.Read("0\n\n9 9 9 9\n9 9 9 9\n9 9 9 9\n0. 0. 0. 1.\n\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0. 0. 0. 1.\n"
                     "1 2\n3 4\n5 6\n",
                     nullptr),
              0);
    EXPECT_EQ(z.IsIdentity(), 1);
    EXPECT_EQ(z.xmin, 1.0f);
    EXPECT_EQ(z.zmax, 6.0f);

    // A row of three numbers keeps the row's translation.
    Transform t;
    t.matrix[12] = 7;
    const char* rest = nullptr;
    // The four x lines take the place of the inverse block. They are counted but not parsed, so
    // the rest begins at the end of the ninth line.
    const char* text = "1\n2 0 0\n0 1 0 5\n0 0 1 6\n0. 0. 0. 1.\nx\nx\nx\nx\nafter";
    EXPECT_EQ(t.Read(text, &rest), 0);
    EXPECT_EQ(t.matrix[0], 2.0f);
    EXPECT_EQ(t.matrix[12], 7.0f);
    EXPECT_EQ(t.matrix[13], 5.0f);
    EXPECT_EQ(std::string(rest), "\nafter");

    // A first line without an integer reads the rows.
    Transform u;
    EXPECT_EQ(u.Read("yes\n1 0 0 4\n0 1 0 0\n0 0 1 0\n", nullptr), 0);
    EXPECT_EQ(u.matrix[12], 4.0f);

    // Two numbers in a row, or a missing row: 1, the numbers read stay.
    Transform v;
    // The two numbers land in elements 0 and 4, because a text row runs across the matrix columns.
    EXPECT_EQ(v.Read("1\n3 4\n0 1 0 0\n0 0 1 0\n", &rest), 1);
    EXPECT_EQ(v.matrix[0], 3.0f);
    EXPECT_EQ(v.matrix[4], 4.0f);
    EXPECT_EQ(v.Read("1\n1 0 0 0\n", &rest), 1);
    EXPECT_EQ(std::string(rest), "\n1 0 0 0\n");  // fewer lines: the end of the first

    // No line at all: identity, 1, rest untouched.
    Transform w = turned();
    rest = "untouched";
    EXPECT_EQ(w.Read("\n\n", &rest), 1);
    EXPECT_EQ(w.IsIdentity(), 1);
    EXPECT_STREQ(rest, "untouched");

    // A short box is not reported; the bounds not read stay.
    MachiningZone s;
    // Filling with 8 first makes a bound that was not read recognisable: xmin becomes 1 and ymin
    // is still 8.
    s.Fill(8);
    EXPECT_EQ(s.Read("0\n\n\n\n\n\n\n\n\n1 2\n", nullptr), 0);
    EXPECT_EQ(s.xmin, 1.0f);
    EXPECT_EQ(s.ymin, 8.0f);
    EXPECT_EQ(s.Read("", nullptr), 1);
}

TEST(BoxText, ReadResultsAndRest) {
    Box3 b;
    EXPECT_EQ(b.Write(), "0.000000 0.000000\n0.000000 0.000000\n0.000000 0.000000\n");
    const char* rest = nullptr;
    const char* text = "1 2\n\n3 4\n5 6\ntail";
    EXPECT_EQ(b.Read(text, &rest), 0);
    EXPECT_EQ(std::string(rest), "\ntail");
    EXPECT_EQ(b.ymax, 4.0f);
    EXPECT_EQ(b.zmin, 5.0f);
    Box3 c;
    // The second row has only one number. It is stored in ymin, the z row is not tried, and the
    // rest points to the end of the short row.
    EXPECT_EQ(c.Read("1 2\n3\n5 6\n", &rest), 1);  // the Box2 part fails
    EXPECT_EQ(std::string(rest), "\n5 6\n");
    EXPECT_EQ(c.ymin, 3.0f);
    EXPECT_EQ(c.zmin, 0.0f);
    EXPECT_EQ(c.Read("1 2\n3 4\n5\n", &rest), 1);
    EXPECT_EQ(std::string(rest), "\n");
    Box2 d;
    EXPECT_EQ(d.Read("1 2", &rest), 1);
    EXPECT_STREQ(rest, "");
    EXPECT_EQ(d.Write(), "1.000000 2.000000\n0.000000 0.000000\n");

    Vector3 v;
    EXPECT_EQ(v.Write(), "0.000000 0.000000 1.000000");
    EXPECT_EQ(v.Read("1\n2 3\nx", &rest), 0);  // the numbers may run over lines
    // Although 2 and 3 were taken from the second line, the rest still points to the end of the
    // first.
    EXPECT_EQ(std::string(rest), "\n2 3\nx");
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.Read("1 2", &rest), 1);
}

TEST(LevelText, WriteThenReadBack) {
    LevelList l;
    EXPECT_EQ(l.Write(), "");
    LevelRange a, b;
    a.top.Assign(10.0);
    a.step.Assign(2.5);
    b.top.Assign(-1.0);
    b.bottom.Assign(-20.123456);
    b.step.Assign(0.0f);
    l.items = {a, b};
    std::string text = l.Write();
    EXPECT_EQ(text, "     10.0000       0.0000       2.5000\n     -1.0000     -20.1235       0.0000\n");
    LevelList back;
    // Starting from a non-null pointer shows that a complete read sets the rest to null.
    const char* rest = "x";
    EXPECT_EQ(back.Read(text.c_str(), &rest), 0);
    EXPECT_EQ(rest, nullptr);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.items[1].bottom.Value(), -20.1235f);

    LevelList c;
    c.Assign(l);  // through the text: four decimals
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.items[1].bottom.Value(), -20.1235f);
    EXPECT_NE(l.items[1].bottom.Value(), -20.1235f);
}

TEST(LevelText, ReadingRunsOverLinesAndStopsAtABadLevel) {
    LevelList l;
    const char* rest = nullptr;
    EXPECT_EQ(l.Read("\n \t10 0\n5 0 1\n\n\n  3 1 1  \n", &rest), 0);
    ASSERT_EQ(l.Count(), 3);
    // A level may borrow numbers from the next line, but the following level still starts at that
    // line. The 5 is thus used twice: as the step of the first level and as the top of the second.
    EXPECT_EQ(l.items[0].step.Value(), 5.0f);  // the third number came from the next line
    EXPECT_EQ(l.items[1].top.Value(), 5.0f);
    EXPECT_EQ(l.items[2].bottom.Value(), 1.0f);

    struct {
        const char* bad;
        int result;
    } cases[] = {{"0 10 1", 2}, {"10 0 -1", 3}, {"a b c", 1}};
    for (auto c : cases) {
        std::string text = std::string("20 10 1\n15 5 0\n") + c.bad + "\n1 0 1\n";
        EXPECT_EQ(l.Read(text.c_str(), &rest), c.result) << c.bad;
        EXPECT_EQ(l.Count(), 2) << c.bad;  // the levels before the bad line stay
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(std::string(rest).substr(0, std::strlen(c.bad)), c.bad);
    }
    // The last line has no following line to borrow a step from.
    EXPECT_EQ(l.Read("20 10 1\n10 0\n", &rest), 1);  // fewer than three numbers
    EXPECT_EQ(l.Count(), 1);
    LevelRange r;
    r.top.Assign(1.0);
    EXPECT_EQ(r.Read("0 10 1", nullptr), 2);
    EXPECT_EQ(r.top.Value(), 1.0f);  // keeps its old values
    // Empty text is a valid empty list, and reading it drops the level left from the previous
    // call.
    EXPECT_EQ(l.Read("", &rest), 0);
    EXPECT_EQ(l.Count(), 0);
}

TEST(EntryPointText, WriteReadAndExtraCharacters) {
    EntryPointList l;
    EntryPoint p;
    p.x = 1;
    p.y = -2.5f;
    // This value fills all 12 characters of its column, so the single space before it in the text
    // is the separator between columns.
    p.z = 1000000;
    l.items = {p, p};
    std::string text = l.Write();
    EXPECT_EQ(text, "      1.0000      -2.5000 1000000.0000\n      1.0000      -2.5000 1000000.0000\n");
    EntryPointList back;
    EXPECT_EQ(back.Read(text.c_str(), nullptr), 0);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.items[1].z, 1000000.0f);

    const char* rest = nullptr;
    EXPECT_EQ(back.Read("\n1 2 3   \n\n4 5 6\t\n", &rest), 0);
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(rest, nullptr);
    // Trailing blanks and tabs were accepted above, but the z makes the second point bad. The rest
    // goes back to the start of that line, and the good point after it is not read.
    EXPECT_EQ(back.Read("1 2 3\n4 5 6 z\n7 8 9\n", &rest), 1);
    EXPECT_EQ(back.Count(), 1);
    EXPECT_EQ(std::string(rest), "4 5 6 z\n7 8 9\n");
    EXPECT_EQ(back.Read("1 2\n3\n", &rest), 1);  // a point does not run over lines
    EXPECT_EQ(back.Count(), 0);

    EntryPoint q;
    // Unlike a level, a point that fails to read does not keep its old values.
    EXPECT_EQ(q.Read("7 8", &rest), 1);
    EXPECT_EQ(q.x, 7.0f);  // the numbers read are stored
    EXPECT_EQ(q.y, 8.0f);

    EntryPointList copy;
    // The item already in the list must be replaced, not added to: the count ends at 2, not 3.
    copy.items = {q};
    copy.Assign(l);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.items[0].y, -2.5f);

    EntryPoint m;
    m.x = 1;
    float shift[16];
    mvx::identmatrix(shift);
    shift[12] = 10;
    m.TransformBy(shift);
    EXPECT_EQ(m.x, 11.0f);
}

TEST(CutterAndZone, ShapesAndReset) {
    struct {
        float r, c;
        int shape;
    } cases[] = {{5, 5, 2}, {5, 0, 1}, {5, 2, 3}, {0, 0, 1}};
    for (auto c : cases) {
        Cutter k;
        k.radius.Assign(c.r);
        k.cornerRadius.Assign(c.c);
        EXPECT_EQ(k.Shape(), c.shape) << c.r << " " << c.c;
    }
    NamedMachiningZone z;
    EXPECT_EQ(z.IsIdentity(), 1);
    z.viewFlag = 2;
    z.viewName = "TOP";
    z.boundaryCurve.text = "c/curve.crv";
    z.zStop = 3;
    mvx::copymatrix(z.matrix, turned().matrix);
    // The argument fills the box bounds, while zStop goes to 0 and the matrix to the identity. The
    // view flag survives although the view name is cleared.
    z.Reset(-1);
    EXPECT_EQ(z.viewFlag, 2);
    EXPECT_EQ(z.viewName, "");
    EXPECT_EQ(z.boundaryCurve.text, "");
    EXPECT_EQ(z.zStop, 0);
    EXPECT_EQ(z.xmin, -1.0f);
    EXPECT_EQ(z.zmax, -1.0f);
    EXPECT_EQ(z.IsIdentity(), 1);

    RealValue r;
    EXPECT_EQ(r.Value(), 0.0f);
    EXPECT_EQ(r.Assign(0.1).Value(), 0.1f);  // narrowed to 32 bits
    AngleValue a;
    EXPECT_EQ(a.Assign(90.0f).Value(), 90.0f);
}
