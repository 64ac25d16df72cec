#include "support/osfuncs.hpp"

#include <charconv>
#include <string>

#include "platform/decimal.hpp"
#include "platform/os.hpp"

namespace mvx {

namespace {
struct OsState {
    int cpus = 0;  // kept processor count, 0 while not known
};
OsState g_os;
}  // namespace

void ostime(int32_t* t) {
    plat::LocalTime lt = plat::local_time();
    if (!lt.valid) {
        t[0] = t[1] = t[2] = 99;
        return;
    }
    t[0] = lt.hour;
    t[1] = lt.minute;
    t[2] = lt.second;
}

void osdate(int32_t* d) {
    plat::LocalTime lt = plat::local_time();
    if (!lt.valid) {
        d[0] = 99;
        d[1] = 99;
        d[2] = 9999;
        return;
    }
    d[0] = lt.day;
    d[1] = lt.month;
    d[2] = lt.year;
}

void ostype(int32_t& type) { type = 4; }

void ossubtype(int32_t& subtype) { subtype = 1; }

void osclass(const int32_t& code, int32_t& cls) {
    if (code == 1 || code == 10)
        cls = 1;
    else if (code == 2)
        cls = 2;
    else if (code >= 3 && code <= 8)
        cls = 3;
    else
        cls = 0;
}

void rtotext(const float& x, const int32_t& n, ftext text, float& xr) {
    const int decimals = n < 0 ? 0 : n;
    const int width = text.len() > 0 ? text.len() - 1 : 0;
    // The C form "%#W.Nf", rounded by the system's one decimal rounding.
    std::string s = plat::format_c_fixed(static_cast<double>(x), width, decimals);

    // Read back as printed: the value rounded to N decimals, as a real.
    size_t first = s.find_first_not_of(' ');
    float back = 0.0f;
    if (first != std::string::npos) {
        const char* b = s.data() + first;
        std::from_chars(b, s.data() + s.size(), back);
    }
    xr = back;

    if (text.len() == 0) return;
    if (static_cast<int>(s.size()) > width) s.assign(static_cast<size_t>(width), '*');
    s.push_back(' ');  // the place of the terminating NUL of the C form
    text.assign(s);
}

int ncpus() {
    if (g_os.cpus <= 0) g_os.cpus = plat::processor_count();
    return g_os.cpus;
}

int osundef() { return -1; }

void ncpus_f(int32_t& n) { n = ncpus(); }

void osundef_f(int32_t& v) { v = osundef(); }

void reset_osfuncs() { g_os = OsState{}; }

}  // namespace mvx
