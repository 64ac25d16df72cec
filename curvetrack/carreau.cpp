#include "curvetrack/carreau.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "curvetrack/decoupe.hpp"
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

const std::string_view kIndexFiles[2] = {"$TMP/indicex.res", "$TMP/indicey.res"};
const std::string_view kBcarFiles[2] = {"$TMP/bcarx.rec", "$TMP/bcary.rec"};
const std::string_view kCarreauFiles[2] = {"$TMP/carreaux.rec", "$TMP/carreauy.rec"};
const std::string_view kRecFiles[2] = {"$TMP/recx.res", "$TMP/recy.res"};
const std::string_view kBaseFiles[2] = {"$TMP/basex.res", "$TMP/basey.res"};

CellIndex& state() {
    static CellIndex c;
    return c;
}
size_t di(int32_t d) { return static_cast<size_t>(d - 1); }

bool in_grid(int32_t i, int32_t j) {
    const BclCar& b = bcl_car();
    return i >= 1 && i <= b.nx && j >= 1 && j <= b.ny;
}
CellPair& entry(int32_t i, int32_t j) {
    const BclCar& b = bcl_car();
    return state().matcar[static_cast<size_t>(j - 1) * static_cast<size_t>(b.nx) + static_cast<size_t>(i - 1)];
}

// The checked record calls of the direct files: a failure stops the run
// naming the file.
void checked(int32_t unit, std::string_view name, int32_t status) {
    if (status != 0) arret_direct(unit, name, status);
}
int32_t read_bcar(int32_t d, int32_t n) {
    int32_t v = 0, st = 0;
    lire_1i(state().unit_bcar[di(d)], n, v, st);
    checked(state().unit_bcar[di(d)], kBcarFiles[di(d)], st);
    return v;
}
CellPair read_carreau(int32_t d, int32_t n) {
    CellPair r{0, 0};
    int32_t st = 0;
    lire_2i(state().unit_carreau[di(d)], n, r[0], r[1], st);
    checked(state().unit_carreau[di(d)], kCarreauFiles[di(d)], st);
    return r;
}
struct Base {
    int32_t first = 0, last = 0, i = 0, j = 0, flag = 0;
};
Base read_base(int32_t d, int32_t n) {
    Base r;
    int32_t st = 0;
    const int32_t unit = bcl_car().unit_base[di(d)];
    lire_5i(unit, n, r.first, r.last, r.i, r.j, r.flag, st);
    checked(unit, kBaseFiles[di(d)], st);
    return r;
}
Point read_rec(int32_t d, int32_t n) {
    Point p;
    int32_t st = 0;
    const int32_t unit = bcl_car().unit_rec[di(d)];
    lire_3r_xyz(unit, n, p.x, p.y, p.z, st);
    checked(unit, kRecFiles[di(d)], st);
    return p;
}

// Calls `piece` with the first and last crossing record of every piece
// of cell number n of direction d.
template <class Piece>
void for_each_piece(int32_t d, int32_t n, Piece piece) {
    const CellPair range = read_carreau(d, n);
    for (int32_t k = range[0]; k <= range[1]; ++k) {
        const Base b = read_base(d, read_bcar(d, k));
        piece(b.first, b.last);
    }
}

void marquer_cellule(int32_t i, int32_t j) {
    CellPair pair{0, 0};
    int32_t st = 0;
    lire_matrice(i, j, pair, st);
    if (st != 1) return;
    ajouter_liste(pair, i, j);
    inverser_paire(pair);
    ecrire_matrice(i, j, pair);
}

void marquer_voisins(int32_t i, int32_t j) {
    static const int32_t kAround[8][2] = {{1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& o : kAround) marquer_cellule(i + o[0], j + o[1]);
}

PointList* list_of(int32_t k) {
    const CellIndex& c = state();
    return k >= 1 && k <= static_cast<int32_t>(c.lists.size()) ? c.lists[static_cast<size_t>(k - 1)] : nullptr;
}

// The cell of a point, as carreau_du_point gives it; false for a number
// out of range (which stops the run there).
bool cell_of(const Point& p, int32_t& i, int32_t& j) {
    const BclCar& b = bcl_car();
    if (!trunc_int32(std::fabs(b.x0 - p.x) / b.cote, i) || !trunc_int32(std::fabs(b.y0 - p.y) / b.cote, j) ||
        i == INT32_MAX || j == INT32_MAX)
        return false;
    ++i;
    ++j;
    return true;
}

// The last S of FROM .. TO for which OK(S) holds, OK holding for FROM and
// for every S up to some point, and for none after it.
template <class Ok>
int64_t last_holding(int64_t from, int64_t to, Ok&& ok) {
    int64_t good = from;
    for (int64_t step = 1; good < to; step *= 2) {
        const int64_t probe = to - good > step ? good + step : to;
        if (!ok(probe)) {
            to = probe - 1;
            break;
        }
        good = probe;
    }
    while (good < to) {
        const int64_t mid = good + (to - good + 1) / 2;
        if (ok(mid))
            good = mid;
        else
            to = mid - 1;
    }
    return good;
}

// Of the samples A + (s / N) D, s = 1 .. N, of one coordinate of a
// segment, those that can lie within R of C: the range FIRST .. LAST is
// narrowed to them (wider by a few samples, for their rounding).
void samples_near(float a, float d, float c, double r, int32_t n, int64_t& first, int64_t& last) {
    if (d == 0.0f) {
        if (!(std::fabs(static_cast<double>(a) - c) <= r)) last = first - 1;
        return;
    }
    double t1 = (static_cast<double>(c) - r - a) / d, t2 = (static_cast<double>(c) + r - a) / d;
    if (t1 > t2) std::swap(t1, t2);
    const double lo = std::floor(t1 * n) - 2, hi = std::ceil(t2 * n) + 2;
    if (lo > static_cast<double>(first)) first = static_cast<int64_t>(std::min(lo, static_cast<double>(n) + 1));
    if (hi < static_cast<double>(last)) last = static_cast<int64_t>(std::max(hi, 0.0));
}

}  // namespace

CellIndex& cell_index() { return state(); }

void reset_cell_index() {
    CellIndex& c = state();
    for (PointList* l : c.lists) liste_points_detruire(l);
    if (c.found) liste_enreg_detruire(c.found);
    c = CellIndex{};
}

void verifier_matrice() {
    const BclCar& b = bcl_car();
    if (static_cast<int64_t>(b.nx) * b.ny > kMatrixCells) trterr(100, "procedure init_matrice variable matcar");
}

void init_matrice(int32_t v) {
    const BclCar& b = bcl_car();
    verifier_matrice();
    for (int32_t j = 1; j <= b.ny; ++j) {
        for (int32_t i = 1; i <= b.nx; ++i) entry(i, j) = CellPair{v, v};
    }
}

void lire_matrice(int32_t i, int32_t j, CellPair& pair, int32_t& st) {
    pair = in_grid(i, j) ? entry(i, j) : CellPair{-1, -1};
    if (pair[0] == 0 && pair[1] == 0) {
        st = 0;
    } else if (pair[0] > 0 || pair[1] > 0) {
        st = 1;
    } else {
        st = -1;
    }
}

void ecrire_matrice(int32_t i, int32_t j, const CellPair& pair) {
    if (!in_grid(i, j)) {
        fio::write_list(fio::kConsoleOutput, "erreur ecriture matrice ", i, j);
        return;
    }
    entry(i, j) = pair;
}

void lire_bases(int32_t d, int32_t& next, int32_t column, const std::array<int32_t, 2>& b) {
    CellIndex& c = state();
    c.ntab = 0;
    for (; next <= b[di(d)]; ++next) {
        const Base r = read_base(d, next);
        if ((d == 1 ? r.i : r.j) != column) return;
        if (c.ntab >= kColumnBases) trterr(100, "procedure lire_bases variable tabcar");
        c.tabcar[static_cast<size_t>(c.ntab++)] = CellPair{d == 1 ? r.j : r.i, next};
    }
}

void ajout_carreau(int32_t d, int32_t i, int32_t j, int32_t& running) {
    CellIndex& c = state();
    const int32_t n = c.ncar[di(d)];
    const int32_t m = d == 1 ? j : i;
    const int32_t first = running;
    const int32_t ub = c.unit_bcar[di(d)];
    for (int32_t k = 0; k < c.ntab; ++k) {
        const CellPair& t = c.tabcar[static_cast<size_t>(k)];
        if (t[0] != m) continue;
        int32_t st = 0;
        ecrire_1i(ub, running, t[1], st);
        checked(ub, kBcarFiles[di(d)], st);
        ++running;
    }
    int32_t st = 0;
    ecrire_2i(c.unit_carreau[di(d)], n, first, running - 1, st);
    checked(c.unit_carreau[di(d)], kCarreauFiles[di(d)], st);
    c.ncar[di(d)] = n + 1;
}

void init_carreau(int32_t d, const std::array<int32_t, 2>& b, int32_t& running) {
    CellIndex& c = state();
    const RepPara& rp = rep_para();
    // 1.
    const int32_t iunit = freeunit();
    int32_t err = 0;
    opensqx(iunit, ctext(kIndexFiles[di(d)]), 1, err);
    if (err != 0) arret_fichier(iunit, nom_tmp(kIndexFiles[di(d)]), fio::kFileNotFound);
    int32_t st = 0;
    ouvrir_1i(c.unit_bcar[di(d)], ctext(kBcarFiles[di(d)]), 2, st);
    checked(c.unit_bcar[di(d)], kBcarFiles[di(d)], st);
    ouvrir_2i(c.unit_carreau[di(d)], ctext(kCarreauFiles[di(d)]), 2, st);
    checked(c.unit_carreau[di(d)], kCarreauFiles[di(d)], st);
    // 2.
    c.ncar[di(d)] = 1;
    running = 1;
    int32_t next = 1, current = -9999;
    // 3 to 5.
    for (;;) {
        int32_t col = 0, a = 0, last = 0;
        if (fio::read_list(iunit, col, a, last) != fio::kOk) break;
        if (col != current) {
            current = col;
            lire_bases(d, next, col, b);
        }
        for (int32_t m = a; m <= last; ++m) {
            const int32_t i = d == 1 ? col : m, j = d == 1 ? m : col;
            CellPair pair{0, 0};
            int32_t state_ = 0;
            lire_matrice(i, j, pair, state_);
            if (pair[di(d)] != 0) continue;
            pair[di(d)] = c.ncar[di(d)];
            ecrire_matrice(i, j, pair);
            if (rp.dbug) fio::write_list(fio::kConsoleOutput, "INIT CARREAU i j n: ", i, j, c.ncar[di(d)]);
            ajout_carreau(d, i, j, running);
        }
    }
    // 6.
    fio::close(iunit);
    plat::remove_file(nom_tmp(kIndexFiles[di(d)]));
    c.ncar[di(d)] -= 1;
    fio::write_list(fio::kConsoleOutput, "NB : ", d, c.ncar[di(d)]);
}

void ecrire_grille() {
    const BclCar& b = bcl_car();
    const CellIndex& c = state();
    {
        WholeFile out(nom_tmp("$TMP/grille.res"), fio::Form::Unformatted);
        out.write(2.0f, 0.0f);
        const float ytop = b.y0 + static_cast<float>(b.ny) * b.cote;
        const float xright = b.x0 + static_cast<float>(b.nx) * b.cote;
        for (int32_t i = 0; i <= b.nx; ++i) {
            const float x = b.x0 + static_cast<float>(i) * b.cote;
            out.write(x, b.y0, 0.0f);
            out.write(x, ytop, 0.0f);
            out.write(kSeparator, kSeparator, kSeparator);
        }
        for (int32_t j = 0; j <= b.ny; ++j) {
            const float y = b.y0 + static_cast<float>(j) * b.cote;
            out.write(b.x0, y, 0.0f);
            out.write(xright, y, 0.0f);
            out.write(kSeparator, kSeparator, kSeparator);
        }
        out.close();
    }
    WholeFile m(nom_tmp("$TMP/matrice.dat"), fio::Form::Formatted);
    m.check(fio::write_list(m.unit(), b.x0, b.y0, b.nx, b.ny, c.ncar[0], c.ncar[1]));
    m.close();
}

void ecrire_carreaux() {
    const CellIndex& c = state();
    for (int32_t d = 1; d <= 2; ++d) {
        for (int32_t n = 1; n <= c.ncar[di(d)]; ++n) {
            WholeFile out(nom_tmp(std::string(d == 1 ? "$TMP/carx" : "$TMP/cary") + std::to_string(n) + ".res"),
                          fio::Form::Unformatted);
            out.write(2.0f, 0.0f);
            for_each_piece(d, n, [&](int32_t first, int32_t last) {
                for (int32_t r = first; r <= last; ++r) out.write(read_rec(d, r));
                out.write(kSeparator, kSeparator, kSeparator);
            });
            out.close();
        }
    }
}

void ecrire_indice(int32_t niveau) {
    set_identification("@(#)gen_car\t1.5 5/27/99 MOLVEX  \"");
    CellIndex& c = state();
    fermer_decoupe();
    for (size_t d = 0; d < 2; ++d) {
        for (auto [unit, name] : {std::pair{&c.unit_bcar[d], kBcarFiles[d]}, {&c.unit_carreau[d], kCarreauFiles[d]}}) {
            int32_t st = 0;
            if (*unit > 0) fermer_direct(*unit, st);
            checked(*unit, name, st);
            *unit = 0;
        }
    }
    WholeFile out(nom_tmp("$TMP/indice.dat"), fio::Form::Formatted);
    out.check(fio::write_list(out.unit(), niveau));
    out.close();
}

// ---------------------------------------------------------------- later

void ouvrir_fichiers_carreaux() {
    BclCar& b = bcl_car();
    CellIndex& c = state();
    for (int32_t d = 1; d <= 2; ++d) {
        int32_t st = 0;
        ouvrir_3r(b.unit_rec[di(d)], ctext(kRecFiles[di(d)]), 1, st);
        checked(b.unit_rec[di(d)], kRecFiles[di(d)], st);
        ouvrir_5i(b.unit_base[di(d)], ctext(kBaseFiles[di(d)]), 1, st);
        checked(b.unit_base[di(d)], kBaseFiles[di(d)], st);
        ouvrir_1i(c.unit_bcar[di(d)], ctext(kBcarFiles[di(d)]), 1, st);
        checked(c.unit_bcar[di(d)], kBcarFiles[di(d)], st);
        ouvrir_2i(c.unit_carreau[di(d)], ctext(kCarreauFiles[di(d)]), 1, st);
        checked(c.unit_carreau[di(d)], kCarreauFiles[di(d)], st);
    }
}

void recherche_carreau_indice(int32_t d, int32_t n, int32_t& i, int32_t& j) {
    const CellPair range = read_carreau(d, n);
    if (range[1] < range[0]) {
        fio::write_list(fio::kConsoleOutput, "erreur dans recherche_carreau_indice :", range[0], range[1]);
        return;
    }
    const Base b = read_base(d, read_bcar(d, range[0]));
    i = b.i;
    j = b.j;
}

void carreau_du_point(const Point& p, int32_t& i, int32_t& j) {
    if (!cell_of(p, i, j)) arret_message("Cell index out of range");
}

void relire_carreaux() {
    BclCar& b = bcl_car();
    CellIndex& c = state();
    ParamFile f;
    if (!ouvrir_parametre("$TMP/decoupe.dat", f)) arret_fichier(f.unit, f.path, fio::kFileNotFound);
    float step = 0.0f;
    int32_t factor = 0;
    int ios = fio::read_list(f.unit, step, factor);
    fio::close(f.unit);
    if (ios != fio::kOk) arret_fichier(f.unit, f.path, ios);
    b.cote = static_cast<float>(factor) * step;
    if (!ouvrir_parametre("$TMP/matrice.dat", f)) arret_fichier(f.unit, f.path, fio::kFileNotFound);
    ios = fio::read_list(f.unit, b.x0, b.y0, b.nx, b.ny, c.ncar[0], c.ncar[1]);
    fio::close(f.unit);
    if (ios != fio::kOk) arret_fichier(f.unit, f.path, ios);
    init_matrice(0);
    for (int32_t d = 1; d <= 2; ++d) {
        for (int32_t n = 1; n <= c.ncar[di(d)]; ++n) {
            int32_t i = 0, j = 0;
            recherche_carreau_indice(d, n, i, j);
            CellPair pair{0, 0};
            int32_t st = 0;
            lire_matrice(i, j, pair, st);
            pair[di(d)] = n;
            ecrire_matrice(i, j, pair);
        }
    }
}

void lire_carreau(int32_t d, const CellPair& pair, PointArray p, int32_t& count) {
    count = 0;
    const int32_t n = pair[di(d)];
    if (n <= 0) return;
    auto put = [&](const Point& q) {
        if (!in_array(p, count + 1)) trterr(100, "procedure lire_carreau variable xyz");
        at(p, ++count) = q;
    };
    for_each_piece(d, n, [&](int32_t first, int32_t last) {
        for (int32_t r = first; r <= last; ++r) put(read_rec(d, r));
        put(Point{kSeparator, kSeparator, kSeparator});
    });
}

void inverser_paire(CellPair& pair) {
    pair[0] = -pair[0];
    pair[1] = -pair[1];
}

void ajouter_liste(const CellPair& pair, int32_t i, int32_t j) {
    CellIndex& c = state();
    if (!c.found) c.found = liste_enreg_creer();
    if (!c.found) trterr(100, " not enough memory");
    RecordData rec{0, 0, i, j, 0};
    std::vector<Point> pts(kSectionPoints);
    for (int32_t d = 1; d <= 2; ++d) {
        if (pair[di(d)] == 0) continue;
        int32_t n = 0;
        lire_carreau(d, pair, pts, n);
        if (n == 0) continue;
        PointList* l = liste_points_creer(pts, n);
        if (!l) trterr(100, " not enough memory");
        c.lists.push_back(l);
        rec[di(d)] = static_cast<int32_t>(c.lists.size());
    }
    if (!liste_enreg_ajouter(c.found, rec)) trterr(100, " not enough memory");
}

void marquer_carreaux(ConstPointArray p, int32_t n) {
    const BclCar& g = bcl_car();
    const float half = g.cote / 2.0f;
    for (int32_t k = 1; k < n; ++k) {
        const Point& a = at(p, k);
        const Point& b = at(p, k + 1);
        const float l = std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + std::fabs(b.z - a.z);
        int32_t steps = 0;
        if (!trunc_int32(l / half, steps) || steps == INT32_MAX) arret_message("Cell index out of range");
        ++steps;
        if (steps < 1) continue;  // a negative cell side: no sample
        const float dt = 1.0f / static_cast<float>(steps);
        auto point_at = [&](int64_t s) {
            const float t = static_cast<float>(s) * dt;
            return Point{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
        };
        auto sample = [&](int64_t s) {
            int32_t i = 0, j = 0;
            carreau_du_point(point_at(s), i, j);
            marquer_cellule(i, j);
            marquer_voisins(i, j);
        };
        // Only a sample in a cell of the grid or next to one marks a cell,
        // so only those are walked: a segment that reaches far outside the
        // grid costs no more than its part near it. The cell numbers of the
        // samples grow away from the grid's origin on both sides, so a
        // sample whose number is out of range, which stops the run, is
        // among the first or the last samples: those two are still taken,
        // in their turn.
        const double margin = 2.0 * g.cote + 1e-5 * (std::fabs(a.x) + std::fabs(b.x) + std::fabs(a.y) +
                                                     std::fabs(b.y) + std::fabs(g.x0) + std::fabs(g.y0));
        int64_t first = 1, last = steps;
        samples_near(a.x, b.x - a.x, g.x0, static_cast<double>(g.nx) * g.cote + margin, steps, first, last);
        samples_near(a.y, b.y - a.y, g.y0, static_cast<double>(g.ny) * g.cote + margin, steps, first, last);
        // No sample near the grid: an empty walk just after the first.
        if (first > last) first = 2, last = 1;
        if (first > 1) sample(1);
        for (int64_t s = first; s <= last;) {
            sample(s);
            // The samples after it in the same cell mark nothing more: that
            // cell and its neighbours are marked already. While neither
            // coordinate passes the grid's origin the cell numbers move one
            // way only, so those samples are the ones before the first in
            // another cell (many, when the segment climbs far in z).
            const Point q = point_at(s);
            int32_t ci = 0, cj = 0;
            cell_of(q, ci, cj);
            const bool left = g.x0 - q.x >= 0.0f, below = g.y0 - q.y >= 0.0f;
            const int64_t side = last_holding(s, last, [&](int64_t r) {
                const Point u = point_at(r);
                return (g.x0 - u.x >= 0.0f) == left && (g.y0 - u.y >= 0.0f) == below;
            });
            s = last_holding(s, side, [&](int64_t r) {
                int32_t i = 0, j = 0;
                return cell_of(point_at(r), i, j) && i == ci && j == cj;
            }) + 1;
        }
        if (last < steps) sample(steps);
    }
}

void fenetre_carreau(int32_t i, int32_t j, float e, Window& w) {
    const BclCar& b = bcl_car();
    w.xmin = b.x0 + static_cast<float>(i - 1) * b.cote - e;
    w.xmax = b.x0 + static_cast<float>(i) * b.cote + e;
    w.ymin = b.y0 + static_cast<float>(j - 1) * b.cote - e;
    w.ymax = b.y0 + static_cast<float>(j) * b.cote + e;
}

void borner_section(ConstPointArray p, int32_t& k, int32_t last, int32_t& first, int32_t& end) {
    while (k <= last && at(p, k).x > 99998.0f) ++k;
    first = k;
    while (k <= last && at(p, k).x <= 99998.0f) ++k;
    end = k - 1;
    ++k;  // past the separator, or past the last index
}

void ecrire_resultat() {
    const CellIndex& c = state();
    WholeFile out(nom_tmp("$TMP/result.res"), fio::Form::Unformatted);
    out.write(2.0f, 0.0f);
    std::vector<Point> pts(kSectionPoints);
    for (RecordNode* node = liste_enreg_premier(c.found); node; liste_enreg_suivant(node)) {
        RecordData rec{};
        liste_enreg_lire(node, rec);
        for (int32_t d = 0; d < 2; ++d) {
            const PointList* l = list_of(rec[static_cast<size_t>(d)]);
            if (!l) continue;
            int32_t n = 0;
            if (!liste_points_lire(pts, n, l)) trterr(100, "procedure ecrire_resultat variable xyz");
            if (n > 0) out.check(ecrire_section(out.unit(), pts, 1, n));
            out.write(kSeparator, kSeparator, kSeparator);
        }
    }
    out.close();
}

void lister_carreaux() {
    const CellIndex& c = state();
    for (RecordNode* node = liste_enreg_premier(c.found); node; liste_enreg_suivant(node)) {
        RecordData rec{};
        liste_enreg_lire(node, rec);
        fio::write_list(fio::kConsoleOutput, "add1 add2 numcarreau : ", rec[0], rec[1], rec[2], rec[3]);
    }
}

void lister_elements() {
    const CellIndex& c = state();
    for (RecordNode* node = liste_enreg_premier(c.found); node; liste_enreg_suivant(node)) {
        RecordData rec{};
        liste_enreg_lire(node, rec);
        fio::write_list(fio::kConsoleOutput, "add element: ", rec[0], rec[1], rec[2], rec[3], rec[4]);
    }
}

void essai_liste() {
    RecordList* list = liste_enreg_creer();
    if (!list) trterr(100, " not enough memory");
    for (int32_t k = 1; k <= 10; ++k) {
        fio::write_list(fio::kConsoleOutput, "add :", k);
        if (!liste_enreg_ajouter(list, RecordData{k, 10 * k, k, k, 0})) trterr(100, " not enough memory");
    }
    for (RecordNode* node = liste_enreg_premier(list); node;) {
        RecordData rec{};
        liste_enreg_lire(node, rec);
        fio::write_list(fio::kConsoleOutput, "numcarreau addtab: ", rec[2], rec[1]);
        fio::write_list(fio::kConsoleOutput, "suppreesion: o/no");
        std::string answer;
        if (fio::read_list(fio::kConsoleInput, answer) != fio::kOk) answer.clear();
        RecordNode* next = node;
        liste_enreg_suivant(next);
        if (answer == "o") liste_enreg_retirer(list, node);
        node = next;
    }
    liste_enreg_detruire(list);
}

}  // namespace mvx::ct
