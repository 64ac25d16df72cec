#include "support/tpfname.hpp"

#include <string>

#include "support/charfuns.hpp"
#include "support/expand.hpp"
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

std::string toolpath_base_name(int32_t n, std::string_view ext) {
    std::string base = "outil" + toolpath_number_text(n);
    base.append(ext);
    return base;
}

std::string toolpath_unexpanded_name(int32_t n, std::string_view ext) {
    return (n == 0 ? "$TMP/" : "$MVXZONE/") + toolpath_base_name(n, ext);
}

void tpfname(const int32_t& n, ftext name, ctext ext) {
    // The extension at its full declared length: its trailing blanks reach
    // the resolution, which drops them.
    fchar<200> unresolved(toolpath_unexpanded_name(n, ext.view()));
    int32_t status = 0;  // a name that does not exist yet is still a name
    forfile_resolve_f(unresolved, name, status);
    ljust(name);
}

std::string toolpath_file_name(int32_t n, std::string_view ext) {
    std::string name(static_cast<size_t>(kWholeNameRoom), ' ');
    tpfname(n, ftext(name), ctext(ext));
    return std::string(ctext(name).trimmed());
}

}  // namespace mvx
