// The cell index: the cells of the grid that the sections pass through,
// numbered separately for the X sections (direction 1) and the Y sections
// (direction 2); per numbered cell the list of the section pieces lying in
// it ("1I" files bcarx.rec, bcary.rec: base record numbers grouped by
// cell; "2I" files carreaux.rec, carreauy.rec: the range of each cell).
// The cell matrix gives every cell of the grid its two numbers. Also the
// grid as a section file, the grid description, the per-cell dump, the
// level file, and the routines that re-read the index and mark the cells
// along a curve for the stages that follow the tracker.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "curvetrack/geometry.hpp"
#include "curvetrack/liste.hpp"
#include "curvetrack/points.hpp"

namespace mvx::ct {

inline constexpr int32_t kMatrixCells = 10000;
inline constexpr int32_t kColumnBases = 100000;

using CellPair = std::array<int32_t, 2>;

// The cell index's part of the grid record.
struct CellIndex {
    std::array<int32_t, 2> ncar{0, 0};
    std::vector<CellPair> matcar = std::vector<CellPair>(kMatrixCells);
    // The base records of one column: (cell along the sections, record).
    std::vector<CellPair> tabcar = std::vector<CellPair>(kColumnBases);
    int32_t ntab = 0;
    std::array<int32_t, 2> unit_bcar{0, 0};     // bcarx.rec, bcary.rec
    std::array<int32_t, 2> unit_carreau{0, 0};  // carreaux.rec, carreauy.rec
    // The cells found along curves, records (list 1, list 2, i, j, 0)
    // whose lists are numbers in `lists` (from 1; 0 none).
    RecordList* found = nullptr;
    std::vector<PointList*> lists;
};
CellIndex& cell_index();
// Gives the found cells' lists back and clears the record.
void reset_cell_index();

// Stops the run with error 100 when the grid has more cells than the
// matrix holds (nothing tracked).
void verifier_matrice();
void init_matrice(int32_t v);
// The pair of cell (i, j) ((-1, -1) outside the grid) and its state: 0
// for (0, 0), 1 when a number is positive, else -1.
void lire_matrice(int32_t i, int32_t j, CellPair& pair, int32_t& state);
// Outside the grid: nothing stored, a console line.
void ecrire_matrice(int32_t i, int32_t j, const CellPair& pair);

// The cell index of direction d from its index file (read, then deleted),
// B the base record counts of the cutting; `running` the next "1I" record.
void init_carreau(int32_t d, const std::array<int32_t, 2>& b, int32_t& running);
void lire_bases(int32_t d, int32_t& next, int32_t column, const std::array<int32_t, 2>& b);
void ajout_carreau(int32_t d, int32_t i, int32_t j, int32_t& running);

// $TMP/grille.res and $TMP/matrice.dat.
void ecrire_grille();
// $TMP/carx<i>.res and $TMP/cary<i>.res, one section file per cell.
void ecrire_carreaux();
// Closes the eight direct files of the run and writes $TMP/indice.dat.
void ecrire_indice(int32_t niveau);

// ------------------------------------------ for the stages that follow

void ouvrir_fichiers_carreaux();
void recherche_carreau_indice(int32_t d, int32_t n, int32_t& i, int32_t& j);
void carreau_du_point(const Point& p, int32_t& i, int32_t& j);
// Rebuilds the matrix from decoupe.dat, matrice.dat and the open index.
void relire_carreaux();
// The pieces of the cell's number for d, each followed by (99999, 99999,
// 99999); error 100 when they do not fit.
void lire_carreau(int32_t d, const CellPair& pair, PointArray p, int32_t& count);
// The cells along the polyline P(1..n) and their neighbours, each found
// once, appended to the found cells.
void marquer_carreaux(ConstPointArray p, int32_t n);
void ajouter_liste(const CellPair& pair, int32_t i, int32_t j);
void inverser_paire(CellPair& pair);
void fenetre_carreau(int32_t i, int32_t j, float e, Window& w);
// The next run of points of P from the scan index k (separators
// skipped): its first and end index; k moves past it.
void borner_section(ConstPointArray p, int32_t& k, int32_t last, int32_t& first, int32_t& end);
// $TMP/result.res: the points of the found cells.
void ecrire_resultat();
void lister_carreaux();
void lister_elements();
// An interactive test of the found-cell list on the console.
void essai_liste();

}  // namespace mvx::ct
