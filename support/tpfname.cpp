#include "support/tpfname.hpp"

#include <string>

#include "support/charfuns.hpp"
#include "support/forfile.hpp"

namespace mvx {

std::string toolpath_number_text(int32_t n) {
    if (n == 0) return std::string();
    const int32_t main_number = n % 10000;
    const int32_t sub_number = n / 10000;
    std::string text = std::to_string(main_number);
    if (sub_number != 0) text += "." + std::to_string(sub_number);
    return text;
}

void tpfname(const int32_t& n, ftext name, ctext ext) {
    std::string raw = (n == 0 ? "$TMP/outil" : "$MVXZONE/outil") + toolpath_number_text(n);
    // The extension at its full declared length: its trailing blanks reach
    // the resolution, which drops them.
    raw.append(ext.view());
    fchar<200> unresolved(raw);
    int32_t status = 0;  // a name that does not exist yet is still a name
    forfile_resolve_f(unresolved, name, status);
    ljust(name);
}

}  // namespace mvx
