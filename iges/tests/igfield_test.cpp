/*
 * Compares two functions that append numbers as fixed-width text, one with an exponent and one for
 * integers, with the library's formatted write. Where the reference is asterisks or a failure, or
 * a real is not finite, the append must return false and leave the string as it was; otherwise the
 * texts must agree to the last character. Chosen values come first, then random ones from fixed
 * seeds, so a failure can be repeated.
 */
#include "iges/igfield.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "platform/fortran.hpp"

namespace {

// The reference: the formatted write of one item with the edit "(Ew.d)"
// or "(Iw)". Its asterisks, and values that are not finite, are what the
// surface data file refuses.
std::string written(const std::string& edit, const mvx::fio::Out& item) {
    std::string s;
    const mvx::fio::Out items[] = {item};
    if (mvx::fio::write_internal_items(s, mvx::fio::Format("(" + edit + ")"), items) != 0) return "<failed>";
    return s;
}

bool refused(const std::string& s) { return s.find('*') != std::string::npos || s == "<failed>"; }

// The field appended after some text, or "<refused>" with the text left.
std::string appended(double x, int w, int d) {
    std::string out = "ab";
    // "<changed>" matches neither a reference text nor "<refused>", so damage to the text already
    // there fails either comparison.
    if (!mvx::ig_append_exponent_field(out, x, w, d)) return out == "ab" ? "<refused>" : "<changed>";
    return out.substr(0, 2) == "ab" ? out.substr(2) : "<changed>";
}

std::string edit(int w, int d) { return "E" + std::to_string(w) + "." + std::to_string(d); }

// ASSERT_EQ needs a function returning void and leaves only this helper, so the caller's loop goes
// on to the next value.
void expect_float_field(float v, int w = 22, int d = 14) {
    const std::string want = written(edit(w, d), v);
    // Widening a float to double is exact, so both sides format the same number.
    const std::string got = appended(static_cast<double>(v), w, d);
    if (!std::isfinite(v) || refused(want)) {
        ASSERT_EQ(got, "<refused>") << v << " " << want;
    } else {
        ASSERT_EQ(got, want) << std::bit_cast<uint32_t>(v);
    }
}

void expect_double_field(double v, int w = 26, int d = 18) {
    const std::string want = written(edit(w, d), v);
    const std::string got = appended(v, w, d);
    if (!std::isfinite(v) || refused(want)) {
        ASSERT_EQ(got, "<refused>") << v << " " << want;
    } else {
        ASSERT_EQ(got, want) << std::bit_cast<uint64_t>(v);
    }
}

TEST(IgField, ExponentFieldsAsTheFormattedWrite) {
    const float fmax = std::numeric_limits<float>::max();
    const float fmin = std::numeric_limits<float>::min();
    const float fsub = std::numeric_limits<float>::denorm_min();
    for (const float v : {0.0f, -0.0f, 1.0f, -1.0f, 25.4f, 0.1f, -1.5f, 10.0f, 0.001f, 9.99999f, 99.99999f, 1e-10f,
                          1e10f, 1e30f, -1e-30f, fmax, -fmax, fmin, fsub, 3 * fsub,
                          // ties at the 15th digit: 2^-21 = 4.76837158203125e-7 exactly
                          std::ldexp(1.0f, -21), std::ldexp(3.0f, -22), -std::ldexp(1.0f, -21),
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(v);
        expect_float_field(v);
    }
    const double dmax = std::numeric_limits<double>::max();
    // The mantissa is below one, so the exponent is one more than in the literal: 1e100 becomes
    // 0.1E+101 and needs three digits, while 1e-99 is 0.1E-98 and needs two.
    for (const double v : {0.0, -0.0, 1.0, 0.1, -2.5, 1e22, 1e23, 9.999999999999999e99, 1e100, -1e-100, 1e-99, 1e300,
                           -1e-300, dmax, std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                           // ties at the 19th digit: 2^-26 = 1.490116119384765625e-8 exactly
                           std::ldexp(1.0, -26), std::ldexp(5.0, -28), 0.5, 1.0 / 3.0, 999999999999999999.0,
                           std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(v);
        expect_double_field(v);
    }
    // Other widths: the zero before the point left out, then asterisks.
    for (const double v : {1.5, -1.5, 0.0, -0.0, 123.456, -9.9996, 1e-100}) {
        SCOPED_TRACE(v);
        // With three decimals -9.9996 rounds up to -0.100E+02, ten characters. Width 9 still holds
        // it without the zero, and width 8 must be refused.
        for (const int w : {12, 11, 10, 9, 8})
            for (const int d : {1, 3, 5}) expect_double_field(v, w, d);
        expect_double_field(v, 40, 25);
        // The number takes 31 characters, or 32 with a sign, so the rest of this field is leading
        // blanks.
        expect_double_field(v, 400, 25);
    }
}

TEST(IgField, RandomExponentFieldsAsTheFormattedWrite) {
    std::mt19937_64 rng(1249);
    for (int i = 0; i < 200000; ++i) {
        // Raw bits reach every exponent as well as infinities and NaN. They stay as they are for
        // two of each four rounds; the other two replace them below.
        float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        // Reals of a few decimals, and floats of every short mantissa.
        if (i % 4 == 0)
            f = static_cast<float>(static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 1e3);
        if (i % 4 == 1)
            f = static_cast<float>(std::ldexp(static_cast<double>(rng() % 16777216), -static_cast<int>(rng() % 60)));
        expect_float_field(f);
    }
    for (int i = 0; i < 100000; ++i) {
        double d = std::bit_cast<double>(rng());
        if (i % 3 == 0) d = static_cast<double>(static_cast<float>(d));
        // The shift leaves 53 bits, which a double holds exactly, so no rounding comes before the
        // scaling.
        if (i % 3 == 1) d = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 120));
        expect_double_field(d);
    }
}

TEST(IgField, IntegerFieldsAsTheFormattedWrite) {
    std::mt19937_64 rng(1327);
    std::vector<int64_t> values = {0, 1, -1, 9, -9, 99999, -99999, 999999, -100000, 1000000, 2147483647,
                                   -2147483647 - 1};
    // Shifting by 0 to 31 places keeps the sign and spreads the values over all lengths, from one
    // digit to ten.
    for (int i = 0; i < 20000; ++i) values.push_back(static_cast<int32_t>(rng()) >> (rng() % 32));
    for (const int64_t v : values) {
        // At width 6, 999999 and -99999 just fit while 1000000 and -100000 are refused; width 11
        // holds every 32-bit value, sign included.
        for (const int w : {6, 1, 3, 11}) {
            const std::string want = written("I" + std::to_string(w), static_cast<int32_t>(v));
            std::string out = "ab";
            const bool ok = mvx::ig_append_integer_field(out, v, w);
            if (refused(want)) {
                EXPECT_FALSE(ok) << v;
                EXPECT_EQ(out, "ab");
            } else {
                EXPECT_TRUE(ok) << v;
                EXPECT_EQ(out, "ab" + want) << v;
            }
        }
    }
}

}  // namespace
