// Edit descriptors, format reversion and free-form values, checked through
// internal files (no unit, no disk).
#include "platform/fortran.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace mvx::fio {
namespace {

template <class... T>
std::string fmt(const char* f, const T&... items) {
    std::string s = "(unset)";
    int rc = write_internal(s, Format(f), items...);
    if (rc != kOk) return "iostat " + std::to_string(rc);
    return s;
}

template <class... T>
std::string list(const T&... items) {
    std::string s;
    int rc = write_list_internal(s, items...);
    if (rc != kOk) return "iostat " + std::to_string(rc);
    return s;
}

struct RealCase {
    const char* format;
    double value;
    const char* expected;
};

TEST(FortranFormat, FixedPointRoundsTiesAwayOnTheBinaryValue) {
    const RealCase cases[] = {
        {"(F5.0)", 2.5, "   3."},
        {"(F5.0)", -2.5, "  -3."},
        {"(F5.2)", 0.125, " 0.13"},
        {"(F4.1)", 0.25, " 0.3"},
        {"(F4.1)", 0.35f, " 0.3"},   // the float lies below 0.35
        {"(F10.2)", 0.005, "      0.01"},  // the double lies above 0.005
        {"(F10.3)", 1234.5678f, "  1234.568"},
        {"(F5.2)", -0.0, "-0.00"},
        {"(F5.2)", -0.001, "-0.00"},
        {"(F5.2)", 0.0, " 0.00"},
        {"(F4.3)", 0.5, ".500"},     // no room for the leading zero
        {"(F5.3)", 0.5, "0.500"},
        {"(F3.3)", 0.5, "***"},
        {"(F4.3)", -0.5, "****"},
        {"(F6.2)", 1.0e6, "******"},
        {"(F7.2)", -99.995, "-100.00"},  // stored as -99.99500000000000455
        {"(F7.2)", -99.985, " -99.98"},  // stored as -99.98499999999999943
        {"(SP,F6.2)", 1.5, " +1.50"},
        {"(2PF8.2)", 1.5, "  150.00"},
        {"(-1PF8.3)", 15.0, "   1.500"},
        {"(-3PF8.1)", 5550.0, "     5.6"},  // a scale below -d rounds the exact 5.55, not a product
        {"(-3PF8.1)", 1450.0, "     1.5"},
        {"(F8.2)", std::numeric_limits<double>::infinity(), "Infinity"},
        {"(F4.1)", -std::numeric_limits<double>::infinity(), "-Inf"},
        {"(F5.1)", std::numeric_limits<double>::quiet_NaN(), "  NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt(c.format, c.value), c.expected) << c.format << " " << c.value;
    // A float is edited from its own exact value, not from a decimal guess.
    EXPECT_EQ(fmt("(F12.9)", 0.1f), " 0.100000001");
}

TEST(FortranFormat, ExponentAndGeneralForms) {
    const RealCase cases[] = {
        {"(E12.4)", 12.34, "  0.1234E+02"},
        {"(E10.4)", 12.34, "0.1234E+02"},
        {"(E9.4)", 12.34, ".1234E+02"},
        {"(E8.4)", 12.34, "********"},
        {"(E12.4)", 0.0, "  0.0000E+00"},
        {"(E12.4)", -1.5e-5, " -0.1500E-04"},
        {"(E10.3)", 0.99995, " 0.100E+01"},  // rounding carries into the exponent
        {"(E12.4E3)", 1.0e10, " 0.1000E+011"},
        {"(E11.4)", 1.0e100, " 0.1000+101"},
        {"(E12.4E1)", 1.0e10, "************"},
        {"(1PE12.4)", 12.34, "  1.2340E+01"},
        {"(D12.4)", 12.34, "  0.1234D+02"},
        {"(G12.4)", 12.34, "   12.34    "},
        {"(G12.4)", 0.01234, "  0.1234E-01"},
        {"(G12.4)", 123456.0, "  0.1235E+06"},
        {"(G12.4)", 0.0, "   0.000    "},
        {"(G12.4)", 9999.6, "  0.1000E+05"},  // 10000 after rounding: no longer fixed
        {"(G12.4)", 0.1, "  0.1000    "},
        {"(G12.4)", 999.96, "   1000.    "},
        {"(G10.3)", -2.5, " -2.50    "},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt(c.format, c.value), c.expected) << c.format << " " << c.value;
}

// The fields of one record share a buffer: long, short, starred, signed
// and non-finite ones side by side must each come out as when written alone.
TEST(FortranFormat, ExponentFieldsOfOneRecordMatchThoseWrittenAlone) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {1.0 / 3.0, -2.5e-300, 0.0,  1.0e100, inf,     12.34, -0.0,
                                        6.02e23,   1.0e-5,    -inf, 99.995,  1.0e300, 7.0};
    const char* fields[] = {"E26.18", "E12.4", "E8.4", "E11.4E1", "D22.14", "1PE12.4", "SP,E12.4"};
    for (const char* field : fields) {
        const std::string one = std::string("(") + field + ")";
        std::string expected;
        for (double v : values) expected += fmt(one.c_str(), v);
        const std::string many = std::string("(") + std::to_string(values.size()) + "(" + field + "))";
        EXPECT_EQ(fmt(many.c_str(), values), expected) << field;
    }
}

TEST(FortranFormat, IntegersLogicalsAndTexts) {
    EXPECT_EQ(fmt("(I5)", 42), "   42");
    EXPECT_EQ(fmt("(I2)", 123), "**");
    EXPECT_EQ(fmt("(I2)", -5), "-5");
    EXPECT_EQ(fmt("(I1)", -5), "*");
    EXPECT_EQ(fmt("(I5.3)", 7), "  007");
    EXPECT_EQ(fmt("(I3.0)", 0), "   ");
    EXPECT_EQ(fmt("(SP,I3.0)", 0), "   ");  // blanks whatever the sign control
    EXPECT_EQ(fmt("(SP,I4,SS,I3)", 5, 5), "  +5  5");
    EXPECT_EQ(fmt("(I11)", std::numeric_limits<int32_t>::min()), "-2147483648");
    EXPECT_EQ(fmt("(I6)", int16_t{-300}), "  -300");
    EXPECT_EQ(fmt("(I)", 7), "           7");  // no width: the default width
    EXPECT_EQ(fmt("(L3,L1)", true, false), "  TF");
    EXPECT_EQ(fmt("(A5)", "ab"), "   ab");
    EXPECT_EQ(fmt("(A2)", "abcd"), "ab");
    EXPECT_EQ(fmt("(A,A)", "abc", 'd'), "abcd");
    EXPECT_EQ(fmt("(G10.3)", 42), "        42");
    EXPECT_EQ(fmt("(G4.1)", "ab"), "  ab");
}

TEST(FortranFormat, ItemsThatDoNotSuitTheirDescriptor) {
    std::string s;
    EXPECT_EQ(write_internal(s, "(I5)", 1.5f), kItemMismatch);
    EXPECT_EQ(write_internal(s, "(F5.1)", 1), kItemMismatch);
    EXPECT_EQ(write_internal(s, "(A)", 1), kItemMismatch);
    EXPECT_EQ(write_internal(s, "(L2)", "T"), kItemMismatch);
}

TEST(FortranFormat, PositioningAndLiterals) {
    EXPECT_EQ(fmt("(T5,A,T2,A)", "x", "y"), " y  x");
    EXPECT_EQ(fmt("(A,TL2,A)", "abcd", "X"), "abXd");
    EXPECT_EQ(fmt("(A,5X,A)", "a", "b"), "a     b");
    EXPECT_EQ(fmt("(A,3X)", "a"), "a");  // positioning alone writes nothing
    EXPECT_EQ(fmt("(TR3,A)", "z"), "   z");
    EXPECT_EQ(fmt("('it''s',\"q\"\"\",I2)", 5), "it'sq\" 5");
    EXPECT_EQ(fmt("(3Habc,I1)", 7), "abc7");
    EXPECT_EQ(fmt("(1H ,A)", "x"), " x");
    EXPECT_EQ(fmt("( i 3 , 'a b' )", 1), "  1a b");  // blanks outside literals do not count
}

TEST(FortranFormat, RepeatsGroupsAndWhereTheFormatStops) {
    const int32_t three[] = {1, 2, 3};
    EXPECT_EQ(fmt("(3I2)", three), " 1 2 3");
    EXPECT_EQ(fmt("(2(I1,'-'),A)", 1, 2, "x"), "1-2-x");
    EXPECT_EQ(fmt("(2(I1,2('.')))", three[0], three[1]), "1..2..");
    // Output stops at the first data descriptor without an item...
    EXPECT_EQ(fmt("(I2,' and ',I2,' end')", 1), " 1 and ");
    EXPECT_EQ(fmt("(I2,:,' and ',I2)", 1), " 1");
    // ...and a format with no item gives its literals and an empty record.
    EXPECT_EQ(fmt("('head',I5)"), "head");
    EXPECT_EQ(fmt("(I5)"), "");
    // A second record does not fit into one internal record.
    std::string s;
    EXPECT_EQ(write_internal(s, "(I1/I1)", 1, 2), kEnd);
    EXPECT_EQ(write_internal(s, "(I1)", 1, 2), kEnd);  // reversion asks for a new record
    EXPECT_EQ(write_internal(s, "('x')", 1), kBadFormat);  // no descriptor would ever take the item
    EXPECT_EQ(write_internal(s, "(I1,('x'))", 1, 2), kBadFormat);  // nor one in the part that is reused
}

TEST(FortranFormat, FormatsOfTheSystem) {
    EXPECT_EQ(fmt("(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)", 5, 3, 2000, 14, 7, 9), " 5/ 3/2000 - 14: 7: 9");
    EXPECT_EQ(fmt("(A,I4,A,A)", " Error number ", 12, " : ", "bad"), " Error number   12 : bad");
    EXPECT_EQ(fmt("(A,A)", " in program : ", "zclip"), " in program : zclip");
    EXPECT_EQ(fmt("(i5)", 10000), "10000");
    EXPECT_EQ(fmt("(i3,a2,i2)", 3, ".", 2), "  3 . 2");  // a one-character text in A2
    EXPECT_EQ(fmt("(5i10)", 1, 2, 3, 4, 100), "         1         2         3         4       100");
    const float box[] = {1.0f, -2.5f, 1234.567f};
    EXPECT_EQ(fmt("(3f10.2)", box), "      1.00     -2.50   1234.57");
    // A format built at run time.
    std::string built = std::string("(a,") + "i" + "3" + ",a)";
    EXPECT_EQ(fmt(built.c_str(), "<", 42, ">"), "< 42>");

    // The gap record: 10 characters of value, then "   gap" right-justified in 20.
    char gap[60];
    std::memset(gap, '#', sizeof gap);
    ASSERT_EQ(write_internal(Text(gap), "(f10.3,a20)", 1.5f, "   gap"), kOk);
    EXPECT_EQ(std::string(gap, 60), "     1.500" + std::string(17, ' ') + "gap" + std::string(30, ' '));
    char tiny[5];
    EXPECT_EQ(write_internal(Text(tiny), "(I6)", 1), kRecordOverflow);
}

TEST(FortranFormat, ParseErrorsAreKeptAndReported) {
    for (const char* bad : {"(I5", "I5", "(Q5)", "(F5)", "(0I5)", "(i5,'abc)", "(-2I5)", "(T0)", "(3H)", "", "(BQ)"}) {
        Format f(bad);
        EXPECT_FALSE(f.ok()) << bad;
        EXPECT_EQ(f.error(), kBadFormat);
        std::string s;
        EXPECT_EQ(write_internal(s, f, 1), kBadFormat) << bad;
    }
    Format f("(I5,Z3)");
    EXPECT_EQ(f.error_offset(), 4);
    EXPECT_TRUE(Format("  (i5) trailing text").ok());
    EXPECT_TRUE(Format("(E10.3E12.4)").ok());  // Ew.d directly followed by another E
    EXPECT_EQ(fmt("(E10.3E12.4)", 1.0, 1.0), " 0.100E+01  0.1000E+01");
    EXPECT_TRUE(Format("()").ok());
}

TEST(FortranFormat, CountsBeyondWhatARecordHoldsAreBadFormats) {
    // Widths, decimals, repeats, moves and scales above 32767, and nested
    // repeats that multiply out beyond a pass of about a million steps,
    // are refused when the format is parsed, before any record moves.
    for (const char* bad : {"(G0.999999999)", "(G999999999.4)", "(F999999999.1)", "(999999999(X))", "(999999999/)",
                            "(32768I5)", "(I32768)", "(F5.32768)", "(E12.4E32768,I1)", "(32768X)", "(T32768)",
                            "(32768P,F5.1)", "(32767(32767/))", "(1000(1000(1000())))", "(64(64(256'x')))"}) {
        Format f(bad);
        EXPECT_EQ(f.error(), kBadFormat) << bad;
        std::string s;
        EXPECT_EQ(write_internal(s, f, 1.0f), kBadFormat) << bad;
        float x = 7;
        EXPECT_EQ(read_internal("1.5", f, x), kBadFormat) << bad;
        EXPECT_EQ(x, 7) << bad;
    }
    EXPECT_EQ(Format("(3(I5),32768X)").error_offset(), 11);  // the digit that goes beyond
    for (const char* good : {"(32767X,I1)", "(I32767)", "(-32767P,F5.1)", "(T32767,I1)", "(100(20F8.3/))"})
        EXPECT_TRUE(Format(good).ok()) << good;
    std::string s;
    ASSERT_EQ(write_internal(s, "(32767X,I1)", 5), kOk);
    EXPECT_EQ(s, std::string(32767, ' ') + "5");
}

// ------------------------------------------------------------ input

TEST(FortranFormatInput, IntegerFields) {
    struct Case {
        const char* format;
        const char* text;
        int rc;
        int32_t value;
    };
    const Case cases[] = {
        {"(I4)", "  12", kOk, 12},
        {"(I3)", "1 2", kOk, 12},          // blanks ignored
        {"(BZ,I3)", "1 2", kOk, 102},      // blanks as zeros
        {"(BZ,I3)", " 1 ", kOk, 10},
        {"(I4)", "    ", kOk, 0},          // an all-blank field is 0
        {"(I4)", "", kOk, 0},              // a short record is padded with blanks
        {"(I3)", " -7", kOk, -7},
        {"(I3)", "+7 ", kOk, 7},
        {"(I3)", "12a", kBadInteger, 99},
        {"(I4)", "12.5", kBadInteger, 99},
        {"(I3)", "1-2", kBadInteger, 99},
        {"(I11)", "99999999999", kIntegerOverflow, 99},
        {"(T3,I2)", "1234", kOk, 34},
        {"(2X,I1)", "1234", kOk, 3},
        {"(I32767)", " -12", kOk, -12},        // a wide field over a short record
        {"(BZ,I5)", "12", kOk, 12000},         // its missing part reads as zeros under BZ
        {"(BZ,I5)", " -", kOk, 0},
        {"(BZ,I32767)", "1", kIntegerOverflow, 99},
    };
    for (const auto& c : cases) {
        int32_t v = 99;
        EXPECT_EQ(read_internal(c.text, c.format, v), c.rc) << c.format << " '" << c.text << "'";
        EXPECT_EQ(v, c.value) << c.format << " '" << c.text << "'";
    }
    int16_t small = 0;
    EXPECT_EQ(read_internal("40000", "(I5)", small), kIntegerOverflow);
    EXPECT_EQ(read_internal("-3000", "(I5)", small), kOk);
    EXPECT_EQ(small, -3000);
    int32_t a = 0, b = 0;
    EXPECT_EQ(read_internal("1234", "(T3,I2,TL4,I2)", a, b), kOk);
    EXPECT_EQ(a, 34);
    EXPECT_EQ(b, 12);
}

TEST(FortranFormatInput, RealFields) {
    struct Case {
        const char* format;
        const char* text;
        int rc;
        double value;
    };
    const Case cases[] = {
        {"(F5.2)", "  1.5", kOk, 1.5},
        {"(F4.1)", "  15", kOk, 1.5},     // no point: the last d digits are decimals
        {"(F5.0)", "1.5E2", kOk, 150},
        {"(F5.0)", "1.5D2", kOk, 150},
        {"(F5.0)", "1.5e2", kOk, 150},
        {"(F4.1)", "15+2", kOk, 150},     // exponent given by its sign alone
        {"(F6.1)", "-1.5-1", kOk, -0.15},
        {"(E10.3)", " 0.123E+02", kOk, 12.3},
        {"(F4.1)", "    ", kOk, 0},
        {"(F8.3)", " 1 . 5  ", kOk, 1.5},
        {"(F3.1)", "1.x", kBadReal, 7},
        {"(F5.1)", "1.5E ", kBadReal, 7},
        {"(F5.1)", "1e999", kBadReal, 7},
        {"(2PF6.2)", "150.00", kOk, 1.5}, // the scale factor divides
        {"(2PF6.0)", "1.5E+2", kOk, 150}, // ...unless the field has an exponent
        {"(F32767.1)", "1.5", kOk, 1.5},      // a wide field over a short record
        {"(BZ,F6.1)", "15", kOk, 15000},      // its missing part reads as zeros under BZ
        {"(BZ,F6.1)", "1.5", kOk, 1.5},
        {"(BZ,F6.1)", "1.5E", kOk, 1.5},
        {"(BZ,F7.1)", "1.5E1", kOk, 1.5e100},
        {"(BZ,F32767.1)", "1.5E1", kBadReal, 7},
        {"(BZ,F32767.1)", " ", kOk, 0},
    };
    for (const auto& c : cases) {
        double v = 7;
        EXPECT_EQ(read_internal(c.text, c.format, v), c.rc) << c.format << " '" << c.text << "'";
        EXPECT_DOUBLE_EQ(v, c.value) << c.format << " '" << c.text << "'";
    }
    // The decimal text is rounded once, to the item's own precision.
    float f = 0;
    double d = 0;
    ASSERT_EQ(read_internal("0.1 0.1", "(F3.1,1X,F3.1)", f, d), kOk);
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(read_internal("1e39", "(E4.0)", f), kBadReal);  // too large for a float
    int32_t n = 0;
    EXPECT_EQ(read_internal("1.5", "(F3.1)", n), kItemMismatch);
}

TEST(FortranFormatInput, TextsAndLogicals) {
    char five[5];
    ASSERT_EQ(read_internal("abcdef", "(A3)", five), kOk);
    EXPECT_EQ(std::string(five, 5), "abc  ");
    char three[3];
    ASSERT_EQ(read_internal("abcde", "(A5)", three), kOk);  // a wider field gives its rightmost characters
    EXPECT_EQ(std::string(three, 3), "cde");
    char four[4];
    ASSERT_EQ(read_internal("xy", "(A)", four), kOk);
    EXPECT_EQ(std::string(four, 4), "xy  ");
    std::string rest;
    int32_t n = 0;
    ASSERT_EQ(read_internal("12 the rest  ", "(I2,A)", n, rest), kOk);
    EXPECT_EQ(rest, " the rest  ");
    ASSERT_EQ(read_internal("abcdef", "(A2)", rest), kOk);
    EXPECT_EQ(rest, "ab");
    ASSERT_EQ(read_internal("abc", "(A5)", rest), kOk);  // blanks beyond the record
    EXPECT_EQ(rest, "abc  ");
    ASSERT_EQ(read_internal("abcd", "(A5)", three), kOk);
    EXPECT_EQ(std::string(three, 3), "cd ");
    ASSERT_EQ(read_internal("abcd", "(A32767)", three), kOk);
    EXPECT_EQ(std::string(three, 3), "   ");

    // A 72-column line of a text catalogue: 70 characters of text, then a length.
    char label[70];
    int32_t len = -1;
    std::string line = "Hello" + std::string(65, ' ') + "12";
    ASSERT_EQ(read_internal(line, "(A70,I2)", label, len), kOk);
    EXPECT_EQ(std::string(label, 5), "Hello");
    EXPECT_EQ(len, 12);
    ASSERT_EQ(read_internal("Hello", "(A70,I2)", label, len), kOk);
    EXPECT_EQ(len, 0);

    bool t = false, f = true;
    ASSERT_EQ(read_internal(".TRUE. F", "(L6,L2)", t, f), kOk);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(read_internal("x", "(L1)", t), kBadLogical);
    EXPECT_EQ(read_internal("1", "(I1/I1)", n, n), kEnd);
}

// -------------------------------------------------------- free form

TEST(FortranList, OutputForms) {
    EXPECT_EQ(list(13.0f), " 13.00000");
    EXPECT_EQ(list(0.1f), " 0.1000000");
    EXPECT_EQ(list(-2.5f), " -2.500000");
    EXPECT_EQ(list(1234567.0f), " 1234567.");
    EXPECT_EQ(list(1.0e7f), " 1.000000E+07");
    EXPECT_EQ(list(1.0e-5f), " 1.000000E-05");
    EXPECT_EQ(list(0.05f), " 5.000000E-02");
    EXPECT_EQ(list(0.0f), " 0.000000E+00");
    EXPECT_EQ(list(-0.0f), " -0.000000E+00");
    EXPECT_EQ(list(1.9999999f), " 2.000000");  // rounding carries
    EXPECT_EQ(list(1.0e30f), " 1.000000E+30");
    EXPECT_EQ(list(13.0), " 13.00000000000000");
    EXPECT_EQ(list(1.0e-300), " 1.000000000000000E-300");
    EXPECT_EQ(list(42, -7, int16_t{3}), " 42 -7 3");
    EXPECT_EQ(list(true, false), " T F");
    EXPECT_EQ(list(), " ");
    // Texts follow one blank, but a text right after a text follows it directly.
    EXPECT_EQ(list("a", "b", 1, "c"), " ab 1 c");
    EXPECT_EQ(list(" !!! attention vous utilisez outil.zma !!!", "outil3.zma"),
              "  !!! attention vous utilisez outil.zma !!!outil3.zma");
    const float row[] = {1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(list(row), " 1.000000 0.000000E+00 0.000000E+00 0.000000E+00");

    char height[40];
    ASSERT_EQ(write_list_internal(Text(height), 25.5f), kOk);
    EXPECT_EQ(std::string(height, 40), " 25.50000" + std::string(31, ' '));
}

TEST(FortranList, InputValues) {
    int32_t n = 0;
    float x = 0;
    char word[5];
    ASSERT_EQ(read_list_internal("1 2.5, abc", n, x, word), kOk);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(x, 2.5f);
    EXPECT_EQ(std::string(word, 5), "abc  ");

    EXPECT_EQ(read_list_internal("12.5", n), kBadInteger);  // as Fortran: no real into an integer
    EXPECT_EQ(read_list_internal("abc", x), kBadReal);
    ASSERT_EQ(read_list_internal("12", x), kOk);  // an integer text in a real
    EXPECT_EQ(x, 12.0f);
    double a = 0, b = 0;
    ASSERT_EQ(read_list_internal("1.5D2 2e-1", a, b), kOk);
    EXPECT_EQ(a, 150.0);
    EXPECT_EQ(b, 0.2);

    int32_t v[3] = {9, 9, 9};
    ASSERT_EQ(read_list_internal("3*7", v), kOk);
    EXPECT_EQ(v[0] + v[1] + v[2], 21);
    int32_t w[3] = {9, 9, 9};
    ASSERT_EQ(read_list_internal("2*,5", w), kOk);  // r* leaves r items unchanged
    EXPECT_EQ(w[0], 9);
    EXPECT_EQ(w[1], 9);
    EXPECT_EQ(w[2], 5);
    int32_t z[3] = {9, 9, 9};
    ASSERT_EQ(read_list_internal("1,,3", z), kOk);
    EXPECT_EQ(z[1], 9);
    EXPECT_EQ(z[2], 3);
    int32_t s[3] = {9, 9, 9};
    ASSERT_EQ(read_list_internal("1 / 5", s), kOk);  // '/' ends the read
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], 9);
    EXPECT_EQ(s[2], 9);
    EXPECT_EQ(read_list_internal("0*4", n), kBadListInput);

    char quoted[6];
    std::string text;
    ASSERT_EQ(read_list_internal("'it''s' \"x, y\"", quoted, text), kOk);
    EXPECT_EQ(std::string(quoted, 6), "it's  ");
    EXPECT_EQ(text, "x, y");
    bool t = false, f = true;
    ASSERT_EQ(read_list_internal(".TRUE. f", t, f), kOk);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);

    // The first free-form value of a text: the rest is left alone.
    float height = 0;
    ASSERT_EQ(read_list_internal(" 25.50000   outil.zma", height), kOk);
    EXPECT_EQ(height, 25.5f);
    // An internal file has one record: missing values are an end of file.
    int32_t p = 0, q = 0;
    EXPECT_EQ(read_list_internal("1", p, q), kEnd);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(read_list_internal("", p), kEnd);
}

TEST(FortranList, WhatWasWrittenReadsBack) {
    const float values[] = {13.0f, 0.1f, -1.0e-7f, 6.5e20f, 1234567.0f, 0.0f};
    std::string rec;
    ASSERT_EQ(write_list_internal(rec, values), kOk);
    float back[6] = {};
    ASSERT_EQ(read_list_internal(rec, back), kOk);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], values[i]) << i;
}

TEST(FortranIostat, EveryCodeHasAText) {
    EXPECT_EQ(iostat_text(kOk), "no error");
    EXPECT_EQ(iostat_text(kEnd), "end of file");
    for (int code = kBadFormat; code <= kDamagedFile; ++code)
        EXPECT_NE(iostat_text(code), iostat_text(999)) << code;
}

}  // namespace
}  // namespace mvx::fio
