#include "platform/decimal.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace mvx::plat {

namespace {

// Significant digits of |x| (x finite, not zero) and the decimal exponent
// of the first one, from printf's "%.*e", which rounds correctly to the
// digits asked. `digits` gets exactly precision + 1 characters.
void e_digits(double ax, int precision, std::string& digits, int& exp10) {
    std::vector<char> buf(static_cast<size_t>(precision) + 32);
    int n = std::snprintf(buf.data(), buf.size(), "%.*e", precision, ax);
    std::string s(buf.data(), static_cast<size_t>(n));
    size_t e = s.find('e');
    digits.clear();
    digits.push_back(s[0]);
    if (precision > 0) digits.append(s, 2, e - 2);
    exp10 = std::atoi(s.c_str() + e + 1);
}

// Adds one unit to the last digit; may grow the string by one digit.
bool increment(std::string& digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// Keeps the first `keep` significant digits of |x| (keep may be <= 0),
// rounding ties away from zero on the exact value. Returns the kept digits
// (possibly empty when nothing is kept and the value rounds to zero) and
// whether rounding carried into a new leading digit.
// exp10 is the decimal exponent of the first significant digit of |x|.
std::string keep_digits(double ax, int keep, int& exp10, bool& carried) {
    carried = false;
    std::string digits;
    // Fast path: a few guard digits decide the rounding unless they read
    // exactly "5000...": only then is the exact expansion needed.
    const int guard = 20;
    int precision = (keep > 0 ? keep : 0) + guard;
    e_digits(ax, precision, digits, exp10);
    if (keep < 0) {
        return std::string();
    }
    std::string rest = digits.substr(static_cast<size_t>(keep));
    bool ambiguous = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
    if (ambiguous) {
        // 767 significant digits hold any double exactly.
        e_digits(ax, 780, digits, exp10);
        rest = digits.substr(static_cast<size_t>(keep));
    }
    std::string kept = digits.substr(0, static_cast<size_t>(keep));
    bool up = rest[0] >= '5';  // exact tie (5 then zeros) rounds away from zero
    if (up) {
        if (kept.empty()) {
            kept = "1";
            carried = true;
        } else {
            carried = increment(kept);
        }
    }
    return kept;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;

// The rounding of |x| (finite, not zero) to `decimals` decimals as an
// integer count of 10^-decimals, when it can be had without the decimal
// expansion: |x| x 10^decimals is then exact in a double (the fused
// product leaves no remainder) and below 2^52, so that its fraction is
// exact too and decides the rounding as the exact value would. Most
// printed numbers (reals of a few decimals) take this way.
bool scaled_exactly(double ax, int decimals, uint64_t& whole) {
    if (decimals < 0 || decimals > kMaxExactPower) return false;
    const double scale = kExactPowers[decimals];
    const double p = ax * scale;
    if (!(p < 0x1p52) || std::fma(ax, scale, -p) != 0.0) return false;
    double w = std::floor(p);
    if (p - w >= 0.5) w += 1.0;  // a tie goes away from zero
    whole = static_cast<uint64_t>(w);
    return true;
}

RoundedDecimal non_finite(double x) {
    RoundedDecimal r;
    r.finite = false;
    r.negative = std::signbit(x);
    r.digits = std::isnan(x) ? "NaN" : "Inf";
    return r;
}

}  // namespace

RoundedDecimal round_to_decimals(double x, int decimals) {
    if (!std::isfinite(x)) return non_finite(x);
    RoundedDecimal r;
    r.negative = std::signbit(x);
    r.exponent = -decimals;
    double ax = std::fabs(x);
    if (ax == 0.0) {
        r.digits = "0";
        return r;
    }
    if (uint64_t whole = 0; scaled_exactly(ax, decimals, whole)) {
        r.digits = std::to_string(whole);
        return r;
    }
    int exp10 = 0;
    std::string probe;
    e_digits(ax, 25, probe, exp10);
    int keep = exp10 + 1 + decimals;
    bool carried = false;
    int e2 = 0;
    std::string kept = keep_digits(ax, keep, e2, carried);
    if (e2 != exp10) {  // printf carried into a new digit at high precision
        keep = e2 + 1 + decimals;
        kept = keep_digits(ax, keep, e2, carried);
    }
    size_t nz = kept.find_first_not_of('0');
    r.digits = nz == std::string::npos ? "0" : kept.substr(nz);
    return r;
}

RoundedDecimal round_to_significant(double x, int significant, int* decimal_exponent) {
    if (!std::isfinite(x)) {
        if (decimal_exponent) *decimal_exponent = 0;
        return non_finite(x);
    }
    RoundedDecimal r;
    r.negative = std::signbit(x);
    double ax = std::fabs(x);
    if (significant < 1) significant = 1;
    if (ax == 0.0) {
        r.exponent = 0;
        if (decimal_exponent) *decimal_exponent = 0;
        r.digits = "0";
        return r;
    }
    int exp10 = 0;
    bool carried = false;
    std::string kept = keep_digits(ax, significant, exp10, carried);
    if (carried) {
        kept.pop_back();
        ++exp10;
    }
    r.digits = kept;
    r.exponent = exp10 - (significant - 1);
    if (decimal_exponent) *decimal_exponent = exp10;
    return r;
}

std::string format_fixed(double x, int decimals, bool force_point) {
    if (decimals < 0) decimals = 0;
    RoundedDecimal r = round_to_decimals(x, decimals);
    std::string out;
    if (r.negative) out.push_back('-');
    if (!r.finite) {
        out += r.digits;
        return out;
    }
    std::string d = r.digits;
    if (d.size() <= static_cast<size_t>(decimals)) d.insert(0, static_cast<size_t>(decimals) + 1 - d.size(), '0');
    size_t int_len = d.size() - static_cast<size_t>(decimals);
    out.append(d, 0, int_len);
    if (decimals > 0 || force_point) out.push_back('.');
    out.append(d, int_len, std::string::npos);
    return out;
}

std::string format_c_fixed(double x, int width, int decimals) {
    std::string s = format_fixed(x, decimals, true);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

}  // namespace mvx::plat
