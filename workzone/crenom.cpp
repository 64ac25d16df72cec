/*
 * Builds tool-path file names from numbers and reads the number back out of such a name. The
 * returned pointers refer to strings kept in g_state, so a caller that needs a text beyond the
 * next calls has to copy it.
 */
#include "workzone/crenom.hpp"

#include <array>
#include <string>
#include <string_view>

#include "support/cscan.hpp"
#include "support/expand.hpp"
#include "support/tpfname.hpp"
#include "workzone/wzfile.hpp"

namespace mvx {

namespace {

struct CrenomState {
    std::array<std::string, 5> numbers;
    int next = 0;
    std::string base;
    std::string name;
};
CrenomState g_state;

std::string_view extension(const char* ext) { return ext ? std::string_view(ext) : std::string_view(); }

}  // namespace

// Out of memory, the services answer an empty text.
const char* toolnumstr(int32_t n) {
    // The slot is taken and the index moved on before the guarded part, so a call that fails still
    // uses up one of the five buffers.
    std::string& text = g_state.numbers[static_cast<size_t>(g_state.next)];
    g_state.next = (g_state.next + 1) % static_cast<int>(g_state.numbers.size());
    return wzfile::guarded<const char*>("", [&] {
        text = toolpath_number_text(n);
        return text.c_str();
    });
}

const char* toolfilebase(int32_t n, const char* ext) {
    return wzfile::guarded<const char*>("", [&] {
        g_state.base = toolpath_base_name(n, extension(ext));
        return g_state.base.c_str();
    });
}

const char* toolfilename(int32_t n, const char* ext) {
    return wzfile::guarded<const char*>("", [&] {
        std::string name = toolpath_unexpanded_name(n, extension(ext));
        expfic_string(name, kWholeNameRoom);
        g_state.name = name;
        return g_state.name.c_str();
    });
}

int32_t toolnumfromname(const char* name) {
    if (!name || !*name) return 0;
    std::string_view text(name);
    size_t slash = text.find_last_of("/\\");
    size_t last = slash == std::string_view::npos ? 0 : slash + 1;
    // An "outil" in a directory name does not count: in "outil3/part7" it is found at 0, before
    // the last component at 7, so the whole text is scanned and gives 0.
    size_t found = text.rfind("outil");
    std::string_view number = (found != std::string_view::npos && found >= last) ? text.substr(found + 5) : text;
    // Both views run to the end of the NUL-terminated name.
    const char* p = number.data();
    int32_t main_number = 0, sub_number = 0;
    if (!scan_int(p, main_number)) return 0;
    if (*p == '.') {
        ++p;
        if (!scan_int(p, sub_number)) sub_number = 0;
    }
    // Computed in 64 bits: "12.3" gives 30012, while a sub number of 214749 gives at least
    // 2147490000, beyond INT32_MAX, and the answer is 0.
    const int64_t n = int64_t{sub_number} * 10000 + main_number;
    return (n < INT32_MIN || n > INT32_MAX) ? 0 : static_cast<int32_t>(n);
}

void reset_crenom() { g_state = CrenomState{}; }

}  // namespace mvx
