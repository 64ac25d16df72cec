// Values that hold references to themselves: a nested evaluation is done
// only as far as its text can reach a result, so such a value gives the
// same text as before at once; what is still unbounded (commands run from
// values, nesting without end) ends the run with "Expansion too large".
// Every run is in a child that an alarm ends should it hang: the tests
// look at results, never at times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os.hpp"
#include "report/geninfo.hpp"
#include "report/genexpand.hpp"
#include "report/tests/genfixture.hpp"
#include "testutil/testutil.hpp"

namespace mvx::report {
namespace {

using namespace mvx::report::testing;

using mvx::testing::run_in_child_within;
using Expansion = GenFixture;

// Far more than any of these runs needs, even under the sanitizers.
constexpr unsigned kGuardSeconds = 120;

std::string repeated(const std::string& text, int times) {
    std::string s;
    for (int k = 0; k < times; ++k) s += text;
    return s;
}

struct Outcome {
    std::vector<std::string> outputs;  // out.txt after each text, "<none>" when not written
    std::string console;               // standard output
    int exit_code;
    const std::string& output() const { return outputs.back(); }
};

// The template texts run silently into out.txt one after the other in one
// process, as ncpost runs its templates.
Outcome run(const std::vector<std::string>& texts) {
    auto child = run_in_child_within(kGuardSeconds, [&] {
        be_silent();
        for (const std::string& text : texts) {
            plat::remove_file("out.txt");
            geninfo_text(text.c_str(), ".", "out.txt");
            plat::console_err((file_exists("out.txt") ? read_file("out.txt") : "<none>") + '\0');
        }
    });
    Outcome o{{}, child.out, child.exit_code};
    for (size_t p = 0, end; (end = child.err.find('\0', p)) != std::string::npos; p = end + 1)
        o.outputs.push_back(child.err.substr(p, end - p));
    if (o.outputs.empty()) o.outputs.push_back("<no run>");
    return o;
}
Outcome run(const std::string& text) { return run(std::vector<std::string>{text}); }

std::string self_referring(int n) { return "SET &X = " + repeated("&X", n) + "\n"; }
std::string expand_level(int level) { return "SET &EXPAND_LEVEL = " + std::to_string(level) + "\n"; }

// What the runs wrote before the evaluation was bounded (N = 2 to 6; N = 6
// took 24 s, N = 8 would take hours): the references of the deepest level
// up to the ">>>" cut of the first nested result.
std::string cut_line(const char* reference) { return repeated(reference, 1998) + ">>>\r\n"; }

TEST_F(Expansion, AValueHoldingItselfGivesTheCutLineAtOnce) {
    for (int n = 2; n <= 12; ++n) {
        SCOPED_TRACE("N = " + std::to_string(n));
        const Outcome r = run(self_referring(n) + "&X\n");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.console, "");
        EXPECT_EQ(r.output(), cut_line("&X"));
    }
}

// EXPAND_LEVEL 0 uses values as they are, 1 evaluates them once, 10 and 50
// reach the cut; through two variables the deepest level decides which
// name the line repeats. Levels 0, 1, 10 and 11 as the runs wrote them
// before; 50 as 10, the deepest level being even in both.
TEST_F(Expansion, ExpandLevelsOfSelfReferringValues) {
    const std::string pair = "SET &A = &B&B\nSET &B = &A&A\n&A\n";
    struct Case {
        int level;
        std::string text;
        std::string output;
    };
    const Case cases[] = {
        {0, self_referring(2) + "&X\n", "&X&X\r\n"},
        {1, self_referring(2) + "&X\n", "&X&X&X&X\r\n"},
        {10, self_referring(2) + "&X\n", cut_line("&X")},
        {50, self_referring(2) + "&X\n", cut_line("&X")},
        {0, self_referring(3) + "&X\n", "&X&X&X\r\n"},
        {1, self_referring(3) + "&X\n", repeated("&X", 9) + "\r\n"},
        {10, self_referring(3) + "&X\n", cut_line("&X")},
        {50, self_referring(12) + "&X\n", cut_line("&X")},
        {0, pair, "&B&B\r\n"},
        {1, pair, "&A&A&A&A\r\n"},
        {10, pair, cut_line("&B")},
        {11, pair, cut_line("&A")},
        {50, pair, cut_line("&B")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("EXPAND_LEVEL " + std::to_string(c.level) + ": " + c.text.substr(0, 20));
        const Outcome r = run(expand_level(c.level) + c.text);
        EXPECT_EQ(r.console, "");
        EXPECT_EQ(r.output(), c.output);
    }
}

// Every other path that evaluates a text: with the value of twelve
// references at EXPAND_LEVEL 50 each gives what it gave with three at 10
// (as the runs wrote it before), at once.
TEST_F(Expansion, EveryPathThatEvaluatesTakesOnlyWhatItUses) {
    write_file("inc&.txt", "included &X/2/\n");
    struct Case {
        const char* name;
        std::string text;      // after the value
        std::string output;    // out.txt
        const char* side;      // another file the run writes
        std::string side_text;
    };
    const Case cases[] = {
        {"INCLUDE name", "INCLUDE = inc&X/1/.txt\n", "included &X\r\n", nullptr, ""},
        {"FILE name", "FILE = out&X/1/.txt\nin file &X/4/\nENDFILE\nafter\n", "in file &X&X\r\nafter\r\n",
         "out&.txt", "in file &X&X\r\n"},
        {"IF operands", "IF &X == &X\nsame\nELSE\ndiffer\nENDIF\n", "same\r\n", nullptr, ""},
        {"SWITCH and CASE", "SWITCH &X\nCASE &X\nmatched\nNOCASE\nnone\nENDSWITCH\n", "matched\r\n", nullptr, ""},
        {"SETEVAL", "SETEVAL &Y = &X\n[&Y/6/]\n", "[&X&X&X]\r\n", nullptr, ""},
        {"PostScript data items",
         "POSTSCRIPT 1 = r.ps\nPORTRAIT 40\nPSDATA 1 = LEVAL &X/2/\nPSDATA 2 = LSET &X/3/\n|(1 )|(2  )|\nENDPS\n",
         "", "r.ps",
         " 80 Portrait 40 Portrait 1 GoTo VSep\r\n2 GoTo (&X) StringPrintL 6 GoTo VSep\r\n"
         "7 GoTo (&X&) StringPrintL 12 GoTo VSep\r\nNewLine NewPage\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.side) plat::remove_file(c.side);
        const Outcome r = run(expand_level(50) + self_referring(12) + c.text);
        EXPECT_EQ(r.console, "");
        EXPECT_EQ(r.output(), c.output);
        if (c.side) {
            EXPECT_EQ(file_exists(c.side) ? read_file(c.side) : "<none>", c.side_text);
        }
    }
    // SETOPER: the first two characters of the value, and one.
    const Outcome r = run(expand_level(50) + "SET &X = 12" + repeated("&X", 12) + "\nSETOPER &Y = &X/2/ + 1\n&Y\n");
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.output(), "13.000000\r\n");
}

// Text that a caller cannot use is not made, and what it can use is the
// same as before: the bytes below, and the trace of a run whose value just
// fills its field, are what the runs wrote before.
TEST_F(Expansion, WhatACallerUsesIsAsBefore) {
    // The field of 5 takes the value up to its line feed. The line might
    // have added nothing more (an unclosed tool-path parenthesis takes the
    // line feed ending it), and then that line feed would be the one taken
    // off the evaluated line: the rest is looked at for one character.
    const Outcome quirk = run(
        "SET &A = abcd\nSET &E = \"\"\nMERGE &L = &A\nMERGE &L = &E\nSET &X = &L/[\\n]/&E(\n"
        "[&X/5/]\n[&X]\n[&X/4/]\n[&X/6/]\n");
    EXPECT_EQ(quirk.console, "");
    EXPECT_EQ(quirk.output(), "[abcd ]\r\n[abcd]\r\n[abcd]\r\n[abcd  ]\r\n");
    // The same one level down: a value that fills the room left ends with
    // a line feed of a paragraph's separator, and only the character after
    // it tells whether that line feed is the last one.
    const std::string paragraphs =
        "SET &A = &D/0.2[\\n]/\nSET &B = &A/4.2/&L/5/\nSET &D = -&B/-5/\nSET &T1 = %&B(\nMERGE &L = &T1\n&L/-5/";
    EXPECT_EQ(run(expand_level(5) + paragraphs).output(), "%-& \r\nD%-& ");
    EXPECT_EQ(run(expand_level(9) + paragraphs).output(), "%-- \r\n-%-- ");

    const Outcome traced = run("SET &DEBUG_MODE = 2\nSET &Y = b&Z\nSET &Z = c\nSET &X = a&Y/2/d\n[&X]\n");
    EXPECT_EQ(traced.output(), "[abcd]\r\n");
    EXPECT_EQ(traced.console,
              "InitUserVariable : Debug mode set to 2\n"
              "Evaluation SET (int) : 'DEBUG_MODE' = '2'\n"
              "\nLecture : SET &Y = b&Z\n"
              "Evaluation SET (char) : 'Y' = 'b&Z'\n"
              "\nLecture : SET &Z = c\n"
              "Evaluation SET (char) : 'Z' = 'c'\n"
              "\nLecture : SET &X = a&Y/2/d\n"
              "Evaluation SET (char) : 'X' = 'a&Y/2/d'\n"
              "\nLecture : [&X]\n"
              "GetUserVariable (FILE_TYPE) : char [1 valeurs]\n"
              "Get KeyWord  : &X (outil 1, indice 0), format = *, espaces = ' '\n"
              "GetUserVariable (X) : char [1 valeurs]\n"
              "GetUserVariable (EXPAND_LEVEL) : int [1 valeurs]\n"
              "Expand : a&Y/2/d\n"
              "Get KeyWord  : &Y (outil 1, indice 0), format = 2, espaces = ' '\n"
              "GetUserVariable (Y) : char [1 valeurs]\n"
              "GetUserVariable (EXPAND_LEVEL) : int [1 valeurs]\n"
              "Expand : b&Z\n"
              "Get KeyWord  : &Z (outil 1, indice 0), format = *, espaces = ' '\n"
              "GetUserVariable (Z) : char [1 valeurs]\n"
              "Eval KeyWord '&Z' (char) = c\n"
              "End expand : bc\n"
              "Eval KeyWord '&Y' (char) = bc\n"
              "End expand : abcd\n"
              "Eval KeyWord '&X' (char) = abcd\n"
              "Resultat : [[abcd]\n]\n");
}

const std::string kTooLarge = "\n\tError -42 : Data is too long\n\n\tExpansion too large\n\n\tLine    ";

// A nesting deeper than allowed (values or included templates, whatever
// EXPAND_LEVEL says), and commands run from a value that run the value
// again (four times over at each level): the run ends with the error and
// its clean-up, the partial output kept as geneval.tmp, and the next run
// in the process goes on as usual.
TEST_F(Expansion, WorkWithoutEndIsExpansionTooLarge) {
    const std::string next = "SET &X = &X\n&X\n";
    struct Case {
        const char* name;
        std::string text;
        std::string line;  // the line shown with the error
    };
    const Case cases[] = {
        {"nesting", expand_level(100000) + "kept\n" + next, "4 : &X\n"},
        {"nesting one deeper than allowed", expand_level(kDeepestNesting + 1) + "kept\n" + next, "4 : &X\n"},
        // The included template's own line.
        {"nesting of included templates", expand_level(100000) + "kept\nINCLUDE = self.txt\n",
         "1 : INCLUDE = self.txt\n"},
        {"commands from a value", expand_level(50) + "kept\nSET &C = SETEVAL &Y = &C&C&C&C\n&C\n", "4 : "},
    };
    write_file("self.txt", "INCLUDE = self.txt\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::remove_file("geneval.tmp");
        const Outcome o = run({c.text, next});
        EXPECT_EQ(o.exit_code, 0);
        EXPECT_EQ(o.outputs, (std::vector<std::string>{"<none>", "&X\r\n"}));
        EXPECT_EQ(o.console.substr(0, kTooLarge.size() + c.line.size()), kTooLarge + c.line)
            << o.console.substr(0, 300);
        EXPECT_EQ(read_file("geneval.tmp"), "kept\r\n");
    }
    // As deep as allowed, and the commands at the default level, go through.
    EXPECT_EQ(run(expand_level(kDeepestNesting) + next).output(), "&X\r\n");
    const Outcome commands = run("SET &C = SETEVAL &Y = &C&C&C&C\n&C\n[&Y]\n");
    EXPECT_EQ(commands.console, "");
    EXPECT_EQ(commands.output(), "\r\n[]\r\n");
}

}  // namespace
}  // namespace mvx::report
