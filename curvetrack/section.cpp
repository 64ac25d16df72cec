/*
 * Reads and writes sections, runs of points ended by a separator record, and offers small
 * operations on ranges of such points. The section readers share one loop that differs only by its
 * options; the whole-file readers call it until the end flag is set and build a table of section
 * starts. Point indices count from 1, and ranges are checked before points are touched. Where a
 * range may run backwards, sens_parcours supplies the step.
 */
#include "curvetrack/section.hpp"

#include <cmath>
#include <string>

#include "platform/cmdline.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/fichfuns.hpp"
#include "support/forfile.hpp"
#include "support/status.hpp"

namespace mvx::ct {

namespace {

// read_file opens and closes this unit itself, so a caller's own file must sit on another one.
constexpr int32_t kFileUnit = 10;

struct ReadOptions {
    // Drops points lying within 0.01 of the last point kept.
    bool filter = false;
    bool text = false;
    // Receives the truncated z of the separator; null when the caller wants none.
    int32_t* attribute = nullptr;
};

// One record of three reals: the record layer's iostat.
int read_triple(int32_t unit, bool text, float& x, float& y, float& z) {
    if (text) return fio::read_list(unit, x, y, z);
    return fio::read_unformatted(unit, x, y, z);
}

// A section file that ends without its end byte was never closed by its
// writer: what it holds may be any part of the data, so it reads as
// damaged, as a file cut inside a record does.
bool ended_unclosed(int32_t unit) {
    fio::UnitInquiry info;
    return fio::inquire(unit, info) == fio::kOk && info.end_unmarked;
}

// The reading loop of every section reader: points go to P(k), P(k+1), ...;
// n receives the count stored.
SectionRead read_points(int32_t unit, PointArray p, int32_t k, int32_t& n, int32_t& end_flag,
                        const ReadOptions& opt) {
    n = 0;
    // Separators never reach the filter, so starting from their coordinates lets the first point
    // through.
    Point kept{kSeparator, kSeparator, kSeparator};
    bool any = false;   // a record was read
    float last_v = 0.0f;
    for (;;) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        int ios = read_triple(unit, opt.text, x, y, z);
        if (ios != fio::kOk) {
            end_flag = 1;
            // Without a closing separator the attribute comes from the last record read; a call
            // that reads no record leaves it alone.
            if (opt.attribute && any) trunc_int32(last_v, *opt.attribute);
            // Text input treats every failed read as the end. Points already stored stay counted
            // in n, so a last section without separator is still delivered.
            if (opt.text || (ios == fio::kEnd && !ended_unclosed(unit))) return SectionRead::end;
            return SectionRead::error;
        }
        any = true;
        last_v = z;
        if (x > 99998.0f) {
            // Repeated separators therefore never produce an empty section.
            if (n == 0) continue;  // separators before the first point
            if (opt.attribute) trunc_int32(z, *opt.attribute);
            return SectionRead::section;
        }
        if (opt.filter) {
            float dx = x - kept.x, dy = y - kept.y, dz = z - kept.z;
            // Measured from the last kept point, so small steps add up: x = 0, 0.006, 0.012 drops
            // the second (0.000036) and keeps the third (0.000144). The negated test also drops
            // NaN coordinates.
            if (!(dx * dx + dy * dy + dz * dz > 0.0001f)) continue;
        }
        int64_t index = static_cast<int64_t>(k) + n;
        // The record is already consumed here, and end_flag stays as it was.
        if (!in_array(p, index)) return SectionRead::full;
        at(p, index) = Point{x, y, z};
        kept = at(p, index);
        ++n;
    }
}

// Section i occupies p(s(i)) to p(s(i+1) - 1), so s needs m + 1 entries: sections of 3 and 2
// points give s = 1, 4, 6 and m = 2. On failure m counts only the sections completed before it.
int32_t read_file(ctext name, bool header, PointArray p, std::span<int32_t> s, int32_t& m) {
    m = 0;
    int32_t err = 0;
    openuf(kFileUnit, name, 1, err);
    if (err != 0) return err;
    int32_t status = 0;
    if (header) {
        int32_t h1 = 0, h2 = 0;
        // The two header integers are read only to step over them.
        if (fio::read_unformatted(kFileUnit, h1, h2) != fio::kOk) status = kReadError;
    }
    if (status == 0 && !in_array(s, 1)) status = kOutsideArray;
    if (status == 0) {
        at(s, 1) = 1;
        int32_t k = 1, end_flag = 0;
        while (end_flag == 0) {
            int32_t n = 0;
            SectionRead r = lire_section_rang(kFileUnit, p, n, k, end_flag);
            if (r == SectionRead::error) {
                status = kReadError;
                break;
            }
            // m + 2 is the entry filled after m is incremented; an empty last read needs none.
            if (r == SectionRead::full || (n > 0 && !in_array(s, m + 2))) {
                status = kOutsideArray;
                break;
            }
            if (n > 0) {
                ++m;
                at(s, m + 1) = k;
            }
        }
    }
    // Reached after read errors and full arrays too, so the unit is not left open.
    fio::close(kFileUnit);
    return status;
}

}  // namespace

// Unfiltered, unlike the other readers: coincident points are all kept.
SectionRead lire_section(int32_t unit, PointArray p, int32_t& n, int32_t& end_flag) {
    set_identification("@(#)section\t1.8  11/18/98 MOLVEX");
    return read_points(unit, p, 1, n, end_flag, ReadOptions{});
}

SectionRead lire_section_filtre(int32_t unit, PointArray p, int32_t& n, int32_t& end_flag) {
    ReadOptions opt;
    opt.filter = true;
    return read_points(unit, p, 1, n, end_flag, opt);
}

SectionRead lire_section_attr(int32_t unit, PointArray p, int32_t& n, int32_t& end_flag, int32_t& attribute) {
    ReadOptions opt;
    opt.filter = true;
    opt.attribute = &attribute;
    return read_points(unit, p, 1, n, end_flag, opt);
}

// k moves past the stored points, so successive calls pack sections end to end: k = 1 and 4 points
// leave k = 5.
SectionRead lire_section_rang(int32_t unit, PointArray p, int32_t& n, int32_t& k, int32_t& end_flag) {
    ReadOptions opt;
    opt.filter = true;
    SectionRead r = read_points(unit, p, k, n, end_flag, opt);
    k += n;
    return r;
}

SectionRead lire_section_texte(int32_t unit, PointArray p, int32_t& n, int32_t& end_flag) {
    ReadOptions opt;
    opt.filter = true;
    opt.text = true;
    return read_points(unit, p, 1, n, end_flag, opt);
}

int32_t lire_fichier_sections(ctext name, PointArray p, std::span<int32_t> s, int32_t& m) {
    return read_file(name, true, p, s, m);
}

int32_t lire_fichier_sans_entete(ctext name, PointArray p, std::span<int32_t> s, int32_t& m) {
    return read_file(name, false, p, s, m);
}

// Both ends are included and b < a writes backwards. On a write error the points before it have
// already been written.
int32_t ecrire_section(int32_t unit, ConstPointArray p, int32_t a, int32_t b) {
    if (!range_in_array(p, a, b)) return kOutsideArray;
    int32_t s = 1;
    sens_parcours(a, b, s);
    for (int32_t i = a;; i += s) {
        const Point& q = at(p, i);
        int ios = fio::write_unformatted(unit, q.x, q.y, q.z);
        if (ios != fio::kOk) return ios;
        if (i == b) break;
    }
    return 0;
}

int32_t ecrire_section_sep(int32_t unit, ConstPointArray p, int32_t a, int32_t b) {
    int32_t st = ecrire_section(unit, p, a, b);
    if (st != 0) return st;
    return fio::write_unformatted(unit, kSeparator, kSeparator, kSeparator);
}

// q advances only after a successful write, so on an I/O error it names the record that failed.
int32_t ecrire_section_direct(int32_t unit, ConstPointArray p, int32_t a, int32_t b, int32_t& q) {
    if (!range_in_array(p, a, b)) return kOutsideArray;
    int32_t s = 1;
    sens_parcours(a, b, s);
    for (int32_t i = a;; i += s) {
        const Point& v = at(p, i);
        int ios = fio::write_unformatted_rec(unit, q, v.x, v.y, v.z);
        if (ios != fio::kOk) return ios;
        ++q;
        if (i == b) break;
    }
    return 0;
}

void sens_parcours(int32_t a, int32_t b, int32_t& s) { s = b < a ? -1 : 1; }

void type_groupe(int32_t g, int32_t& key) { key = (g == 1 || g == 2) ? 1 : 2; }

// m is the first target index on entry and one past the last on return: a = 5, b = 3, m = 10
// copies points 5, 4, 3 to 10, 11, 12 and leaves m = 13. On false nothing has changed.
bool copier_section(ConstPointArray source, int32_t a, int32_t b, PointArray target, int32_t& m) {
    if (!range_in_array(source, a, b)) return false;
    int64_t count = std::abs(static_cast<int64_t>(b) - a) + 1;
    if (!in_array(target, m) || !in_array(target, m + count - 1)) return false;
    int32_t s = 1;
    sens_parcours(a, b, s);
    for (int32_t i = a;; i += s) {
        at(target, m) = at(source, i);
        ++m;
        if (i == b) break;
    }
    return true;
}

// Directory "/w", prefix "c", n = 0 and a blank suffix give "/w/c0".
std::string nom_fichier_courbe(ctext directory, ctext prefix, int32_t n, ctext suffix) {
    std::string r(directory.trimmed());
    r.push_back('/');
    r.append(prefix.trimmed());
    r.append(std::to_string(n));
    if (!suffix.blank()) r.append(suffix.view());
    return r;
}

// Only a missing file in a mode other than 2 comes back through status; other open failures go to
// io_error_stop.
void ouvrir_binaire(int32_t unit, ctext name, int32_t mode, int32_t& status) {
    std::string path = name.str();
    fio::OpenSpec spec;
    spec.file = path;
    spec.form = fio::Form::Unformatted;
    int ios;
    if (mode == 2) {
        // The very file about to be made goes, not a name expanded from it.
        if (plat::exists(path)) plat::remove_file(path);
        // Status New requires that the file not exist, hence the removal before it.
        spec.status = fio::Status::New;
        ios = fio::open(unit, spec);
    } else {
        if (!plat::exists(path)) {
            status = kBadFileName;
            return;
        }
        spec.status = fio::Status::Old;
        ios = fio::open(unit, spec);
        if (ios == fio::kOk) ios = fio::rewind(unit);
    }
    if (ios != fio::kOk) io_error_stop(unit, path, ios);
    status = 0;
}

// Lengths are taken in space, whereas longueurs_cumulees ignores z. Fewer than two points give 0.
bool longueur_section(ConstPointArray p, int32_t n, float& length) {
    length = 0.0f;
    if (n > 0 && !in_array(p, n)) return false;
    for (int32_t i = 1; i <= n - 1; ++i) {
        const Point& a = at(p, i);
        const Point& b = at(p, i + 1);
        float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        length += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return true;
}

// l(1) is 0 and l(k + 1) the plane length up to the k-th following point: (0,0), (3,4), (3,10)
// give 0, 5, 11. With b <= a only l(1) is set and p is not read.
bool longueurs_cumulees(ConstPointArray p, int32_t a, int32_t b, std::span<float> l) {
    int64_t segments = b > a ? static_cast<int64_t>(b) - a : 0;
    if (!in_array(l, segments + 1)) return false;
    if (segments > 0 && !range_in_array(p, a, b)) return false;
    at(l, 1) = 0.0f;
    for (int64_t k = 1; k <= segments; ++k) {
        const Point& u = at(p, a + k - 1);
        const Point& v = at(p, a + k);
        float dx = v.x - u.x, dy = v.y - u.y;
        at(l, k + 1) = at(l, k) + std::sqrt(dx * dx + dy * dy);
    }
    return true;
}

// d(1) belongs to p(a), not p(1). An empty range succeeds and leaves d untouched.
bool distances_point(const Point& q, ConstPointArray p, int32_t a, int32_t b, std::span<float> d) {
    if (b < a) return true;
    int64_t count = static_cast<int64_t>(b) - a + 1;
    if (!range_in_array(p, a, b) || !in_array(d, count)) return false;
    for (int64_t k = 1; k <= count; ++k) {
        const Point& v = at(p, a + k - 1);
        float dx = v.x - q.x, dy = v.y - q.y;
        at(d, k) = std::sqrt(dx * dx + dy * dy);
    }
    return true;
}

// Accepts a and b in either order; on false zmin and zmax are not set.
bool plage_z(ConstPointArray p, int32_t a, int32_t b, float& zmin, float& zmax) {
    if (!range_in_array(p, a, b)) return false;
    int32_t s = 1;
    sens_parcours(a, b, s);
    zmin = at(p, a).z;
    zmax = zmin;
    for (int32_t i = a;; i += s) {
        float z = at(p, i).z;
        if (z < zmin) zmin = z;
        if (z > zmax) zmax = z;
        if (i == b) break;
    }
    return true;
}

bool fixer_z(PointArray p, int32_t n, float z) {
    if (n > 0 && !in_array(p, n)) return false;
    for (int32_t i = 1; i <= n; ++i) at(p, i).z = z;
    return true;
}

// Compacts in place; kept never passes i, so no point is overwritten before it is read.
bool dedoubler(PointArray p, int32_t& n) {
    if (n <= 0) return true;
    if (!in_array(p, n)) return false;
    int32_t kept = 1;
    for (int32_t i = 2; i <= n; ++i) {
        const Point& k = at(p, kept);
        const Point& q = at(p, i);
        // Uses the sum of the coordinate differences, not the distance the readers use: steps of
        // 0.006 in x and in y sum to 0.012 and keep the point.
        if (std::fabs(q.x - k.x) + std::fabs(q.y - k.y) + std::fabs(q.z - k.z) > 0.01f) {
            ++kept;
            at(p, kept) = q;
        }
    }
    n = kept;
    return true;
}

void deplacer_fichier(ctext source, ctext target, int32_t& status) {
    fchar<200> from, to;
    forfile_resolve_f(source, from, status);
    if (status != 0) return;
    int32_t st = 0;
    forfile_resolve_f(target, to, st);
    // A target that does not exist yet is the usual case; any other failure
    // leaves a name that is not the one meant.
    if (st != 0 && st != kBadFileName) {
        status = st;
        return;
    }
    status = mrmove(from, to);
}

// Takes names as given; deplacer_fichier resolves them first. Every failure yields the same
// kBadFileName.
int32_t mrmove(ctext source, ctext target) {
    return plat::rename_file(source.str(), target.str()) ? 0 : kBadFileName;
}

int32_t iargc() { return static_cast<int32_t>(plat::command_words().size()); }

// An index outside the word list leaves text unchanged, so callers compare with iargc first.
void getarg(int32_t n, ftext text) {
    const auto& w = plat::command_words();
    if (n < 1 || static_cast<size_t>(n) > w.size()) return;
    text.assign(w[static_cast<size_t>(n) - 1]);
}

}  // namespace mvx::ct
