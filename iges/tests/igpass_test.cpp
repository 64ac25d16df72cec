/*
 * Runs the conversion passes over small built entity files and checks which entities reach the
 * converter, in what order, and what the shared counters hold afterwards. The fixture replaces the
 * converter with a hook that notes each call and marks the surfaces a conversion would have
 * written. The surface pass reads those marks, so the tests run trtfcs before trtsrf, and
 * ig_reset_for_conversion empties them. Calls that print or stop the run go through run_in_child,
 * whose changes to memory stay in the child. The last tests cover the helpers for lists, blanks
 * and trace lines.
 */
#include "iges/igpass.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

#include "igfixture.hpp"
#include "support/charfuns.hpp"

using namespace igtest;
using mvx::IgConversion;
using mvx::igpass;
using mvx::igrun;
using mvx::testing::read_file;
using mvx::testing::run_in_child;

namespace {

// --------------------------------------------------------- selection

IgesBuilder selection() {
    // An entity's number is twice its index plus one, as a directory entry takes two records: the
    // fifth one pushed, index 4, is D9. Inserting an entity anywhere but at the end renumbers the
    // later ones, and with them the pointers 1, 3, -15 and -19 below.
    IgesBuilder b;
    b.entities.push_back({128, "128;", "00010000"});                      // 1 base of 5
    b.entities.push_back({128, "128;", "00010000"});                      // 3 base of 7 / orphan
    b.entities.push_back({144, "144,1,1,0,7;"});                          // 5
    b.entities.push_back({144, "144,3,1,0,0;", "00010000"});              // 7 dependent
    b.entities.push_back({110, "110,0.,0.,0.,1.,1.,1.;"});                // 9
    b.entities.push_back({110, "110,0.,0.,0.,1.,1.,1.;", "00000500"});    // 11 use flag 5
    b.entities.push_back({116, "116,0.,0.,0.;"});                         // 13
    // Two values follow, levels 7 and 8. An entity whose level is -15 points here and so lies on
    // both.
    b.entities.push_back({406, "406,2,7,8;"});                            // 15
    b.entities.push_back(Entity(110, "110,0.,0.,0.,1.,1.,1.;").at_level(-15));  // 17
    b.entities.push_back({406, "406,2147483647,9;"});                     // 19
    b.entities.push_back(Entity(110, "110,0.,0.,0.,1.,1.,1.;").at_level(-19));  // 21
    b.entities.push_back({108, "108,0.,0.,1.,0.,0,0.,0.,0.,0.;"});        // 23
    return b;
}

class IgSelect : public IgesFixture {
protected:
    void SetUp() override {
        IgesFixture::SetUp();
        ASSERT_TRUE(open(selection().build()));
        // Selection alone needs no output file; the one test that looks at records starts unit 4
        // itself.
        mvx::ig_start_output(0);
        // Stands in for the converter: the call is noted first, so even an entity that is made to
        // fail counts as attempted.
        mvx::igconvert() = [this](IgConversion c, int32_t n) {
            calls.push_back({c, n});
            if (c == IgConversion::e144) {
                int32_t base = 0, type = 0;
                // Imitates the real side effect of writing a trimmed surface: its base is marked,
                // so trtsrf passes over it. For D5 the base is 1.
                mvx::ig_base_surface_of(n, 144, base, type);
                mvx::mrksrf(base);
            }
            if (c == IgConversion::cnvsrf) mvx::mrksrf(n);
            // An entity without an entry in behaviour converts successfully.
            auto it = behaviour.find(n);
            return it == behaviour.end() ? true : it->second(n);
        };
    }
    std::vector<std::pair<IgConversion, int32_t>> calls;
    std::map<int32_t, std::function<bool(int32_t)>> behaviour;

    std::vector<int32_t> numbers_of(IgConversion c) const {
        std::vector<int32_t> v;
        for (const auto& [k, n] : calls)
            if (k == c) v.push_back(n);
        return v;
    }
};

using V = std::vector<int32_t>;

// The two trimmed surfaces found are the 144 at 5 and the 108 at 23; the 144 at 7 is dependent and
// left out. So base 3 is never marked, and as a dependent surface it is counted as an orphan
// instead of being converted.
TEST_F(IgSelect, DefaultSelection) {
    mvx::trtfcs();
    mvx::trtsrf();
    EXPECT_EQ(numbers_of(IgConversion::e144), V{5});
    EXPECT_EQ(numbers_of(IgConversion::e108), V{23});
    EXPECT_EQ(numbers_of(IgConversion::cnvsrf), V{});  // 1 written by 5; 3 an orphan
    EXPECT_EQ(igpass().found[mvx::kIgTrimmed], 2);
    EXPECT_EQ(igpass().converted[mvx::kIgTrimmed], 2);
    EXPECT_EQ(igpass().orphans, 1);
    EXPECT_EQ(igpass().surface_counter, 1);
    mvx::trtcrv();
    EXPECT_EQ(numbers_of(IgConversion::cnvcrv), (V{9, 17, 21}));  // not 11: use flag 5
    mvx::trtpnt();
    EXPECT_EQ(numbers_of(IgConversion::cnvpnt), V{13});
    EXPECT_EQ(igpass().found[mvx::kIgPoints], 1);
}

// With orphan mode on, the dependent 144 at 7 is converted too. The hook then marks its base 3 as
// well as base 1, which leaves trtsrf nothing to convert and no orphan to count.
TEST_F(IgSelect, OrphanModeTakesDependentEntities) {
    igrun().orphan = true;
    mvx::trtfcs();
    mvx::trtsrf();
    EXPECT_EQ(numbers_of(IgConversion::e144), (V{5, 7}));
    EXPECT_EQ(numbers_of(IgConversion::cnvsrf), V{});
    EXPECT_EQ(igpass().orphans, 0);
}

TEST_F(IgSelect, ExtendedModeAndTheNumberList) {
    igrun().extended = true;
    igrun().numbers = {3};
    // Neither 144 is converted: 5 has base 1, which is not in the list, and 7 is dependent. Both
    // bases therefore stay unmarked and count as orphans, but only 3 is chosen by number. The
    // child's calls and counters are lost when it ends, so the verdict comes back as exit code 0
    // or 3.
    auto r = run_in_child([&] {
        mvx::trtfcs();
        mvx::trtsrf();
        std::exit(numbers_of(IgConversion::e144) == V{} && numbers_of(IgConversion::cnvsrf) == V{3} &&
                          igpass().orphans == 2
                      ? 0
                      : 3);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("Orphan 1\n*** Orphan surface, D1\nOrphan 3\n"), std::string::npos) << r.out;
    // A 144 is chosen through its base surface's number.
    igrun().numbers = {1};
    mvx::trtfcs();
    EXPECT_EQ(numbers_of(IgConversion::e144), V{5});
    // Without a number list every surface not yet written is converted.
    calls.clear();
    igrun().numbers.clear();
    // The trtfcs call above marked surface 1; without this reset only 3 would be left to convert.
    mvx::ig_reset_for_conversion();
    mvx::trtsrf();
    EXPECT_EQ(numbers_of(IgConversion::cnvsrf), (V{1, 3}));
    // Extended mode takes a curve with use flag 5 when its number is chosen.
    calls.clear();
    igrun().numbers = {11};
    mvx::trtcrv();
    EXPECT_EQ(numbers_of(IgConversion::cnvcrv), V{11});
}

// The 144 at 5 passes because its base is a 128, although 144 itself is not in the list. The 108
// at 23 is not a listed type and is dropped.
TEST_F(IgSelect, TypeListChoosesTrimmedSurfacesByTheirBaseType) {
    igrun().extended = true;
    igrun().types = {128};
    mvx::trtfcs();
    EXPECT_EQ(numbers_of(IgConversion::e144), V{5});
    EXPECT_EQ(numbers_of(IgConversion::e108), V{});
}

TEST_F(IgSelect, LevelsThroughDefinitionLevelProperties) {
    igrun().levels[0] = 7;
    mvx::trtcrv();
    // 9 is on level 0; 17 through the 406 at 15 (levels 7, 8); the 406 at
    // 19 claims 2^31 - 1 levels and lists one: its list ends the reading.
    EXPECT_EQ(numbers_of(IgConversion::cnvcrv), V{17});
    EXPECT_TRUE(mvx::ig_level_selected(-15));
    EXPECT_FALSE(mvx::ig_level_selected(-19));
    // A listed 0 is a real level and not an empty list: level 0 is selected and level 3 is not.
    igrun().levels[0] = 0;
    EXPECT_TRUE(mvx::ig_level_selected(0));
    EXPECT_FALSE(mvx::ig_level_selected(3));
    // The lowest 32-bit integer has no positive counterpart, so it cannot be turned into an entry
    // number as -15 is. The run must stop, and the ten-digit number prints as asterisks in its
    // nine columns.
    auto r = run_in_child([] { mvx::ig_level_selected(-2147483647 - 1); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Fatal error in lidsct : \nRecord ********* > DE size\n" + std::string(kStop));
}

// Three curves take the three ways out: 9 succeeds, 17 writes two records and returns false, 21
// returns true after a value the file cannot hold. Both of the latter count as errors and lose
// their records, so one of three is converted.
TEST_F(IgSelect, AFailedEntityIsReportedAndRolledBack) {
    int32_t status = -1;
    mvx::ig_open_whole(4, dir / "out.crv", status);
    ASSERT_EQ(status, 0);
    mvx::ig_open_whole(8, dir / "mvxigspt.dat", status);
    ASSERT_EQ(status, 0);
    // Sends a second copy of each error line to unit 8. The console copy differs: it has a heading
    // and leading asterisks.
    igrun().report_unit = 8;
    mvx::ig_start_output(4);
    auto writes = [](int32_t n) {
        mvx::wrtsep(2, 1, 1, 0.0f);
        mvx::wrti1(n);
        return true;
    };
    behaviour[9] = writes;
    behaviour[17] = [](int32_t n) {
        mvx::wrtsep(2, 1, 1, 0.0f);
        mvx::wrti1(n);
        return false;
    };
    // Returning true does not save the entity: the writer refuses the NaN, and the pass must
    // notice that by itself.
    behaviour[21] = [](int32_t) {
        mvx::wrtsep(2, 1, 1, 0.0f);
        mvx::wrtr1(std::nanf(""));
        return true;
    };
    // The child that wrote the records also has to commit both files before it exits, otherwise
    // the targets read below would not be there.
    auto r = run_in_child([&] {
        mvx::trtcrv();
        mvx::ig_commit_whole(4);
        mvx::ig_commit_whole(8);
        std::exit(igpass().errors == 2 && igpass().converted[mvx::kIgCurves] == 1 && igpass().found[mvx::kIgCurves] == 3
                      ? 0
                      : 3);
    });
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(read_file(dir / "out.crv"), "    2     1   1    0.00 * \r\n     9 \r\n");
    EXPECT_EQ(read_file(dir / "mvxigspt.dat"),
              " D     17: 110 - Line\r\n - Text 96 -\r\n D     21: 110 - Line\r\n - Text 96 - Value out of range.\r\n");
    EXPECT_EQ(r.out, "Text 100\n--------\n\n***** D     17: 110 - Line\n      Text 96 -\n"
                     "***** D     21: 110 - Line\n      Text 96 - Value out of range.\n");
    // Without the report file the lines go to the console only; a direct
    // report counts nothing.
    igrun().report_unit = 0;
    // The exit code carries the error count itself, here 0.
    auto c = run_in_child([] {
        mvx::ig_report_entity_error("warning text", 128, 3);
        std::exit(igpass().errors);
    });
    EXPECT_EQ(c.exit_code, 0);
    EXPECT_EQ(c.out, "***** D      3: 128 - Rational B-Spline Surface\n      warning text\n");
}

TEST_F(IgSelect, TrimmedSurfaceFailuresGiveARowOfDashes) {
    behaviour[5] = [](int32_t) { return false; };
    auto r = run_in_child([] { mvx::trtfcs(); });
    EXPECT_NE(r.out.find("***** D      5: 144 - Trimmed Parametric Surface\n      Text 96 - " + std::string(31, '-') +
                         "\n" + std::string(74, '-') + "\n\n"),
              std::string::npos)
        << r.out;
    // The base surface stays marked: not converted again, not an orphan.
    igrun().run_mode = mvx::kIgBatch;
    // The pass is repeated in this process because the marks made in the child went with it.
    // Clearing the calls afterwards leaves only what trtsrf asks for, and the one orphan is
    // surface 3.
    mvx::trtfcs();
    calls.clear();
    mvx::trtsrf();
    EXPECT_EQ(numbers_of(IgConversion::cnvsrf), V{});
    EXPECT_EQ(igpass().orphans, 1);
}

// Marked numbers are told from the others, whatever their size and sign,
// until the table is emptied for the next conversion.
TEST_F(IgSelect, MarkedSurfacesAreToldByNumber) {
    // The repeated 7 is deliberate: srfttb keeps both entries in call order, while the lookup
    // answers only whether a number is there.
    const int32_t marked[] = {7, 1, 9999999, -5, 3, 7};
    for (const int32_t n : marked) mvx::mrksrf(n);
    for (const int32_t n : {7, 1, 9999999, -5, 3}) EXPECT_TRUE(mvx::ig_surface_marked(n)) << n;
    // Near misses of the marked numbers: 5 and -7 differ from marked ones only in sign, 9999998
    // and 10000000 by one.
    for (const int32_t n : {0, 2, 5, -7, 9999998, 10000000, 2147483647, -2147483647 - 1})
        EXPECT_FALSE(mvx::ig_surface_marked(n)) << n;
    EXPECT_EQ(igpass().srfttb, (std::vector<int32_t>{7, 1, 9999999, -5, 3, 7}));
    mvx::ig_reset_for_conversion();
    for (const int32_t n : marked) EXPECT_FALSE(mvx::ig_surface_marked(n)) << n;
    // Marking again after the reset must not bring earlier entries back, so 7 stays unmarked.
    mvx::mrksrf(1);
    EXPECT_TRUE(mvx::ig_surface_marked(1));
    EXPECT_FALSE(mvx::ig_surface_marked(7));
}

TEST_F(IgSelect, TheSurfaceTableHoldsFortyNineThousandNineHundredAndNinetyNine) {
    // Marks the odd numbers from 1 to 99997, one for each i from 0 to 49998.
    for (int32_t i = 0; i < 49999; ++i) mvx::mrksrf(2 * i + 1);
    EXPECT_TRUE(mvx::ig_surface_marked(99997));
    // One more mark stops the run even though 1 is already in the table: a duplicate takes a place
    // of its own.
    auto r = run_in_child([] { mvx::mrksrf(1); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("Fatal error in mrksrf : \nTable srfttb overflow, index=50001 > max=50000", 0), 0u) << r.out;
}

// D9 has its parameters in record 5 because the four entities before it take one record each. The
// name is padded to 30 columns to keep the numbers aligned.
TEST_F(IgSelect, TraceLineListsAndBlanks) {
    igpass().nesting_level = 2;
    auto r = run_in_child([] { mvx::ig_trace_entity(9); });
    std::string name = "Line";
    name.resize(30, ' ');
    EXPECT_EQ(r.out, "       110.0  " + name + std::string(15, ' ') + "(D      9, P      5)\n");
    const int32_t list[] = {4, 7, -1, 9};
    // The result is a position counted from 1, so 7 gives 2. The -1 ends the list before its
    // stated length, which is why the 9 behind it gives 0.
    EXPECT_EQ(mvx::ig_find_in_list(list, 4, 7, -1), 2);
    EXPECT_EQ(mvx::ig_find_in_list(list, 4, 9, -1), 0);
    std::string t = "  a   b  c    ";
    mvx::ig_squeeze_blanks(mvx::ftext(t));
    EXPECT_EQ(t, "a b c         ");
    EXPECT_EQ(mvx::ig_read_de_level_field(17), -15);
    EXPECT_EQ(mvx::ig_entity_type_of(23), 108);
}

// The squeeze against the shifting one it replaces: left-justify, then
// shift out each blank that follows a blank.
TEST(IgSqueeze, BlanksSqueezeAsByShifting) {
    const auto shifting = [](std::string t) {
        mvx::ftext text(t);
        mvx::ljust(text);
        // The length must shrink with each shift. The blanks that move in at the end would
        // otherwise be squeezed forever.
        int32_t len = text.trimmed_length();
        for (int32_t i = 1; i < len; ++i) {
            if (text[i] == ' ' && text[i - 1] == ' ') {
                // The shift counts columns from 1 while text[i] counts from 0, hence i + 1.
                // Stepping i back afterwards tests the character that has just moved into this
                // place.
                int32_t k = i + 1, n = 1;
                mvx::lshift(text, k, n);
                --len;
                --i;
            }
        }
        return t;
    };
    std::mt19937 rng(110);
    // Three of the eight choices are blanks, so runs of blanks are common. The NUL and the tab
    // must be kept like letters.
    const char chars[] = {' ', ' ', ' ', 'a', 'B', '\0', '\t', '$'};
    for (int k = 0; k < 20000; ++k) {
        std::string t(rng() % 40, ' ');
        for (char& c : t) c = chars[rng() % sizeof chars];
        std::string squeezed = t;
        mvx::ig_squeeze_blanks(mvx::ftext(squeezed));
        ASSERT_EQ(squeezed, shifting(t)) << '"' << t << '"';
    }
}

}  // namespace
