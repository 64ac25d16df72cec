#include "workzone/crenom.hpp"

#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "support/charfuns.hpp"
#include "support/expand.hpp"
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

std::string base_name(int32_t n, const char* ext) {
    std::string base = "outil" + toolpath_number_text(n);
    if (ext) base += ext;
    return base;
}

bool is_white(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// An integer at `i` as the C scan of "%d" reads it (white space, a sign,
// digits); false when there is none or it does not fit 32 bits.
bool scan_int(std::string_view s, size_t& i, int64_t& value) {
    size_t k = i;
    while (k < s.size() && is_white(s[k])) ++k;
    bool negative = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
    if (k >= s.size() || !std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    int64_t v = 0;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
        v = v * 10 + (s[k++] - '0');
        if (v > int64_t{1} << 31) return false;
    }
    v = negative ? -v : v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = v;
    i = k;
    return true;
}

}  // namespace

// Out of memory, the services answer an empty text.
const char* toolnumstr(int32_t n) {
    std::string& text = g_state.numbers[static_cast<size_t>(g_state.next)];
    g_state.next = (g_state.next + 1) % static_cast<int>(g_state.numbers.size());
    return wzfile::guarded<const char*>("", [&] {
        text = toolpath_number_text(n);
        return text.c_str();
    });
}

const char* toolfilebase(int32_t n, const char* ext) {
    return wzfile::guarded<const char*>("", [&] {
        g_state.base = base_name(n, ext);
        return g_state.base.c_str();
    });
}

const char* toolfilename(int32_t n, const char* ext) {
    return wzfile::guarded<const char*>("", [&] {
        std::string name = (n == 0 ? "$TMP/" : "$MVXZONE/") + base_name(n, ext);
        expfic_string(name, wzfile::kWholeNameRoom);
        g_state.name = name;
        return g_state.name.c_str();
    });
}

int32_t toolnumfromname(const char* name) {
    if (!name || !*name) return 0;
    std::string_view text(name);
    size_t slash = text.find_last_of("/\\");
    size_t last = slash == std::string_view::npos ? 0 : slash + 1;
    size_t found = text.rfind("outil");
    std::string_view number = (found != std::string_view::npos && found >= last) ? text.substr(found + 5) : text;
    size_t i = 0;
    int64_t main_number = 0, sub_number = 0;
    if (!scan_int(number, i, main_number)) return 0;
    if (i < number.size() && number[i] == '.') {
        ++i;
        if (!scan_int(number, i, sub_number)) sub_number = 0;
    }
    const int64_t n = sub_number * 10000 + main_number;
    return (n < INT32_MIN || n > INT32_MAX) ? 0 : static_cast<int32_t>(n);
}

void reset_crenom() { g_state = CrenomState{}; }

}  // namespace mvx
