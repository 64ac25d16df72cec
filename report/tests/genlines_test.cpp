// Template lines: reading (escapes, comments, carriage returns, pieces of
// 3998 characters), HTML, the recognition of commands, text lines with
// environment references, nested evaluation, the FILE output's writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/geninfo.hpp"
#include "report/genexpand.hpp"
#include "report/genkeywords.hpp"
#include "report/genlines.hpp"
#include "report/gensource.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "report/tests/genfixture.hpp"
#include "testutil/testutil.hpp"

namespace mvx::report {
namespace {

using namespace mvx::report::testing;

using Lines = GenFixture;

// One run seen from outside: the bytes it wrote and what it printed, kept together so that a test
// can check both for the same template.
struct Result {
    std::string output;   // the output file, "<none>" when not written
    std::string console;  // standard output
};

// Runs a template, from a file or as a text, silently, into out.txt.
Result run_template(const std::string& text, bool from_file) {
    plat::remove_file("out.txt");
    if (from_file) write_file("t.tpl", text);
    auto child = run_silently([&] {
        if (from_file)
            geninfo_file("t.tpl", ".", "out.txt");
        else
            geninfo_text(text.c_str(), ".", "out.txt");
    });
    return {file_exists("out.txt") ? read_file("out.txt") : "<none>", child.out};
}

const std::string kEndifOnLine2 =
    "\n\tError -31 : Syntax error\n\n\tENDIF without a IF\n\n\tLine    2 : ENDIF\n\n\n";

// Every template goes in twice, as a file and as a text, and both sources must give the same
// bytes.
TEST_F(Lines, TemplateLinesToOutputBytes) {
    env.set("MVXT_VALUE", "val");
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // A backslash is dropped before '&', '$' and '#' but kept in "a\b". A line feed comes out as
    // CR LF. A last line without one gets none ("x val"), except where a comment was cut from it
    // ("abc \r\n"). Names after '$' are found in either case, while commands count in upper case
    // only: "endif" is text, but "   ENDIF   " is a command, and with no IF before it the run
    // stops and writes no output.
    const Case cases[] = {
        {"escapes", "Total \\&amount: \\$5 \\#1 a\\b\n", "Total &amount: $5 #1 a\\b\r\n"},
        {"comment after text", "abc # note\n", "abc \r\n"},
        {"comment at the end", "abc # note", "abc \r\n"},
        {"comment line", "# note\nx\n", "x\r\n"},
        {"empty line", "\n", "\r\n"},
        {"lone carriage return", "\r", ""},
        {"CR LF", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"commands stand alone", "   ENDIF   \n", "<none>"},
        {"lower case is text", "endif\n", "endif\r\n"},
        {"letters before", "xENDIF\n", "xENDIF\r\n"},
        {"letters after", "ENDIFX\n", "ENDIFX\r\n"},
        {"a command line gives nothing", "a\nSET DOX = 1\nb\n", "a\r\nb\r\n"},
        {"keyword inside a word", "DOX\n", "DOX\r\n"},
        {"environment reference", "x $mvxt_value y\n", "x val y\r\n"},
        {"reference at the end of a line", "x $MVXT_VALUE\ny\n", "x val\r\ny\r\n"},
        {"reference at the end of the text", "x $MVXT_VALUE", "x val"},
        {"references side by side", "$MVXT_VALUE$MVXT_VALUE.\n", "valval.\r\n"},
    };
    for (const auto& c : cases) {
        for (bool from_file : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (from_file ? " (file)" : " (text)"));
            Result r = run_template(c.in, from_file);
            EXPECT_EQ(r.output, c.out);
            // The ENDIF case fails on purpose and prints its error, so only the runs that write
            // output must leave the console empty.
            if (c.out != "<none>") {
                EXPECT_EQ(r.console, "");
            }
        }
    }
}

// A line is read in pieces of 3998 characters: the rest of a long line is
// a line of its own.
TEST_F(Lines, LongLinesAreReadInPieces) {
    // 5000 characters are read as 3998 and then 1002. The pieces must join again in the output
    // with no line end at the cut.
    const std::string line(5000, 'a');
    for (bool from_file : {true, false}) {
        Result r = run_template(line + "\n", from_file);
        EXPECT_EQ(r.output, line + "\r\n");
        r = run_template(std::string(3998, 'a') + "ENDIF\n", from_file);
        EXPECT_EQ(r.output, "<none>");
        EXPECT_EQ(r.console, "\n\tError -31 : Syntax error\n\n\tENDIF without a IF\n\n\tLine    2 : ENDIF\n\n\n");
    }
}

TEST_F(Lines, HtmlTemplates) {
    // The <HTML> tag makes this template a page. The entities for '&', the quote, '<' and '>' are
    // decoded in either case, others such as &copy; stay as written, and '#' no longer starts a
    // comment, though "\#" still loses its backslash.
    const std::string page =
        "<HTML>\n"
        "<p>x &AMP; &quot;q&QUOT; &lt;b&gt; &copy; &nbsp;; a&b</p>\n"
        "<p># kept, \\# too</p>\n";
    Result r = run_template(page, true);
    EXPECT_EQ(r.output,
              "<HTML>\r\n"
              "<p>x & \"q\" <b> &copy; &nbsp;; a&b</p>\r\n"
              "<p># kept, # too</p>\r\n");
    // A command keeps working whatever tags surround it.
    r = run_template("<html>\n<b>ENDIF</b>\n", true);
    EXPECT_EQ(r.output, "<none>");
    EXPECT_EQ(r.console, "\n\tError -31 : Syntax error\n\n\tENDIF without a IF\n\n\tLine    2 : ENDIF\n\n\n");
    // A text template is not scanned; a file without the tag is no page.
    r = run_template("<p>a # b</p>\n", true);
    // With no <HTML> tag the '#' cuts the rest of the line, closing tag included, and the blank
    // before it stays.
    EXPECT_EQ(r.output, "<p>a \r\n");
}

// ENDIF without IF on line 3: the lines before it are in geneval.tmp.
TEST_F(Lines, ErrorKeepsTheLinesBeforeIt) {
    Result r = run_template("one\ntwo\nENDIF\nfour\n", true);
    EXPECT_EQ(r.console, "\n\tError -31 : Syntax error\n\n\tENDIF without a IF\n\n\tLine    3 : ENDIF\n\n\n");
    // The lines evaluated before the error can still be read here, already with their CR LF ends.
    EXPECT_EQ(read_file("geneval.tmp"), "one\r\ntwo\r\n");
    r = run_template("ENDFILE\n", false);
    EXPECT_EQ(r.console, "\n\tError -31 : Syntax error\n\n\tThere is no output file opened\n\n\tLine    1 : ENDFILE\n\n\n");
    r = run_template("ELSE\nELSE\n", false);
    EXPECT_EQ(r.console,
              "\n\tError -31 : Syntax error\n\n\tMore than one ELSE in a IF/ENDIF statement\n\n\tLine    2 : ELSE\n\n\n");
    // An undefined variable in a '$' reference.
    r = run_template("a $MVXT_NONE b\n", false);
    // The report shows the reference by itself and then the whole template line as it was written,
    // before any replacement.
    EXPECT_EQ(r.console,
              "\n\tError -43 : Undefined environment variable\n\n\t$MVXT_NONE\n\n\tLine    1 : a $MVXT_NONE b\n\n\n");
}

TEST_F(Lines, CommandRecognition) {
    struct Case {
        std::string line;
        int index;
    };
    // The whole word decides: SETEVAL is not SET, BMPTOJPEG is not JPEG, and the DO inside DOX
    // does not hide the SET before it. Blanks or tabs may come before a command, other text may
    // not, and -1 stands for a line of text.
    const Case cases[] = {
        {"ENDIF\n", kEndIf},       {" \tENDIF", kEndIf},          {"endif\n", -1},
        {"xENDIF\n", -1},          {"ENDIFX\n", -1},              {"SET DOX = 1\n", kSet},
        {"SETEVAL x\n", kSetEval}, {"NOCASE\n", kNoCase},         {"ENDSWITCH\n", kEndSwitch},
        {"DO I\n", kDo},           {"BMPTOJPEG a b\n", kBmpToJpeg}, {"JPEG a\n", kJpeg},
        {"IF\tA\n", kIf},          {"STRTPNUM\n", kStrTpNum},     {"text IF x\n", -1},
    };
    for (const auto& c : cases) {
        size_t at = 0;
        EXPECT_EQ(find_command(c.line, at), c.index) << c.line;
    }
    auto child = run_in_child([] {
        // eval_command is called directly here and not through geninfo_text, so the test sets this
        // flag itself and also catches the GeninfoAbort that ends the command.
        gen().in_entry = true;
        try {
            // The keyword count is an index that no command has, so this must end in the error for
            // an unknown command.
            eval_command(kKeywordCount, 0);
        } catch (const GeninfoAbort& a) {
            plat::console_err(std::to_string(a.code));
        }
    });
    EXPECT_EQ(child.err, "-31");
    // No template line is being evaluated, so the report ends after the message, without the
    // "Line" part seen in the other tests.
    EXPECT_EQ(child.out, "\n\tError -31 : Syntax error\n\n\tUnknown command\n\n");
}

TEST_F(Lines, NestedEvaluation) {
    env.set("MVXT_VALUE", "val");
    auto child = run_in_child([] {
        GeninfoState& g = gen();
        g.in_entry = true;
        g.zone_text = "./";
        InitSystemVariables();
        g.depth = 1;  // inside a run
        std::string out;
        // Only the first line; an appended line feed is taken off again.
        evaluate_string("a $MVXT_VALUE\nsecond\n", out, 3999);
        // Results go to the error stream, which leaves standard output free to prove that nested
        // evaluation prints nothing itself.
        plat::console_err("[" + out + "]");
        evaluate_string("b $MVXT_VALUE", out, 3999);
        plat::console_err("[" + out + "]");
        // Markers stay markers in a nested value.
        evaluate_string(std::string("c ") + kMarkAmpersand, out, 3999);
        plat::console_err(std::string("[") + (out == std::string("c ") + kMarkAmpersand ? "marker" : out) + "]");
        // With a limit of 3999, a text of 3998 characters comes back whole.
        evaluate_string(std::string(3998, 'x'), out, 3999);
        plat::console_err("[" + std::to_string(out.size()) + "]");
        evaluate_string(std::string(3999, 'x'), out, 3999);
        // One character more is marked as cut: the size is 3999 and the last three characters
        // become ">>>". From position 3993 on, six characters are left, "xxx>>>".
        plat::console_err("[" + std::to_string(out.size()) + " " + out.substr(3993) + "]");
        plat::console_err("[" + expand_text("$MVXT_VALUE") + "]");
        // An EXPAND_LEVEL of 0 switches replacement off, so the same expand_text call that gave
        // "val" now returns "$MVXT_VALUE" unchanged.
        VariableValue zero;
        zero.type = tpvars::kTypeInt;
        zero.count = 1;
        zero.elements.resize(1);
        SetUserVariable("EXPAND_LEVEL", zero, kClassUser);
        plat::console_err("[" + expand_text("$MVXT_VALUE") + "]");
    });
    EXPECT_EQ(child.err, "[a val\n][b val][marker][3998][3999 xxx>>>][val][$MVXT_VALUE]");
    EXPECT_EQ(child.out, "");
}

// A lost line of the FILE output is an error naming the file.
TEST_F(Lines, FailedWriteOfTheFileOutput) {
    auto child = run_in_child([] {
        GeninfoState& g = gen();
        g.in_entry = true;
        g.file_output = plat::File::open("second.txt", "wb");
        g.file_output_name = "second.txt";
        // The fault is set once the file is open, so that it hits the write of the line. It is set
        // inside the child, which keeps it away from the other tests.
        plat::inject_file_fault(plat::FileOp::Write, 1, ENOSPC);
        try {
            write_output_line("line\n", *g.file_output);
        } catch (const GeninfoAbort& a) {
            plat::console_err(std::to_string(a.code));
        }
    });
    EXPECT_EQ(child.err, "-26");
    EXPECT_EQ(child.out, "\n\tError -26 : File write error\n\n\tError while creating output file\n\n\tsecond.txt\n\n");
}

TEST_F(Lines, SourceOperations) {
    GeninfoState& g = gen();
    g.source_kind = kSourceText;
    g.template_text = "ab\ncd";
    g.text_position = 0;
    char c = 0;
    EXPECT_TRUE(read_template_char(c));
    EXPECT_EQ(c, 'a');
    // Position 3 is the 'c' of "ab\ncd", counting from 0 with the line feed at 2. A seek that
    // succeeds returns 0.
    EXPECT_EQ(template_seek(3), 0);
    read_template_line();
    EXPECT_EQ(g.line, "cd");
    EXPECT_TRUE(template_at_end());
    EXPECT_FALSE(read_template_char(c));
    // A read at the end returns false and also clears the character, so the 'a' read earlier does
    // not linger in it.
    EXPECT_EQ(c, '\0');
    // Position 9 lies beyond the five characters of the text, and the seek reports that with 1.
    EXPECT_EQ(template_seek(9), 1);
    std::string s = "MiXed 1";
    string_to_lower(s);
    EXPECT_EQ(s, "mixed 1");
    string_to_upper(s);
    EXPECT_EQ(s, "MIXED 1");
}

}  // namespace
}  // namespace mvx::report
