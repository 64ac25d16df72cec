// The commands of templates: variable and text commands, INCLUDE, FILE and
// EXECUTE, and the calculator behind SETOPER.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/decimal.hpp"
#include "platform/os.hpp"
#include "report/gencalc.hpp"
#include "report/generror.hpp"
#include "report/geninfo.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "report/tests/genfixture.hpp"
#include "testutil/testutil.hpp"

namespace mvx::report {
namespace {

using namespace mvx::report::testing;
using namespace mvx::tpvars;

using Cmds = GenFixture;

// Handed to run_in_held_zone as a callback by run_commands, so a case that changes one of these
// variables does not disturb the next: MERGE &L = &M leaves L with 1,2,3, yet COUNT &K = &L two
// rows later still finds two values.
void fixtures() {
    SetUserVariable("L", list_of(kTypeInt, {I(1), I(2)}), kClassUser);
    SetUserVariable("M", list_of(kTypeChar, {T("3")}), kClassUser);
    // Cut at ',' and ';' this gives three words, a, b and c; the empty place between the two
    // semicolons makes no word of its own.
    SetUserVariable("S", list_of(kTypeChar, {T("a,b;;c")}), kClassUser);
    // One value that is empty, which is not the same as no value: STRTAB turns it into a single
    // empty word and reports no error.
    SetUserVariable("E", list_of(kTypeChar, {T("")}), kClassUser);
    // A coordinate list has no place in an integer or text list, so MERGE &L = &C must fail with
    // -33 instead of converting.
    SetUserVariable("C", list_of(kTypeCoord, {ValueElement{}}), kClassUser);
}

// The returned text is the result in brackets, then type and values of the variables in `names`,
// in that order: "B C" gives "[] B=char:'x5', C=char:'x&A',". A variable that does not exist shows
// as "unknown:". Error messages arrive in the same string, so an exact comparison also proves that
// none was printed.
std::string run_commands(const std::string& text, const std::string& names) {
    return run_in_held_zone(text, names, fixtures);
}

TEST_F(Cmds, VariableCommands) {
    // STRTIME must yield exactly these six numbers, so the clock is fixed before the first row
    // runs.
    mvx::testing::FixedLocalTime at(2024, 3, 4, 9, 5, 3);
    // Two blanks on purpose: STRTAB must give 'x','y' without an empty word between them.
    env.set("MVXT_WORDS", "x  y");
    env.unset("MVXT_NOPE");
    struct Case {
        const char* in;
        const char* names;
        const char* out;
    };
    // The spelling of a value decides its type: 12 is int, -1.5 real, while "12" in quotes and
    // 1.5.5 are char. SETOPER always gives a real in these rows, even for a plain 5. A packed
    // number holds the part after the point times 10000 plus the part before it: 3.2 is stored as
    // 2*10000+3 = 20003, and STRTPNUM turns 20003 back into '3.2' and 100010 into '10.10'. From a
    // real or a quoted decimal it drops trailing zeros but keeps the point, so 2.0 becomes '2.'.
    const Case cases[] = {
        {"SET &A = 12", "A", "[] A=int:12,"},
        {"SET &A = -1.5", "A", "[] A=real:-1.50,"},
        {"SET &A = 1 2", "A", "[] A=int:1,"},
        {"SET A=\"12\"", "A", "[] A=char:'12',"},
        {"SET &A = abc def", "A", "[] A=char:'abc def',"},
        {"SET &A = \"abc\" def", "A", "[] A=char:'abc def',"},
        {"SET &F = /10.3\"/", "F", "[] F=char:'/10.3\"/',"},
        {"SET &Q = \"", "Q", "[] Q=char:'\"',"},
        {"SET &A = 1.5.5", "A", "[] A=char:'1.5.5',"},
        {"SET &A", "A", "[] A=char:'',"},
        {"SET &A = 5\nSETEVAL &B = x&A\nSET &C = x&A\n", "B C", "[] B=char:'x5', C=char:'x&A',"},
        {"SETOPER &R = 2*(3+4)", "R", "[] R=real:14.00,"},
        {"SETOPER &R = 5", "R", "[] R=real:5.00,"},
        {"SETOPER &R = -5", "R", "[] R=real:-5.00,"},
        {"SET &A = 4\nSETOPER &R = \"&A /8\" rest", "R", "[] R=real:0.50,"},
        {"SET &A = 1\nUNSET &A\n", "A", "[] A=unknown:"},
        {"MERGE &L = &M", "L", "[] L=int:1,2,3,"},
        {"MERGE &N = &L", "N", "[] N=int:1,2,"},
        {"COUNT &N = &NOPE\nCOUNT &K = &L\n", "N K", "[] N=int:0, K=int:2,"},
        {"STRTAB [,;] &W = &S", "W", "[] W=char:'a','b','c',"},
        {"STRTAB &W = &E", "W", "[] W=char:'',"},
        {"STRTAB &W = $MVXT_WORDS", "W", "[] W=char:'x','y',"},
        {"STRTAB &W = &L", "W", "[] W=char:'1','2',"},
        {"STRTAB [\\t] &W = &L/[\t]/", "W", "[] W=char:'1','2',"},
        {"STRTIME &T", "T", "[] T=int:2024,3,4,9,5,3,"},
        {"SET &N = 20003\nSTRTPNUM &T = &N\n", "T", "[] T=char:'3.2',"},
        {"STRTPNUM &T = 100010", "T", "[] T=char:'10.10',"},
        {"STRTPNUM &T = 3.10", "T", "[] T=char:'3.1',"},
        {"STRTPNUM &T = 2.0", "T", "[] T=char:'2.',"},
        {"STRTPNUM &T = \"3.30\"", "T", "[] T=char:'3.3',"},
        {"STRTPNUM &T = \"7\"", "T", "[] T=char:'7',"},
        {"SET &OUTIL_COURANT = 3.2\n&OUTIL_COURANT", "", "[20003]"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message; without it all rows would fail at the same place
        // with nothing to tell them apart.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(run_commands(c.in, c.names), c.out);
    }
}

TEST_F(Cmds, ErrorsOfVariableCommands) {
    env.unset("MVXT_NOPE");
    struct Case {
        const char* in;
        int code;
        int message;
    };
    // Near neighbours get different errors, so the rows pin both numbers: MERGE from an unknown
    // variable is -31 with message 51, from a list of another kind -33 with message 50.
    // OUTIL_COURANT may be set, as the table of the test above does, but not unset.
    const Case cases[] = {
        {"SETOPER &R = 2+", -31, 19},  {"SETOPER &R = (1", -31, 19}, {"UNSET &NOPE", -31, 46},
        {"UNSET &OUTIL_COURANT", -13, 47}, {"MERGE &L = &NOPE", -31, 51}, {"MERGE &L = &C", -33, 50},
        {"COUNT &N", -31, 24},          {"STRTAB &W", -31, 24},       {"STRTAB &W = &NOPE", -33, 25},
        {"STRTPNUM &T", -31, 75},       {"SET &WZ_PROJ = 1", -13, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string console = run_commands(c.in, "");
        EXPECT_TRUE(reports_error(console, c.code, c.message));
    }
    // Kept out of the table because the message must also show the name of the missing environment
    // entry on a line of its own; the unset at the top of the test makes sure that the entry is
    // missing.
    const std::string console = run_commands("STRTAB &W = $MVXT_NOPE", "");
    EXPECT_TRUE(console.starts_with("\n\tError -43 : ")) << console;
    EXPECT_NE(console.find("\n\t$MVXT_NOPE\n"), std::string::npos) << console;
}

// SET $NAME loads the environment table when the program has not yet.
TEST_F(Cmds, SetOfAnEnvironmentEntry) {
    // Has to precede the run, since the table that SET loads is the config/environ.cfg written
    // below this directory.
    env.set("MVXHOME", ".");
    plat::make_directory("config");
    // MVXT_DIR is left out of the table, so the SET below adds an entry that the file does not
    // define.
    write_file("config/environ.cfg", "[var]\nMVXT_OTHER = 1\n");
    env.unset("MVXT_DIR");
    // The value keeps its inner blank and is read back by the next line of the template.
    // "unknown:" for the same name shows that SET $NAME writes the environment and creates no user
    // variable.
    EXPECT_EQ(run_commands("SET $MVXT_DIR = /tmp/x y\n[$MVXT_DIR]", "MVXT_DIR"),
              "[[/tmp/x y]] MVXT_DIR=unknown:");
}

TEST_F(Cmds, Calculator) {
    struct Case {
        const char* text;
        double value;
        // An offset into `text`: "1/0+5" stops at 3, just behind the zero divisor, and "(1+2" at
        // 4, the end of the text where the ')' is due.
        int stop;  // where it stopped, -1 without error
    };
    // Two operands side by side are added, after the products: "3 4" is 7 and "2*3 4" is 6+4 = 10.
    // A sign '-' may be repeated, but a leading '+' is an error at 0. A ')' without its '(' or an
    // '=' after a complete value ends the reading without an error, so "2=3" is 2.
    const Case cases[] = {
        {"2+3*4", 14, -1},    {"(2+3)*4", 20, -1},  {"8/2/2", 2, -1},   {"2-3-4", -5, -1},  {"--2", 2, -1},
        {"2*-3", -6, -1},     {"+2", 0, 0},         {"1/0+5", 0, 3},    {"1/0", 0, 3},      {"(1+2", 0, 4},
        {"2 )", 2, -1},       {")", 0, 0},          {"3 4", 7, -1},     {"2*3 4", 10, -1},  {"1.2.3", 1.5, -1},
        {"2a", 0, 1},         {"", 0, -1},          {"  ", 0, -1},      {".", 0, -1},       {"2+", 0, 2},
        {"2=3", 2, -1},       {" ( 1 + 2 ) * 3", 9, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value that no row expects, so that the empty and the blank text must really
        // store 0 and not just leave the variable alone.
        double v = -1;
        const char* stop = calc_evaluate(c.text, v);
        // The value is compared only in rows without an error; the 0 in the other rows is a
        // filler.
        if (c.stop < 0) {
            EXPECT_EQ(stop, nullptr);
            EXPECT_NEAR(v, c.value, 1e-6);
        } else {
            // ASSERT and not EXPECT: the test must stop here on null, because the next line
            // subtracts pointers. That subtraction also needs the result to point into the text
            // that was passed in.
            ASSERT_NE(stop, nullptr);
            EXPECT_EQ(stop - c.text, c.stop);
        }
    }
    double v = 0;
    calc_evaluate("0.5", v);
    // Decimals are built from the float 0.1f, which is slightly more than 0.1, so "0.5" comes out
    // a little above 0.5. The comparison is exact on purpose: a change to plain double arithmetic
    // would alter results and fails here, while the tolerance of the table would hide it.
    EXPECT_EQ(v, 5 * static_cast<double>(0.1f));
    EXPECT_NE(v, 0.5);
    calc_evaluate("0.25", v);
    // The weight of the second decimal is itself divided in float, 0.1f / 10.0f, so 0.25 is 2 and
    // 5 times two rounded weights.
    EXPECT_EQ(v, 2 * static_cast<double>(0.1f) + 5 * static_cast<double>(0.1f / 10.0f));
}

TEST_F(Cmds, Include) {
    // Ends in a slash although the template adds two more, so the name to open is ".///inc.txt"
    // and repeated slashes must do no harm.
    env.set("MVXT_DIR", "./");
    write_file("inc.txt", "in 1\nSET &X = 5\nin &X\n");
    write_file("cmds.txt", "SET &Y = 7\n");
    write_file("outer.txt", "o1\nINCLUDE = inc.txt\no2\n");
    write_file("self.txt", "s\nINCLUDE = self.txt\n");
    // Turns comments off inside the included file only: its own "# kept" is printed, "d # cut" in
    // the including text is cut again, and CMT_USE reads 1 afterwards.
    write_file("cmt.txt", "SET &CMT_USE = 0\nc # kept\n");
    struct Case {
        const char* in;
        const char* names;
        std::string out;
    };
    // The INCLUDE line leaves no line of its own in the result, and what an included file sets
    // stays known after it: &Y prints 7 from cmds.txt.
    const Case cases[] = {
        {"a\nINCLUDE = \"$MVXT_DIR//inc.txt\"\nb\n", "X", crlf("[a\nin 1\nin 5\nb\n] X=int:5,")},
        {"SET &F = ./\nINCLUDE = &F//inc.txt\n", "", crlf("[in 1\nin 5\n]")},
        {"INCLUDE = cmds.txt\n&Y\n", "", crlf("[7\n]")},
        {"x\nINCLUDE = outer.txt\ny\n", "", crlf("[x\no1\nin 1\nin 5\no2\ny\n]")},
        {"INCLUDE = cmt.txt\nd # cut\n", "CMT_USE", crlf("[c # kept\nd \n] CMT_USE=int:1,")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(run_commands(c.in, c.names), c.out);
    }
    // A file that includes itself must end in error -42 and not run on without end.
    const std::string console = run_commands("INCLUDE = self.txt\n", "");
    EXPECT_TRUE(console.starts_with("\n\tError -42 : ")) << console;
    EXPECT_NE(console.find(geninfo_message(29)), std::string::npos);
    EXPECT_NE(run_commands("INCLUDE inc.txt\n", "").find(geninfo_message(27)), std::string::npos);
    EXPECT_NE(run_commands("INCLUDE = nope.txt\n", "").find("\n\tnope.txt\n"), std::string::npos);
}

TEST_F(Cmds, FileOutput) {
    write_file("old.txt", "old\n");
    // A second FILE ends the first output and starts its own without an ENDFILE between them;
    // "three", after ENDFILE, lands in neither file.
    run_commands("FILE = out1.txt\none\nFILE = out2.txt\ntwo\nENDFILE\nthree\n", "");
    EXPECT_EQ(read_file("out1.txt"), "one\r\n");
    EXPECT_EQ(read_file("out2.txt"), "two\r\n");
    // An evaluated name is used whole.
    plat::make_directory(std::string(150, 'd'));
    // 150 + 1 + 150 + 4 = 305 characters in all, while each single name stays below the 255 bytes
    // that common file systems allow, so only the handling of the whole path is put to the test.
    const std::string long_name = std::string(150, 'd') + "/" + std::string(150, 'n') + ".txt";
    // There is no ENDFILE here: the end of a run without errors must also finish the file and put
    // it in place.
    run_commands("SET &N = " + long_name + "\nFILE = &N\nlong\n", "");
    EXPECT_EQ(read_file(long_name), "long\r\n");
    // An error while it is open: the old file stays, no fresh one is left.
    const std::string console = run_commands("FILE = old.txt\nnew\nENDIF\n", "");
    EXPECT_NE(console.find(geninfo_message(10)), std::string::npos);
    EXPECT_EQ(read_file("old.txt"), "old\n");
    EXPECT_NE(run_commands("ENDFILE\n", "").find(geninfo_message(20)), std::string::npos);
    EXPECT_NE(run_commands("FILE out.txt\n", "").find(geninfo_message(26)), std::string::npos);
    EXPECT_NE(run_commands("FILE = nodir/out.txt\n", "").find("\n\tnodir/out.txt\n"), std::string::npos);
    // Fresh files carry ".tmp." in their names, so this covers the good runs as well as the failed
    // ones above.
    for (const auto& n : list_names(".")) EXPECT_EQ(n.find(".tmp."), std::string::npos) << n;
}

TEST_F(Cmds, FailedWriteOfTheFileOutput) {
    write_file("old.txt", "old\n");
    auto child = run_silently([] {
        // Set inside the callback, before the run, so that the text is written first and the step
        // that fails is putting the fresh file over old.txt. The old content must survive this.
        plat::inject_file_fault(plat::FileOp::Rename, 1, 28);
        geninfo_text("FILE = old.txt\nnew\nENDFILE\n", ".", nullptr);
    });
    EXPECT_TRUE(child.out.starts_with("\n\tError -26 : ")) << child.out;
    EXPECT_NE(child.out.find("\n\told.txt\n"), std::string::npos) << child.out;
    EXPECT_EQ(read_file("old.txt"), "old\n");
}

TEST_F(Cmds, Execute) {
    write_file("v.txt", "; touch x\n$(touch y)\n`touch w`\n\"; touch v\"\n' ; touch u '\n");
    // Without a variable in front of the command its exit status goes to RET_CODE; the next row
    // names RC to take it instead.
    EXPECT_EQ(run_commands("EXECUTE exit 3", "RET_CODE"), "[] RET_CODE=int:3,");
    EXPECT_EQ(run_commands("EXECUTE &RC = echo hi > hi.txt", "RC"), "[] RC=int:0,");
    EXPECT_EQ(read_file("hi.txt"), "hi\n");
    // What a command prints does not become part of the result: the brackets stay empty.
    EXPECT_EQ(run_commands("EXECUTE echo quiet", "RET_CODE"), "[] RET_CODE=int:0,");
    // Values are one argument each, wherever they stand.
    const std::string values =
        "SET &EXPAND_LEVEL = 0\nSET &A = ; touch x\nSET &B = $(touch y)\nSET &Q = it's\n"
        "EXECUTE printf '%s|' &A \"&B\" '&Q' &Q 2>&1 > args.txt && true\n";
    EXPECT_EQ(run_commands(values, "RET_CODE"), "[] RET_CODE=int:0,");
    // printf repeats its format for each argument, so the four bars count four arguments, one per
    // reference, blanks included. The redirections and the && are the template's own text and keep
    // their meaning for the shell.
    EXPECT_EQ(read_file("args.txt"), "; touch x|$(touch y)|it's|it's|");
    EXPECT_FALSE(file_exists("x"));
    EXPECT_FALSE(file_exists("y"));
    // Escapes stay the template's own text.
    EXPECT_EQ(run_commands("SET &A = 1\nEXECUTE echo \"\\&A\" &A \\$HOME > esc.txt\n", ""), "[]");
    // "\&A" reaches the shell as a plain &A, and "\$HOME" as $HOME for the shell itself to expand.
    // Without a HOME the shell puts nothing there, which the empty fallback matches.
    EXPECT_EQ(read_file("esc.txt"), "&A 1 " + plat::env_get("HOME").value_or("") + "\n");
}

// Values that would run "touch pwned" if any of them reached the shell as
// syntax, put into every kind of place a command can give them: outside
// quotes, in double or single quotes, and in command substitutions (with
// backquotes or "$(...)", nested, inside double quotes or not). Each value
// must come out as one word, whole, and the marker file never appear.
TEST_F(Cmds, ExecuteQuotesValuesForWhereTheyLandInTheShell) {
    // Each value breaks out by another piece of shell syntax: separators, both substitutions, both
    // quotes, a line feed, a redirection. The one that ends in a backslash could also swallow a
    // closing quote that follows it.
    const std::vector<std::string> hostile = {
        "a;touch pwned",
        "a`touch pwned`b",
        "a$(touch pwned)b",
        "a'; touch pwned; 'b",
        "a\"; touch pwned; \"b",
        "a\\`touch pwned\\`b\\",
        "a\ntouch pwned\nb",
        "a | touch pwned",
        "a & touch pwned",
        "a > pwned",
    };
    // '@' stands for the reference; what the command writes to its file is
    // prefix + value + suffix.
    struct Context {
        // Besides '@', each command holds one '#', which is replaced by the name of the file to
        // write.
        const char* command;
        const char* prefix;
        const char* suffix;
    };
    // Rows that begin with ':' write their file from inside the substitution, and the no-op
    // discards what is left of it. "\$(" is the template's way to hand "$(" to the shell, and
    // backquotes within backquotes need a backslash, so each row needs its escapes exactly as they
    // stand.
    const Context contexts[] = {
        {"printf '%s' @ > #", "", ""},
        {"printf '%s' \"@\" > #", "", ""},
        {"printf '%s' '@' > #", "", ""},
        {"printf '%s' \\\"@\\\" > #", "\"", "\""},
        {"printf '%s' \"a'\"@\"'b\" > #", "a'", "'b"},
        {"printf '%s' \"`printf '%s' @`\" > #", "", ""},
        {"printf '%s' \"\\$(printf '%s' @)\" > #", "", ""},
        {": `printf '%s' @ > #`", "", ""},
        {": `printf '%s' \"@\" > #`", "", ""},
        {": `printf '%s' '@' > #`", "", ""},
        {": \"`printf '%s' @ > #`\"", "", ""},
        {": \"`printf '%s' \\\"@\\\" > #`\"", "", ""},
        {": \"`printf '%s' '@' > #`\"", "", ""},
        {": \\$(printf '%s' @ > #)", "", ""},
        {": \"\\$(printf '%s' \"@\" > #)\"", "", ""},
        {": \"\\$(printf '%s' '(@)' > #)\"", "(", ")"},
        {": \"\\$(: `printf '%s' @ > #`)\"", "", ""},
        {": `: \\$(printf '%s' @ > #)`", "", ""},
        {": `: \\`printf '%s' @ > #\\``", "", ""},
        {": `: \\`printf '%s' \"@\" > #\\``", "", ""},
        {": \"`: \\`printf '%s' '@' > #\\``\"", "", ""},
        // The ')' of a case pattern closes no substitution.
        {"printf '%s' \"\\$(case x in x) printf '%s' @;; esac)\" > #", "", ""},
        {"printf '%s' \"\\$(case x in (x) printf '%s' @;; esac)\" > #", "", ""},
        {"printf '%s' \"\\$(case x in x) ;; esac)\"'@' > #", "", ""},
    };
    // Takes the place of fixtures() as the callback: the same value is stored as the variable V0,
    // V1 and so on and as the environment entry MVXT_V0, MVXT_V1 and so on.
    auto setup = [&] {
        SetUserVariable("E", list_of(kTypeChar, {T("")}), kClassUser);
        for (size_t k = 0; k < hostile.size(); ++k) {
            SetUserVariable("V" + std::to_string(k), list_of(kTypeChar, {T(hostile[k])}), kClassUser);
            plat::env_set("MVXT_V" + std::to_string(k), hostile[k]);
        }
    };
    for (const Context& c : contexts) {
        SCOPED_TRACE(c.command);
        // Each value through a variable and through the environment (the
        // "&E" after it, empty, makes the command one to evaluate); the
        // expansion of an environment value reads a '$' in it as a
        // reference of its own and a '\\' as a separator, so that way takes
        // only values without them.
        std::string text = "SET &EXPAND_LEVEL = 0\n";
        for (size_t k = 0; k < hostile.size(); ++k) {
            for (const char* kind : {"v", "e"}) {
                // Leaves out the values with "$(" and with "\`" for the environment, so a context
                // runs ten commands by variable and eight by environment.
                if (kind[0] == 'e' && hostile[k].find_first_of("$\\") != std::string::npos) continue;
                std::string line = c.command;
                const std::string name = std::string(kind) + std::to_string(k) + ".txt";
                const std::string reference =
                    kind[0] == 'v' ? "&V" + std::to_string(k) : "$MVXT_V" + std::to_string(k) + "&E";
                // Only the first '@' is replaced. A new row without '@' or '#' would make
                // replace() throw std::out_of_range, since find() then gives npos.
                line.replace(line.find('@'), 1, reference);
                line.replace(line.find('#'), 1, name);
                text += "EXECUTE " + line + "\n";
            }
        }
        // Commands for all values run as one template. The bare "[]" also shows that none of them
        // caused an error message.
        EXPECT_EQ(run_in_held_zone(text, "", setup), "[]");
        for (size_t k = 0; k < hostile.size(); ++k) {
            for (const char* kind : {"v", "e"}) {
                // Must be the same condition as in the loop that builds the text; otherwise files
                // would be expected that no command wrote.
                if (kind[0] == 'e' && hostile[k].find_first_of("$\\") != std::string::npos) continue;
                const std::string name = std::string(kind) + std::to_string(k) + ".txt";
                EXPECT_EQ(read_file(name), c.prefix + hostile[k] + c.suffix) << name;
                // The next context uses the same file names, so a file left here could let it pass
                // without having written anything.
                plat::remove_file(name);
            }
        }
        EXPECT_FALSE(file_exists("pwned"));
        // Removed even though it should not exist, so that one failing context does not make the
        // later ones fail too.
        plat::remove_file("pwned");
    }
}

// A text that a template prints is no template line: commands that act
// outside the run do not run from it.
TEST_F(Cmds, CommandsFromEvaluatedTexts) {
    struct Case {
        const char* value;
        const char* keyword;
    };
    const Case cases[] = {
        {"EXECUTE touch z &A", "EXECUTE"},
        {"FILE = z&A", "FILE"},
        {"SET $MVXT_Z = &A", "SET"},
        {"SETEVAL $MVXT_Z = &A", "SETEVAL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto child = run_silently([&] {
            const std::string zone = geninfo_open_zone(".");
            char buffer[200];
            // Both runs use one open zone, and the variables are set between them: the run with
            // the empty text comes first, the second one then finds A and R.
            geninfo_text_to_buffer("", zone.c_str(), buffer, sizeof buffer);
            SetUserVariable("A", list_of(kTypeChar, {T("a")}), kClassUser);
            SetUserVariable("R", list_of(kTypeChar, {T(c.value)}), kClassUser);
            // The reference stands between other text, yet the value of R is still taken as a
            // command and has to be refused there.
            geninfo_text_to_buffer("x &R y\n", zone.c_str(), buffer, sizeof buffer);
        });
        EXPECT_TRUE(child.out.starts_with("\n\tError -13 : ")) << child.out;
        EXPECT_NE(child.out.find(std::string("\n\t") + c.keyword + " is not allowed in an evaluated text\n"),
                  std::string::npos)
            << child.out;
        EXPECT_FALSE(file_exists("z"));
    }
    // Other commands still run from a text.
    EXPECT_EQ(run_commands("SET &R = SET &Z = 4\nx&R\n", "Z"), crlf("[x\n] Z=int:4,"));
}

// A process that turns the commands acting outside the run off: each is
// refused on a template line too, nothing is run, written or set, and the
// other commands and the PostScript report of the current directory still
// work. Turned on again, they act as before.
TEST_F(Cmds, CommandsActingOutsideTheRunTurnedOff) {
    // The children print whether this entry is set, so it must not come in from the environment of
    // the test.
    env.unset("MVXT_Z");
    struct Case {
        const char* line;
        const char* keyword;
    };
    // POSTSCRIPT is refused here because it names a file; without a name, as in the second half of
    // the test, it stays allowed and writes geninfo.ps.
    const Case cases[] = {
        {"EXECUTE touch z\n", "EXECUTE"},
        {"FILE = z\ntext\nENDFILE\n", "FILE"},
        {"POSTSCRIPT 1 = z\n", "POSTSCRIPT"},
        {"SET $MVXT_Z = 1\n", "SET"},
        {"SETEVAL $MVXT_Z = 1\n", "SETEVAL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto child = run_silently([&] {
            const int32_t off = 0;
            geninfo_set_outside_commands(off);
            char buffer[200];
            geninfo_text_to_buffer(c.line, ".", buffer, sizeof buffer);
            // Printed by the child itself, since a variable set there would not show in the
            // parent. It also proves that the process goes on after the refused command.
            plat::console_out(plat::env_get("MVXT_Z") ? "[set]" : "[unset]");
        });
        EXPECT_TRUE(child.out.starts_with("\n\tError -13 : ")) << child.out;
        EXPECT_NE(child.out.find(std::string("\n\t") + c.keyword + " is turned off in this process\n"),
                  std::string::npos)
            << child.out;
        EXPECT_TRUE(child.out.ends_with("[unset]")) << child.out;
        EXPECT_FALSE(file_exists("z"));
    }
    auto child = run_silently([] {
        const int32_t off = 0, on = 1;
        geninfo_set_outside_commands(off);
        std::vector<char> buffer(2000);
        geninfo_text_to_buffer("SET &A = 4\nPOSTSCRIPT 1\nx&A\nENDPS\n", ".", buffer.data(),
                               static_cast<int32_t>(buffer.size()));
        plat::console_out(std::string("[") + buffer.data() + "]");
        // Same process as the refused state, so this checks that the switch works in both
        // directions and not just at the start.
        geninfo_set_outside_commands(on);
        geninfo_text_to_buffer("EXECUTE touch z\n", ".", buffer.data(), static_cast<int32_t>(buffer.size()));
    });
    // In the PostScript mode the result goes to the report.
    EXPECT_EQ(child.out, "[]") << child.out;
    // The report holds the text as the operand of a print call, in parentheses; "(x4)" shows that
    // &A was replaced before it was written.
    EXPECT_NE(read_file("geninfo.ps").find("(x4)"), std::string::npos);
    // The rows above found no z, so the file can only come from the EXECUTE after the commands
    // were turned on again.
    EXPECT_TRUE(file_exists("z"));
}

}  // namespace
}  // namespace mvx::report
