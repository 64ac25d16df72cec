/*
 * Loads the run's parameters from small files in $TMP into one static RepPara and derives the
 * tolerances from them. init_par does the work in numbered steps whose order matters, as later
 * ones use values that earlier ones read or reduce. Optional files go through ouvrir_parametre and
 * leave a default when missing; `required` is for files that must exist. Bad content ends the run
 * through arret_fichier or arret_message.
 */
#include "curvetrack/params.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "curvetrack/points.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/errfuns.hpp"
#include "support/fichfuns.hpp"
#include "support/forfile.hpp"
#include "support/status.hpp"

namespace mvx::ct {

namespace {

RepPara& state() {
    static RepPara p;
    return p;
}

// Tests for presence only; flag files such as $TMP/bord.tmp are never opened.
bool exists(std::string_view name) {
    int32_t flag = 0;
    fexist(ctext(name), flag);
    return flag == 1;
}

// One free-form read of a parameter file; a file that ends early or holds
// something else than the values stops the run naming it.
template <class... T>
void read_values(const ParamFile& f, T&... values) {
    int ios = fio::read_list(f.unit, values...);
    if (ios != fio::kOk) arret_fichier(f.unit, f.path, ios);
}

void close(const ParamFile& f) { fio::close(f.unit); }

// Opens a file that must be there.
ParamFile required(std::string_view name) {
    ParamFile f;
    if (!ouvrir_parametre(name, f)) arret_fichier(f.unit, f.path, fio::kFileNotFound);
    return f;
}

constexpr const char* kWorkFiles[20] = {
    "/mvxx.res",   "/mvxy.res",     "/segx.res",     "/segy.res",     "/mvxdx9.res",
    "/mvxdy9.res", "/outil801.res", "/outil802.res", "/outil803.res", "/outil804.res",
    "/diff1.res",  "/diff2.res",    "/residu.tmp",   "/bordx1",       "/bordx2",
    "/bordy1",     "/bordy2",       "/outilz.res",   "/diffz.res",    "/segz.res",
};
// The longest name that follows the directory: the work files and the
// curve file ("/c" and up to ten digits).
constexpr int32_t kLongestName = 13;

}  // namespace

RepPara& rep_para() { return state(); }
void reset_rep_para() { state() = RepPara{}; }

std::string nom_tmp(std::string_view name) {
    fchar<kNameArea> r;
    int32_t st = 0;
    forfile_resolve_f(ctext(name), r, st);
    std::string s = r.str();
    // Falls back on the unresolved name so that a message still names something.
    return s.empty() ? std::string(name) : s;
}

bool ouvrir_parametre(std::string_view name, ParamFile& f) {
    f.unit = freeunit();
    // Set before the open is tried, so that `required` can name the file when it fails.
    f.path = nom_tmp(name);
    int32_t err = 0;
    opensqx(f.unit, ctext(name), 1, err);
    return err == 0;
}

void arret_fichier(int32_t unit, const std::string& path, int ios) { io_error_stop(unit, path, ios); }

void arret_message(const std::string& text) {
    plat::console_err(text + "\n");
    stop_after_error();
}

void init_par() {
    RepPara& p = state();
    ParamFile f;

    // 1. The sub-steps of the section step.
    p.nb_c = 1000000;
    // Stays 0 unless both nb_c.tmp and limpas.tmp exist and the second value of surf exceeds the
    // limit.
    p.n_pas = 0;
    if (exists("$TMP/nb_c.tmp")) {
        f = required("$TMP/nb_c.tmp");
        read_values(f, p.nb_c);
        close(f);
        if (exists("$TMP/limpas.tmp")) {
            float limit = 0.0f;
            f = required("$TMP/limpas.tmp");
            read_values(f, limit);
            close(f);
            float v1 = 0.0f, v2 = 0.0f;
            f = required("$TMP/surf");
            read_values(f, v1, v2);
            close(f);
            if (v2 > limit) {
                int32_t whole = 0;
                // INT32_MAX is refused too, since the + 1 below would overflow.
                if (!trunc_int32(v2, whole) || whole == INT32_MAX)
                    arret_message("Value out of range in file " + f.path);
                // With a value of 2.5 and a limit of 1 this gives 3, the same number that divides
                // s1 in step 4.
                p.n_pas = whole + 1;
            }
        }
    }

    // 2. The step.
    p.r = 0.0f;
    if (ouvrir_parametre("$TMP/opt01", f)) {
        read_values(f, p.r);
        close(f);
    }

    // 3. The covering distances and the number of halvings.
    p.s0 = p.s2 = p.s1 = 0.0f;
    if (ouvrir_parametre("$TMP/surf", f)) {
        read_values(f, p.s0, p.s1, p.s2);
        close(f);
        p.n_div = 0;
        // The logarithm is defined only for a positive ratio.
        if (p.s2 > 0.0f && p.s0 / p.s2 > 0.0f) {
            int32_t k = 0;
            // The number of halvings that brings s0 below s2: for s0 = 1 and s2 = 0.1 the base 2
            // logarithm is 3.32, so n_div is 4 and 1/16 = 0.0625. A ratio below 1 can give a
            // negative count, which a loop takes as none; an infinite one leaves 0.
            if (trunc_int32(std::log(p.s0 / p.s2) / std::log(2.0f), k) && k < INT32_MAX) p.n_div = k + 1;
        }
    }

    // 4. The largest step allowed.
    if (ouvrir_parametre("$TMP/limpas.tmp", f)) {
        float limit = 0.0f;
        read_values(f, limit);
        close(f);
        // Divides the step into whole parts: s1 = 2.5 over a limit of 1 becomes 2.5 / 3 = 0.833.
        // It has to precede step 8, which squares and scales the reduced s1.
        if (p.s1 > limit) p.s1 = p.s1 / (std::trunc(p.s1) + 1.0f);
    }

    // 5. The window, one value a line: xmin, xmax, ymin, ymax.
    p.fenetre = {-99999.0f, -99999.0f, 99999.0f, 99999.0f};
    if (ouvrir_parametre("$TMP/fenetre", f)) {
        read_values(f, p.fenetre[0]);
        // The file gives both x bounds first while the array holds both minima first, hence the
        // index order 0, 2, 1, 3.
        read_values(f, p.fenetre[2]);
        read_values(f, p.fenetre[1]);
        read_values(f, p.fenetre[3]);
        close(f);
    }

    // 6, 7.
    p.iflag = 1;
    p.nbc = exists("$TMP/mvxnbc.tmp") ? 1 : 0;
    p.dbug = exists("$TMP/dbug.dat") ? 1 : 0;
    p.sec_max = 100;
    if (exists("$TMP/sec_max.dat")) {
        f = required("$TMP/sec_max.dat");
        read_values(f, p.sec_max);
        close(f);
    }

    // 8, 9.
    p.s1_2 = p.s1 * p.s1;
    // Used as a squared length: s1 = 2 gives 0.16, and the console shows its root, 0.4.
    p.segmin2 = 0.08f * p.s1;
    fio::write_list(fio::kConsoleOutput, "SEG MIN: ", std::sqrt(p.segmin2));
    // tol3 is three times the larger of s0 and s1. tolmin is a tenth of the larger one, but not
    // above s0: s0 = 0.5 with s1 = 2 gives 6 and 0.2, while s0 = 0.1 with s1 = 2 gives tolmin 0.1.
    if (p.s0 < p.s1) {
        p.tol3 = 3.0f * p.s1;
        p.tolmin = std::min(p.s0, 0.1f * p.s1);
    } else {
        p.tol3 = 3.0f * p.s0;
        p.tolmin = 0.1f * p.s0;
    }

    // 10, 11.
    p.bord = exists("$TMP/bord.tmp") ? 1 : 0;
    p.dmax = 0.0f;
    p.nmax = 0;
    if (ouvrir_parametre("$TMP/dmax.dat", f)) {
        read_values(f, p.dmax, p.nmax);
        close(f);
    }

    // 12. The work-file names: none may be cut.
    fchar<kNameArea> dir;
    int32_t st = 0;
    forfile_resolve_f(ctext("$TMP"), dir, st);
    p.tmpdir = dir.str();
    p.ltmp = static_cast<int32_t>(p.tmpdir.size());
    // With 200 characters of room and 13 for the longest name, $TMP may resolve to 187 characters
    // at most.
    if (st == kOverflow || st == kTooLong || p.tmpdir.empty() || p.ltmp + kLongestName > kNameArea) {
        arret_message("The temporary directory $TMP is too long or cannot be resolved: " +
                      plat::env_get("MVXTMPDIR").value_or(p.tmpdir));
    }
    // The order of kWorkFiles is the meaning of each index: other code takes the border files from
    // 13 to 16 and the residual points from 12.
    for (size_t i = 0; i < p.fichiers.size(); ++i) p.fichiers[i] = p.tmpdir + kWorkFiles[i];

    // 13.
    p.lissage = exists("$TMP/lissage.tmp") ? 1 : 0;
}

}  // namespace mvx::ct
