// Conditions, loops and switches over templates: IF with and without an
// operator, DO over lists and over the tool paths of the zone, SWITCH and
// its CASEs, and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "report/tests/genfixture.hpp"
#include "testutil/testutil.hpp"

namespace mvx::report {
namespace {

using namespace mvx::report::testing;
using namespace mvx::tpvars;

using Cond = GenFixture;

// Passed to run_in_held_zone, so every template text run through run() starts from these values.
// &X and &NOPE are left out on purpose: the tests use them as unset variables.
void fixtures() {
    SetUserVariable("N", list_of(kTypeInt, {I(5)}), kClassUser);
    // Compared with the operand "1 2" in IfTests, which holds: the blank inside the operand does
    // not count.
    SetUserVariable("TW", list_of(kTypeInt, {I(12)}), kClassUser);
    SetUserVariable("S", list_of(kTypeChar, {T("5")}), kClassUser);
    SetUserVariable("T", list_of(kTypeChar, {T("abcd")}), kClassUser);
    SetUserVariable("R", list_of(kTypeReal, {R(2.5f)}), kClassUser);
    SetUserVariable("L", list_of(kTypeInt, {I(1), I(2), I(3)}), kClassUser);
    SetUserVariable("M", list_of(kTypeChar, {T("x"), T("y")}), kClassUser);
    // Two equal values: CASE &PAIR does not match 2, while CASE &PAIR(,1), a single value, does.
    SetUserVariable("PAIR", list_of(kTypeInt, {I(2), I(2)}), kClassUser);
}

// The names list variables whose state is appended after the bracketed output, as " V=unknown:"
// for V in Loops.
std::string run(const std::string& text, const std::string& names = "") {
    return run_in_held_zone(text, names, fixtures);
}

// Whether the IF holds: "y" or "n".
std::string test(const std::string& condition) { return run("IF " + condition + "\ny\nELSE\nn\nENDIF\n"); }

TEST_F(Cond, IfTests) {
    env.set("MVXT_SET", "1");
    // Unset explicitly, since a value inherited from the caller's environment would make
    // $MVXT_NONE hold.
    env.unset("MVXT_NONE");
    struct Case {
        const char* condition;
        const char* holds;
    };
    // Without an operator, an unset variable gives "n" and no error. With one, the left side
    // decides how to compare: &N == 5.0 holds as numbers, but &S == 05 fails because "5" and "05"
    // differ as text. An index past the end takes the last value, so &L(,9) is 3, and a bare &L
    // compares as its first value, 1.
    const Case cases[] = {
        {"&X", "n"},           {"&N", "y"},         {"&WZ_TPLIST", "y"},   {"&WZ_PROJ", "n"},
        {"$MVXT_SET", "y"},    {"$MVXT_NONE", "n"}, {"&N == 5", "y"},      {"&N == 5.0", "y"},
        {"&N > 4", "y"},       {"&N <= 4", "n"},    {"&N => 5", "y"},      {"&N =< 5", "y"},
        {"&N != 5", "n"},      {"&N < 6", "y"},     {"&S == 5", "y"},      {"&S == 05", "n"},
        {"&TW == 1 2", "y"},   {"&N == \"5\"", "y"}, {"&T > \"abc\"", "y"}, {"&T < abcde", "y"},
        {"&T == abcd", "y"},   {"&R < &N", "y"},    {"&R == 2.5", "y"},    {"&R == -2.5", "n"},
        {"&L(,2) == 2", "y"},  {"&L(,9) == 3", "y"}, {"&N == &S", "y"},    {"&L == 1", "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(test(c.condition), crlf(std::string("[") + c.holds + "\n]"));
    }
}

TEST_F(Cond, ErrorsOfConditions) {
    struct Case {
        std::string text;
        int code;
        int message;
    };
    // Left unclosed: were the depth limit not hit first, the run would end with message 16 instead
    // of 8. The 49 levels below are closed, so the text after them must still come out.
    std::string fifty;
    for (int k = 0; k < 50; ++k) fifty += "IF &N\n";
    std::string fortynine;
    for (int k = 0; k < 49; ++k) fortynine += "IF &N\n";
    for (int k = 0; k < 49; ++k) fortynine += "ENDIF\n";
    const Case cases[] = {
        {"IF abc\nENDIF\n", -31, 9},
        {"IF &N ~ 3\nENDIF\n", -31, 4},
        {"IF &N 3\nENDIF\n", -31, 4},
        {"IF &N\nELSE\nELSE\nENDIF\n", -31, 17},
        {"ENDIF\n", -31, 10},
        {"IF &N\nx\n", -31, 16},
        {fifty, -42, 8},
        {"ENDDO\n", -31, 7},
        {"DO &V IN &L\nx\n", -31, 15},
        {"CASE 1\n", -31, 53},
        {"NOCASE\n", -31, 53},
        {"ENDSWITCH\n", -31, 54},
        {"DO &WZ_PROJ IN &L\nENDDO\n", -13, 48},
    };
    for (const auto& c : cases) {
        // The fifty nested IFs make 300 characters, too long for a trace.
        SCOPED_TRACE(c.text.substr(0, 30));
        const std::string console = run(c.text);
        EXPECT_TRUE(reports_error(console, c.code, c.message));
    }
    EXPECT_EQ(run(fortynine + "ok\n"), crlf("[ok\n]"));
    // A bare IF &X is merely false, but comparing the unset &X with a number is an error, and the
    // two types are printed ahead of the error block.
    const std::string mismatch = run("IF &X == 3\nENDIF\n");
    EXPECT_TRUE(mismatch.starts_with("\n\t(IF) unknown != int\n\n\tError -31 : ")) << mismatch;
}

TEST_F(Cond, Loops) {
    // DO &T takes 3 and 20003 from the 2: and 10: lines; &WZ_BALIST holds 4 and 6 from the 8:
    // lines.
    write_file("workzone.dat", "2:3\r\n8:4\r\n10:20003\r\n8:6\r\n");
    struct Case {
        const char* in;
        const char* names;
        std::string out;
    };
    // The loop variable is unset again after ENDDO, and &OUTIL_COURANT returns to 7 after the
    // tool-path loop, whereas &BATCH_COURANT keeps the last batch, 6. A loop over an unset list
    // skips to its own ENDDO, past the nested blocks, and the SWITCH left open in there raises no
    // error.
    const Case cases[] = {
        {"DO &V IN &L\n[&V]\nENDDO\n&V|&OUTIL_COURANT\n", "V", crlf("[[1]\n[2]\n[3]\n&v|1\n] V=unknown:")},
        {"SET &OUTIL_COURANT = 7\nDO &T\n&T:&OUTIL_COURANT\nENDDO\n&OUTIL_COURANT\n", "",
         crlf("[3:3\n20003:20003\n7\n]")},
        {"DO &B IN &WZ_BALIST\n&B:&BATCH_COURANT\nENDDO\n&BATCH_COURANT\n", "", crlf("[4:4\n6:6\n6\n]")},
        {"DO &A IN &L\nDO &B IN &M\n&A&B \nENDDO\nENDDO\n", "", crlf("[1x \n1y \n2x \n2y \n3x \n3y \n]")},
        {"DO &V IN &NOPE\nIF &N\nx\nELSE\nDO &W IN &L\nSWITCH &N\nCASE 5\nENDDO\nENDIF\nENDDO\nafter\n", "",
         crlf("[after\n]")},
        {"DO &V IN &L\nIF &V == 2\ntwo\nENDIF\nENDDO\n", "", crlf("[two\n]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(run(c.in, c.names), c.out);
    }
}

TEST_F(Cond, Switches) {
    struct Case {
        const char* in;
        std::string out;
    };
    // Only the first matching CASE runs, so "again" and "other" stay out. The whole of &L does not
    // match CASE 2 though it contains 2, and falls to NOCASE; an unset value skips even NOCASE. In
    // the nested case, the inner CASE 5 belongs to a skipped branch and must not be taken for the
    // outer one.
    const Case cases[] = {
        {"SWITCH &L(,2)\nCASE 1\none\nCASE 2\ntwo\nCASE 2\nagain\nNOCASE\nother\nENDSWITCH\n", crlf("[two\n]")},
        {"SWITCH &L\nCASE 2\ntwo\nNOCASE\nother\nENDSWITCH\n", crlf("[other\n]")},
        {"SWITCH &S\nCASE 5\nfive\nENDSWITCH\n", crlf("[five\n]")},
        {"SWITCH &L(,2)\nCASE &PAIR\npair\nCASE &PAIR(,1)\nfirst\nENDSWITCH\n", crlf("[first\n]")},
        {"SWITCH &NOPE\nCASE 1\none\nNOCASE\nother\nENDSWITCH\nend\n", crlf("[end\n]")},
        {"SWITCH &N\nCASE 4\nSWITCH &S\nCASE 5\ninner\nENDSWITCH\nCASE 5\nouter\nENDSWITCH\n", crlf("[outer\n]")},
        {"SWITCH &T\nCASE \"abcd\"\nquoted\nENDSWITCH\n", crlf("[quoted\n]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(run(c.in), c.out);
    }
}

}  // namespace
}  // namespace mvx::report
