/*
 * Holds the one object behind all the records and puts its parts back to their start values. A
 * reset assigns a fresh value into the same object, so references taken earlier through the
 * accessors stay valid but see the new values. load_pptexte fills the table that pp_text reads, so
 * it has to run before a message is built from a catalogue text.
 */
#include "ncpost/ppstate.hpp"

#include <string>

#include "platform/os.hpp"
#include "support/chtexg.hpp"
#include "support/environ.hpp"

namespace mvx::ncpost {

namespace detail {

Records g_records;

}  // namespace detail

namespace {

detail::Records& records() { return detail::g_records; }

}  // namespace

void reset_ppmach() { records().mach = PpMach{}; }
void reset_ppadd() { records().add = PpAdd{}; }
void reset_pptec() { records().tec = PpTec{}; }
void reset_ppstats() { records().stats = PpStats{}; }
void reset_ppfich() { records().fich = PpFich{}; }
void reset_infoption() { records().inf = InfOption{}; }
void reset_numbloc() { records().num = NumBloc{}; }
void reset_pptexte() { records().texte = PpTexte{}; }
void reset_pprun() { records().run = PpRun{}; }
void reset_pppoint() { records().point = PpPoint{}; }

void reset_ncpost_state() { records() = detail::Records{}; }

namespace {

// A null value reads as not set while an empty one is shown as "", so the warning tells the two
// cases apart.
std::string setting(const char* label, const char* value) {
    return std::string(label) + (value ? " is \"" + std::string(value) + "\"" : " is not set");
}

}  // namespace

void load_pptexte() {
    PpTexte& t = pptexte();
    for (int32_t k = 1; k <= 170; ++k) {
        // Texts count from 1 and slots from 0: text 83 stands in slot 82.
        const size_t i = static_cast<size_t>(k - 1);
        chtext_textg(k, t.text[i], t.len[i]);
    }
    // Without its catalogue the run still ends as a success, its messages
    // and NC comments reading "No text in file ..."; the cause is told once.
    std::string name;
    if (chtext_textg_missing(name))
        plat::console_err("Warning: the text catalogue \"" + name + "\" (?TXT/textg.$MVXLANG) is not found (" +
                          setting("TXTPATH", Wgetpath("TXT")) + ", " + setting("MVXLANG", Wgetenv("MVXLANG")) +
                          "): messages and NC comments taken from it read \"No text in file\".\n");
}

std::string pp_text(int32_t k) {
    if (k < 1 || k > 170) return {};
    return pptexte().text[static_cast<size_t>(k - 1)].str();
}

}  // namespace mvx::ncpost
