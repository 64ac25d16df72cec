// The cell grid and the cutting of the sections at its lines. The X
// sections ($TMP/diff1.sav, direction 1) run along y at a nearly fixed x;
// the Y sections ($TMP/diff2.sav, direction 2) run along x. Each section
// goes, with its crossing points at the grid lines, to a crossing-point
// file ("3R"); each piece inside one cell becomes a base record ("5I");
// each section's cells a line of an index file; its two end points go to
// the point groups.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "curvetrack/groups.hpp"
#include "curvetrack/points.hpp"

namespace mvx::ct {

// The section array of the run.
inline constexpr int32_t kSectionPoints = 10000;

// The grid record (the cutting's part of it).
struct BclCar {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float cote = 0.0f;
    int32_t nx = 0;
    int32_t ny = 0;
    std::array<int32_t, 2> unit_rec{0, 0};   // recx.res, recy.res
    std::array<int32_t, 2> unit_base{0, 0};  // basex.res, basey.res
};
BclCar& bcl_car();
void reset_bcl_car();

// Reads the whole input before anything is written: both section files
// (missing or damaged: a stop naming the file; a section longer than the
// section array: error 100) and the border files that exist.
void verifier_entrees();

// The step from $TMP/opt01 (missing, unreadable or not above 0: a stop
// naming the file), the cell factor N (derived when 0), $TMP/decoupe.dat,
// the cell side and the grid origin. P is the section array: it keeps
// what the reads of the first sections leave in it.
void init_decoupe(PointArray p, int32_t& n);

// Cuts the sections of direction d; B(d) receives the number of base
// records written.
void init_section(PointArray p, int32_t d, std::array<int32_t, 2>& b);

// Adds a section end (e 1 first, 2 last) of direction d to its point
// group, unless a border point of that end lies within 0.02 of it.
void charger_segment(int32_t d, const Point& p, const BorderPoints& borders, int32_t e);

// A failed call of a direct file of $TMP stops the run naming it.
[[noreturn]] void arret_direct(int32_t unit, std::string_view name, int32_t status);

// Closes the four direct files of the cutting.
void fermer_decoupe();

}  // namespace mvx::ct
