/*
 * Checks the character functions against exact results; texts are compared at their full length,
 * so the blanks that fill them count too. Larger sets of inputs stand in local tables run through
 * by one loop, which streams the input into the message so that a failing row can be told apart.
 * Some buffers are filled with marks such as '#' first, which shows writes outside the allowed
 * range and elements left unwritten. The tests share no state and can run in any order.
 */
#include "support/charfuns.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using mvx::fchar;
using mvx::ftext;

// A text of the given declared length, blank-padded.
std::string padded(const std::string& s, size_t len) {
    // A text longer than LEN is cut and a shorter one filled: "two" at 6 becomes "two" and three
    // blanks.
    std::string t = s.substr(0, len);
    t.resize(len, ' ');
    return t;
}

TEST(Lentrim, OnlyTheBlankIsTrimmed) {
    EXPECT_EQ(mvx::lentrim("      "), 0);
    EXPECT_EQ(mvx::lentrim(""), 0);
    // The length 5 is passed so that the NUL and both blanks belong to the text; only the two
    // blanks are trimmed.
    EXPECT_EQ(mvx::lentrim(mvx::ctext("AB\0  ", 5)), 3);  // a NUL is content
    EXPECT_EQ(mvx::lentrim("A\t "), 2);
    EXPECT_EQ(mvx::lentrim(" x"), 2);
}

TEST(UpperCase, LettersOnlyUpToTheTrimmedLength) {
    EXPECT_EQ(mvx::upchar('a'), 'A');
    EXPECT_EQ(mvx::upchar('z'), 'Z');
    // In ASCII '{' follows 'z' and '`' precedes 'a', so these two lines catch a letter range that
    // is one too wide.
    EXPECT_EQ(mvx::upchar('{'), '{');
    EXPECT_EQ(mvx::upchar('`'), '`');
    EXPECT_EQ(mvx::upchar('\xe9'), '\xe9');  // accented letters stay
    std::string s = "ab1\xe9z  ";
    mvx::upcase(s);
    EXPECT_EQ(s, "AB1\xe9Z  ");
}

// K counts from 1. N characters from K on are dropped, the rest closes up and blanks fill the end:
// K=2, N=2 takes B and C out of "ABCDEF" and leaves "ADEF  ". In the last row K + N does not fit
// an int32_t, so N has to be bounded without forming that sum.
TEST(Lshift, MovesTheRestLeft) {
    struct Case {
        const char* in;
        int32_t k, n;
        const char* out;
    } cases[] = {
        {"ABCDEF", 2, 2, "ADEF  "},
        {"ABCDEF", 1, 1, "BCDEF "},
        {"ABCDEF", 6, 1, "ABCDE "},
        {"ABCDEF", 3, 10, "AB    "},
        {"ABCDEF", 2, 0, "ABCDEF"},
        {"ABCDEF", 2, -3, "ABCDEF"},
        {"ABCDEF", 7, 2, "ABCDEF"},   // K beyond the text
        {"ABCDEF", 99, 2, "ABCDEF"},
        {"ABCDEF", 2, 2147483647, "A     "},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        mvx::lshift(s, c.k, c.n);
        EXPECT_EQ(s, c.out) << c.in << " k=" << c.k << " n=" << c.n;
    }
}

TEST(Lshift, KBelowOneWritesNothingOutsideTheText) {
    // The text sits in the middle of a larger buffer whose guards must stay.
    for (int32_t k : {0, -1, -1000}) {
        std::string buf = "<<<<ABCDEF>>>>";
        // The view covers only the six letters in the middle of buf. A K below 1 acts like K=1, so
        // N=2 removes A and B, and an index taken from K unchecked would hit the '<' guards.
        ftext s(buf.data() + 4, 6);
        mvx::lshift(s, k, 2);
        EXPECT_EQ(buf, "<<<<CDEF  >>>>") << "k=" << k;
    }
}

// The text keeps its length: the two leading blanks of "  AB " turn up again at the end.
TEST(Ljust, RemovesLeadingBlanks) {
    std::string s = "  AB ";
    mvx::ljust(s);
    EXPECT_EQ(s, "AB   ");
    s = "     ";
    mvx::ljust(s);
    EXPECT_EQ(s, "     ");
    s = "X  ";
    mvx::ljust(s);
    EXPECT_EQ(s, "X  ");
}

TEST(Noblank, DropsBlanksAndControlsKeepsAtMost200) {
    // Where char is signed, \xe9 is a negative value, so a signed comparison with the blank would
    // drop it as a control. Four characters remain: a, b, c and \xe9.
    std::string s = " a\tb\x01 c\xe9  ";
    int32_t n = -1;
    mvx::noblank(s, n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(s, padded("abc\xe9", s.size()));

    s = "    ";
    mvx::noblank(s, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s, "    ");

    std::string many;
    for (int i = 0; i < 250; ++i) many += static_cast<char>('A' + i % 26);
    std::string spaced;
    // Each letter is followed by a blank, giving 500 characters. The limit of 200 counts the
    // characters kept and not those looked at, so the result holds 200 letters and then 300
    // blanks.
    for (char c : many) (spaced += c) += ' ';
    mvx::noblank(spaced, n);
    EXPECT_EQ(n, 200);
    EXPECT_EQ(spaced, padded(many.substr(0, 200), spaced.size()));
}

// '/' and ':' are the ASCII neighbours of '0' and '9' and test both ends of the range.
TEST(Isdig, DigitsOnly) {
    EXPECT_TRUE(mvx::isdig('0'));
    EXPECT_TRUE(mvx::isdig('9'));
    EXPECT_FALSE(mvx::isdig('/'));
    EXPECT_FALSE(mvx::isdig(':'));
    EXPECT_FALSE(mvx::isdig(' '));
}

// Each text is tried with reals refused and allowed. An exponent letter, E or D, needs a digit
// before it but none after it, so "1E" passes as a real and "E5" does not.
TEST(Isnumb, TableOfTexts) {
    struct Case {
        std::string_view text;
        bool integer;  // REALOK = 0
        bool real;     // REALOK = 1
    } cases[] = {
        {"12", true, true},
        {"  12  ", true, true},
        {"-12", true, true},
        {"+7", true, true},
        {"1.0", false, true},
        {"1.5E+3", false, true},
        {"1.5e-3", false, true},   // lower case passes after upper-casing
        {".5", false, true},
        {"5.", false, true},
        {"-2D4", false, true},
        {"1E", false, true},
        {"E5", false, false},      // exponent digits alone are no number
        {"1.2.3", false, false},
        {"1E5.0", false, false},   // no point after the exponent
        {"1E2E3", false, false},
        {"5-", false, false},
        {"1-2", false, false},
        {"1 2", false, false},     // an inner blank fails
        {"1\t", false, false},
        {"12a", false, false},
        {"+", false, false},
        {"-", false, false},
        {".", false, false},
        {"-.", false, false},
        {"", false, false},
        {"     ", false, false},
        {"--1", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mvx::isnumb(c.text, 0), c.integer) << '"' << c.text << "\" REALOK=0";
        EXPECT_EQ(mvx::isnumb(c.text, 1), c.real) << '"' << c.text << "\" REALOK=1";
    }
    EXPECT_TRUE(mvx::isnumb("3", -4));  // any REALOK other than 0 allows reals
    EXPECT_TRUE(mvx::isnumb("3.5", -4));
}

TEST(Isnumb, LooksAtTheFirst80CharactersOnly) {
    // The ones fill positions 1 to 80 and the blank before "junk" is the 81st character; within
    // the first 80 it would make the text fail, as in "1 2".
    std::string s(79, '1');
    s += "1 junk";
    EXPECT_TRUE(mvx::isnumb(s, 0));
    std::string t(70, ' ');
    t += "1234567890x";  // the letter is the 81st character
    EXPECT_TRUE(mvx::isnumb(t, 0));
}

// The result is a digit character, not a number, and the sign counts: -12345678 has eight digits
// and gives '9'. One character cannot express 10, so wider numbers stay at '9'.
TEST(Ndigit, WidthOfTheDecimalText) {
    EXPECT_EQ(mvx::ndigit(0), '1');
    EXPECT_EQ(mvx::ndigit(7), '1');
    EXPECT_EQ(mvx::ndigit(-7), '2');
    EXPECT_EQ(mvx::ndigit(12345), '5');
    EXPECT_EQ(mvx::ndigit(-12345678), '9');
    EXPECT_EQ(mvx::ndigit(123456789), '9');
    EXPECT_EQ(mvx::ndigit(1234567890), '9');  // needs more than 9
}

// The result is ten characters wide, sign included. A number that needs more becomes all asterisks
// and is not cut, since a cut number would read as another value.
TEST(Itoch, ExactDigitsLeftJustified) {
    struct Case {
        int32_t n;
        const char* text;
    } cases[] = {
        {0, "0         "},
        {-123, "-123      "},
        {16777216, "16777216  "},
        {16777217, "16777217  "},   // beyond the exact range of a real
        {-16777217, "-16777217 "},
        {2147483647, "2147483647"},
        {999999999, "999999999 "},
        {-999999999, "-999999999"},
        {-1000000000, "**********"},  // 11 characters do not fit
        {-2147483647 - 1, "**********"},
    };
    for (const auto& c : cases) EXPECT_EQ(mvx::itoch(c.n).view(), c.text) << c.n;
}

// The halves in the table are exact in binary, so they are true ties, and they round away from
// zero: 0.125 gives 0.13, where rounding to even would give 0.12. With no decimals the point
// stays.
TEST(Rtoch, DecimalsRoundingAndSign) {
    struct Case {
        float x;
        int32_t n;
        const char* text;
    } cases[] = {
        {1.5f, 2, "1.50"},
        {5.0f, 0, "5."},
        {2.5f, 0, "3."},
        {0.125f, 2, "0.13"},
        {-0.125f, 2, "-0.13"},
        {-1234.5f, 1, "-1234.5"},
        {0.0f, 3, "0.000"},
    };
    for (const auto& c : cases) {
        fchar<30> t = mvx::rtoch(c.x, c.n);
        EXPECT_EQ(t.view(), padded(c.text, 30)) << c.x << " with " << c.n;
    }
}

// Eight digits fill all 32 bits, so FFFFFFFF comes back as the signed value -1. Trailing blanks
// are skipped: "FF  " is 15 * 16 + 15 = 255.
TEST(Hextoi, DigitsFromTheLastNonBlank) {
    EXPECT_EQ(mvx::hextoi("0"), 0);
    EXPECT_EQ(mvx::hextoi("FF  "), 255);
    EXPECT_EQ(mvx::hextoi("ff"), 255);
    EXPECT_EQ(mvx::hextoi("1a2B"), 0x1a2b);
    EXPECT_EQ(mvx::hextoi("7FFFFFFF"), 2147483647);
    EXPECT_EQ(mvx::hextoi("FFFFFFFF"), -1);
    EXPECT_EQ(mvx::hextoi(""), 0);
}

TEST(Splitw, TableOfCases) {
    struct Case {
        std::string_view text;
        int32_t n;
        int32_t count;
        std::vector<std::string> words;  // every element, trimmed
    } cases[] = {
        {"one   two     three", 2, 2, {"one", "two"}},
        {"one   two     three", 5, 3, {"one", "two", "three", "", ""}},
        {"  one\ttwo\x01three  ", 3, 3, {"one", "two", "three"}},
        {"alpha", 1, 1, {"alpha"}},
        {"abcdefghij k", 2, 2, {"abcdef", "k"}},  // cut at the element's length
        {"", 2, 0, {"", ""}},
        {"      ", 3, 0, {"", "", ""}},
        {"a b", 0, 0, {}},
        {"\xe9t\xe9 x", 2, 2, {"\xe9t\xe9", "x"}},  // codes above 127 are no separators
    };
    for (const auto& c : cases) {
        // Six marked elements are more than the largest N in the table, 5, so at least one guard
        // element remains behind the N that may be written.
        std::vector<fchar<6>> words(6, fchar<6>("######"));
        int32_t count = -1;
        mvx::splitw(c.text, c.n, words.data(), count);
        EXPECT_EQ(count, c.count) << c.text;
        // The expected list has N entries, so elements between the word count and N must come back
        // blank and not keep their marks.
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(words[i].view(), padded(c.words[i], 6)) << c.text << " word " << i;
        for (size_t i = c.words.size(); i < words.size(); ++i)
            EXPECT_EQ(words[i].view(), "######") << c.text << ": element " << i << " beyond N touched";
    }
}

TEST(Splitw, ContiguousArrayOfTexts) {
    char area[3 * 4];
    // Three elements of four characters lie end to end without a NUL. The marks prove that the
    // blanks of the unused third element were written.
    std::fill(std::begin(area), std::end(area), '#');
    int32_t count = 0;
    mvx::splitw("x yy", 3, mvx::ftext_array{area, 4}, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string(area, sizeof area), "x   yy      ");
}

// Above 10000 the number splits into main = N % 10000 and sub = N / 10000, printed as main,
// separator, sub: 1230012 gives 12 and 123, hence "12.123". 10000 itself and negative numbers
// print unchanged. A blank separator vanishes, so 20003 gives "32".
TEST(Tpnumch, MainAndSubNumbers) {
    struct Case {
        int32_t n;
        std::string_view sep;
        const char* text;
    } cases[] = {
        {3, ".", "3"},
        {10000, ".", "10000"},
        {10001, ".", "1.1"},
        {20003, ".", "3.2"},
        {20003, "_", "3_2"},
        {20003, " ", "32"},
        {20003, "-->", "3--2"},   // two characters of the separator
        {-7, ".", "-7"},
        {21234, ".", "1234.2"},   // a four-digit main number keeps its digits
        {1230012, ".", "12.123"},
    };
    for (const auto& c : cases) {
        fchar<12> t("junk");
        mvx::tpnumch(c.n, c.sep, t);
        EXPECT_EQ(t.view(), padded(c.text, 12)) << c.n;
    }
}

}  // namespace
