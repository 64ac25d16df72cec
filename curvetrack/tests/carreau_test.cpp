/*
 * Checks the index that files the pieces of cut sections under the square grid cells they cross,
 * and the walk that marks the cells along a curve. A fixture writes small section files and runs
 * the set-up chain from parameters to cell index; the tests then read back the matrix (an X and a
 * Y number per cell), the ranges those numbers select and the records inside them. The index, the
 * grid and the open units are process-wide state, so the set-up order matters, and cases that stop
 * the program run in a child process whose exit code or output is checked.
 */
#include "curvetrack/carreau.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctfixture.hpp"
#include "curvetrack/decoupe.hpp"
#include "curvetrack/fordir.hpp"
#include "curvetrack/params.hpp"
#include "platform/os.hpp"

namespace ct = mvx::ct;
using ct::Point;
using ct::testing::Record;
using ct::testing::records;

namespace {

// x and y of the separator record in a section file, equal to kSeparator; the dumps expected below
// carry it in their third value as well.
constexpr float E = 99999.0f;

// A lookup goes from a cell's number to its range, and from the range to the base records of its
// pieces: cell(), ranges() and bcar() each read one of these steps once index() has built them.
class CarreauTest : public ct::testing::RunFixture {
protected:
    // Cuts the sections (step 0.5, factor 20: cells of side 10) and builds
    // the cell index of both directions.
    void index(const std::vector<std::vector<Point>>& x, const std::vector<std::vector<Point>>& y) {
        // The parameter file and both section files come first, since the initialisation below
        // reads them.
        put("opt01", "0.5\r\n");
        put("diff1.sav", ct::testing::section_file(x));
        put("diff2.sav", ct::testing::section_file(y));
        ct::init_par();
        std::vector<Point> sec(ct::kSectionPoints);
        int32_t n = 0;
        ct::init_decoupe(sec, n);
        ct::init_groupes();
        // The two calls fill in bases, one entry per direction, which init_carreau() needs further
        // down.
        ct::init_section(sec, 1, bases);
        ct::init_section(sec, 2, bases);
        // The matrix has to be cleared before the two passes that enter cell numbers into it; 0 is
        // the state of a cell no section reached.
        ct::init_matrice(0);
        // One counter runs on from the X pass into the Y pass; the cell numbers, in contrast,
        // start again at 1 in each direction.
        int32_t running = 1;
        ct::init_carreau(1, bases, running);
        ct::init_carreau(2, bases, running);
    }
    // The "1I" records of direction d and its "2I" ranges.
    std::vector<int32_t> bcar(int32_t d, int32_t n) {
        std::vector<int32_t> v;
        for (int32_t k = 1; k <= n; ++k) {
            int32_t x = 0, st = 0;
            ct::lire_1i(ct::cell_index().unit_bcar[d - 1], k, x, st);
            v.push_back(x);
        }
        return v;
    }
    std::vector<ct::CellPair> ranges(int32_t d) {
        std::vector<ct::CellPair> v;
        // Range k belongs to the cell carrying number k. r holds its first and last "1I" record,
        // both included, so a last below the first means no piece.
        for (int32_t k = 1; k <= ct::cell_index().ncar[d - 1]; ++k) {
            ct::CellPair r{};
            int32_t st = 0;
            ct::lire_2i(ct::cell_index().unit_carreau[d - 1], k, r[0], r[1], st);
            v.push_back(r);
        }
        return v;
    }
    // The numbers of cell (i, j), column first: 0 where a direction has nothing there, negative
    // once a curve walk has taken the cell.
    ct::CellPair cell(int32_t i, int32_t j) {
        ct::CellPair p{};
        int32_t st = 0;
        ct::lire_matrice(i, j, p, st);
        return p;
    }
    // Back to zero for each test, as gtest builds a new fixture object every time.
    std::array<int32_t, 2> bases{0, 0};
};

// Section 1 gives base records 1 and 2, section 2 gives 3 and 4, one per row. Cell (2, 1) has X
// number 1, whose range 1..2 selects the index records holding 1 and 3: the lower piece of both
// sections. Cell (2, 2) has number 2, range 3..4, pieces 2 and 4.
TEST_F(CarreauTest, TwoSectionsOfAColumnShareTheirCells) {
    // Both X sections in column 2 reach cells (2, 1) and (2, 2): one
    // number each, the pieces of both sections in base-record order.
    index({{{10, 0, 0}, {10, 15, 0}}, {{12, 0, 0}, {12, 15, 0}}}, {{{0, 12, 0}, {30, 12, 0}}});
    EXPECT_EQ(ct::cell_index().ncar[0], 2);
    EXPECT_EQ(cell(2, 1), (ct::CellPair{1, 0}));
    EXPECT_EQ(cell(2, 2), (ct::CellPair{2, 2}));
    EXPECT_EQ(bcar(1, 4), (std::vector<int32_t>{1, 3, 2, 4}));
    EXPECT_EQ(ranges(1), (std::vector<ct::CellPair>{{1, 2}, {3, 4}}));
    // The Y section's cells past nx = 2 lie outside the grid.
    EXPECT_EQ(ct::cell_index().ncar[1], 2);
    EXPECT_EQ(ranges(2), (std::vector<ct::CellPair>{{1, 1}, {2, 2}}));
    EXPECT_FALSE(has("indicex.res"));
    EXPECT_FALSE(has("indicey.res"));
}

// A single point has no segment to file, yet its cell (3, 1) still gets X number 2. The range is
// 2..1, so a loop from first to last runs zero times.
TEST_F(CarreauTest, AOnePointSectionGetsAnEmptyRange) {
    index({{{10, 0, 0}, {10, 5, 0}}, {{20, 5, 0}}}, {{{0, 12, 0}, {30, 12, 0}}});
    EXPECT_EQ(cell(3, 1), (ct::CellPair{2, 0}));
    EXPECT_EQ(ranges(1), (std::vector<ct::CellPair>{{1, 1}, {2, 1}}));
}

TEST_F(CarreauTest, TheMatrixAndItsStates) {
    ct::BclCar& b = ct::bcl_car();
    b.nx = 3;
    b.ny = 2;
    ct::init_matrice(0);
    ct::CellPair p{};
    // 9 is none of the states, so the check proves that the call stored one.
    int32_t st = 9;
    ct::lire_matrice(3, 2, p, st);
    EXPECT_EQ(st, 0);
    ct::ecrire_matrice(3, 2, {0, 4});
    ct::lire_matrice(3, 2, p, st);
    EXPECT_EQ(st, 1);
    ct::ecrire_matrice(3, 2, {-4, 0});
    ct::lire_matrice(3, 2, p, st);
    EXPECT_EQ(st, -1);
    // Column 4 of a grid with 3 columns: reading outside is no error but gives the same state as a
    // cell already taken.
    ct::lire_matrice(4, 1, p, st);
    EXPECT_EQ(p, (ct::CellPair{-1, -1}));
    EXPECT_EQ(st, -1);
    // A write outside the grid, unlike a read, is reported on the console; the child serves to
    // capture that text.
    auto r = mvx::testing::run_in_child([] { ct::ecrire_matrice(0, 1, {1, 1}); });
    EXPECT_EQ(r.out, "erreur ecriture matrice  0 1\n");

    // 101 by 100 cells are too many and stop the run; 100 by 100, tried last in this process,
    // still fit.
    b.nx = 101;
    b.ny = 100;
    r = mvx::testing::run_in_child([] { ct::init_matrice(0); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("procedure init_matrice variable matcar"), std::string::npos) << r.out;
    b.nx = 100;
    ct::init_matrice(0);
}

// Two columns need three vertical lines, at x = -1, 9 and 19, each from y = 2 to 2 + 10 = 12. One
// row needs two horizontal ones, from x = -1 to -1 + 2 * 10 = 19.
TEST_F(CarreauTest, TheGridAndItsDescription) {
    ct::init_par();
    ct::BclCar& b = ct::bcl_car();
    b.x0 = -1;
    b.y0 = 2;
    b.cote = 10;
    b.nx = 2;
    b.ny = 1;
    ct::ecrire_grille();
    EXPECT_EQ(records(get("grille.res")),
              (std::vector<Record>{{2, 0},
                                   {-1, 2, 0}, {-1, 12, 0}, {E, E, E},
                                   {9, 2, 0}, {9, 12, 0}, {E, E, E},
                                   {19, 2, 0}, {19, 12, 0}, {E, E, E},
                                   {-1, 2, 0}, {19, 2, 0}, {E, E, E},
                                   {-1, 12, 0}, {19, 12, 0}, {E, E, E}}));
    // Origin, columns, rows, then how many cell numbers X and Y have: both 0, as no index was
    // built.
    EXPECT_EQ(get("matrice.dat"), " -1.000000 2.000000 2 1 0 0\r\n");
}

TEST_F(CarreauTest, NoXSectionInTheGridWritesNoDump) {
    // The X section lies past the grid's last row.
    index({{{10, 50, 0}, {10, 60, 0}}}, {{{0, 12, 0}, {30, 12, 0}}});
    EXPECT_EQ(ct::cell_index().ncar[0], 0);
    ct::ecrire_grille();
    ct::ecrire_carreaux();
    // A direction without cells leaves no dump at all, while the Y dump holds the piece cut off at
    // x = 10, where the first column ends.
    EXPECT_FALSE(has("carx1.res"));
    EXPECT_EQ(records(get("cary1.res")), (std::vector<Record>{{2, 0}, {0, 12, 0}, {10, 12, 0}, {E, E, E}}));
    EXPECT_NE(get("matrice.dat").find(" 2 2 0 2\r\n"), std::string::npos) << get("matrice.dat");
}

TEST_F(CarreauTest, MarksTheCellsAlongACurveOnce) {
    index({{{10, 0, 0}, {10, 15, 0}}, {{12, 0, 0}, {12, 15, 0}}}, {{{0, 12, 0}, {30, 12, 0}}});
    const std::vector<Point> curve{{15, 5, 0}, {15.5f, 5, 0}};
    ct::marquer_carreaux(curve, 2);
    // The cell of the sample, then its neighbours in their order.
    std::vector<std::array<int32_t, 4>> found;
    std::vector<int32_t> first_list;
    for (ct::RecordNode* n = ct::liste_enreg_premier(ct::cell_index().found); n; ct::liste_enreg_suivant(n)) {
        ct::RecordData r{};
        ct::liste_enreg_lire(n, r);
        found.push_back({r[2], r[3], r[0] != 0, r[1] != 0});
    }
    // Column, row, X present, Y present. Neighbour (1, 1) holds no piece of either direction and
    // is therefore not listed.
    EXPECT_EQ(found, (std::vector<std::array<int32_t, 4>>{{2, 1, 1, 0}, {1, 2, 0, 1}, {2, 2, 1, 1}}));
    // Marking negates the numbers: they can still be looked up, but the cell now reads as state
    // -1, so a later walk does not take it again.
    EXPECT_EQ(cell(2, 1), (ct::CellPair{-1, 0}));
    EXPECT_EQ(cell(2, 2), (ct::CellPair{-2, -2}));
    // The first cell's X pieces, each followed by its separator.
    std::vector<Point> pts(20);
    int32_t n = 0;
    ASSERT_TRUE(ct::liste_points_lire(pts, n, ct::cell_index().lists[0]));
    // Two pieces of two points, each with a separator: 2 * (2 + 1) = 6. pts counts from 0, so
    // index 2 is the first separator and index 3 starts the second section's piece.
    ASSERT_EQ(n, 6);
    EXPECT_EQ(pts[1].y, 12.0f);
    EXPECT_EQ(pts[2].x, E);
    EXPECT_EQ(pts[3].x, 12.0f);
    // Found once: a second walk adds nothing.
    ct::marquer_carreaux(curve, 2);
    EXPECT_EQ(ct::liste_enreg_nombre(ct::cell_index().found), 3);
    ct::ecrire_resultat();
    std::vector<Record> res = records(get("result.res"));
    EXPECT_EQ(res.front(), (Record{2, 0}));
    EXPECT_EQ(res[1], (Record{10, 0, 0}));
}

// A curve whose segment runs far past the grid or climbs far in z (a
// damaged point of a previous level's curve): its samples mark the cells
// they always marked, in the same order, and its far part costs nothing
// (the walk ends well within its guard). A segment whose far end has a
// cell number out of range still stops the run.
TEST_F(CarreauTest, AFarSegmentMarksWhatItAlwaysMarkedWithoutItsFarWalk) {
    // Marking changes the index, so each curve gets a child that builds its own and returns the
    // list as text, in marking order. The time limit turns an endless walk into a failure.
    auto found_along = [&](const std::vector<Point>& curve) {
        return mvx::testing::run_in_child_within(60, [&] {
            index({{{10, 0, 0}, {10, 15, 0}}, {{12, 0, 0}, {12, 15, 0}}}, {{{0, 12, 0}, {30, 12, 0}}});
            ct::marquer_carreaux(curve, static_cast<int32_t>(curve.size()));
            std::string s = "found";
            for (ct::RecordNode* n = ct::liste_enreg_premier(ct::cell_index().found); n; ct::liste_enreg_suivant(n)) {
                ct::RecordData r{};
                ct::liste_enreg_lire(n, r);
                s += " (" + std::to_string(r[2]) + "," + std::to_string(r[3]) + ")";
            }
            mvx::plat::console_out(s);
            ct::reset_cell_index();  // the child exits under the leak check
            ct::liste_liberer_tout();
        });
    };
    struct Case {
        std::vector<Point> curve;
        const char* found;
    };
    // What the whole walk of each segment marked.
    const Case cases[] = {
        {{{15, 5, 0}, {1e5f, 5, 0}}, "found (2,1) (1,2) (2,2)"},
        {{{1e5f, 5, 0}, {15, 5, 0}}, "found (2,1) (2,2) (1,2)"},
        {{{-2985, -2995, 0}, {3015, 3005, 0}, {3015, 5, 0}, {-15, 14, 0}}, "found (2,2) (1,2) (2,1)"},
        {{{15, 5, 0}, {1e10f, 5, 0}}, "found (2,1) (2,2)"},
        {{{1e10f, 14, 0}, {5, 5, 0}}, "found (2,1) (1,2) (2,2)"},
        // Climbing far in z over one cell.
        {{{15, 5, 0}, {15.5f, 5, 1e6f}}, "found (2,1) (1,2) (2,2)"},
        {{{15, 5, 0}, {15.5f, 5, 1e10f}}, "found (2,1) (1,2) (2,2)"},
    };
    for (const Case& c : cases) {
        const mvx::testing::ChildResult r = found_along(c.curve);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // The set-up may print as well, so the comparison starts at the word "found"; without that
        // word the whole output is compared and shown.
        const size_t at = r.out.find("found");
        EXPECT_EQ(at == std::string::npos ? r.out : r.out.substr(at), c.found);
    }
    // With cells of side 10, x = 2.2e10 means a column near 2.2e9, above the int32_t limit of
    // 2,147,483,647. The 1e10 cases above give about 1e9, which fits.
    const mvx::testing::ChildResult beyond = found_along({{1.2e10f, 5, 0}, {2.2e10f, 5, 0}});
    EXPECT_EQ(beyond.exit_code, 1);
    EXPECT_NE(beyond.err.find("Cell index out of range"), std::string::npos) << beyond.err;
}

TEST_F(CarreauTest, SmallRoutines) {
    ct::BclCar& b = ct::bcl_car();
    b.x0 = 0;
    b.y0 = 2;
    b.cote = 10;
    int32_t i = 0, j = 0;
    // (1 - 2) / 10 = -0.1 gives row 1, where rounding down would give row 0: this point just below
    // y0 counts in the first row.
    ct::carreau_du_point({15, 1, 0}, i, j);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 1);
    ct::Window w;
    // The cell widened by 0.5 on every side: x from 10 - 0.5 to 20 + 0.5, y from 2 - 0.5 to 12 +
    // 0.5.
    ct::fenetre_carreau(2, 1, 0.5f, w);
    EXPECT_EQ(w.xmin, 9.5f);
    EXPECT_EQ(w.xmax, 20.5f);
    EXPECT_EQ(w.ymin, 1.5f);
    EXPECT_EQ(w.ymax, 12.5f);
    ct::CellPair p{3, -4};
    ct::inverser_paire(p);
    EXPECT_EQ(p, (ct::CellPair{-3, 4}));
    const std::vector<Point> pts{{E, E, E}, {1, 0, 0}, {2, 0, 0}, {E, E, E}, {E, E, E}, {3, 0, 0}};
    int32_t k = 1, first = 0, end = 0;
    // Indexes count from 1. The leading separator is skipped, points 2..3 are bounded, and k moves
    // past the separator at 4.
    ct::borner_section(pts, k, 6, first, end);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(k, 5);
    // No separator follows the last run, so the end of the array closes it. k still becomes end +
    // 2 = 8 and may thus exceed the count by two.
    ct::borner_section(pts, k, 6, first, end);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(end, 6);
    EXPECT_EQ(k, 8);
}

TEST_F(CarreauTest, AColumnOverTheBaseTableIsErrorHundred) {
    ct::init_par();
    int32_t st = 0;
    ct::ouvrir_5i(ct::bcl_car().unit_base[0], "$TMP/basex.res", 2, st);
    ASSERT_EQ(st, 0);
    const int32_t unit = ct::bcl_car().unit_base[0];
    // Written straight to the base file, one record more than the table takes, so that no section
    // has to be cut into that many pieces.
    for (int32_t r = 1; r <= 100001; ++r) ct::ecrire_5i(unit, r, r, r, 1, r, 0, st);
    auto child = mvx::testing::run_in_child([] {
        int32_t next = 1;
        ct::lire_bases(1, next, 1, {100001, 0});
    });
    EXPECT_EQ(child.exit_code, 1);
    EXPECT_NE(child.out.find("procedure lire_bases variable tabcar"), std::string::npos) << child.out;
    int32_t next = 1;
    // 100,000 is still accepted, and next moves from 1 to the first free place, 100,001.
    ct::lire_bases(1, next, 1, {100000, 0});
    EXPECT_EQ(ct::cell_index().ntab, 100000);
    EXPECT_EQ(next, 100001);
    ct::fermer_decoupe();
}

TEST_F(CarreauTest, AFailedWriteStopsNamingTheFile) {
    index({{{10, 0, 0}, {10, 15, 0}}}, {{{0, 12, 0}, {30, 12, 0}}});
    for (const char* name : {"grille.res", "matrice.dat", "indice.dat"}) {
        SCOPED_TRACE(name);
        mvx::plat::make_directory(path(name));
        put(std::string(name) + "/keep", "");
        // Both writers run for every name, so the name in the message is what shows which file
        // failed.
        auto r = mvx::testing::run_in_child([] {
            ct::ecrire_grille();
            ct::ecrire_indice(1);
        });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(path(name) + ": "), std::string::npos) << r.err;
        // The obstacle must go before the next name is tried, or the run would stop at this file
        // again. Its content goes first, to leave the directory empty.
        mvx::plat::remove_file(path(std::string(name) + "/keep"));
        mvx::plat::remove_directory(path(name));
    }
}

}  // namespace
