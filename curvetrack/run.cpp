/*
 * Drives one tracking run from the command-line words to the output files. The words are parsed
 * first, then the parameters are loaded and the inputs checked, the sections are cut in X and in
 * Y, the curves are tracked and chained, and the cells of both directions are computed. The stages
 * hand data on through the section array, the two bases, the curve file name and the process-wide
 * rep_para record, so their order is fixed. A separate reset restores the process-wide records
 * between runs in one process.
 */
#include "curvetrack/run.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "curvetrack/carreau.hpp"
#include "curvetrack/chainage.hpp"
#include "curvetrack/courbe.hpp"
#include "curvetrack/decoupe.hpp"
#include "curvetrack/gcompt.hpp"
#include "curvetrack/groups.hpp"
#include "curvetrack/liste.hpp"
#include "curvetrack/params.hpp"
#include "curvetrack/section.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/environ.hpp"
#include "support/fixedtext.hpp"

namespace mvx::ct {

namespace {

// The @(#) prefix is the marker that the Unix what command looks for in a binary.
constexpr char kIdentification[] = "@(#)init_car\t1.8 5/27/99 MOLVEX VERSION \"";

// A word that list input cannot read as an integer goes to arret_message, stripped of its trailing
// blanks.
int32_t read_word(int32_t k) {
    fchar<200> text;
    getarg(k, text);
    int32_t v = 0;
    int ios = fio::read_list_internal(text.view(), v);
    if (ios != fio::kOk) {
        std::string word(text.view());
        while (!word.empty() && word.back() == ' ') word.pop_back();
        // An empty word makes the read end before any value, so kEnd is reported with the text for
        // a bad integer instead of one about end of file.
        arret_message("Input/output error on command-line word " + std::to_string(k) + " \"" + word +
                      "\": " + std::string(fio::iostat_text(ios == fio::kEnd ? fio::kBadInteger : ios)));
    }
    return v;
}

}  // namespace

// With three or more words the level is still read but the factor stays 0: "2 5 9" gives niveau 2
// and facteur 0.
CommandLine lire_ligne_commande() {
    CommandLine cl;
    int32_t words = iargc();
    if (words >= 1) cl.niveau = read_word(1);
    if (words == 2) cl.facteur = read_word(2);
    return cl;
}

plat::ProgramUsage init_car_usage() {
    static constexpr std::string_view kText =
        "Usage: curvetrack [level [cell factor]]\n"
        "Tracks the curves of the sections in $TMP and writes them with their cell\n"
        "grid there. The level (default 1) names the curve file c<level - 1>; the\n"
        "cell factor is taken only with exactly two words (0 or none derives it).\n"
        "Reads in $TMP:  diff1.sav, diff2.sav, opt01 (the step), and when they are\n"
        "        there surf, limpas.tmp, nb_c.tmp, fenetre, sec_max.dat, dmax.dat,\n"
        "        dbug.dat, bord.tmp, mvxnbc.tmp, lissage.tmp, bordx1 ... bordy2.\n"
        "Writes in $TMP: c<level - 1>, decoupe.dat, recx.res, recy.res, basex.res,\n"
        "        basey.res, residu.tmp, bcarx.rec, bcary.rec, carreaux.rec,\n"
        "        carreauy.rec, grille.res, matrice.dat, indice.dat.\n"
        "Environment: MVXTMPDIR ($TMP; without it $TMP is derived from MVXTMP and\n"
        "        the work zone MVXZONE, with MVXHOME and ENVPATH for the environ.cfg\n"
        "        files).\n"
        "More: README.md of the source tree, section \"curvetrack\".\n";
    return {"curvetrack", kText, plat::identification_line(kIdentification)};
}

void init_car_main() {
    set_tmp_derivation_hint(true);
    // A stop signal ends the run between two stages (and inside the long
    // ones, between two curves).
    using plat::stop_if_signalled;
    // 1.
    set_identification(kIdentification);
    // The words are checked before anything is read or written.
    const CommandLine cl = lire_ligne_commande();
    // 2.
    init_par();
    // 3.
    int32_t n = cl.facteur;
    // The section array of the run, zeroed.
    std::vector<Point> sections(kSectionPoints);
    verifier_entrees();
    // 4, 5.
    stop_if_signalled();
    init_decoupe(sections, n);
    init_groupes();
    // 6.
    stop_if_signalled();
    // The same two entries go to both init_section calls and later to both init_carreau calls, so
    // they must live across the tracking stages.
    std::array<int32_t, 2> bases{0, 0};
    fio::write_list(fio::kConsoleOutput, "CUT X");
    init_section(sections, 1, bases);
    stop_if_signalled();
    fio::write_list(fio::kConsoleOutput, "CUT Y");
    init_section(sections, 2, bases);
    // The grid must fit the cell matrix before anything is tracked.
    verifier_matrice();
    // 7.
    rep_para().niveau = cl.niveau;
    // 8. Tracking and chaining, with the empty z-section table of a run.
    stop_if_signalled();
    ZSectionTable table;
    std::string curve_file;
    suivre_courbes(table, curve_file);
    stop_if_signalled();
    // Takes the table and file name that suivre_courbes was given, so it has to come after
    // tracking.
    chainer_courbes(table, curve_file);
    // 9, 10.
    stop_if_signalled();
    init_matrice(0);
    // Not restarted between directions: the Y call gets the same variable as the X call.
    int32_t running = 1;
    fio::write_list(fio::kConsoleOutput, " CELL X");
    init_carreau(1, bases, running);
    stop_if_signalled();
    fio::write_list(fio::kConsoleOutput, " CELL Y");
    init_carreau(2, bases, running);
    // 11, 12.
    stop_if_signalled();
    ecrire_grille();
    if (rep_para().dbug) ecrire_carreaux();
    // 13.
    stop_if_signalled();
    ecrire_indice(rep_para().niveau);
}

void reset_curvetrack() {
    reset_rep_para();
    reset_bcl_car();
    reset_point_groups();
    // The found cells' lists go to the free lists, which are then given back.
    reset_cell_index();
    reset_liste();
    reset_gcompt();
}

}  // namespace mvx::ct
