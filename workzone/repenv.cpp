/*
 * Turns a caller's frame name into one the frame table accepts: a reserved name passes straight
 * on, anything else goes through the file search first, and the frame is then defined with or
 * without a scale.
 */
#include "workzone/repenv.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "support/fixedtext.hpp"
#include "support/forfile.hpp"
#include "workzone/reperes.hpp"
#include "workzone/wzfile.hpp"

namespace mvx {

namespace {

int define_as(int k, std::optional<double> x, const char* name) {
    return x ? setreperescale(k, *x, name) : setrepere(k, name);
}

int define_resolved(int k, std::optional<double> x, const char* name) {
    // Checked before the search, so a bad number gives -1 and not a search status.
    if (k < 1 || k > kRepereCount) return -1;
    if (!name) name = "";
    if (std::strcmp(name, "CAO") == 0 || std::strcmp(name, "CAD") == 0) return define_as(k, x, "CAD");
    if (std::strcmp(name, "MACHINE") == 0) return define_as(k, x, "MACHINE");
    fchar<128> resolved;
    int32_t st = 0;
    forfile_resolve_f(ctext(name, static_cast<int32_t>(std::strlen(name))), resolved, st);
    if (st != 0) return st;
    // Trailing blanks or control characters left on the resolved text would become part of the
    // path.
    std::string path(resolved.view());
    while (!path.empty() && static_cast<unsigned char>(path.back()) <= 32) path.pop_back();
    return define_as(k, x, path.c_str());
}

}  // namespace

int repenv_define(int k, const char* name) {
    return wzfile::guarded(-1, [&] { return define_resolved(k, std::nullopt, name); });
}

int repenv_define_scaled(int k, double x, const char* name) {
    return wzfile::guarded(-1, [&] { return define_resolved(k, x, name); });
}

}  // namespace mvx
