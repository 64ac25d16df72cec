#include "platform/decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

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

namespace {

// The digits of |x| rounded to D decimals, ties away from zero, from the
// exact decimal expansion that printf writes.
std::string reference_digits(double x, int d) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.130f", std::fabs(x));
    std::string s(buf);
    const size_t point = s.find('.');
    std::string kept = s.substr(0, point) + s.substr(point + 1, static_cast<size_t>(d));
    const char next = s[point + 1 + static_cast<size_t>(d)];
    if (next >= '5') {
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    const size_t nz = kept.find_first_not_of('0');
    return nz == std::string::npos ? "0" : kept.substr(nz);
}

}  // namespace

TEST(DecimalRounding, AgreesWithTheExactExpansionOnManyValues) {
    // Values as the numerical modules hold them (single precision), at
    // the widths they print, ties included (x.5, x.125, x.0625).
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (int i = 0; i < 20000; ++i) {
        const float v = static_cast<float>(static_cast<int32_t>(next() % 2000000u) - 1000000) /
                        static_cast<float>(1u << (next() % 12));
        const int d = static_cast<int>(next() % 8);
        const mvx::plat::RoundedDecimal r = mvx::plat::round_to_decimals(v, d);
        ASSERT_EQ(r.digits, reference_digits(v, d)) << v << " " << d;
        ASSERT_EQ(r.exponent, -d);
    }
    for (double v : {0.5, 1.5, 2.5, 0.125, 0.0625, 1e-30, 123456789.0, 4503599627370497.0})
        for (int d : {0, 1, 2, 3, 9, 19}) EXPECT_EQ(mvx::plat::round_to_decimals(v, d).digits, reference_digits(v, d)) << v << " " << d;
}
