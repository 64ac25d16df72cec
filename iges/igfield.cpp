#include "iges/igfield.hpp"

#include <algorithm>
#include <bit>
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

// 10^-22 to 10^22 as doubles (the negative ones rounded): a first
// correction of the guessed exponent, which the exact test then settles.
constexpr int kNearPowers = 22;
constexpr double kNearPower[] = {1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12,
                                 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,
                                 1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,
                                 1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,
                                 1e22};

// The most digits rounded here: 10^19 is still below 2^64.
constexpr int kMostDigits = 19;

inline void put2(char* p, uint32_t v) { std::memcpy(p, plat::kDigitPairs + 2 * v, 2); }

// The 8 digits of V (below 10^8), leading zeros included, in two halves
// that do not wait on each other.
inline void put8(char* p, uint32_t v) {
    const uint32_t high = v / 10000;
    const uint32_t low = v % 10000;
    put2(p, high / 100);
    put2(p + 2, high % 100);
    put2(p + 4, low / 100);
    put2(p + 6, low % 100);
}

// |x| (finite, not zero) rounded to SIG (1 to kMostDigits) significant
// digits, ties away from zero: N with 10^(sig-1) <= N < 10^sig and the
// decimal exponent of its first digit. Exact: |x| = m 2^e, and
// m 2^e 10^p is split into its whole part and the remainder in 128-bit
// integers. False when those do not hold the value (far from 1), which is
// then left to the platform's rounding.
bool round_significant(double ax, int sig, uint64_t& n, int& e10) {
    const uint64_t bits = std::bit_cast<uint64_t>(ax);
    const int biased = static_cast<int>(bits >> 52);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        m |= uint64_t{1} << 52;
        e = biased - 1075;
    }
    const int zeros = __builtin_ctzll(m);
    m >>= zeros;
    e += zeros;
    const int m_bits = 64 - __builtin_clzll(m);
    const u128 low = kPowers.p[sig - 1];
    const u128 high = kPowers.p[sig];
    // floor(log10 |x|), or one off: 2^(e + m_bits - 1) <= |x| <
    // 2^(e + m_bits), and 78913 / 2^18 is log10(2) to 6 digits. The loop
    // corrects it.
    int guess = ((e + m_bits - 1) * 78913) >> 18;
    if (guess >= -kNearPowers && guess < kNearPowers && ax >= kNearPower[guess + 1 + kNearPowers]) ++guess;
    for (int tries = 0; tries < 4; ++tries) {
        const int p = sig - 1 - guess;
        u128 whole = 0;
        bool up = false;
        if (p >= 0) {
            // 10^p < 2^(3.33 p + 1): the product stays below 2^128.
            if (p > 38 || m_bits + (p * 10 + 2) / 3 + 1 > 128) return false;
            const u128 scaled = p <= 19 ? u128{m} * static_cast<uint64_t>(kPowers.p[p]) : u128{m} * kPowers.p[p];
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

namespace {

// The COUNT (1 to kMostDigits) digits of N, leading zeros included,
// ending at END: stored where they go, from the last one back (no
// staging buffer that a wider copy would then read back).
inline void put_digits(char* end, uint64_t n, size_t count) {
    while (count >= 8) {
        put8(end - 8, static_cast<uint32_t>(n % 100000000));
        n /= 100000000;
        end -= 8;
        count -= 8;
    }
    while (count >= 2) {
        put2(end - 2, static_cast<uint32_t>(n % 100));
        n /= 100;
        end -= 2;
        count -= 2;
    }
    if (count == 1) end[-1] = static_cast<char>('0' + n % 10);
}

}  // namespace

char* ig_put_exponent_field(char* out, double x, int w, int d) {
    if (!std::isfinite(x) || d < 1 || w < 0 || d > 300) return nullptr;
    // The digits of 0.ddd x 10^expo: zeros, those of the rounded whole
    // number N, or the platform's rounding.
    const size_t count = static_cast<size_t>(d);
    enum class From { zeros, whole, platform } from = From::zeros;
    plat::RoundedDecimal r;
    int expo = 0;
    uint64_t n = 0;
    int e10 = 0;
    if (x != 0.0) {
        if (d <= kMostDigits && round_significant(std::fabs(x), d, n, e10)) {
            from = From::whole;
        } else {
            r = plat::round_to_significant(x, d, &e10);
            from = From::platform;
        }
        expo = e10 + 1;
    }
    const int a = expo < 0 ? -expo : expo;
    if (a > 999) return nullptr;
    // Sign, "0.", the digits, "E+dd" or "+ddd" past 99; the zero before
    // the point goes when the field has no room for it.
    const bool negative = std::signbit(x);
    size_t len = (negative ? 1 : 0) + 2 + count + 4;
    bool zero = true;
    const size_t width = static_cast<size_t>(w);
    if (w != 0 && len > width) {
        if (len - 1 > width) return nullptr;
        zero = false;
        --len;
    }
    char* p = out;
    if (width > len) {
        std::memset(p, ' ', width - len);
        p += width - len;
    }
    if (negative) *p++ = '-';
    if (zero) *p++ = '0';
    *p++ = '.';
    switch (from) {
    case From::zeros: std::memset(p, '0', count); break;
    case From::whole: put_digits(p + count, n, count); break;
    case From::platform: std::memcpy(p, r.digits.data(), count); break;
    }
    p += count;
    if (a <= 99) *p++ = 'E';
    *p++ = expo < 0 ? '-' : '+';
    if (a > 99) *p++ = static_cast<char>('0' + a / 100);
    put2(p, static_cast<uint32_t>(a % 100));
    return p + 2;
}

bool ig_append_exponent_field(std::string& out, double x, int w, int d) {
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(std::max(w, std::max(d, 0) + 7)));
    char* const end = ig_put_exponent_field(out.data() + at, x, w, d);
    out.resize(end ? static_cast<size_t>(end - out.data()) : at);
    return end != nullptr;
}

char* ig_put_integer_field(char* out, int64_t v, int w) {
    char text[24];
    size_t at = sizeof text;
    uint64_t a = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    do {
        text[--at] = static_cast<char>('0' + a % 10);
        a /= 10;
    } while (a != 0);
    if (v < 0) text[--at] = '-';
    const size_t len = sizeof text - at;
    if (w < 1 || len > static_cast<size_t>(w)) return nullptr;
    std::memset(out, ' ', static_cast<size_t>(w) - len);
    std::memcpy(out + (static_cast<size_t>(w) - len), text + at, len);
    return out + w;
}

bool ig_append_integer_field(std::string& out, int64_t v, int w) {
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(std::max(w, 0)));
    char* const end = ig_put_integer_field(out.data() + at, v, w);
    out.resize(end ? static_cast<size_t>(end - out.data()) : at);
    return end != nullptr;
}

}  // namespace mvx
