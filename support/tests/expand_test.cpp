/*
 * Checks how `$name` and `?name` references in a text are replaced by environment values, by
 * comparing the resulting text, the status and the messages logged on the way. Most tests go
 * through run(), which builds a blank-padded buffer, calls the file-name or the plain form and
 * hands back the trimmed result. The fixture sets the same variables before each of its tests, so
 * a test may redefine one for itself. Messages pile up in a shared capture across calls, so a test
 * reads the newest entry or empties the capture first.
 */
#include "support/expand.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "envfixture.hpp"
#include "support/status.hpp"

namespace mvx {
namespace {

using testing::captured;
using testing::EnvFixture;

struct Result {
    std::string text;  // the buffer, trailing blanks cut
    int32_t status;
};

// Runs the blank-padded buffer form on a buffer of `len` characters.
Result run(const std::string& text, int32_t len, bool file_name) {
    std::string buffer(static_cast<size_t>(len), ' ');
    // Both the replaced range and the inserted text are cut to the same length, so the buffer
    // keeps exactly `len` characters even when `text` is longer.
    buffer.replace(0, std::min(text.size(), buffer.size()), text.substr(0, buffer.size()));
    // Preset so that a form which leaves its status unwritten returns 99 instead of an
    // indeterminate value.
    int32_t status = 99;
    if (file_name)
        expfic(buffer.data(), status, len);
    else
        expchaine(buffer.data(), status, len);
    EXPECT_EQ(buffer.size(), static_cast<size_t>(len));
    // Only ' ' is cut, so a trailing \xA0 survives for CurvetrackVariant to see. Blanks that end
    // the result itself cannot be told from padding.
    size_t n = buffer.find_last_not_of(' ');
    return {n == std::string::npos ? std::string() : buffer.substr(0, n + 1), status};
}

class Expansion : public EnvFixture {
protected:
    void SetUp() override {
        EnvFixture::SetUp();
        // B and D test chained values, E leads to an undefined name, and SELF and the LOOP pair
        // never end. XPATH and YPATH are what `?X` and `?Y` look up. LONG, LONG2 and L hold 8, 7
        // and 5 characters for the tests of room. NOPE and NOPEPATH are removed in case the
        // calling environment defines them.
        env.set("A", "/w")
            .set("B", "$A")
            .set("C", "x")
            .set("D", "$(C)y")
            .set("E", "$NOPE")
            .set("SELF", "$SELF")
            .set("LOOP1", "$LOOP2")
            .set("LOOP2", "a$LOOP1")
            .set("C:-d", "colon")
            .set("BS", "p\\q")
            .set("XPATH", "/p1;/p2")
            .set("YPATH", "$A/y")
            .set("LONG", "abcdefgh")
            .set("LONG2", "abcdefg")
            .set("L", "abcde")
            .unset("NOPE")
            .unset("NOPEPATH");
    }
};

struct Case {
    const char* text;
    int32_t len;
    bool file_name;
    // With kSyntax and kOverflow this equals the input, since a failed expansion leaves the buffer
    // as it was; with kUndefined it is the finished text with the substitute in it.
    const char* expected;
    int32_t status;
};

TEST_F(Expansion, TableOfCases) {
    // Room is counted on the result, not on the input: "$$$$" fills its 4 characters yet shrinks
    // to "$$", while "$LONG2$$" in 8 needs 7 + 1 = 8 characters and only 7 are allowed. A '$' made
    // from "$$" is not read again, so "$$B" ends as "$B". In "?X$C" the missing name is "X$C", and
    // its substitute "Undefined_X$C" then becomes "Undefined_Xx".
    const Case cases[] = {
        // reference forms
        {"$A/x", 64, true, "/w/x", kOk},
        {"$A.dat", 64, true, "/w.dat", kOk},
        {"$(A)b", 64, true, "/wb", kOk},
        {"${A}b", 64, true, "/wb", kOk},
        {"$C:-d", 64, false, "colon", kOk},
        {"$C,$C;$C $C", 64, false, "x,x;x x", kOk},
        {"?X/f", 64, true, "/p1;/p2/f", kOk},
        {"?(X)z", 64, false, "/p1;/p2z", kOk},
        {"?{X}", 64, false, "/p1;/p2", kOk},
        // '$' belongs to a bare '?' name; the substitute is expanded in turn
        {"?X$C", 64, false, "Undefined_Xx", kUndefined},
        // the characters themselves
        {"cost $$5", 64, false, "cost $5", kOk},
        {"??x", 64, false, "?x", kOk},
        {"$$(A)", 64, false, "$(A)", kOk},
        // replaced text expanded again
        {"$B", 64, true, "/w", kOk},
        {"$D", 64, false, "xy", kOk},
        {"?Y/z", 64, true, "/w/y/z", kOk},
        // undefined names go on with a substitute
        {"$NOPE/f", 64, true, "Undefined_NOPE/f", kUndefined},
        {"?NOPE/f", 64, true, "Undefined_NOPE/f", kUndefined},
        {"$E.x", 64, false, "Undefined_NOPE.x", kUndefined},
        {"a$", 64, false, "aUndefined_", kUndefined},
        // syntax: the buffer keeps its text
        {"$(A", 64, true, "$(A", kSyntax},
        {"x${A", 64, true, "x${A", kSyntax},
        {"?(X", 64, true, "?(X", kSyntax},
        // a definition that refers to itself stops
        {"$SELF", 64, false, "$SELF", kSyntax},
        {"$LOOP1", 200, false, "$LOOP1", kSyntax},
        // separators fold into '/', "." between two separators goes
        {"a//b\\\\c", 64, true, "a/b/c", kOk},
        {"a/./b", 64, true, "a/b", kOk},
        {"a/././/b", 64, true, "a/b", kOk},
        {"./a", 64, true, "./a", kOk},
        {".\\", 64, true, "./", kOk},
        {"a/.", 64, true, "a/.", kOk},
        {"a/../b", 64, true, "a/../b", kOk},
        {"a/.b", 64, true, "a/.b", kOk},
        {"//server/share", 64, true, "/server/share", kOk},
        {"$BS/r", 64, true, "p/q/r", kOk},
        {"$BS/r", 64, false, "p\\q/r", kOk},  // no folding without the file-name form
        {"c:/w", 64, true, "c:/w", kOk},
        // room: the result takes at most len - 1 characters
        {"abc", 4, false, "abc", kOk},
        {"abcd", 4, false, "abcd", kOverflow},
        {"$A", 3, false, "/w", kOk},
        {"$A", 2, false, "$A", kOverflow},
        {"x$A", 3, false, "x$A", kOverflow},
        {"$$$$", 4, false, "$$", kOk},
        {"$LONG2$$", 8, false, "$LONG2$$", kOverflow},
        {"$LONG2", 8, false, "abcdefg", kOk},
        {"$B", 3, false, "/w", kOk},
        {"$$B", 3, false, "$B", kOk},
        {"$NOPE", 15, false, "Undefined_NOPE", kUndefined},
        {"$NOPE", 14, false, "$NOPE", kOverflow},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, as the rows share the same two checks; EXPECT lets
        // the remaining rows run after a mismatch.
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.len));
        Result r = run(c.text, c.len, c.file_name);
        EXPECT_EQ(r.text, c.expected);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST_F(Expansion, UndefinedNamesAreReportedAndTakeMvxnull) {
    Result r = run("$NOPE/f", 64, true);
    EXPECT_EQ(r.text, "Undefined_NOPE/f");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Undefined variable : '$NOPE'");

    // The '$' in this value marks where the missing name goes: "/null/$" with NOPE gives
    // "/null/NOPE", and the rest of the text follows. The status still reports the name as
    // undefined.
    env.set("MVXNULL", "/null/$");
    r = run("$NOPE/f", 64, true);
    EXPECT_EQ(r.text, "/null/NOPE/f");
    EXPECT_EQ(r.status, kUndefined);
    r = run("?NOPE/f", 64, true);
    EXPECT_EQ(r.text, "/null/NOPE/f");
    EXPECT_EQ(errors().back(), "Undefined path : '?NOPE'");

    env.set("MVXNULL", "nothing");  // no '$': the value as it is
    r = run("$NOPE/f", 64, true);
    EXPECT_EQ(r.text, "nothing/f");
    EXPECT_EQ(r.status, kUndefined);
}

TEST_F(Expansion, MessagesOfFailures) {
    run("$(A", 64, false);
    EXPECT_EQ(traces().back(), " expchaine($(A) : syntax error !");

    // 92 characters, which the message repeats in full before its dots; the short "$(A" above gets
    // no dots.
    std::string long_text = "$(" + std::string(90, 'a');
    run(long_text, 128, false);
    EXPECT_EQ(traces().back(), " expchaine(" + long_text + "...) : syntax error !");

    run("x$A", 3, false);
    EXPECT_EQ(traces().back(), " expchaine(x$A) : buffer is too small !");

    // Emptied so that the count of one below covers this run alone.
    captured() = {};
    run("$LONG2$$", 8, false);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], " expchaine($LONG2$$...) : buffer too small !");
    run("$(L)??", 6, false);
    EXPECT_EQ(errors().back(), " expchaine($(L)?\?) : buffer too small !");
    run("a?X", 4, false);
    EXPECT_EQ(errors().back(), " expchaine(a?X) : buffer too small !");

    captured() = {};
    run("$SELF", 64, false);
    // However deep the references nest before the expansion stops, a single error is logged.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], " expchaine($SELF) : too many nested references !");
}

TEST_F(Expansion, FoundValuesAreTracedWithTheirOrigin) {
    run("$C", 64, false);
    ASSERT_FALSE(traces().empty());
    EXPECT_EQ(traces().front(), "  - C = 'x' from environment");
    // Without this, front() would still be the trace of `$C`. The next message gives the short
    // name X but also the variable that really supplied the value, XPATH.
    captured() = {};
    run("?X", 64, false);
    EXPECT_EQ(traces().front(), "  - X = '/p1;/p2' from environment 'XPATH'");
}

TEST_F(Expansion, StringFormsCutAndTerminate) {
    char buf[32];
    std::strcpy(buf, "$A/x/");
    EXPECT_EQ(expfic_str(buf, sizeof buf), kOk);
    EXPECT_STREQ(buf, "/w/x/");
    std::strcpy(buf, "cost $$5  ");
    EXPECT_EQ(expchaine_str(buf, sizeof buf), kOk);
    EXPECT_STREQ(buf, "cost $5");
    // Trailing blanks are cut even when the expansion fails, while the reference itself stays.
    std::strcpy(buf, "$(A  ");
    EXPECT_EQ(expchaine_str(buf, sizeof buf), kSyntax);
    EXPECT_STREQ(buf, "$(A");

    // expfic_str wants a spare byte beyond the text and its terminator.
    char small[6];
    // 5 characters and the terminator fill all 6 bytes, hence kTooLong; "abcd" leaves the one
    // spare byte.
    std::strcpy(small, "abcde");
    EXPECT_EQ(expfic_str(small, 6), kTooLong);
    std::strcpy(small, "abcd");
    EXPECT_EQ(expfic_str(small, 6), kOk);
    EXPECT_STREQ(small, "abcd");
    char seven[7];
    // "$LONG" with its terminator takes 6 of 7 bytes and passes the length check, so the failure
    // comes from the 8-character value.
    std::strcpy(seven, "$LONG");
    EXPECT_EQ(expfic_str(seven, 7), kOverflow);
    EXPECT_STREQ(seven, "$LONG");
}

TEST_F(Expansion, NumericalFormsCopyThenExpand) {
    fchar<8> dst;
    int32_t st = 1;
    wexpfic(ctext("$A//x"), dst, st);
    EXPECT_EQ(st, kOk);
    EXPECT_EQ(std::string(dst.view()), "/w/x    ");

    // Trailing blanks take no room: this source is as long as the destination, yet its 5
    // characters expand without overflow. The double separator stays because this is not the
    // file-name form.
    wexpchaine(ctext("$A//x   "), dst, st);
    EXPECT_EQ(st, kOk);
    EXPECT_EQ(std::string(dst.view()), "/w//x   ");

    // A source longer than the destination leaves it untouched.
    fchar<4> four("keep");
    wexpfic(ctext("abcde"), four, st);
    EXPECT_EQ(st, kOverflow);
    EXPECT_EQ(std::string(four.view()), "keep");

    // Exactly full: the copy stands but the expansion has no room.
    wexpfic(ctext("wxyz"), four, st);
    // The status matches the case of a source that is too long, so only the destination's content
    // tells the two apart.
    EXPECT_EQ(st, kOverflow);
    EXPECT_EQ(std::string(four.view()), "wxyz");
    wexpfic(ctext("xyz"), four, st);
    EXPECT_EQ(st, kOk);
    EXPECT_EQ(std::string(four.view()), "xyz ");

    wexpfic(ctext("$NOPE"), dst, st);
    EXPECT_EQ(st, kOverflow);  // the substitute needs 14 characters
    fchar<16> wide;
    wexpfic(ctext("$NOPE"), wide, st);
    EXPECT_EQ(st, kUndefined);
    EXPECT_EQ(wide.str(), "Undefined_NOPE");
}

TEST_F(Expansion, CurvetrackVariant) {
    // The profile is global and affects the calls that follow, until reset_profile() below.
    set_program_profile(Program::curvetrack);
    // Characters 128 to 255 are blanks at the end of the text.
    Result r = run("$C\xA0\xFF", 8, false);
    EXPECT_EQ(r.text, "x");
    EXPECT_EQ(r.status, kOk);
    run("$LONG2$$", 8, false);
    // The same call under the default profile, in MessagesOfFailures, ends its text with "...".
    EXPECT_EQ(errors().back(), " expchaine($LONG2$$) : buffer too small !");

    reset_profile();
    // The parentheses end the name before \xA0, which the default profile keeps as ordinary text.
    r = run("$(C)\xA0", 8, false);
    EXPECT_EQ(r.text, "x\xA0");
}

TEST(FileNameNormalisation, FoldsSeparatorsAndDropsDotComponents) {
    // A mixed run of separators becomes a single '/'. A "." is dropped only with a separator on
    // both sides, so the leading one in "./" and the final one in "/." stay.
    EXPECT_EQ(normalise_file_name("a\\/\\b"), "a/b");
    EXPECT_EQ(normalise_file_name("a/./.\\b/./"), "a/b/");
    EXPECT_EQ(normalise_file_name("./"), "./");
    EXPECT_EQ(normalise_file_name("/."), "/.");
    EXPECT_EQ(normalise_file_name(""), "");
}

}  // namespace
}  // namespace mvx
