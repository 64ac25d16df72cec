// Opening a direct record file by a name that is expanded first ($
// variables, ? path lists) and may list several candidates.
#include "support/expand.hpp"
#include "support/fbcommon.hpp"
#include "support/forfile.hpp"

namespace mvx {

using namespace fbio;

namespace fbio {

bool resolve_candidates(ctext name, ftext field, int32_t& iret) {
    const bool high = high_chars_are_blanks();
    auto has_comma = [&] {
        int32_t n = trimmed_name_length(ctext(field), high);
        return std::string_view(field.data(), static_cast<size_t>(n)).find(',') != std::string_view::npos;
    };
    if (!has_comma()) return true;
    forfile_resolve_f(name, field, iret);
    if (iret == kOk) return true;
    // An undefined variable was replaced and a single name is left: use it.
    if (iret == kUndefined && !has_comma()) {
        iret = kOk;
        return true;
    }
    return false;
}

}  // namespace fbio

void wfbopend(int32_t& iunit, ctext name, const int32_t& mode, ctext types, int32_t& iret) {
    std::string field(384, ' ');
    wexpfic(name, ftext(field), iret);
    // A name cut to fit the field is no name to open.
    if (iret == kOverflow) return;
    if (!resolve_candidates(name, ftext(field), iret)) return;
    fbopend(iunit, ctext(field.data(), 383), mode, types, iret);
}

}  // namespace mvx
