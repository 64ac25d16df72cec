#include "iges/igfield.hpp"

#include <cmath>
#include <cstring>

#include "platform/decimal.hpp"

namespace mvx {

namespace {

using u128 = unsigned __int128;

// 10^0 to 10^38, all below 2^128.
struct Powers {
    u128 p[39];
    constexpr Powers() : p() {
        p[0] = 1;
        for (int i = 1; i < 39; ++i) p[i] = p[i - 1] * 10;
    }
};
constexpr Powers kPowers;

constexpr int kMostDigits = 19;  // 10^19 still below 2^64

// |x| (finite, not zero) rounded to SIG (1 to kMostDigits) significant
// digits, ties away from zero: N with 10^(sig-1) <= N < 10^sig and the
// decimal exponent of its first digit. Exact: |x| = m 2^e, and
// m 2^e 10^p is split into its whole part and the remainder in 128-bit
// integers. False when those do not hold the value (far from 1), which is
// then left to the platform's rounding.
bool round_significant(double ax, int sig, uint64_t& n, int& e10) {
    int bexp = 0;
    const double fraction = std::frexp(ax, &bexp);  // ax = fraction 2^bexp, fraction in [0.5, 1)
    uint64_t m = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int e = bexp - 53;
    const int zeros = __builtin_ctzll(m);
    m >>= zeros;
    e += zeros;
    const int m_bits = 64 - __builtin_clzll(m);
    const u128 low = kPowers.p[sig - 1];
    const u128 high = kPowers.p[sig];
    // floor(log10 |x|), or one less; the loop corrects it.
    int guess = static_cast<int>(std::floor((bexp - 1) * 0.30102999566398119521));
    for (int tries = 0; tries < 4; ++tries) {
        const int p = sig - 1 - guess;
        u128 whole = 0;
        bool up = false;
        if (p >= 0) {
            if (p > 38) return false;
            const u128 scaled_power = kPowers.p[p];
            if (u128{m} > ~u128{0} / scaled_power) return false;
            const u128 scaled = u128{m} * scaled_power;
            if (e >= 0) {
                if (e >= 127 || (scaled >> (127 - e)) != 0) return false;
                whole = scaled << e;
            } else {
                const int s = -e;
                if (s >= 128) return false;
                whole = scaled >> s;
                const u128 rest = scaled - (whole << s);
                up = rest >= (u128{1} << (s - 1));
            }
        } else {
            if (-p > 38 || e < 0 || e + m_bits > 127) return false;
            const u128 divisor = kPowers.p[-p];
            const u128 value = u128{m} << e;
            whole = value / divisor;
            up = 2 * (value % divisor) >= divisor;
        }
        if (whole >= high) {
            ++guess;
            continue;
        }
        if (whole < low) {
            --guess;
            continue;
        }
        whole += up ? 1 : 0;
        e10 = guess;
        if (whole == high) {
            whole = low;
            ++e10;
        }
        n = static_cast<uint64_t>(whole);
        return true;
    }
    return false;
}

}  // namespace

bool ig_append_exponent_field(std::string& out, double x, int w, int d) {
    if (!std::isfinite(x) || d < 1 || w < 0) return false;
    // The digits and the exponent of 0.ddd x 10^expo.
    char digits[400];
    const size_t count = static_cast<size_t>(d);
    if (count > sizeof digits) return false;
    int expo = 0;
    uint64_t n = 0;
    int e10 = 0;
    if (x == 0.0) {
        std::memset(digits, '0', count);
    } else if (d <= kMostDigits && round_significant(std::fabs(x), d, n, e10)) {
        for (size_t i = count; i-- > 0; n /= 10) digits[i] = static_cast<char>('0' + n % 10);
        expo = e10 + 1;
    } else {
        const plat::RoundedDecimal r = plat::round_to_significant(x, d, &e10);
        std::memcpy(digits, r.digits.data(), count);
        expo = e10 + 1;
    }
    // "E+dd", or "+ddd" past 99.
    char exponent[5];
    size_t exponent_len = 0;
    const int a = expo < 0 ? -expo : expo;
    if (a > 999) return false;
    if (a <= 99) exponent[exponent_len++] = 'E';
    exponent[exponent_len++] = expo < 0 ? '-' : '+';
    if (a > 99) exponent[exponent_len++] = static_cast<char>('0' + a / 100);
    exponent[exponent_len++] = static_cast<char>('0' + a / 10 % 10);
    exponent[exponent_len++] = static_cast<char>('0' + a % 10);
    // The zero before the point goes when the field has no room for it.
    const bool negative = std::signbit(x);
    const size_t full = (negative ? 1 : 0) + 2 + count + exponent_len;
    bool zero_first = true;
    size_t len = full;
    if (w != 0 && full > static_cast<size_t>(w)) {
        if (full - 1 > static_cast<size_t>(w)) return false;
        zero_first = false;
        len = full - 1;
    }
    if (w != 0) out.append(static_cast<size_t>(w) - len, ' ');
    if (negative) out.push_back('-');
    if (zero_first) out.push_back('0');
    out.push_back('.');
    out.append(digits, count);
    out.append(exponent, exponent_len);
    return true;
}

bool ig_append_integer_field(std::string& out, int64_t v, int w) {
    char text[24];
    size_t at = sizeof text;
    uint64_t a = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    do {
        text[--at] = static_cast<char>('0' + a % 10);
        a /= 10;
    } while (a != 0);
    if (v < 0) text[--at] = '-';
    const size_t len = sizeof text - at;
    if (w < 1 || len > static_cast<size_t>(w)) return false;
    out.append(static_cast<size_t>(w) - len, ' ');
    out.append(text + at, len);
    return true;
}

}  // namespace mvx
