#include "support/charfuns.hpp"

#include <string>

#include "support/osfuncs.hpp"

namespace mvx {

namespace {
inline unsigned char code(char c) { return static_cast<unsigned char>(c); }
}  // namespace

int32_t lentrim(ctext s) { return s.trimmed_length(); }

char upchar(const char& c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

void upcase(ftext s) {
    const int32_t n = lentrim(s);
    for (int32_t i = 0; i < n; ++i) s[i] = upchar(s[i]);
}

void lshift(ftext s, const int32_t& k, const int32_t& n) {
    if (n <= 0) return;
    const int64_t len = s.len();
    // Positions before the first belong to the caller's neighbours: the
    // shift starts at the first position of the text at the earliest.
    const int64_t first = k < 1 ? 1 : k;
    for (int64_t d = first; d <= len; ++d) {
        const int64_t from = d + n;
        s[static_cast<int32_t>(d - 1)] = from <= len ? s[static_cast<int32_t>(from - 1)] : ' ';
    }
}

void ljust(ftext s) {
    const int32_t len = s.len();
    int32_t b = 0;
    while (b < len && s[b] == ' ') ++b;
    if (b == len) return;
    lshift(s, 1, b);
}

void noblank(ftext s, int32_t& n) {
    const int32_t len = s.len();
    int32_t kept = 0;
    for (int32_t i = 0; i < len && kept < 200; ++i) {
        if (code(s[i]) > 32) s[kept++] = s[i];
    }
    for (int32_t i = kept; i < len; ++i) s[i] = ' ';
    n = kept;
}

bool isdig(const char& c) { return c >= '0' && c <= '9'; }

bool isnumb(ctext s, const int32_t& realok) {
    fchar<80> copy(s.view().substr(0, 80));
    ljust(copy);
    upcase(copy);
    const int32_t n = lentrim(copy);
    const bool real = realok != 0;
    bool point_ok = real;
    bool exponent_ok = real;
    bool digit_seen = false;
    char prev = ' ';
    for (int32_t i = 0; i < n; ++i) {
        const char c = copy.c[static_cast<size_t>(i)];
        if (c == '-' || c == '+') {
            if (i != 0 && prev != 'D' && prev != 'E') return false;
        } else if (c == '.') {
            if (!(point_ok && exponent_ok)) return false;
            point_ok = false;
        } else if (c == 'D' || c == 'E') {
            if (!exponent_ok) return false;
            exponent_ok = false;
            point_ok = false;
        } else {
            if (!isdig(c)) return false;
            // Digits of the exponent do not make a number by themselves.
            if (!(real && !exponent_ok)) digit_seen = true;
        }
        prev = c;
    }
    if (n == 0) return false;
    if (n == 1) {
        const char c = copy.c[0];
        if (c == '.' || c == '-' || c == '+') return false;
    }
    return digit_seen;
}

char ndigit(const int32_t& n) {
    const size_t k = std::to_string(n).size();
    return static_cast<char>('0' + (k > 9 ? 9 : k));
}

fchar<10> itoch(const int32_t& n) {
    // The decimal digits of the integer itself: a detour through a 32-bit
    // real would lose digits beyond 2^24.
    std::string digits = std::to_string(n);
    if (digits.size() > 10) digits.assign(10, '*');
    return fchar<10>(digits);
}

fchar<30> rtoch(const float& x, const int32_t& n) {
    fchar<30> t;
    float xr = 0.0f;
    rtotext(x, n, t, xr);
    ljust(t);
    return t;
}

int32_t hextoi(ctext s) {
    // Unsigned arithmetic: a text longer than 8 digits wraps instead of
    // overflowing.
    uint32_t value = 0;
    uint32_t power = 1;
    for (int32_t i = lentrim(s); i-- > 0;) {
        const char c = upchar(s[i]);
        const uint32_t digit = (c >= 'A' && c <= 'F') ? static_cast<uint32_t>(code(c)) - 55u
                                                      : static_cast<uint32_t>(code(c)) - 48u;
        value += digit * power;
        power *= 16u;
    }
    return static_cast<int32_t>(value);
}

void splitw(ctext s, const int32_t& n, ftext_array words, int32_t& count) {
    count = 0;
    const int32_t len = lentrim(s);
    int32_t p = 0;  // 0-based
    while (count < n) {
        while (p < len && code(s[p]) <= 32) ++p;
        if (p >= len) break;
        int32_t end = p;
        while (end < len && code(s[end]) > 32) ++end;
        words[count].assign(s.view().substr(static_cast<size_t>(p), static_cast<size_t>(end - p)));
        ++count;
        p = end + 1;
    }
    for (int32_t i = count; i < n; ++i) words[i].fill(' ');
}

void tpnumch(const int32_t& n, ctext sep, ftext text) {
    std::string t;
    if (n < 10001) {
        t = std::to_string(n);
    } else {
        // The fields (i3, a2, i2) would turn a main number of four digits
        // or a sub number of three into asterisks: the digits are written
        // in full, as the blanks around them are dropped anyway.
        std::string sp(sep.view().substr(0, 2));
        t = std::to_string(n % 10000) + sp + std::to_string(n / 10000);
    }
    text.assign(t);
    int32_t kept = 0;
    noblank(text, kept);
}

}  // namespace mvx
