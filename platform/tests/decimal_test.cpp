#include "platform/decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
