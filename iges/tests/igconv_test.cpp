/*
 * Checks, byte for byte, what the IGES translator writes for its surface, curve and point entities
 * and what it reports when one fails. Tests build a small IGES file in memory, open it through the
 * fixture with a result file and a report file, run a whole pass or a single conversion, then
 * compare the committed text with text put together by a small writer that shares no code with the
 * translator. Entities are named by directory entry, two apart, so the nth one pushed is 2n - 1.
 * The translator keeps its state in global records, so a test that loads a second file must renew
 * them first, and settings are made after that renewal.
 */
#include "iges/igconv.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "iges/igmain.hpp"
#include "platform/os.hpp"
#include "igfixture.hpp"

using namespace igtest;
using mvx::igconv;
using mvx::igpass;
using mvx::igrun;
using mvx::testing::read_file;
using mvx::testing::run_in_child;

namespace {

// The lines of the surface data file, written here from their layout
// alone: counts in I5, I6, I4; integers in 6 columns; reals in 22 as
// ".dddddddddddddd" and a two-digit exponent.
struct Out {
    // Text gathered so far. The writers below append to it and return the object, so that a whole
    // record can be chained in one expression.
    std::string s;
    // Trailing blanks go before the parentheses are put on, and the cut to 30 characters comes
    // last, so a long comment loses its closing parenthesis. The 37 characters of the e114 comment
    // end after the "1" and two blanks of their last number, while "Direction 0=u0->u0, 1=u0->u1"
    // has 28 and just fits.
    static std::string note(std::string c) {
        while (!c.empty() && c.back() == ' ') c.pop_back();
        // An empty comment gives no parentheses at all, which leaves the line ending in the one
        // blank its writer puts before the comment.
        if (c.empty()) return "";
        std::string t = "(" + c + ")";
        return t.substr(0, 30);
    }
    // Right-aligns the number in 22 columns. The widest text is a minus sign, "0.", 14 digits and
    // a four-character exponent, 21 in all, so the count of padding blanks can't go below zero.
    static std::string real(float v) {
        char b[64];
        // Zero needs its own text: the general path adds one to the exponent and would print E+01.
        if (v == 0.0f) return "  0.00000000000000E+00";
        // The float is widened before printing, so the digits are those of the float itself: 0.1f
        // shows as 1.0000000149012e-01 here. An expected value must therefore be the same float
        // the translator holds.
        std::snprintf(b, sizeof b, "%.13e", static_cast<double>(std::fabs(v)));
        std::string m(b);  // d.ddddddddddddde+XX
        // Moving the leading digit behind the point raises the exponent by one: 5 prints as
        // 5.0000000000000e+00 and becomes 0.50000000000000E+01, and 0.05 goes from e-02 to E-01.
        const int e = std::atoi(m.c_str() + m.find('e') + 1) + 1;
        std::string digits = m.substr(0, 1) + m.substr(2, 13);
        char x[64];
        std::snprintf(x, sizeof x, "%s0.%sE%c%02d", v < 0 ? "-" : "", digits.c_str(), e < 0 ? '-' : '+', std::abs(e));
        std::string f(x);
        return std::string(22 - f.size(), ' ') + f;
    }
    // Header of a record: two counts, the kind, a fixed 0.00 and the comment. For a curve with a
    // list of points the first count is their number; for a surface of poles the two counts are
    // the poles in u and v.
    Out& h(int n1, int n2, int kind, const std::string& c = "") {
        char b[64];
        std::snprintf(b, sizeof b, "%5d%6d%4d    0.00 * ", n1, n2, kind);
        s += b + note(c) + "\r\n";
        return *this;
    }
    // One call makes one line, whatever the number of values, so a list that the translator
    // spreads over several lines needs one call for each of them.
    Out& i(std::initializer_list<int> v, const std::string& c = "") {
        for (int x : v) {
            char b[16];
            std::snprintf(b, sizeof b, "%6d", x);
            s += b;
        }
        s += " " + note(c) + "\r\n";
        return *this;
    }
    // Same rule as for integers: the values of one call share a line, and the blank before the
    // comment is there even without a comment.
    Out& r(std::initializer_list<float> v, const std::string& c = "") {
        for (float x : v) s += real(x);
        s += " " + note(c) + "\r\n";
        return *this;
    }
};

// Number left-aligned in ten columns, as the comments of the records hold it. The padding counts
// towards the 30 characters a comment may take.
std::string n10(int n) {
    std::string s = std::to_string(n);
    s.resize(10, ' ');
    return s;
}

// The Global section of a file from SYSTEM at VERSION.
std::string global_of(const std::string& system, const std::string& version = "1.0") {
    // Strings in this section carry their length before an H, so the counts are taken from the
    // arguments. That lets a system name or version hold blanks or a slash, as "A B 6.0" and
    // "PRO/ENGINEER" do, without being split.
    return "1H,,1H;,4HPROD,8Hpart.igs," + std::to_string(system.size()) + "H" + system + "," +
           std::to_string(version.size()) + "H" + version +
           ",32,38,6,308,15,4HRECV,1.0,2,2HMM,1,0.001,15H20260101.120000,0.001,100.0,6HAUTHOR,3HORG,9,0;";
}

// Status number that marks an entity as belonging to another. A pass passes over such an entity,
// which is then converted through the entity that points to it or by a direct call from the test.
// The first test shows this: five entities, one of them dependent, and four found.
const char* kDependent = "00010000";

// Fixture that ties a built IGES file to two output files in the test's own directory: unit 4 for
// the surface data, unit 8 for the report. The usual order is load, settings, conversions, output,
// report.
class IgConv : public IgesFixture {
protected:
    void SetUp() override {
        IgesFixture::SetUp();
        // MVX_ALIAS_120 changes how surfaces from one sending system are converted, so it is
        // removed here. A value left in the environment of the machine would otherwise change the
        // expected text.
        mvx::testing::EmptyInstallation(dir.path()).point(env).unset("MVX_ALIAS_120");
        igrun().run_mode = mvx::kIgBatch;
    }
    // Opens the file and both outputs, then clears the conversion state, so anything a test sets
    // in the pass or conversion records must come after this call. It returns void because the
    // ASSERT macros leave the function with a bare return.
    void load(const IgesBuilder& b) {
        ASSERT_TRUE(open(b.build()));
        int32_t status = -1;
        mvx::ig_open_whole(4, dir / "out.mvx", status);
        ASSERT_EQ(status, 0);
        mvx::ig_open_whole(8, dir / "mvxigspt.dat", status);
        ASSERT_EQ(status, 0);
        igrun().report_unit = 8;
        mvx::ig_start_output(4);
        mvx::ig_reset_for_conversion();
        mvx::ig_reset_conversion_state();
    }
    // A further file in the same test: every record of the translator new.
    void restart() {
        // The run mode is set again after the reset, as in SetUp. Environment variables are not
        // touched here, so a loop that changes one has to put it back itself.
        reset_all();
        igrun().run_mode = mvx::kIgBatch;
    }
    // Output is suspended and unit 4 committed before the file is read, so this comes after the
    // last conversion of a loaded file and is called once for it.
    std::string output() {
        mvx::ig_suspend_output(1);
        mvx::ig_commit_whole(4);
        return read_file(dir / "out.mvx");
    }
    // Commits unit 8 in the same way. In a test that loads several files it must be called before
    // the next restart if the report of the current one matters.
    std::string report() {
        mvx::ig_commit_whole(8);
        return read_file(dir / "mvxigspt.dat");
    }
};

// ------------------------------------------------------------ curves

TEST_F(IgConv, LinesPointsAndArcs) {
    // Two arcs cover both ways to get the end angle. Entry 3 starts and ends on the same point,
    // which means a full turn, not an empty arc. Entry 5 goes from (2,1) to (1,2) about (1,1), a
    // quarter turn of radius 1. The first number of a 100 is its height, hence the origin (0,0,5)
    // of entry 3.
    IgesBuilder b;
    b.entities.push_back({110, "110,0.,0.,0.,1.,2.,3.;"});       // 1
    b.entities.push_back({100, "100,5.,0.,0.,1.,0.,1.,0.;"});    // 3 a full circle
    b.entities.push_back({100, "100,0.,1.,1.,2.,1.,1.,2.;"});    // 5 a quarter
    b.entities.push_back({116, "116,1.,2.,3.;", kDependent});   // 7
    b.entities.push_back({104, "104,1,1.,0.,0.,0.,0.;"});        // 9 not converted
    load(b);
    mvx::trtcrv();
    // Entry 7 is dependent and was left out by the pass, so it is converted by hand. A point comes
    // out as a line whose two ends coincide.
    EXPECT_TRUE(mvx::cnvcrv(7, true));
    EXPECT_EQ(igconv().curve_range[0], 0.0f);
    // With e110 set, the line that the pass wrote as kind 1 comes out as kind 27, with an extra
    // line holding the range 0 to 1 before its end points.
    igrun().e110 = 1;
    EXPECT_TRUE(mvx::cnvcrv(1, true));
    // The translator's full turn is this six-digit constant. A value computed from asin or acos
    // would differ in the seventh digit and fail the comparison, though the quarter turn below
    // does use asin.
    const float pi2 = 6.28318f;
    Out want;
    want.h(2, 1, 1, "E110 D" + n10(1) + "no inv").r({0, 0, 0}).r({1, 2, 3});
    want.h(1, 1, 14, "Circular Arc D3").r({0, pi2}, "umin umax").r({1}, "radius").r({0, 0, 5}, "origin");
    want.r({1, 0, 0}, "matrix").r({0, 1, 0}).r({0, 0, 1}).r({0, 0, 0});
    want.h(1, 1, 14, "Circular Arc D5").r({0, std::asin(1.0f)}, "umin umax").r({1}, "radius").r({1, 1, 0}, "origin");
    want.r({1, 0, 0}, "matrix").r({0, 1, 0}).r({0, 0, 1}).r({0, 0, 0});
    want.h(2, 0, 1, "E116 D" + n10(7)).r({1, 2, 3}).r({1, 2, 3});
    want.h(2, 1, 27, "E110 D" + n10(1) + "no inv").r({0, 1}).r({0, 0, 0}).r({1, 2, 3});
    EXPECT_EQ(output(), want.s);
    // The two direct calls above don't enter these counts. Found are the line, the two arcs and
    // the conic arc; the last of them is not converted.
    EXPECT_EQ(igpass().found[mvx::kIgCurves], 4);
    EXPECT_EQ(igpass().converted[mvx::kIgCurves], 3);
    // The conic arc: reported by its conversion and by the pass.
    EXPECT_EQ(report(), " D      9: 104 - Conic Arc\r\n - Text 96 -\r\n D      9: 104 - Conic Arc\r\n - Text 96 -\r\n");
    // The arc's range is the last simple curve's.
    EXPECT_EQ(igconv().curve_range[0], 0.0f);
}

TEST_F(IgConv, PointPassAndTransformedPoints) {
    IgesBuilder b;
    // 1: a quarter turn about Z, then 10 along X.
    b.entities.push_back({124, "124,0.,-1.,0.,10.,1.,0.,0.,0.,0.,0.,1.,0.;", kDependent});
    // The matrix takes (x, y) to (10 - y, x), so (1,2,3) lands on (8,1,3). The point pass writes
    // bare coordinates without a header.
    b.entities.push_back(Entity(116, "116,1.,2.,3.;").with_matrix(1));  // 3
    b.entities.push_back({116, "116,4.,5.,6.;"});                       // 5
    load(b);
    mvx::trtpnt();
    EXPECT_EQ(output(), Out().r({10 - 2, 1, 3}).r({4, 5, 6}).s);
    EXPECT_EQ(igpass().converted[mvx::kIgPoints], 2);
}

// The same data take three shapes. As plain curves, n points make n - 1 separate segments. In
// parameter space they make one polyline of kind 2 that drops Z. Under a surface of revolution
// they make a NURBS of degree 1. Which one is chosen depends on the pass and conversion records,
// not on the entity.
TEST_F(IgConv, CopiousDataInItsThreeModes) {
    IgesBuilder b;
    b.entities.push_back({106, "106,1,3,7.,0.,0.,1.,0.,1.,1.;"});                 // 1 common Z
    b.entities.push_back({106, "106,3,2,0.,0.,0.,9.,9.,9.,1.,1.,1.,9.,9.,9.;"});  // 3 with vectors
    // One point gives no segment and so no record, yet the entity counts as converted: the count
    // at the end is 3.
    b.entities.push_back({106, "106,2,1,5.,5.,5.;"});                             // 5 a single point
    load(b);
    mvx::trtcrv();
    igpass().parameter_space = true;
    EXPECT_TRUE(mvx::cnvcrv(1, true));
    igpass().parameter_space = false;
    // Type 120 stands for a surrounding surface of revolution. Two points then become two poles of
    // weight 1 with the knots 0, 0, 1, 1, which is poles plus degree plus one, four in number.
    igconv().surface_type = 120;
    EXPECT_TRUE(mvx::cnvcrv(3, true));
    Out want;
    want.h(2, 1, 1, "e106 D" + n10(1) + "#" + n10(1)).r({0, 0, 7}).r({1, 0, 7});
    want.h(2, 1, 1, "e106 D" + n10(1) + "#" + n10(2)).r({1, 0, 7}).r({1, 1, 7});
    want.h(2, 1, 1, "e106 D" + n10(3) + "#" + n10(1)).r({0, 0, 0}).r({1, 1, 1});
    want.h(3, 1, 2, "e106 D" + n10(1) + " in u,v").r({0, 0}).r({1, 0}).r({1, 1});
    want.h(2, 0, 9, "e106 D" + n10(3) + "-> NURBS").r({0, 0, 0, 1}).r({1, 1, 1, 1});
    want.i({1, 0}).i({0, 0}).r({0, 1}).r({0, 0}).i({4}).r({0}).r({0}).r({1}).r({1}).i({0});
    EXPECT_EQ(output(), want.s);
    EXPECT_EQ(igpass().converted[mvx::kIgCurves], 3);
}

TEST_F(IgConv, ParametricSplineCurvesSkipSegmentsOfNoLength) {
    IgesBuilder b;
    // Two linear segments, the first of parameter length 0; then the
    // terminal values.
    std::string p = "112,1,0,3,2,0.,0.,2.,";
    // Four coefficients for X, then Y, then Z, lowest power first. The segment from 0 to 0 has the
    // constants 1, 2, 3 and the one from 0 to 2 has 10, 20, 30, so the values show at once which
    // segment was written.
    p += "1.,1.,0.,0.,2.,2.,0.,0.,3.,3.,0.,0.,";
    p += "10.,1.,0.,0.,20.,2.,0.,0.,30.,3.,0.,0.,";
    p += "0.,0.,0.,0.,0.,0.,0.,0.,0.,0.,0.,0.;";
    b.entities.push_back({124, "124,1.,0.,0.,5.,0.,1.,0.,0.,0.,0.,1.,0.;", kDependent});  // 1: 5 along X
    b.entities.push_back({112, p});                                                        // 3
    b.entities.push_back(Entity(112, p).with_matrix(1));                                   // 5
    load(b);
    mvx::trtcrv();
    Out want;
    // The 2 after the entry number is the number of the segment in the file: a skipped segment
    // still uses up its number. A linear spline writes two rows, the constants and the first
    // powers.
    want.h(2, 1, 5, "e112 D" + n10(3) + n10(2)).r({0, 2}, "udeb ufin[0.00  ,2.00  ]");
    want.r({10, 20, 30}).r({1, 2, 3});
    // Only the constant term moves.
    want.h(2, 1, 5, "e112 D" + n10(5) + n10(2)).r({0, 2}, "udeb ufin[0.00  ,2.00  ]");
    want.r({15, 20, 30}).r({1, 2, 3});
    EXPECT_EQ(output(), want.s);
    EXPECT_EQ(igpass().converted[mvx::kIgCurves], 2);
}

TEST_F(IgConv, TheSplineCompletenessCheckOfExtendedMode) {
    IgesBuilder b;
    b.entities.push_back({112, "112,1,0,3,1,0.,1.,1.,1.,0.,0.,2.,2.,0.,0.,3.,3.,0.,0.;"});  // no terminal values
    load(b);
    // In extended mode the data must reach past the last segment. This spline has its 12
    // coefficients but not the terminal values after them, so it fails, nothing is written and
    // three reports are left, the first with the reason.
    igrun().extended = true;
    mvx::trtcrv();
    EXPECT_EQ(output(), "");
    EXPECT_EQ(report(), " D      1: 112 - Parametric Spline Curve\r\n - Text 96 - Breakpoints missing on trimming curve.\r\n"
                        " D      1: 112 - Parametric Spline Curve\r\n - Text 96 -\r\n"
                        " D      1: 112 - Parametric Spline Curve\r\n - Text 96 -\r\n");
}

// Parameters of a 126 with k + 1 poles (i, 2i, 0), degree m and weights of 1, over the range 0 to
// v1. Since Y is twice X, a swap of the coordinates shows in the output.
std::string nurbs_curve(int k, int m, float v1, const std::string& extra = "") {
    std::string p = "126," + std::to_string(k) + "," + std::to_string(m) + ",0,0,1,0";
    // Knots are clamped at both ends: i - m is held between 0 and k - m + 1. For k = 2, m = 2 this
    // gives 0,0,0,1,1,1, and for k = 2, m = 1 it gives 0,0,1,2,2. Their number is k + m + 2, as
    // the entity requires.
    for (int i = 0; i < k + m + 2; ++i) p += "," + std::to_string(std::max(0, std::min(i - m, k - m + 1))) + ".";
    for (int i = 0; i <= k; ++i) p += ",1.";
    for (int i = 0; i <= k; ++i) p += "," + std::to_string(i) + ".," + std::to_string(2 * i) + ".,0.";
    char tail[64];
    std::snprintf(tail, sizeof tail, ",0.,%g", v1);
    return p + tail + extra + ";";
}

TEST_F(IgConv, RationalBSplineCurvesAndTheirControlPolygons) {
    IgesBuilder b;
    b.entities.push_back({126, nurbs_curve(2, 2, 1.0f)});                // 1 a NURBS
    b.entities.push_back({126, nurbs_curve(2, 1, 2.0f), kDependent});    // 3 degree 1, V1 = K
    // K = -1 means no poles at all. It writes nothing and still counts as converted, which makes
    // the final count 2 although only one curve was written by the pass.
    b.entities.push_back({126, "126,-1,1,0,0,0,0;"});                    // 5 nothing
    load(b);
    mvx::trtcrv();
    igpass().parameter_space = true;
    // The counter shows up in the comments as %4.1 and %4.2: surface number, then the number of
    // the curve within that surface. The second part goes up with each curve converted, whatever
    // its kind.
    igpass().surface_counter = 4;
    EXPECT_TRUE(mvx::cnvcrv(3, true));
    EXPECT_TRUE(mvx::cnvcrv(1, true));
    Out want;
    want.h(3, 1, 9, "NURBS 126, D1 no inv").r({0, 0, 0, 1}).r({1, 2, 0, 1}).r({2, 4, 0, 1});
    want.i({2, 1}, "degre u v").i({1, 0}, "ration. u v").r({0, 1}, "udeb ufin").r({0, 0}, "vdeb vfin");
    want.i({6}, "# noueds u").r({0}).r({0}).r({0}).r({1}).r({1}).r({1}).i({0}, "# noeuds v");
    want.h(3, 1, 2, "NURBS D3 deg 1 %4.1").r({0, 0}).r({1, 2}).r({2, 4});
    // In parameter space a NURBS is swapped.
    want.h(3, 1, 9, "NURBS 126, D1 invert %4.2").r({0, 0, 0, 1}).r({2, 1, 0, 1}).r({4, 2, 0, 1});
    want.i({2, 1}, "degre u v").i({1, 0}, "ration. u v").r({0, 1}, "udeb ufin").r({0, 0}, "vdeb vfin");
    want.i({6}, "# noueds u").r({0}).r({0}).r({0}).r({1}).r({1}).r({1}).i({0}, "# noeuds v");
    EXPECT_EQ(output(), want.s);
    EXPECT_EQ(igpass().converted[mvx::kIgCurves], 2);
}

TEST_F(IgConv, ALongControlPolygonComesInPiecesSharingTheirEnds) {
    IgesBuilder b;
    // 4500 points don't fit one record of 2000. The pieces hold 2000, 2000 and 502 points: the
    // second and third each repeat one point, so 2000 + 1999 + 501 new points make 4500.
    b.entities.push_back({126, nurbs_curve(4499, 1, 4499.0f)});
    load(b);
    igpass().parameter_space = true;
    EXPECT_TRUE(mvx::cnvcrv(1, true));
    const std::string out = output();
    std::vector<std::string> headers;
    size_t pos = 0;
    // A header is recognised by its fixed 0.00 and star, then traced back to the start of its
    // line. The first header has no line end before it, hence the npos case. Fifteen columns hold
    // the two counts and the kind.
    while ((pos = out.find(" 0.00 * ", pos)) != std::string::npos) {
        const size_t start = out.rfind('\n', pos);
        headers.push_back(out.substr(start == std::string::npos ? 0 : start + 1, 15));
        ++pos;
    }
    EXPECT_EQ(headers, (std::vector<std::string>{" 2000     1   2", " 2000     1   2", "  502     1   2"}));
    // The second piece starts on the last point of the first.
    EXPECT_NE(out.find(Out::real(1999) + Out::real(3998) + " \r\n 2000"), std::string::npos);
}

TEST_F(IgConv, CompositeCurves) {
    IgesBuilder b;
    b.entities.push_back({110, "110,0.,0.,0.,1.,0.,0.;", kDependent});  // 1
    b.entities.push_back({116, "116,1.,0.,0.;", kDependent});           // 3
    b.entities.push_back({102, "102,2,1,3;"});                          // 5
    // A composite that holds another composite is refused, so only one of the two counts as
    // converted and entry 7 leaves nothing in the output.
    b.entities.push_back({102, "102,2,1,5;"});                          // 7 holds a composite
    load(b);
    mvx::trtcrv();
    // Under a surface of revolution the components get a header of their own, kind 15, whose first
    // count is the number of components. Without a surface type, as in the pass above, they are
    // written bare.
    igconv().surface_type = 120;
    EXPECT_TRUE(mvx::e102(5, true, 0));
    Out want;
    want.h(2, 1, 1, "E110 D" + n10(1) + "no inv").r({0, 0, 0}).r({1, 0, 0});
    want.h(2, 0, 1, "E116 D" + n10(3)).r({1, 0, 0}).r({1, 0, 0});
    // Under a surface of revolution: the kind 15 header first.
    want.h(2, 1, 15, "Composite curve");
    want.h(2, 1, 1, "E110 D" + n10(1) + "no inv").r({0, 0, 0}).r({1, 0, 0});
    want.h(2, 0, 1, "E116 D" + n10(3)).r({1, 0, 0}).r({1, 0, 0});
    EXPECT_EQ(output(), want.s);
    EXPECT_EQ(igpass().converted[mvx::kIgCurves], 1);
    // The composite mark and the nesting level must be back at their resting values once the
    // conversion returns, or the next entity would be taken for a component.
    EXPECT_FALSE(igconv().composite);
    EXPECT_EQ(igpass().nesting_level, 1);
}

// ---------------------------------------------------------- surfaces

std::string nurbs_surface(float u0, float u1, const std::string& extra = "") {
    // A flat patch over the unit square with 2 by 2 poles of weight 1 and degree 1 both ways, u
    // running fastest. Only the u range is free; v goes from 0 to 1.
    char b[400];
    std::snprintf(b, sizeof b,
                  "128,1,1,1,1,0,0,1,0,0,%g,%g,%g,%g,0.,0.,1.,1.,1.,1.,1.,1.,"
                  "0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,0.,%g,%g,0.,1.%s;",
                  u0, u0, u1, u1, u0, u1, extra.c_str());
    return b;
}

// Expected text for that patch. The range is passed apart from the input because a sending system
// may shift it, and the counter is the number the surface got, which grows with earlier surfaces
// of the file.
Out nurbs_surface_out(int n, int counter, float u0, float u1) {
    Out o;
    o.h(2, 2, 9, "128 D" + std::to_string(n) + " $" + std::to_string(counter));
    o.r({0, 0, 0, 1}).r({1, 0, 0, 1}).r({0, 1, 0, 1}).r({1, 1, 0, 1});
    o.i({1, 1}, "degre u v").i({1, 1}, "ration. u v").r({u0, u1}, "udeb ufin").r({0, 1}, "vdeb vfin");
    o.i({4}, "# noeuds u").r({u0}).r({u0}).r({u1}).r({u1});
    o.i({4}, "# noeuds v").r({0}).r({0}).r({1}).r({1});
    return o;
}

TEST_F(IgConv, RationalBSplineSurfaces) {
    IgesBuilder b;
    b.entities.push_back({128, nurbs_surface(2, 5)});          // 1
    // An upper index of 0 leaves one pole in u, too few for degree 1. The surface is refused
    // before it takes a number, so the counter stays at 1.
    b.entities.push_back({128, "128,0,1,1,1,0,0,1,0,0;"});     // 3 degenerate
    load(b);
    mvx::trtsrf();
    EXPECT_EQ(output(), nurbs_surface_out(1, 1, 2, 5).s);
    EXPECT_EQ(igconv().surface_type, 128);
    EXPECT_EQ(igpass().surface_counter, 1);
    EXPECT_EQ(report(), " D      3: 128 - Rational B-Spline Surface\r\n - Text 96 - Degenerate surface.\r\n"
                        " D      3: 128 - Rational B-Spline Surface\r\n - Text 96 -\r\n");
}

TEST_F(IgConv, PlanesWithAndWithoutTheirBoundingCurve) {
    IgesBuilder b;
    b.entities.push_back({124, "124,0.,-1.,0.,10.,1.,0.,0.,0.,0.,0.,1.,0.;", kDependent});  // 1
    b.entities.push_back({110, "110,0.,0.,0.,1.,0.,0.;", kDependent});                       // 3
    // The normal is only turned: (1,0,0) becomes (0,1,0). The bounding line is turned and moved:
    // its ends (0,0,0) and (1,0,0) become (10,0,0) and (10,1,0). The curve has no matrix of its
    // own and takes that of the plane.
    b.entities.push_back(Entity(108, "108,1.,0.,0.,0.,3,0.,0.,0.,1.;").with_matrix(1));      // 5
    b.entities.push_back({108, "108,0.,0.,1.,0.,0,0.,0.,0.,1.;"});                           // 7 no curve
    load(b);
    mvx::trtfcs();
    Out want;
    // The normal turned, the line placed by the plane's transformation.
    want.h(2, 2, 10, "108 D5 $1").r({0, 1, 0}, "plane vector");
    want.h(2, 1, 1, "E110 D" + n10(3) + "no inv").r({10, 0, 0}).r({10, 1, 0});
    // Planes are handled by the pass for trimmed surfaces and counted there. Entry 7 has no
    // bounding curve and is not converted by it.
    EXPECT_EQ(igpass().found[mvx::kIgTrimmed], 2);
    EXPECT_EQ(igpass().converted[mvx::kIgTrimmed], 1);
    EXPECT_EQ(igconv().surface_type, 0);
    // As a base surface the plane needs no curve.
    EXPECT_TRUE(mvx::cnvsrf(7, 108));
    // The number is 3, not 2: the failed attempt on entry 7 during the pass had already used 2.
    want.h(2, 2, 10, "108 D7 $3").r({0, 0, 1}, "plane vector");
    EXPECT_EQ(output(), want.s);
}

TEST_F(IgConv, ParametricSplineSurfaces) {
    IgesBuilder b;
    // One bilinear patch (M = N = 1): 48 coefficients, then 48 skipped.
    std::string p = "114,1,0,1,1,0.,1.,0.,2.";
    // Each value tells its axis and place: 104 is the fifth coefficient of Y. A mix-up of axes or
    // of the two powers would show in the rows.
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < 16; ++k) p += "," + std::to_string(axis * 100 + k) + ".";
    for (int k = 0; k < 48; ++k) p += ",0.";
    b.entities.push_back({114, p + ";"});
    b.entities.push_back({114, "114,1,0,2147483647,2147483647;"});  // 3
    load(b);
    EXPECT_TRUE(mvx::cnvsrf(1, 114));
    Out want;
    want.h(1, 1, 20, "114 D1 $1").i({2}).r({0}).r({1}).i({2}).r({0}).r({2});
    want.h(2, 2, 4, "e114 " + n10(1) + "[" + n10(1) + n10(1) + "]");
    // Coefficients 1, 2, 5, 6 (powers of u within those of v, below 2).
    for (int k : {0, 1, 4, 5}) want.r({float(k), float(100 + k), float(200 + k)});
    EXPECT_EQ(output(), want.s);
    EXPECT_EQ(igconv().surface_range, (std::array<float, 4>{0, 1, 0, 2}));
    // Too many patches for the breakpoint table end the process, so the call runs in a child. The
    // asterisks in the message stand for an index too wide for its field.
    auto r = run_in_child([] { mvx::cnvsrf(3, 114); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("Fatal error in e114 : \nTable limits overflow, index=********* > max=1501", 0), 0u)
        << r.out;
}

// Kind 22 records bracket the curves that belong to a surface, which lets a reader tell a rail or
// a directrix from a free curve. The rails are dependent lines and are converted on the way.
TEST_F(IgConv, RuledSurfacesAndTabulatedCylinders) {
    IgesBuilder b;
    b.entities.push_back({110, "110,0.,0.,0.,1.,0.,0.;", kDependent});   // 1
    b.entities.push_back({110, "110,0.,1.,0.,1.,1.,0.;", kDependent});   // 3
    b.entities.push_back({118, "118,1,3,0,0;"});                         // 5
    b.entities.push_back({122, "122,1,0.,0.,5.;"});                      // 7
    b.entities.push_back({118, "118,1,-3,0,0;"});                        // 9
    load(b);
    mvx::trtsrf();
    Out want;
    want.h(2, 2, 17, "118 D5 $1").i({0}, "Form 0=arc, 1=u, 2=arc lng").i({0}, "Direction 0=u0->u0, 1=u0->u1");
    want.r({0, 1}, "crv1 : umin umax").r({0, 1}, "crv2 : umin umax").r({0, 1}, "vmin vmax");
    want.h(1, 1, 22, "First curve start").h(2, 1, 1, "E110 D" + n10(1) + "no inv").r({0, 0, 0}).r({1, 0, 0});
    want.h(1, 1, 22, "First curve end");
    want.h(1, 1, 22, "Second curve start").h(2, 1, 1, "E110 D" + n10(3) + "no inv").r({0, 1, 0}).r({1, 1, 0});
    want.h(1, 1, 22, "Second curve end");
    want.h(2, 2, 18, "122 D7 $2").r({0, 1}, "umin umax").r({0, 1}, "vmin vmax").r({0, 0, 5}, "end point of line");
    want.h(1, 1, 22, "Directrix curve start").h(2, 1, 1, "E110 D" + n10(1) + "no inv").r({0, 0, 0}).r({1, 0, 0});
    want.h(1, 1, 22, "Directrix curve end");
    EXPECT_EQ(output(), want.s);
    EXPECT_EQ(report(), " D      9: 118 - Ruled Surface\r\n - Text 96 - Rail curve invalid (address negative)\r\n"
                        " D      9: 118 - Ruled Surface\r\n - Text 96 -\r\n");
    // The 118 with a negative rail pointer is refused before it takes a number, so two surfaces
    // leave the counter at 2.
    EXPECT_EQ(igpass().surface_counter, 2);
}

// One file for two tests: the argument picks the generatrix. Entry 9 is a composite of line, arc
// and line; entry 11 begins with a conic arc, which can't be converted. The free line in entry 15
// is left for the curve pass.
IgesBuilder revolution(const std::string& generatrix_pointer) {
    IgesBuilder b;
    b.entities.push_back({110, "110,0.,0.,0.,0.,0.,2.;", kDependent});  // 1 axis
    b.entities.push_back({110, "110,1.,0.,0.,1.,0.,1.;", kDependent});  // 3
    b.entities.push_back({100, "100,0.,0.,0.,1.,0.,0.,1.;", kDependent});  // 5
    b.entities.push_back({104, "104,1,1.,0.,0.,0.,0.;", kDependent});   // 7
    b.entities.push_back({102, "102,3,3,5,3;", kDependent});            // 9
    b.entities.push_back({102, "102,2,7,3;", kDependent});              // 11
    b.entities.push_back({120, "120,1," + generatrix_pointer + ",0.,1.5;"});  // 13
    b.entities.push_back({110, "110,0.,0.,0.,1.,1.,1.;"});              // 15
    return b;
}

// The axis runs from the origin to (0,0,2) and is written as the unit vector (0,0,1). The last
// term of the third line is an integer expression equal to 0.
Out revolution_head() {
    Out o;
    o.h(2, 2, 11, "120 D13 $1").r({0, 1.5f}, "angle min max").r({0, 0, 0}, "axis origin");
    o.r({0, 0, 1}, "axis vector").r({1, 1, -1 * 0 - 1 * 0 - 0}, "point on X axis");
    return o;
}

// A composite generatrix gives one surface for each of its pieces, and the whole head is repeated
// before each. The three share the number $1 because they come from one entity.
TEST_F(IgConv, SurfacesOfRevolutionOnePerGeneratrixPiece) {
    load(revolution("9"));
    mvx::trtsrf();
    Out want;
    want.s += revolution_head().s;
    want.h(2, 1, 1, "E110 D" + n10(3) + "no inv").r({1, 0, 0}).r({1, 0, 1});
    want.s += revolution_head().s;
    want.h(1, 1, 14, "Circular Arc D5").r({0, std::asin(1.0f)}, "umin umax").r({1}, "radius").r({0, 0, 0}, "origin");
    want.r({1, 0, 0}, "matrix").r({0, 1, 0}).r({0, 0, 1}).r({0, 0, 0});
    want.s += revolution_head().s;
    want.h(2, 1, 1, "E110 D" + n10(3) + "no inv").r({1, 0, 0}).r({1, 0, 1});
    EXPECT_EQ(output(), want.s);
    // The first pair is the range of the last piece, a line from 0 to 1; the second is the range
    // of the angle.
    EXPECT_EQ(igconv().surface_range, (std::array<float, 4>{0, 1, 0, 1.5f}));
    EXPECT_EQ(igpass().nesting_level, 1);
}

TEST_F(IgConv, AGeneratrixWithAConicArcFailsItsSurfaceAndTheOutputGoesOn) {
    // The conic arc comes first in the composite. The surface fails as a whole and leaves no
    // record, not even its head.
    load(revolution("11"));
    mvx::trtsrf();
    // Curves after the surfaces are plain segments again.
    mvx::ig_reset_conversion_state();
    mvx::trtcrv();
    EXPECT_EQ(output(), Out().h(2, 1, 1, "E110 D" + n10(15) + "no inv").r({0, 0, 0}).r({1, 1, 1}).s);
    EXPECT_EQ(igpass().converted[mvx::kIgUntrimmed], 0);
    EXPECT_EQ(report(), " D     13: 120 - Surface of Revolution\r\n - Text 96 - Generatrix curve not converted\r\n"
                        " D     13: 120 - Surface of Revolution\r\n - Text 96 -\r\n");
}

// The transformation of the offset surface carries over to its base: (x, y) goes to (10 - y, x),
// so the pole (1,1) is written as (9,1). The offset vector stays (1,0,0) as given.
TEST_F(IgConv, OffsetSurfacesWriteTheirBase) {
    IgesBuilder b;
    b.entities.push_back({124, "124,0.,-1.,0.,10.,1.,0.,0.,0.,0.,0.,1.,0.;", kDependent});  // 1
    b.entities.push_back(Entity(140, "140,1.,0.,0.,2.5,5;").with_matrix(1));                 // 3
    b.entities.push_back({128, nurbs_surface(0, 1), kDependent});                             // 5
    load(b);
    igrun().offset_fix = 1;
    mvx::trtsrf();
    Out want;
    want.h(2, 2, 111, "Offset surface 140 D3").r({2.5f}).r({1, 0, 0}, "Offset vector");
    Out base;
    base.h(2, 2, 9, "128 D5 $1");
    base.r({10, 0, 0, 1}).r({10, 1, 0, 1}).r({9, 0, 0, 1}).r({9, 1, 0, 1});
    base.i({1, 1}, "degre u v").i({1, 1}, "ration. u v").r({0, 1}, "udeb ufin").r({0, 1}, "vdeb vfin");
    base.i({4}, "# noeuds u").r({0}).r({0}).r({1}).r({1}).i({4}, "# noeuds v").r({0}).r({0}).r({1}).r({1});
    EXPECT_EQ(output(), want.s + base.s);
    // Both entries are marked, the offset surface and its base, so the base is not counted as an
    // orphan. The two share one surface number.
    EXPECT_TRUE(mvx::ig_surface_marked(3));
    EXPECT_TRUE(mvx::ig_surface_marked(5));
    EXPECT_EQ(igpass().surface_counter, 1);
    EXPECT_EQ(igpass().orphans, 0);
}

// ------------------------------------------------- sending systems

TEST_F(IgConv, SendingSystemsInsideTheConversions) {
    // The pieces of expected text are built once and joined, since the cases differ in a few
    // fields only: a count, a range, a form number or a comment.
    Out line;
    line.h(2, 1, 1, "E110 D" + n10(3) + "no inv").r({0, 0, 0}).r({1, 0, 0});
    Out directrix;
    directrix.h(1, 1, 22, "Directrix curve start").s += line.s;
    directrix.h(1, 1, 22, "Directrix curve end");
    Out ruled;
    ruled.h(2, 2, 17, "118 D1 $1").i({2}, "Form 0=arc, 1=u, 2=arc lng").i({0}, "Direction 0=u0->u0, 1=u0->u1");
    ruled.r({0, 1}, "crv1 : umin umax").r({0, 1}, "crv2 : umin umax").r({0, 1}, "vmin vmax");
    ruled.h(1, 1, 22, "First curve start").s += line.s;
    ruled.h(1, 1, 22, "First curve end").h(1, 1, 22, "Second curve start").s += line.s;
    ruled.h(1, 1, 22, "Second curve end");
    Out rev;
    rev.h(2, 2, 11, "120 D1 $1 Pro/E SRev").r({0, 1}, "angle min max").r({0, 0, 0}, "axis origin");
    rev.r({1, 0, 0}, "axis vector").r({1, 1, -1}, "point on X axis");
    rev.s += line.s;
    // The first two arguments are the header counts, which depend on the version: 4 for 6.0, 3 for
    // 1.0. For 7.0 the vector (0,3,4) is split into the unit vector (0, 0.6, 0.8) and the length
    // 5, which becomes the upper end of v.
    auto cylinder = [&](int n1, int n2, float v1, mvx::IgVec3 l, const std::string& comment) {
        Out o;
        o.h(n1, n2, 18, "122 D1 $1").r({0, 1}, "umin umax").r({0, v1}, "vmin vmax").r({l[0], l[1], l[2]}, comment);
        return o.s + directrix.s;
    };
    struct Case {
        std::string system, version;
        Entity entity;
        std::string want;
    } cases[] = {
        {"CALMA", "1.0", {128, nurbs_surface(2, 5)}, nurbs_surface_out(1, 1, 0, 3).s},
        {"CALMA", "1.0", {118, "118,3,3,0,0;"}, ruled.s},
        {"PRO/ENGINEER", "1.0", {120, "120,3,3,0.,1.;"}, rev.s},
        {"COMPUTERVISION", "A B 6.0", {122, "122,3,0.,0.,5.;"}, cylinder(4, 2, 1, {0, 0, 5}, "end point of line")},
        {"COMPUTERVISION", "A B 1.0", {122, "122,3,0.,0.,5.;"}, cylinder(3, 2, 1, {0, 0, 5}, "end point of line")},
        {"COMPUTERVISION", "A B 7.0", {122, "122,3,0.,3.,4.;"},
         cylinder(3, 3, 5, {0, 0.6f, 0.8f}, "CV unit vector     5.0000")},
        {"COMPUTERVISION", "A B 7.0", {122, "122,3,0.,0.,0.;"}, ""},
    };
    // What changes by case: a knot range of 2 to 5 moves to start at 0 and ends at 3; the ruled
    // surface gets form 2 where other systems give 0; a vector of length zero fails the cylinder.
    for (Case& c : cases) {
        SCOPED_TRACE(c.system + " " + c.version + " " + c.entity.params);
        restart();
        IgesBuilder b;
        b.global = global_of(c.system, c.version);
        b.entities.push_back(c.entity);
        b.entities.push_back({110, "110,0.,0.,0.,1.,0.,0.;", kDependent});  // 3
        load(b);
        mvx::trtsrf();
        EXPECT_EQ(output(), c.want);
    }
    // Read once after the loop, so it covers the last case alone, the vector of length zero.
    EXPECT_EQ(report(), " D      1: 122 - Tabulated Cylinder\r\n - Text 96 - CV Vector length = 0.\r\n"
                        " D      1: 122 - Tabulated Cylinder\r\n - Text 96 -\r\n");
}

Out nurbs_curve_tail() {
    Out o;
    o.i({2, 1}, "degre u v").i({1, 0}, "ration. u v").r({0, 1}, "udeb ufin").r({0, 0}, "vdeb vfin");
    o.i({6}, "# noueds u").r({0}).r({0}).r({0}).r({1}).r({1}).r({1}).i({0}, "# noeuds v");
    return o;
}

TEST_F(IgConv, IncadWeightsAndTheCamaxSwap) {
    IgesBuilder b;
    b.global = global_of("INCAD");
    // The four values after the knots are the weights, here 2. The expected poles carry weight 1
    // with their coordinates unchanged.
    b.entities.push_back({128, "128,1,1,1,1,0,0,1,0,0,0.,0.,1.,1.,0.,0.,1.,1.,2.,2.,2.,2.,"
                               "0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,0.,0.,1.,0.,1.;"});
    load(b);
    igrun().e128p1 = 1;
    mvx::trtsrf();
    EXPECT_EQ(output(), nurbs_surface_out(1, 1, 0, 1).s);
    // CAMAX before 700: the curves of a composite in parameter space on a
    // rational B-spline surface: a line is swapped, a NURBS is not.
    restart();
    IgesBuilder c;
    c.global = global_of("CAMAX", "X Y 6.5");
    c.entities.push_back({110, "110,1.,2.,0.,3.,4.,0.;", kDependent});  // 1
    c.entities.push_back({126, nurbs_curve(2, 2, 1.0f), kDependent});   // 3
    c.entities.push_back({102, "102,2,1,3;", kDependent});              // 5
    load(c);
    // The version is the third word of the string times one hundred: "X Y 6.5" gives 650, below
    // the 700 at which the rule ends.
    EXPECT_EQ(mvx::igglobal().ppver, 650);
    igconv().surface_type = 128;
    igpass().parameter_space = true;
    EXPECT_TRUE(mvx::cnvcrv(5, false));
    Out want;
    // The line's (1,2) and (3,4) come out as (2,1) and (4,3), while the NURBS keeps its order.
    // Other systems get the reverse: there the line is kept and the NURBS swapped. The 0 in the
    // comment is the surface counter, as no surface was converted.
    want.h(2, 1, 6, "E110 D" + n10(1) + "invert %0.1").r({2, 1, 0}).r({4, 3, 0});
    want.h(3, 1, 9, "NURBS 126, D3 no inv %0.2").r({0, 0, 0, 1}).r({1, 2, 0, 1}).r({2, 4, 0, 1});
    want.s += nurbs_curve_tail().s;
    EXPECT_EQ(output(), want.s);
}

// ------------------------------------------------------------ mends

TEST_F(IgConv, CountedListsThatEndEarlyFailTheirEntity) {
    IgesBuilder b;
    // Upper indices of 299 claim 300 by 300 poles, but the data stop after two knots. A count is
    // no promise: the values must really be there.
    b.entities.push_back({128, "128,299,299,1,1,0,0,1,0,0,0.,0.;"});  // 1: 90000 poles claimed
    b.entities.push_back({106, "106,2,2147483647,0.,0.,0.,1.,1.,1.;"});  // 3
    b.entities.push_back({102, "102,-1;"});                              // 5
    b.entities.push_back({110, "110,0.,0.,0.,1.,0.,0.;"});               // 7
    // Centre, start and end coincide, so there is a radius of 0 and no angle to compute. It is
    // refused as out of range and the pass goes on to the end of the file.
    b.entities.push_back({100, "100,0.,1.,1.,1.,1.,1.,1.;"});            // 9: radius 0, no angle
    load(b);
    mvx::trtsrf();
    mvx::trtcrv();
    EXPECT_EQ(output(), Out().h(2, 1, 1, "E110 D" + n10(7) + "no inv").r({0, 0, 0}).r({1, 0, 0}).s);
    const std::string rep = report();
    EXPECT_NE(rep.find(" D      1: 128 - Rational B-Spline Surface\r\n - Text 96 - Parameter data missing.\r\n"),
              std::string::npos)
        << rep;
    EXPECT_NE(rep.find(" D      3: 106 - Copious Data\r\n - Text 96 - Parameter data missing.\r\n"), std::string::npos);
    EXPECT_NE(rep.find(" D      5: 102 - Composite Curve\r\n - Text 96 - Invalid count.\r\n"), std::string::npos);
    EXPECT_NE(rep.find(" D      9: 100 - Circular Arc\r\n - Text 96 - Value out of range.\r\n"), std::string::npos);
    EXPECT_EQ(igpass().converted[mvx::kIgCurves], 1);
}

TEST_F(IgConv, PassTwoStartsWithoutASurfaceType) {
    IgesBuilder b;
    b.entities.push_back({106, "106,2,2,0.,0.,0.,1.,1.,1.;"});
    load(b);
    // Both values are set by hand as if a surface had just been converted. The pass has to clear
    // them, or its first curve would be written in the form meant for a generatrix.
    igconv().surface_type = 120;  // left by an earlier conversion
    igconv().composite = true;
    igrun().option = 4;           // statistics: the passes write nothing
    mvx::pass2();
    EXPECT_EQ(igconv().surface_type, 0);
    EXPECT_FALSE(igconv().composite);
}

// ------------------------------------------ trimmed and bounded surfaces

// A base surface with the curves its trimmed surfaces use.
IgesBuilder trimmed(const std::vector<std::string>& surfaces, const std::string& system = "SYSTEM") {
    IgesBuilder b;
    b.global = global_of(system);
    b.entities.push_back({128, nurbs_surface(0, 1), kDependent});                       // 1
    b.entities.push_back({110, "110,0.,0.,0.,1.,0.,0.;", kDependent});                  // 3 u,v
    b.entities.push_back({110, "110,0.,0.,0.,5.,0.,0.;", kDependent});                  // 5 model space
    b.entities.push_back({142, "142,0,1,3,5,0;", kDependent});                          // 7
    b.entities.push_back({142, "142,0,1,0,5,0;", kDependent});                          // 9 no u,v curve
    b.entities.push_back({102, "102,2,3,13;", kDependent});                             // 11
    b.entities.push_back({104, "104,1,1.,0.,0.,0.,0.;", kDependent});                   // 13
    b.entities.push_back({142, "142,0,1,11,0,0;", kDependent});                         // 15 fails half-way
    for (const std::string& p : surfaces) b.entities.push_back({p.substr(0, 3) == "143" ? 143 : 144, p});  // 17...
    return b;
}

std::string base_out(int counter = 1) { return nurbs_surface_out(1, counter, 0, 1).s; }

// A line in parameter space is of kind 6. The two last arguments are the number of the surface and
// that of the curve within it.
std::string uv_line(int n, int c1, int c2) {
    return Out().h(2, 1, 6, "E110 D" + n10(n) + "no inv %" + std::to_string(c1) + "." + std::to_string(c2))
        .r({0, 0, 0}).r({1, 0, 0}).s;
}

// Without an outer boundary the translator draws the parameter rectangle itself, as four edges
// that run from (0,0) up v first and close again at (0,0). The corners match the 0 to 1 range of
// the base.
std::string edges() {
    Out o;
    o.h(2, 1, 2, "edge 1").r({0, 0, 0}).r({0, 1, 0}).h(2, 1, 2, "edge 2").r({0, 1, 0}).r({1, 1, 0});
    o.h(2, 1, 2, "edge 3").r({1, 1, 0}).r({1, 0, 0}).h(2, 1, 2, "edge 4").r({1, 0, 0}).r({0, 0, 0});
    return o.s;
}

const std::string kDashes = " - Text 96 - " + std::string(31, '-') + "\r\n";

// In a 144 the numbers are the surface, a flag, the count of inner loops, the outer loop and the
// inner ones. A zero pointer ends the list at that place, though later zeros are still reported. A
// loop without a u,v curve is dropped and takes no number, so the next one is %1.2. A loop that
// breaks half-way takes the base with it.
TEST_F(IgConv, TrimmedSurfacesAndTheirBoundaries) {
    struct Case {
        std::string what, params;
        std::string want, report;
        bool doubled = false;
    } cases[] = {
        {"the parameter rectangle", "144,1,0,0,0;", base_out() + edges(), ""},
        {"the base twice", "144,1,0,0,0;", base_out(1) + base_out(2) + edges(), "", true},
        {"an outer boundary with N1 0", "144,1,0,0,7;", base_out() + uv_line(3, 1, 1), ""},
        {"a zero inner pointer cuts the list", "144,1,1,3,7,7,0,7;", base_out() + uv_line(3, 1, 1) + uv_line(3, 1, 2),
         " D     17: 144 - Trimmed Parametric Surface\r\n - Text 96 - addr=0 for trimming curve #2\r\n"},
        {"the first zero decides", "144,1,1,3,7,7,0,0;", base_out() + uv_line(3, 1, 1) + uv_line(3, 1, 2),
         " D     17: 144 - Trimmed Parametric Surface\r\n - Text 96 - addr=0 for trimming curve #2\r\n"
         " D     17: 144 - Trimmed Parametric Surface\r\n - Text 96 - addr=0 for trimming curve #3\r\n"},
        {"a loop without its u,v curve is left out", "144,1,1,2,7,9,7;",
         base_out() + uv_line(3, 1, 1) + uv_line(3, 1, 2),
         " D      9: 142 - Curve on a Parametric Surface\r\n"
         " - Text 96 - *****  u,v parametric curve not supplied !! *****\r\n"},
        {"a loop that breaks half-way fails the surface", "144,1,1,1,7,15;", "",
         " D     11: 102 - Composite Curve\r\n - Text 96 -\r\n D     17: 144 - Trimmed Parametric Surface\r\n" +
             kDashes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        load(trimmed({c.params}));
        // Set after the load, since restart renews the run record. Doubling writes the base twice
        // with the numbers 1 and 2, but its edges once.
        igrun().doubled = c.doubled;
        mvx::trtfcs();
        EXPECT_EQ(output(), c.want);
        EXPECT_EQ(report(), c.report);
        EXPECT_EQ(igpass().converted[mvx::kIgTrimmed], c.want.empty() ? 0 : 1);
        // These must be back at rest after a failed surface too, or the next entity would be
        // treated as a trimming curve.
        EXPECT_EQ(igconv().trimmed_surface, 0);
        EXPECT_FALSE(igpass().parameter_space);
        EXPECT_EQ(igpass().nesting_level, 1);
    }
}

// The kind of base decides the shape of a trimming curve. On a plane the line is written as an
// ordinary kind 1 curve without a curve number. On a rational surface the NURBS is written with
// its coordinates swapped, (1,2) as (2,1).
TEST_F(IgConv, TrimmingCurvesOnPlanesAndOnRationalSurfaces) {
    IgesBuilder b = trimmed({});
    b.entities.push_back({108, "108,0.,0.,1.,0.,0,0.,0.,0.,1.;", kDependent});  // 17
    b.entities.push_back({142, "142,0,17,3,0,0;", kDependent});                 // 19
    b.entities.push_back({144, "144,17,1,0,19;"});                              // 21
    b.entities.push_back({126, nurbs_curve(2, 2, 1.0f), kDependent});           // 23
    b.entities.push_back({142, "142,0,1,23,0,0;", kDependent});                 // 25
    b.entities.push_back({144, "144,1,1,0,25;"});                               // 27
    load(b);
    mvx::trtfcs();
    Out want;
    want.h(2, 2, 10, "108 D17 $1").r({0, 0, 1}, "plane vector");
    want.h(2, 1, 1, "E110 D" + n10(3) + "no inv").r({0, 0, 0}).r({1, 0, 0});
    want.s += nurbs_surface_out(1, 2, 0, 1).s;
    want.h(3, 1, 9, "NURBS 126, D23 invert %2.1").r({0, 0, 0, 1}).r({2, 1, 0, 1}).r({4, 2, 0, 1});
    want.s += nurbs_curve_tail().s;
    EXPECT_EQ(output(), want.s);
    EXPECT_EQ(igpass().converted[mvx::kIgTrimmed], 2);
}

TEST_F(IgConv, ThreeDimensionalTrimmingCurvesGoToTheirOwnFile) {
    IgesBuilder b = trimmed({"144,1,1,0,7;", "144,1,1,1,7,15;", "144,1,1,0,23;"});  // 17, 19, 21
    b.entities.push_back({142, "142,0,1,3,11,0;", kDependent});  // 23: its 3-D curve fails half-way
    load(b);
    int32_t status = -1;
    mvx::ig_open_whole(9, dir / "domaine.dat", status);
    ASSERT_EQ(status, 0);
    igrun().curves3d = true;
    igrun().trim3d_unit = 9;
    mvx::trtfcs();
    EXPECT_EQ(mvx::ig_record_counter(), 44);  // the records of out.mvx only
    // The failed second surface keeps its number, so the third is $3 and its curve %3.1.
    EXPECT_EQ(output(), base_out() + uv_line(3, 1, 1) + base_out(3) + uv_line(3, 3, 1));
    mvx::ig_commit_whole(9);
    // The second surface failed: its 3-D curve went with it; the third
    // one's 3-D curve broke half-way and left nothing.
    EXPECT_EQ(read_file(dir / "domaine.dat"),
              Out().h(2, 1, 1, "E110 D" + n10(5) + "no inv").r({0, 0, 0}).r({5, 0, 0}).s);
}

// Entry 19 says it has u,v curves and uses entry 3. Entry 21 points to the same boundary but says
// it has model space curves only, which is not enough on a 128. On a plane, entry 27, the model
// space curve will do. The refused surface takes no number, so the plane is $2.
TEST_F(IgConv, BoundedSurfaces) {
    IgesBuilder b = trimmed({});
    b.entities.push_back({141, "141,1,0,1,1,5,1,1,3;", kDependent});           // 17
    b.entities.push_back({143, "143,1,1,1,17;"});                              // 19
    b.entities.push_back({143, "143,0,1,1,17;"});                              // 21
    b.entities.push_back({108, "108,0.,0.,1.,0.,0,0.,0.,0.,1.;", kDependent});  // 23
    b.entities.push_back({141, "141,0,0,23,1,5,1,0;", kDependent});            // 25
    b.entities.push_back({143, "143,0,23,1,25;"});                             // 27
    load(b);
    mvx::trtfcs();
    Out plane;
    plane.h(2, 2, 10, "108 D23 $2").r({0, 0, 1}, "plane vector");
    plane.h(2, 1, 1, "E110 D" + n10(5) + "no inv").r({0, 0, 0}).r({5, 0, 0});
    EXPECT_EQ(output(), base_out() + uv_line(3, 1, 1) + plane.s);
    EXPECT_EQ(report(), " D     21: 143 - Bounded Surface\r\n - Text 96 - u,v curves not supplied for surface type 128\r\n"
                        " D     21: 143 - Bounded Surface\r\n" + kDashes);
    EXPECT_EQ(igpass().converted[mvx::kIgTrimmed], 2);
}

// ------------------------------------------ sending-system rules

TEST_F(IgConv, MastercamOuterBoundaryPointer) {
    IgesBuilder b = trimmed({"144,1,1,0,3;"}, "MASTERCAM");  // 17: PTO names a line
    // Index 7 is entry 15. The outer pointer names a line instead of a curve on a surface, so the
    // translator tries the entry just before the 144, which here is a usable 142.
    b.entities[7] = Entity(142, "142,0,1,3,0,0;", kDependent);  // 15, just before the 144
    load(b);
    mvx::trtfcs();
    EXPECT_EQ(output(), base_out() + uv_line(3, 1, 1));
    const std::string head = " D     17: 144 - Trimmed Parametric Surface\r\n";
    EXPECT_EQ(report(), head + " - Warning - the trimming curve pointer points to an invalid type. Attempting to fix....\r\n" +
                            head + " - Fix seemed to work.\r\n");
    EXPECT_EQ(igpass().errors, 0);
    // A 144 at entry 1 has no entry before it: the fix fails.
    restart();
    IgesBuilder first;
    first.global = global_of("MASTERCAM");
    first.entities.push_back({144, "144,3,1,0,5;"});
    first.entities.push_back({128, nurbs_surface(0, 1), kDependent});
    first.entities.push_back({110, "110,0.,0.,0.,1.,0.,0.;", kDependent});
    load(first);
    mvx::trtfcs();
    EXPECT_EQ(output(), "");
    const std::string h1 = " D      1: 144 - Trimmed Parametric Surface\r\n";
    EXPECT_EQ(report(), h1 + " - Warning - the trimming curve pointer points to an invalid type. Attempting to fix....\r\n" +
                            h1 + " - Text 96 - Fix failed.\r\n" + h1 + kDashes);
}

// When the u,v composite can't be converted, its components are looked for two entries after those
// of the model space composite: 1 and 3 lead to 3 and 5. The number %1.1 was spent on the failed
// attempt, so the curves are %1.2 and %1.3. Entry 25 has no model space curve to go by, and its
// surface is written without curves and still counts.
TEST_F(IgConv, ComputervisionCompositeFix) {
    IgesBuilder b = trimmed({}, "COMPUTERVISION");
    b.entities.push_back({102, "102,2,13,3;", kDependent});       // 17: a conic arc first, then 3
    b.entities.push_back({102, "102,2,1,3;", kDependent});        // 19: its components two below 3 and 5
    b.entities.push_back({142, "142,0,1,17,19,0;", kDependent});  // 21
    b.entities.push_back({144, "144,1,1,0,21;"});                 // 23
    b.entities.push_back({142, "142,0,1,17,0,0;", kDependent});   // 25 no model-space curve
    b.entities.push_back({144, "144,1,1,0,25;"});                 // 27
    load(b);
    mvx::trtfcs();
    // The records of the failed attempt are taken back.
    Out five;
    five.h(2, 1, 6, "E110 D" + n10(5) + "no inv %1.3").r({0, 0, 0}).r({5, 0, 0});
    EXPECT_EQ(output(), base_out() + uv_line(3, 1, 2) + five.s + base_out(2));
    EXPECT_EQ(igpass().converted[mvx::kIgTrimmed], 2);
}

TEST_F(IgConv, CalmaTrimmingCurvesOfAPlaneTakeItsTransformation) {
    // The same file is read under two names. The matrix shifts by 5 along X, which leaves the
    // normal as it is, and the trimming line follows the plane only for the first of them.
    for (const std::string system : {"CALMA", "SYSTEM"}) {
        SCOPED_TRACE(system);
        restart();
        IgesBuilder b;
        b.global = global_of(system);
        b.entities.push_back({124, "124,1.,0.,0.,5.,0.,1.,0.,0.,0.,0.,1.,0.;", kDependent});             // 1
        b.entities.push_back(Entity(108, "108,0.,0.,1.,0.,0,0.,0.,0.,1.;", kDependent).with_matrix(1));  // 3
        b.entities.push_back({110, "110,0.,0.,0.,1.,0.,0.;", kDependent});                              // 5
        b.entities.push_back({142, "142,0,3,5,0,0;", kDependent});                                      // 7
        b.entities.push_back({144, "144,3,1,0,7;"});                                                    // 9
        load(b);
        mvx::trtfcs();
        const float x = system == "CALMA" ? 5.0f : 0.0f;
        Out want;
        want.h(2, 2, 10, "108 D3 $1").r({0, 0, 1}, "plane vector");
        want.h(2, 1, 1, "E110 D" + n10(5) + "no inv").r({x, 0, 0}).r({x + 1, 0, 0});
        EXPECT_EQ(output(), want.s);
    }
}

// A 128 with one extra value after each pole and one more after the last, five in all. The 9s
// differ from any coordinate, so reading them as part of a pole would show.
std::string ideas_surface(int extra_after_v1) {
    std::string p = "128,1,1,1,1,0,0,1,0,0,0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.";
    const char* poles[] = {"0.,0.,0.", "1.,0.,0.", "0.,1.,0.", "1.,1.,0."};
    for (int i = 0; i < 4; ++i) p += std::string(",") + poles[i] + (i == 3 ? ",9.,9." : ",9.");
    p += ",0.,1.,0.,1.";
    for (int i = 0; i < extra_after_v1; ++i) p += ",7.";
    return p + ";";
}

TEST_F(IgConv, IdeasSurfacesWithAValueAfterEachPole) {
    // A surface with ordinary data from this sender must still be read in the ordinary way, with
    // the same result as for any other system.
    for (const char* system : {"I-DEAS", "SYSTEM"}) {
        restart();
        IgesBuilder b;
        b.global = global_of(system);
        b.entities.push_back({128, nurbs_surface(0, 1)});  // ends right after V(1)
        load(b);
        mvx::trtsrf();
        EXPECT_EQ(output(), base_out()) << system;
    }
    restart();
    IgesBuilder b;
    b.global = global_of("I-DEAS");
    b.entities.push_back({128, ideas_surface(0)});
    b.entities.push_back({128, ideas_surface(1)});
    load(b);
    EXPECT_TRUE(mvx::cnvsrf(1, 128));
    EXPECT_EQ(output(), base_out());
    // One value too many after the range is taken as a damaged file and ends the process, which is
    // why the call runs in a child.
    auto r = run_in_child([] { mvx::cnvsrf(3, 128); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("Fatal error in e128 : \nI-DEAS IGES file corrupt.\n", 0), 0u) << r.out;
}

TEST_F(IgConv, AliasRevolutionAxisAtTheSurfacesOwnLevel) {
    // The defined case runs first, so the second round must unset the variable. Defined, the shift
    // of 5 is applied to neither the axis nor the generatrix; undefined, it moves both.
    for (bool defined : {true, false}) {
        SCOPED_TRACE(defined);
        restart();
        if (defined) {
            env.set("MVX_ALIAS_120", std::string(50, 'x'));  // longer than its 40 characters
        } else {
            env.unset("MVX_ALIAS_120");
        }
        IgesBuilder b;
        b.global = global_of("ALIAS");
        b.entities.push_back({124, "124,1.,0.,0.,5.,0.,1.,0.,0.,0.,0.,1.,0.;", kDependent});  // 1
        b.entities.push_back({110, "110,0.,0.,0.,0.,0.,2.;", kDependent});                   // 3 axis
        b.entities.push_back({110, "110,1.,0.,0.,1.,0.,1.;", kDependent});                   // 5
        b.entities.push_back(Entity(120, "120,3,5,0.,1.;").with_matrix(1));                 // 7
        load(b);
        mvx::trtsrf();
        const float x = defined ? 0.0f : 5.0f;
        Out want;
        want.h(2, 2, 11, "120 D7 $1").r({0, 1}, "angle min max").r({x, 0, 0}, "axis origin");
        want.r({0, 0, 1}, "axis vector").r({2 * x + 1, 1, 0}, "point on X axis");
        want.h(2, 1, 1, "E110 D" + n10(5) + "no inv").r({x + 1, 0, 0}).r({x + 1, 0, 1});
        EXPECT_EQ(output(), want.s);
        EXPECT_EQ(igconv().alias_rule, defined ? 1 : 0);
    }
}

TEST_F(IgConv, EveryKindOfEntityInOneFile) {
    ASSERT_TRUE(open(test_data("conversions.igs")));
    int32_t status = -1;
    mvx::ig_open_whole(4, dir / "out.mvx", status);
    ASSERT_EQ(status, 0);
    mvx::ig_open_whole(8, dir / "mvxigspt.dat", status);
    igrun().report_unit = 8;
    // Option 4 in the test above only gathers statistics; here the pass writes its records. It is
    // started without the resets that load makes.
    igrun().option = 5;
    mvx::ig_start_output(4);
    mvx::pass2();
    const auto& ps = igpass();
    EXPECT_EQ(report(), "");
    EXPECT_EQ(ps.errors, 0);
    EXPECT_EQ(ps.found, (std::array<int32_t, 4>{3, 5, 3, 1}));
    // Nothing in the file may fail: what is converted must equal what is found, group by group.
    EXPECT_EQ(ps.converted, ps.found);
    EXPECT_EQ(ps.orphans, 0);
    const std::string out = output();
    // The text is a kind in its four columns followed by the fixed field of the header, so a match
    // shows that at least one record of that kind was written.
    for (const char* kind : {"   9    0.00", "  14    0.00", "  20    0.00", "  17    0.00", "  18    0.00",
                             "  11    0.00", "  10    0.00", " 110    0.00", "   6    0.00", "   5    0.00"})
        EXPECT_NE(out.find(kind), std::string::npos) << kind;
}

}  // namespace
