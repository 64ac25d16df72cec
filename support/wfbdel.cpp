// Removing a file by a name that is expanded first and may list several
// candidates.
#include "support/wfbdel.hpp"

#include "support/expand.hpp"
#include "support/fbcommon.hpp"

namespace mvx {

using namespace fbio;

void wfbdel(ctext name, int32_t& iret) {
    iret = kOk;
    std::string field(383, ' ');
    wexpfic(name, ftext(field), iret);
    // Never remove a name that was cut to fit: it may name another file.
    if (iret == kOverflow) return;
    if (!resolve_candidates(name, ftext(field), iret)) return;
    int32_t n = trimmed_name_length(ctext(field), high_chars_are_blanks());
    if (!plat::remove_file(field.substr(0, static_cast<size_t>(n)))) iret = kBadFileName;
}

}  // namespace mvx
