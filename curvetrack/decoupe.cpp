/*
 * Divides the plane into square cells and cuts the section curves of two directions at the cell
 * lines. verifier_entrees reads the input to stop on bad data, init_decoupe sets the cell side and
 * the origin, and init_section turns one section file into point, piece and index files, passing
 * the section ends on to the point groups. Cell side, origin and open units live in one shared
 * state, so init_decoupe has to run before init_section. The direct files stay open after
 * init_section until fermer_decoupe closes them.
 */
#include "curvetrack/decoupe.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "curvetrack/fordir.hpp"
#include "curvetrack/params.hpp"
#include "curvetrack/section.hpp"
#include "curvetrack/wholefile.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/fichfuns.hpp"
#include "support/trterror.hpp"

namespace mvx::ct {

namespace {

BclCar& state() {
    static BclCar b;
    return b;
}

// Entry 0 belongs to direction 1 and entry 1 to direction 2, here and in the three tables below.
const std::string_view kSectionFiles[2] = {"$TMP/diff1.sav", "$TMP/diff2.sav"};
const std::string_view kRecFiles[2] = {"$TMP/recx.res", "$TMP/recy.res"};
const std::string_view kBaseFiles[2] = {"$TMP/basex.res", "$TMP/basey.res"};
const std::string_view kIndexFiles[2] = {"$TMP/indicex.res", "$TMP/indicey.res"};

// A section file opened for reading with its header passed; a missing or
// damaged one stops the run naming it.
int32_t open_sections(std::string_view name, std::string& path) {
    int32_t unit = freeunit();
    int32_t err = 0;
    path = nom_tmp(name);
    openuf(unit, ctext(name), 1, err);
    if (err != 0) arret_fichier(unit, path, fio::kFileNotFound);
    int32_t h1 = 0, h2 = 0;
    int ios = fio::read_unformatted(unit, h1, h2);
    if (ios != fio::kOk) arret_fichier(unit, path, ios == fio::kEnd ? fio::kDamagedFile : ios);
    return unit;
}

// Cells count from 1 at the origin: o = 0, v = 25 and a side of 10 give 2.5, truncated to 2, so
// cell 3. INT32_MAX is refused because adding 1 would overflow.
int32_t cell(float o, float v, float cote) {
    int32_t c = 0;
    if (!trunc_int32(std::fabs(o - v) / cote, c) || c == INT32_MAX) arret_message("Cell index out of range");
    return c + 1;
}

}  // namespace

void arret_direct(int32_t unit, std::string_view name, int32_t status) {
    arret_message("Input/output error on unit " + std::to_string(unit) + ", file " + nom_tmp(name) +
                  ": status " + std::to_string(status));
}

BclCar& bcl_car() { return state(); }
// The unit numbers go back to their defaults as well, so fermer_decoupe has to come first while
// direct files are open.
void reset_bcl_car() { state() = BclCar{}; }

// Keeps nothing of what it reads: its effect is to stop the run on bad input, so it belongs before
// the functions that write files.
void verifier_entrees() {
    std::vector<Point> sec(kSectionPoints);
    std::string paths[2];
    bool any = false;  // a section in either file
    for (size_t d = 0; d < 2; ++d) {
        int32_t unit = open_sections(kSectionFiles[d], paths[d]);
        int32_t end = 0;
        while (end == 0) {
            int32_t n = 0;
            SectionRead r = lire_section(unit, sec, n, end);
            if (r == SectionRead::error) arret_fichier(unit, paths[d], fio::kDamagedFile);
            if (r == SectionRead::full) trterr(100, "procedure init_section variable sec");
            if (n > 0) any = true;
        }
        fio::close(unit);
    }
    // Without a section there is no extent to derive a grid from, nor a
    // curve to track: the run would end as a success with empty results.
    if (!any) arret_message(paths[0] + ", " + paths[1] + ": no section");
    // Each border file is read whole; a damaged one stops the run.
    lire_bords(1);
    lire_bords(2);
}

// n = 0 asks for a derived factor, which is returned in n; another value is used as given. p is
// working space for the first section of each file.
void init_decoupe(PointArray p, int32_t& n) {
    BclCar& b = state();

    // 1. The step: every cell index divides by it.
    ParamFile f;
    if (!ouvrir_parametre("$TMP/opt01", f)) arret_fichier(f.unit, f.path, fio::kFileNotFound);
    float r = 0.0f;
    int ios = fio::read_list(f.unit, r);
    fio::close(f.unit);
    if (ios != fio::kOk) arret_fichier(f.unit, f.path, ios);
    // Written as a negation so that a NaN step is refused too.
    if (!(r > 0.0f)) arret_message("The step in file " + f.path + " must be above 0");

    // 2. The derived factor.
    if (n == 0) {
        std::string path;
        int32_t unit = open_sections(kSectionFiles[0], path);
        float xmin = 99999.0f, ymin = 99999.0f, xmax = -99999.0f, ymax = -99999.0f;
        for (;;) {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            if (fio::read_unformatted(unit, x, y, z) != fio::kOk) break;
            // Records with 99999 in x are marks, not points, and would stretch the extent.
            if (x >= 99999.0f) continue;
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
        }
        fio::close(unit);
        float dx = xmax - xmin, dy = ymax - ymin;
        // The factor is 1/98. An extent of 5000 with r = 0.5 gives 10000 / 98 = 102.04, so n
        // becomes 103 and the cell side 51.5. As n is above extent / (98 r), the larger extent
        // spans fewer than 98 cells.
        float fx = dx / r * 0.010204081f, fy = dy / r * 0.010204081f;
        fio::write_list(fio::kConsoleOutput, "DX,DY: ", dx, dy, fx, fy);
        int32_t nx = 0, ny = 0;
        if (!trunc_int32(fx, nx) || !trunc_int32(fy, ny) || std::max(nx, ny) == INT32_MAX)
            arret_message("The step in file " + f.path + " gives a grid out of range");
        n = std::max(nx, ny) + 1;
        // This minimum also serves a file without points, where the starting bounds leave negative
        // extents.
        if (n < 20) n = 20;
        fio::write_list(fio::kConsoleOutput, "NX NY ", nx, ny, n);
    }

    // 3, 4.
    WholeFile out(nom_tmp("$TMP/decoupe.dat"), fio::Form::Formatted);
    out.check(fio::write_list(out.unit(), r, n));
    out.close();
    b.cote = static_cast<float>(n) * r;

    // 5. The origin, one cell before the first sections. A file without a
    // point leaves the array as it was.
    for (int32_t d = 1; d <= 2; ++d) {
        std::string path;
        int32_t unit = open_sections(kSectionFiles[d - 1], path);
        int32_t count = 0, end = 0;
        lire_section(unit, p, count, end);
        fio::close(unit);
        if (d == 1) {
            // With a first x of 100 and a side of 10 the origin is 90, which puts the first
            // section in cell 2.
            b.x0 = at(p, 1).x - b.cote;
        } else {
            b.y0 = at(p, 1).y - b.cote;
        }
    }
}

// The group follows from direction and end: d = 1 gives groups 1 and 2 for the first and last
// point of a section, d = 2 gives 3 and 4.
void charger_segment(int32_t d, const Point& p, const BorderPoints& borders, int32_t e) {
    if (point_existe(p, borders, e, d) == 1) return;
    charger_point2(2 * d + e - 2, p);
}

// Cuts the sections of direction d where they pass a cell line of the other direction k. With
// origin 0, side 10 and a section from 12 to 35 along k, the points 12, 20, 30 and 35 become
// records 1 to 4, and the pieces 1-2, 2-3 and 3-4 lie in cells 2, 3 and 4. A cut point is written
// once and shared by the two pieces it separates.
void init_section(PointArray p, int32_t d, std::array<int32_t, 2>& bcount) {
    BclCar& b = state();
    const RepPara& rp = rep_para();
    const int32_t k = 3 - d;
    const float o[2] = {b.x0, b.y0};
    const size_t di = static_cast<size_t>(d - 1);

    // 1.
    std::string path;
    int32_t unit = open_sections(kSectionFiles[di], path);
    int32_t st = 0;
    ouvrir_3r(b.unit_rec[di], ctext(kRecFiles[di]), 2, st);
    if (st != 0) arret_direct(b.unit_rec[di], kRecFiles[di], st);
    ouvrir_5i(b.unit_base[di], ctext(kBaseFiles[di]), 2, st);
    if (st != 0) arret_direct(b.unit_base[di], kBaseFiles[di], st);
    int32_t iunit = freeunit();
    int32_t err = 0;
    opensqx(iunit, ctext(kIndexFiles[di]), 2, err);
    if (err != 0) arret_fichier(iunit, nom_tmp(kIndexFiles[di]), fio::kOpenFailed);
    const int32_t rec = b.unit_rec[di], base = b.unit_base[di];

    auto put_point = [&](int32_t r, float x, float y, float z) {
        int32_t s = 0;
        ecrire_3r_xyz(rec, r, x, y, z, s);
        if (s != 0) arret_direct(rec, kRecFiles[di], s);
    };
    auto put_base = [&](int32_t n, int32_t first, int32_t last, int32_t i, int32_t j, int32_t flag) {
        int32_t s = 0;
        ecrire_5i(base, n, first, last, i, j, flag, s);
        if (s != 0) arret_direct(base, kBaseFiles[di], s);
    };

    // 2, 3.
    int32_t r = 1, bn = 1, s = 1, end = 0;
    std::array<int32_t, 2> c{0, 0};
    BorderPoints borders = lire_bords(d);

    while (end == 0) {
        // 4.
        int32_t n = 0;
        SectionRead got = lire_section(unit, p, n, end);
        if (got == SectionRead::error) arret_fichier(unit, path, fio::kDamagedFile);
        if (got == SectionRead::full) trterr(100, "procedure init_section variable sec");
        if (rp.dbug) fio::write_list(fio::kConsoleOutput, "INIT_SECTION: sens,nbsec ", d, n);
        if (n == 0) break;

        // 5, 6.
        const Point& p1 = at(p, 1);
        charger_segment(d, p1, borders, 1);
        charger_segment(d, at(p, n), borders, 2);
        int32_t cd = 0;
        // The 0.01 absorbs rounding for a section lying on a cell line: a quotient of 1 computed
        // as 0.99999 would otherwise truncate to 0.
        if (!trunc_int32(std::fabs(o[di] - coord(p1, d)) / b.cote + 0.01f, cd) || cd == INT32_MAX)
            arret_message("Cell index out of range in file " + path);
        c[di] = cd + 1;
        c[static_cast<size_t>(k - 1)] = cell(o[k - 1], coord(p1, k), b.cote);
        const int32_t first_cell = c[static_cast<size_t>(k - 1)];
        // The far side of the cell that holds the first point, and so the first line the section
        // can pass.
        float line = o[k - 1] + static_cast<float>(c[static_cast<size_t>(k - 1)]) * b.cote;
        const float fixed = coord(p1, d);
        bool first_piece = true;

        // 7.
        put_point(r, p1.x, p1.y, p1.z);
        ++r;
        for (int32_t j = 2; j <= n; ++j) {
            const Point& a = at(p, j - 1);
            const Point& q = at(p, j);
            const float ak = coord(a, k), qk = coord(q, k);
            if (line <= qk) {
                const float slope = (q.z - a.z) / (qk - ak);
                // One segment may pass several lines; the height at each is interpolated between a
                // and q.
                while (line <= qk) {
                    const float z = (line - ak) * slope + a.z;
                    if (d == 1) {
                        put_point(r, fixed, line, z);
                    } else {
                        put_point(r, line, fixed, z);
                    }
                    // Flag 1 marks the first piece of a section and 0 a middle one. The final
                    // write below uses 2 for the last piece and 3 for a section that stayed whole.
                    put_base(bn, s, r, c[0], c[1], first_piece ? 1 : 0);
                    ++bn;
                    first_piece = false;
                    s = r;
                    ++r;
                    const float next = line + b.cote;
                    // A cell side below the precision of the coordinates
                    // would never pass the point.
                    if (!(next > line)) arret_message("The cell side is too small for the coordinates of " + path);
                    line = next;
                    ++c[static_cast<size_t>(k - 1)];
                }
            }
            put_point(r, q.x, q.y, q.z);
            ++r;
        }

        // 8, 9, 10.
        if (r - s != 1) {
            put_base(bn, s, r - 1, c[0], c[1], first_piece ? 3 : 2);
            ++bn;
        }
        s = r;
        // One line per section: its cell in d, then its first and last cell along k, 2 and 4 for
        // the section from 12 to 35.
        if (fio::write_list(iunit, c[di], first_cell, c[static_cast<size_t>(k - 1)]) != fio::kOk)
            arret_fichier(iunit, nom_tmp(kIndexFiles[di]), fio::kWriteFailed);
    }

    // 12.
    fio::close(unit);
    // Buffered output may fail as late as the close, so its status is tested too.
    if (fio::close(iunit) != fio::kOk) arret_fichier(iunit, nom_tmp(kIndexFiles[di]), fio::kWriteFailed);
    if (d == 1) {
        // Taken from the last section read, which is the highest cell when the sections come in
        // ascending order.
        b.nx = c[di];
    } else {
        b.ny = c[di];
    }
    // bn is the next free piece number, so the count is one less.
    bcount[di] = bn - 1;
}

// A unit above 0 is still open. Setting it to 0 after closing lets a second call pass without
// effect.
void fermer_decoupe() {
    BclCar& b = state();
    for (size_t d = 0; d < 2; ++d) {
        int32_t st = 0;
        if (b.unit_rec[d] > 0) fermer_direct(b.unit_rec[d], st);
        if (st != 0) arret_direct(b.unit_rec[d], kRecFiles[d], st);
        st = 0;
        if (b.unit_base[d] > 0) fermer_direct(b.unit_base[d], st);
        if (st != 0) arret_direct(b.unit_base[d], kBaseFiles[d], st);
        b.unit_rec[d] = 0;
        b.unit_base[d] = 0;
    }
}

}  // namespace mvx::ct
