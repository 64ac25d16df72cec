/*
 * Checks the text helpers at their edges: empty input, positions one past the end, occurrences
 * that are not there and the longest text accepted. Helpers that may find nothing return nullopt,
 * which is a different answer from an empty text, and the search without case also remembers its
 * last position for a later question.
 */
#include "tpvars/strfns.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace mvx::tpvars;
using std::nullopt;

TEST(StrFns, SubStringPositionsAndLimits) {
    // Both positions are included and may come in either order. A position of -1 stands for the
    // end, so (-1, 0) gives the whole text.
    EXPECT_EQ(SubString("abcdef", 1, 3), "bcd");
    EXPECT_EQ(SubString("abcdef", 3, 1), "bcd");
    EXPECT_EQ(SubString("abcdef", 2, -1), "cdef");
    EXPECT_EQ(SubString("abcdef", -1, 0), "abcdef");
    // A position equal to the length is still accepted and gives an empty text; one further gives
    // nullopt.
    EXPECT_EQ(SubString("abcdef", 6, 6), "");
    EXPECT_EQ(SubString("abcdef", 0, 7), nullopt);
    EXPECT_EQ(SubString("abcdef", -2, 1), nullopt);
    EXPECT_EQ(SubString("", 0, 0), nullopt);
    EXPECT_EQ(SubString(std::string(1024, 'x'), 1023, 1023), "x");
    EXPECT_EQ(SubString(std::string(1025, 'x'), 0, 0), nullopt);
}

TEST(StrFns, OccurrencesAndTheTextAroundThem) {
    EXPECT_EQ(FindNthChar("a.b.c", '.', 1), 1);
    EXPECT_EQ(FindNthChar("a.b.c", '.', 2), 3);
    // Occurrences count from 1, and 0 or a negative number asks for the last one.
    EXPECT_EQ(FindNthChar("a.b.c", '.', 0), 3);
    EXPECT_EQ(FindNthChar("a.b.c", '.', -4), 3);
    EXPECT_EQ(FindNthChar("a.b.c", '.', 3), -1);
    EXPECT_EQ(FindNthChar("abc", '.', 0), -1);
    EXPECT_EQ(TextUpTo("a.b.c", '.', 2), "a.b.");
    EXPECT_EQ(TextFrom("a.b.c", '.', 1), ".b.c");
    EXPECT_EQ(TextBefore("a.b.c", '.', 0), "a.b");
    EXPECT_EQ(TextAfter("a.b.c", '.', 1), "b.c");
    // Nothing before the character gives nullopt, whereas nothing after it, in the next line,
    // gives an empty text.
    EXPECT_EQ(TextBefore(".abc", '.', 1), nullopt);
    EXPECT_EQ(TextAfter("abc.", '.', 1), "");
    EXPECT_EQ(TextUpTo("abc", '.', 1), nullopt);
    EXPECT_EQ(TextFrom("abc", '.', 1), nullopt);
    EXPECT_EQ(TextAfter("abc", '.', 0), nullopt);
}

TEST(StrFns, ReplaceAllScansPastEachReplacement) {
    // The inserted text is not searched again; otherwise replacing "a" by "aa" would never end.
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("a-b-c", "-", ""), "abc");
    EXPECT_EQ(ReplaceAll("abab", "ab", "x"), "xx");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");  // ends, text unchanged
    EXPECT_EQ(ReplaceAll("", "a", "b"), "");
}

TEST(StrFns, CharactersCaseAndClasses) {
    char buf[6];
    std::memset(buf, 'z', sizeof buf);
    // The size of 5 includes the terminator, so four letters fit and the sixth byte must stay
    // untouched.
    CopyBounded(buf, "abcdefgh", 5);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(buf[5], 'z');
    CopyBounded(buf, nullptr, 5);
    EXPECT_EQ(std::string(buf, 5), std::string(5, '\0'));

    EXPECT_EQ(LastChar("abc"), 'c');
    EXPECT_EQ(LastChar(""), '\0');
    std::string s = "abc";
    EXPECT_EQ(SetLastChar(s, '/'), '/');
    EXPECT_EQ(s, "ab/");
    std::string e;
    EXPECT_EQ(SetLastChar(e, 'x'), '\0');
    EXPECT_EQ(e, "");

    std::string u = "mIx3d-é";
    // Only the ASCII letters change; the bytes of the accented letter pass through.
    EXPECT_EQ(UpperCase(u), "MIX3D-é");
    EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
    EXPECT_GT(CompareNoCase("_", "a"), 0);  // compared as 'A', which lies below '_'

    EXPECT_EQ(FindNoCase("Hello World", "WORLD"), 6u);
    EXPECT_EQ(LastFindNoCase(), 6u);
    EXPECT_EQ(FindNoCase("Hello", "xyz"), std::string_view::npos);
    // A failed search also replaces the remembered position.
    EXPECT_EQ(LastFindNoCase(), std::string_view::npos);
    EXPECT_EQ(FindNoCase("Hi", "high"), std::string_view::npos);

    EXPECT_EQ(ValueAfterSeparator("key = \t value"), "value");
    // An equals sign is preferred to a colon, even one that comes earlier.
    EXPECT_EQ(ValueAfterSeparator("a:b=c"), "c");
    EXPECT_EQ(ValueAfterSeparator("label: x"), "x");
    EXPECT_EQ(ValueAfterSeparator("k="), "");
    EXPECT_EQ(ValueAfterSeparator("none"), nullopt);

    EXPECT_EQ(IsAllDigits("0123"), 1);
    EXPECT_EQ(IsAllDigits(""), 1);
    EXPECT_EQ(IsAllDigits("12a"), 0);
    EXPECT_EQ(IsAllDigits("-1"), 0);
    EXPECT_EQ(IsAllHex("09afAF"), 1);
    EXPECT_EQ(IsAllHex(""), 1);
    EXPECT_EQ(IsAllHex("0g"), 0);
}
