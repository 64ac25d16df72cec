// Takes whatever bytes it is given as the tracker's section files
// $TMP/diff1.sav and $TMP/diff2.sav (the same bytes for both), reads them
// with every section reader (plain, filtered, with the attribute, into a
// running index, whole files with and without a header, and as text), then
// runs the tracker's first stages on them with the step of the example
// ($TMP/opt01 2.5): the check of the inputs, the grid derived from the X
// sections, and the cutting of both directions into the crossing-point,
// base and index files, up to the check of the cell matrix. Damaged files
// must end in the run's stop (here a throw, caught below) or in status
// codes, never in a read outside a buffer, a conversion out of range or a
// loop that does not end.
#include <cstdint>
#include <string>
#include <vector>

#include "curvetrack/carreau.hpp"
#include "curvetrack/decoupe.hpp"
#include "curvetrack/groups.hpp"
#include "curvetrack/params.hpp"
#include "curvetrack/run.hpp"
#include "curvetrack/section.hpp"
#include "platform/fortran.hpp"
#include "support/fbunit.hpp"
#include "support/trterror.hpp"
#include "testutil/fuzzenv.hpp"

namespace {

namespace ct = mvx::ct;

constexpr int32_t kUnit = 20;
// Sections read by the target's own loops, whatever the file holds.
constexpr int kSections = 20000;

enum class Reader { plain, filtered, attribute, ranked };

void read_sections(const std::string& name, Reader reader) {
    int32_t st = 0;
    ct::ouvrir_binaire(kUnit, mvx::ctext(name), 1, st);
    if (st != 0) return;
    int32_t h1 = 0, h2 = 0;
    if (mvx::fio::read_unformatted(kUnit, h1, h2) == mvx::fio::kOk) {
        std::vector<ct::Point> p(ct::kSectionPoints);
        int32_t end = 0, k = 1;
        for (int s = 0; s < kSections && end == 0; ++s) {
            int32_t n = 0, attribute = 0;
            ct::SectionRead r = ct::SectionRead::end;
            switch (reader) {
                case Reader::plain: r = ct::lire_section(kUnit, p, n, end); break;
                case Reader::filtered: r = ct::lire_section_filtre(kUnit, p, n, end); break;
                case Reader::attribute: r = ct::lire_section_attr(kUnit, p, n, end, attribute); break;
                case Reader::ranked:
                    r = ct::lire_section_rang(kUnit, p, n, k, end);
                    if (r == ct::SectionRead::full) k = 1;
                    break;
            }
            if (r == ct::SectionRead::error) break;
            if (n > 0) {
                float length = 0, zmin = 0, zmax = 0;
                ct::longueur_section(p, n, length);
                ct::plage_z(p, 1, n, zmin, zmax);
                ct::dedoubler(p, n);
            }
        }
    }
    mvx::fio::close(kUnit);
}

void read_text(const std::string& name) {
    mvx::fio::OpenSpec spec;
    spec.file = name;
    spec.status = mvx::fio::Status::Old;
    if (mvx::fio::open(kUnit, spec) != mvx::fio::kOk) return;
    std::vector<ct::Point> p(64);
    int32_t end = 0;
    for (int s = 0; s < kSections && end == 0; ++s) {
        int32_t n = 0;
        ct::lire_section_texte(kUnit, p, n, end);
    }
    mvx::fio::close(kUnit);
}

void read_whole(const std::string& name) {
    std::vector<ct::Point> p(4096);
    std::vector<int32_t> s(256);
    int32_t m = 0;
    ct::lire_fichier_sections(mvx::ctext(name), p, s, m);
    ct::lire_fichier_sans_entete(mvx::ctext(name), p, s, m);
}

// The first stages of a run, as the run calls them.
void cut() {
    ct::init_par();
    std::vector<ct::Point> sections(ct::kSectionPoints);
    ct::verifier_entrees();
    int32_t n = 0;
    ct::init_decoupe(sections, n);
    ct::init_groupes();
    std::array<int32_t, 2> bases{0, 0};
    ct::init_section(sections, 1, bases);
    ct::init_section(sections, 2, bases);
    ct::verifier_matrice();
    ct::fermer_decoupe();
}

void reset_modules() {
    ct::reset_curvetrack();
    mvx::reset_trterror();
    mvx::reset_fbfile();
    mvx::fio::reset_fortran_units();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const mvx::fuzzing::Scratch& scratch = mvx::fuzzing::Scratch::get();
    static const bool ready = (mvx::fuzzing::use_scratch_environment(), true);
    (void)ready;
    mvx::fuzzing::clear_inputs();
    scratch.put("opt01", reinterpret_cast<const uint8_t*>("2.5\r\n"), 5);
    const std::string name = scratch.put("diff1.sav", data, size);
    scratch.put("diff2.sav", data, size);
    reset_modules();
    try {
        for (Reader r : {Reader::plain, Reader::filtered, Reader::attribute, Reader::ranked}) read_sections(name, r);
        read_text(name);
        read_whole(name);
    } catch (const mvx::fuzzing::Stopped&) {
    }
    reset_modules();
    try {
        cut();
    } catch (const mvx::fuzzing::Stopped&) {
    }
    reset_modules();
    return 0;
}
