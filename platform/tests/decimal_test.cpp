#include "platform/decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using mvx::plat::format_c_fixed;
using mvx::plat::format_fixed;
using mvx::plat::round_to_significant;

struct FixedCase {
    double x;
    int decimals;
    const char* text;
};

TEST(DecimalRounding, FixedTiesGoAwayFromZero) {
    const FixedCase cases[] = {
        {2.5, 0, "3."},          {-2.5, 0, "-3."},      {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},    {0.375, 2, "0.38"},    {1.5, 0, "2."},
        {0.5, 0, "1."},          {0.49999999999999994, 0, "0."},
        {1.25, 1, "1.3"},        {2.675, 2, "2.67"},    // 2.675 is below the tie in binary
        {1.005, 2, "1.00"},      {9.995, 2, "9.99"},    {9.9951, 2, "10.00"},
        {999.5, 0, "1000."},     {0.0, 3, "0.000"},     {123456.789, 1, "123456.8"},
        {1e-10, 3, "0.000"},     {0.0005, 3, "0.001"},  {5e-4, 2, "0.00"},
        {1e20, 2, "100000000000000000000.00"},
        {13.0, 5, "13.00000"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_fixed(c.x, c.decimals), c.text) << c.x << " " << c.decimals;
}

TEST(DecimalRounding, NegativeZeroKeepsItsSign) {
    EXPECT_EQ(format_fixed(-0.0, 2), "-0.00");
    EXPECT_EQ(format_fixed(-0.001, 2), "-0.00");
    EXPECT_EQ(format_fixed(0.0, 0, false), "0");
}

TEST(DecimalRounding, CFixedFieldIsRightJustified) {
    EXPECT_EQ(format_c_fixed(2.0, 9, 0), "       2.");
    EXPECT_EQ(format_c_fixed(-1.25, 6, 1), "  -1.3");
    EXPECT_EQ(format_c_fixed(12345.0, 3, 1), "12345.0");  // wider than the field
}

TEST(DecimalRounding, SignificantDigitsAndExponent) {
    int e = 0;
    auto r = round_to_significant(13.0, 7, &e);
    EXPECT_EQ(r.digits, "1300000");
    EXPECT_EQ(e, 1);
    r = round_to_significant(9999999.5, 7, &e);
    EXPECT_EQ(r.digits, "1000000");
    EXPECT_EQ(e, 7);
    r = round_to_significant(0.000123456789, 3, &e);
    EXPECT_EQ(r.digits, "123");
    EXPECT_EQ(e, -4);
    r = round_to_significant(0.125, 2, &e);  // exact tie
    EXPECT_EQ(r.digits, "13");
    EXPECT_EQ(e, -1);
    r = round_to_significant(-2.5, 1, &e);
    EXPECT_TRUE(r.negative);
    EXPECT_EQ(r.digits, "3");
    r = round_to_significant(0.0, 5, &e);
    EXPECT_EQ(r.digits, "0");
    EXPECT_EQ(e, 0);
}

TEST(DecimalRounding, SinglePrecisionValuesRoundOnTheirExactValue) {
    // 0.1f is 0.100000001490116..., so it rounds up at the ninth decimal.
    EXPECT_EQ(format_fixed(static_cast<double>(0.1f), 9), "0.100000001");
    EXPECT_EQ(format_fixed(static_cast<double>(2.5f), 0), "3.");
}

TEST(DecimalRounding, NegativeDecimalsRoundToTensAndMore) {
    auto r = mvx::plat::round_to_decimals(1450.0, -2);  // exact tie at the hundreds
    EXPECT_EQ(r.digits, "15");
    EXPECT_EQ(r.exponent, 2);
    r = mvx::plat::round_to_decimals(49.0, -2);
    EXPECT_EQ(r.digits, "0");
    r = mvx::plat::round_to_decimals(-50.0, -2);
    EXPECT_TRUE(r.negative);
    EXPECT_EQ(r.digits, "1");
}

TEST(DecimalRounding, NonFiniteValues) {
    EXPECT_EQ(format_fixed(INFINITY, 2), "Inf");
    EXPECT_EQ(format_fixed(-INFINITY, 2), "-Inf");
}

// The rounding of the exact expansion, digit by digit: the reference for
// the short way that most printed reals take.
static std::string reference_fixed(double x, int decimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.120f", std::fabs(x));  // exact for these values
    std::string s(buf);
    const size_t point = s.find('.');
    std::string digits = s.substr(0, point) + s.substr(point + 1, static_cast<size_t>(decimals));
    if (s[point + 1 + static_cast<size_t>(decimals)] >= '5') {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0)
            digits.insert(0, "1");
        else
            ++digits[i - 1];
    }
    std::string out = std::signbit(x) ? "-" : "";
    const size_t whole = digits.size() - static_cast<size_t>(decimals);
    std::string int_part = digits.substr(0, whole);
    int_part.erase(0, std::min(int_part.find_first_not_of('0'), int_part.size() - 1));
    return out + int_part + "." + digits.substr(whole);
}

TEST(DecimalRounding, ReadyValuesAgreeWithTheExactExpansion) {
    // Reals of a few decimals, ties of binary fractions, values near the
    // limit of the short way (2^52 after scaling) and beyond it.
    std::vector<double> values = {0.0625, 0.5, 1.5, 2.5, 0.125, 1e15 + 0.5, 4503599627370495.5, 4503599627370497.0,
                                  123456.7890625, 99999.9995, 1.0 / 3.0};
    for (int i = -20000; i <= 20000; i += 7) values.push_back(static_cast<double>(static_cast<float>(i) * 0.0137f));
    for (int i = 0; i < 2000; ++i) values.push_back(static_cast<double>(std::ldexp(static_cast<float>(i) + 0.5f, -3)));
    for (double x : values)
        for (int d : {0, 1, 2, 3, 5, 9}) EXPECT_EQ(format_fixed(x, d), reference_fixed(x, d)) << x << " " << d;
}

// The rounding as it was first built, on printf's decimal expansion of the
// exact value (767 significant digits hold any double): slow, and kept
// here only as the reference that the fast digit generation must match.
namespace reference {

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

// One unit more in the last place: the digits after the last one that is
// not a 9 are all 9 and become 0, and that digit goes up by one; all 9s
// give 1 followed by as many 0s. true when the text grew by a digit.
bool increment(std::string& digits) {
    const size_t last = digits.find_last_not_of('9');
    if (last == std::string::npos) {
        digits = '1' + std::string(digits.size(), '0');
        return true;
    }
    digits[last] = static_cast<char>(digits[last] + 1);
    digits.replace(last + 1, std::string::npos, digits.size() - last - 1, '0');
    return false;
}

std::string keep_digits(double ax, int keep, int& exp10, bool& carried) {
    carried = false;
    std::string digits;
    e_digits(ax, (keep > 0 ? keep : 0) + 20, digits, exp10);
    if (keep < 0) return std::string();
    std::string rest = digits.substr(static_cast<size_t>(keep));
    if (rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos) {
        e_digits(ax, 780, digits, exp10);
        rest = digits.substr(static_cast<size_t>(keep));
    }
    std::string kept = digits.substr(0, static_cast<size_t>(keep));
    if (rest[0] >= '5') {
        if (kept.empty()) {
            kept = "1";
            carried = true;
        } else {
            carried = increment(kept);
        }
    }
    return kept;
}

mvx::plat::RoundedDecimal non_finite(double x) {
    mvx::plat::RoundedDecimal r;
    r.finite = false;
    r.negative = std::signbit(x);
    r.digits = std::isnan(x) ? "NaN" : "Inf";
    return r;
}

mvx::plat::RoundedDecimal round_to_decimals(double x, int decimals) {
    if (!std::isfinite(x)) return non_finite(x);
    mvx::plat::RoundedDecimal r;
    r.negative = std::signbit(x);
    r.exponent = -decimals;
    double ax = std::fabs(x);
    if (ax == 0.0) {
        r.digits = "0";
        return r;
    }
    int exp10 = 0;
    std::string probe;
    e_digits(ax, 25, probe, exp10);
    int keep = exp10 + 1 + decimals;
    bool carried = false;
    int e2 = 0;
    std::string kept = keep_digits(ax, keep, e2, carried);
    if (e2 != exp10) {
        keep = e2 + 1 + decimals;
        kept = keep_digits(ax, keep, e2, carried);
    }
    size_t nz = kept.find_first_not_of('0');
    r.digits = nz == std::string::npos ? "0" : kept.substr(nz);
    return r;
}

mvx::plat::RoundedDecimal round_to_significant(double x, int significant, int* decimal_exponent) {
    if (!std::isfinite(x)) {
        *decimal_exponent = 0;
        return non_finite(x);
    }
    mvx::plat::RoundedDecimal r;
    r.negative = std::signbit(x);
    double ax = std::fabs(x);
    if (significant < 1) significant = 1;
    if (ax == 0.0) {
        *decimal_exponent = 0;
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
    *decimal_exponent = exp10;
    return r;
}

}  // namespace reference

namespace {

// Values per kind of the random sample; the whole comparison takes a few
// seconds at this size.
constexpr int kSampleSize = 2000;

// Doubles of every kind that a record may carry: random bit patterns (all
// exponents, subnormals included), random floats, reals of a few decimals,
// binary fractions that are exact decimal ties at some count, integers
// with ties at the tens and hundreds, powers of ten and their neighbours,
// the extremes, signed zeros and the non-finite values.
std::vector<double> sample_values(int n) {
    std::mt19937_64 rng(20261226);
    std::vector<double> v;
    auto both = [&v](double x) {
        v.push_back(x);
        v.push_back(-x);
    };
    for (int i = 0; i < n; ++i) {
        uint64_t bits = rng();
        double x = 0.0;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x)) v.push_back(x);
    }
    for (int i = 0; i < n; ++i) {
        uint32_t bits = static_cast<uint32_t>(rng());
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f)) v.push_back(static_cast<double>(f));
    }
    std::uniform_real_distribution<double> mag(-12.0, 12.0);
    for (int i = 0; i < n; ++i) {
        double x = std::pow(10.0, mag(rng));
        both(x);
        both(static_cast<double>(static_cast<float>(x)));
    }
    for (int i = 0; i < n; ++i) {
        int64_t n = static_cast<int64_t>(rng() % 2000000001) - 1000000000;
        both(static_cast<double>(n) / 1000.0);
        both(static_cast<double>(static_cast<float>(n) / 100.0f));
    }
    for (int i = 0; i < n / 2; ++i) {
        // Odd multiples of 2^-k: exact ties at k-1 decimals.
        int k = 1 + static_cast<int>(rng() % 60);
        uint64_t m = (rng() >> (11 + rng() % 50)) | 1;
        both(std::ldexp(static_cast<double>(m), -k));
    }
    for (int i = 0; i < n / 2; ++i) {
        // Integers ending in 5, 50, 500...: ties at the units and above.
        uint64_t n = rng() % 100000000;
        uint64_t p = 1;
        for (int j = static_cast<int>(rng() % 12); j > 0; --j) p *= 10;
        both(static_cast<double>((n * 10 + 5) * p));
        both(static_cast<double>((n * 10 + 5) * p + 1));
        both(static_cast<double>((n * 10 + 5) * p - 1));
    }
    for (int e = -330; e <= 310; ++e) {
        double x = std::pow(10.0, e);
        both(x);
        both(std::nextafter(x, 0.0));
        both(std::nextafter(x, INFINITY));
        both(5.0 * x);
        both(9.5 * x);
        both(0.5 * x);
    }
    const double specials[] = {0.0,
                               std::numeric_limits<double>::denorm_min(),
                               2.0 * std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(),
                               std::nextafter(std::numeric_limits<double>::min(), 0.0),
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               0x1p52,
                               0x1p52 - 0.5,
                               0x1p53,
                               0x1p53 + 2.0,
                               0x1p64,
                               0.5,
                               2.5,
                               9.5,
                               99.5,
                               999.5,
                               0.125,
                               0.05,
                               0.95,
                               9999999.5,
                               1450.0,
                               5550.0,
                               INFINITY,
                               NAN};
    for (double x : specials) both(x);
    return v;
}

void expect_same(const mvx::plat::RoundedDecimal& got, const mvx::plat::RoundedDecimal& want, double x,
                 const char* what, int n) {
    ASSERT_EQ(got.digits, want.digits) << what << " " << n << " of " << std::hexfloat << x;
    ASSERT_EQ(got.exponent, want.exponent) << what << " " << n << " of " << std::hexfloat << x;
    ASSERT_EQ(got.negative, want.negative) << what << " " << n << " of " << std::hexfloat << x;
    ASSERT_EQ(got.finite, want.finite) << what << " " << n << " of " << std::hexfloat << x;
}

}  // namespace

TEST(DecimalRounding, FastDigitsMatchTheExactExpansion) {
    const std::vector<double> values = sample_values(kSampleSize);
    // Decimal counts of the edit descriptors with scale factors (negative
    // ones round to tens and above) and of the C-style formatting;
    // significant digits of E, D and G editing and free-form output.
    const int decimal_counts[] = {-25, -17, -16, -9, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 12, 16, 17, 20, 25};
    const int significant_counts[] = {1, 2, 3, 5, 6, 7, 8, 9, 12, 15, 16, 17, 18, 20, 25};
    for (double x : values) {
        for (int d : decimal_counts)
            expect_same(mvx::plat::round_to_decimals(x, d), reference::round_to_decimals(x, d), x, "decimals", d);
        for (int s : significant_counts) {
            int got_e = 0;
            int want_e = 0;
            auto got = mvx::plat::round_to_significant(x, s, &got_e);
            auto want = reference::round_to_significant(x, s, &want_e);
            expect_same(got, want, x, "significant", s);
            ASSERT_EQ(got_e, want_e) << "significant " << s << " of " << std::hexfloat << x;
        }
    }
}

TEST(DecimalRounding, FastDigitsMatchOnFarDecimalCounts) {
    // Long fields: the subnormals and the largest values written out whole.
    const double values[] = {std::numeric_limits<double>::denorm_min(), 3 * std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(), 1e-300, 1.5e-200, std::numeric_limits<double>::max(),
                             1e300, 0x1p-1000, 0x1p-1073};
    for (double x : values) {
        for (int d : {-300, -100, 40, 100, 200, 300, 320, 330, 400, 600, 700}) {
            expect_same(mvx::plat::round_to_decimals(x, d), reference::round_to_decimals(x, d), x, "decimals", d);
            expect_same(mvx::plat::round_to_decimals(-x, d), reference::round_to_decimals(-x, d), -x, "decimals", d);
        }
        for (int s : {30, 40, 100, 300, 700}) {
            int got_e = 0;
            int want_e = 0;
            expect_same(mvx::plat::round_to_significant(x, s, &got_e), reference::round_to_significant(x, s, &want_e),
                        x, "significant", s);
            ASSERT_EQ(got_e, want_e);
        }
    }
}

TEST(DecimalRounding, SingleValuesScaleExactlyUpToTwelveDecimals) {
    // A float widened to a double, times 10^d for d <= 12, is exact in the
    // double: the counted rounding takes it without the fused check. Floats
    // of every exponent, those with all 24 significand bits set and the
    // subnormals; each product checked with the fused remainder and each
    // count of units against the decimal expansion.
    std::mt19937 rng(20261227);
    std::vector<float> floats = {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(), std::nextafter(1.0f, 0.0f),
                                 std::nextafter(1.0f, 2.0f), 0x1.fffffep-60f, 0x1.fffffep+40f, 0.05f, 0.001f, 99.999f};
    for (int i = 0; i < 20000; ++i) {
        const uint32_t bits = static_cast<uint32_t>(rng());
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f) && f != 0.0f) floats.push_back(f);
    }
    for (int e = -149; e <= 127; ++e) floats.push_back(std::ldexp(0x1.fffffep0f, e - 1));
    double powers[13] = {1.0};
    for (int d = 1; d <= 12; ++d) powers[d] = powers[d - 1] * 10.0;
    for (float f : floats) {
        const double x = static_cast<double>(f);
        if (!std::isfinite(x) || x == 0.0) continue;
        for (int d = 0; d <= 12; ++d) {
            const double ax = std::fabs(x);
            const double p = ax * powers[d];
            ASSERT_EQ(std::fma(ax, powers[d], -p), 0.0) << std::hexfloat << x << " at " << d << " decimals";
            uint64_t units = 0;
            bool negative = false;
            if (!mvx::plat::round_to_decimals_exactly(x, d, units, negative)) {
                ASSERT_GE(p, 0x1p52) << std::hexfloat << x << " at " << d << " decimals";
                continue;
            }
            const mvx::plat::RoundedDecimal want = reference::round_to_decimals(x, d);
            ASSERT_EQ(std::to_string(units), want.digits) << std::hexfloat << x << " at " << d << " decimals";
            ASSERT_EQ(negative, want.negative);
        }
    }
    // Beyond 12 decimals the product of a full significand may be inexact,
    // which is why the bound stops there.
    const double full = static_cast<double>(std::nextafter(1.0f, 0.0f));
    EXPECT_NE(std::fma(full, 1e13, -(full * 1e13)), 0.0);
}
