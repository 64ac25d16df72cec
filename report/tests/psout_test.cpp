// PostScript reports: the conversion of result text into calls, the data
// items, the commands and their errors, the prologue lookup, the writer of
// the report file, HP-GL plots, and the example report rendered by
// Ghostscript.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "report/geninfo.hpp"
#include "report/genkeywords.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "tpvars/builtinvars.hpp"
#include "report/hpgl.hpp"
#include "report/psdata.hpp"
#include "report/psout.hpp"
#include "report/tests/genfixture.hpp"
#include "testutil/testutil.hpp"

namespace mvx::report {
namespace {

using namespace mvx::report::testing;
using mvx::testing::ScopedFileFaults;

std::string same_text(const std::string& text) { return text; }

// The writer pointed at a file of its own, no prologue, a wide line.
class PsFixture : public GenFixture {
public:
    void open_capture(int print_mode) {
        PsOutputState& s = ps_state();
        s.file = plat::File::open("capture.ps", "w+b");
        ASSERT_TRUE(s.file);
        s.print_mode = print_mode;
        s.line_length = 0;
        s.line_limit = 1000;
        ps_reset_items(kPsItemRoom);
    }
    std::string captured() {
        PsOutputState& s = ps_state();
        s.file->close();
        s.file.reset();
        return read_file("capture.ps");
    }
    static void item(int32_t n, const std::string& text) {
        ASSERT_EQ(ps_create_item(n, text, &same_text), 0) << text;
    }
};

// Result lines in print modes 1 and 2: each case one or more pieces of
// text and the calls they give.
TEST_F(PsFixture, ResultLinesBecomeCalls) {
    struct Case {
        int mode;
        std::vector<std::string> pieces;
        std::string calls;
    };
    const Case cases[] = {
        {2, {"|abc|def|\n"}, " 1 GoTo VSep (abc) LeftPrint 5 GoTo VSep (def) LeftPrint 9 GoTo VSep NewLine"},
        {1, {"|abc|def|\n"}, " 1 GoTo VSep (abc) StringPrintL 5 GoTo VSep (def) StringPrintL 9 GoTo VSep NewLine"},
        {2, {"__________\n"}, " 1 GoTo 10 HSep NewLine"},
        // A vertical bar in a rule line is part of the rule.
        {2, {"|___|___|\n"}, " 1 GoTo 9 HSep NewLine"},
        {2, {"ab__cd\n"}, " (ab) LeftPrint 3 GoTo 2 HSep (cd) LeftPrint NewLine"},
        // An undefined item and an unclosed mark are text; parentheses and
        // backslashes are escaped.
        {2, {"(7) x\n"}, " (\\(7\\) x) LeftPrint NewLine"},
        {1, {"a\\b)\n"}, " (a\\\\b\\)) StringPrintL NewLine"},
        // Pieces of one line share the line's columns and pending text.
        {2, {"ab", "cd", "|e\n"}, " (abcd) LeftPrint 5 GoTo VSep (e) LeftPrint NewLine"},
        // A piece of several lines starts each line at column 1.
        {2, {"ab\n|x\n  |\n"}, " (ab) LeftPrint NewLine 1 GoTo VSep (x) LeftPrint NewLine (  ) LeftPrint 3 GoTo VSep NewLine"},
    };
    for (const Case& c : cases) {
        open_capture(c.mode);
        for (const auto& p : c.pieces) ps_write_text(p);
        EXPECT_EQ(captured(), c.calls) << c.pieces[0];
    }
}

TEST_F(PsFixture, MinusAsRuleCharacterLeavesNegativeNumbersAlone) {
    open_capture(2);
    ps_set_horizontal_char('-');
    ps_write_text("x -12 ---\n");
    EXPECT_EQ(captured(), " (x -12 ) LeftPrint 7 GoTo 3 HSep NewLine");
}

TEST_F(PsFixture, ItemsPrintIntoTheirFields) {
    struct Case {
        std::string definition;
        std::string line;
        std::string calls;
    };
    const Case cases[] = {
        {"lstring Total\n", "|(1)|\n", " 1 GoTo VSep 2 GoTo (Total) LeftPrint 5 GoTo VSep NewLine"},
        {"RSTRING Total\n", "(1)\n", " 4 GoTo (Total) RightPrint NewLine"},
        {"CSTRING Total\n", "(1)\n", " 2 GoTo (Total) CenterPrint NewLine"},
        {"LSTRING \"a, b\" c\n", "(1)\n", " 1 GoTo (a, b c) LeftPrint NewLine"},
        {"RREAL 8 2 3.14159\n", "( 1)\n", " 2 GoTo (    3) RightPrint (.14) LeftPrint NewLine"},
        {"RREAL 3 1 123.4\n", "(1)\n", " 2 GoTo (*) RightPrint (.*) LeftPrint NewLine"},
        {"RREAL 4 0 3\n", "(1)\n", " 3 GoTo (   ) RightPrint (.) LeftPrint NewLine"},
        {"LREAL 40 2 1.5\n", "(1)\n", " 1 GoTo (1.50" + std::string(25, ' ') + ") LeftPrint NewLine"},
        // A width of 0 or less prints nothing of the field and never cuts
        // outside it.
        {"RREAL -5 -2 7\n", "(1)\n", " NewLine"},
        {"LREAL 0 -3 7.6\n", "(1)\n", " 1 GoTo (8) LeftPrint NewLine"},
        {"LEVAL value\n", "(+1)\n", " 1 GoTo (value) LeftPrint NewLine"},
        {"RSET later\n", "(1)\n", " 4 GoTo (later) RightPrint NewLine"},
        {"HPGL 20 5 missing.plt\n", "(1)\n", " 1 GoTo 20 5 NGBegin NGEnd NewLine"},
    };
    for (const Case& c : cases) {
        open_capture(2);
        item(1, c.definition);
        ps_write_text(c.line);
        EXPECT_EQ(captured(), c.calls) << c.definition;
    }
}

TEST_F(PsFixture, FirstItemOfANumberWinsAndTheTableGrows) {
    open_capture(1);
    for (int n = 1; n <= 12; ++n) {
        if (ps_items_full()) ps_grow_items(kPsItemRoom);
        item(n % 3 + 1, "LSTRING t" + std::to_string(n) + "\n");
    }
    EXPECT_EQ(ps_state().item_room, 20u);
    ps_write_text("(1)(2)\n");
    EXPECT_EQ(captured(), " 1 GoTo (t3) StringPrintL 4 GoTo (t1) StringPrintL NewLine");
}

// The built-ins of the run set the writer's copies; new built-ins of a
// later run leave them alone.
TEST_F(PsFixture, BuiltinsSetTheWriter) {
    InitSystemVariables();
    open_capture(1);
    auto single = [](int32_t type) {
        VariableValue v;
        v.type = type;
        v.count = -1;
        v.elements.resize(1);
        return v;
    };
    VariableValue bar = single(tpvars::kTypeChar);
    bar.elements[0].text = "!";
    SetUserVariable("PS_VERTICAL", bar, kClassSystemUnchecked);
    VariableValue gray = single(tpvars::kTypeReal);
    gray.elements[0].r[0] = 0.5f;
    SetUserVariable("PS_GFG", gray, kClassSystemUnchecked);
    VariableValue mode = single(tpvars::kTypeInt);
    mode.elements[0].i[0] = 2;
    SetUserVariable("PS_MODE", mode, kClassSystemUnchecked);
    EXPECT_EQ(gen().postscript_mode, 2);
    ps_write_text("!a|\n");
    EXPECT_EQ(captured(), " 0.500000 SetGFgGray 1 GoTo VSep (a|) LeftPrint NewLine");
    EXPECT_EQ(ps_state().vertical, '!');
    ClearUserVariables();
    gen().builtins_initialised = false;
    InitSystemVariables();
    EXPECT_EQ(ps_state().vertical, '!');
}

TEST(PsArguments, SplitJoinAndTypes) {
    std::vector<std::string> args;
    EXPECT_EQ(ps_split_args("  lreal 8, 2 'x y'\n", args), kPsLReal);
    EXPECT_EQ(args, (std::vector<std::string>{"LREAL", "8", "2", "x y"}));
    // The last piece needs a separator after it.
    EXPECT_EQ(ps_split_args("LSTRING a b", args), kPsLString);
    EXPECT_EQ(args, (std::vector<std::string>{"LSTRING", "a"}));
    EXPECT_EQ(ps_split_args("DATE x\n", args), kPsUnknownType);
    EXPECT_EQ(ps_split_args(" \n", args), kPsUnknownType);
    EXPECT_EQ(ps_split_args("CSET 1 2 3 4 5 6 7 8 9 10 11\n", args), kPsCSet);
    EXPECT_EQ(args.size(), 10u);
    const std::vector<std::string> long_args = {"T", std::string(300, 'a'), std::string(210, 'b'), "c"};
    EXPECT_EQ(ps_join_args(long_args, 1), std::string(300, 'a') + " " + std::string(210, 'b'));
    EXPECT_EQ(ps_join_args({"T", std::string(600, 'a')}, 1), std::string(511, 'a'));
}

TEST(PsWriter, TokensJoinUpToTheLineLimit) {
    reset_psout();
    EXPECT_FALSE(ps_put("NewLine"));  // no report open
    PsOutputState& s = ps_state();
    s.file = plat::File::open("wrap.ps", "w+b");
    s.line_limit = 12;
    ps_put("aaaa");
    ps_put("bbbbbb");  // 5 + 7 = 12: still on the line
    ps_put("c");
    ps_put("dd");
    ps_set_tfg_gray(0.25f);
    s.file->close();
    s.file.reset();
    EXPECT_EQ(read_file("wrap.ps"), " aaaa bbbbbb\r\nc dd\r\n0.250000 SetTFgGray");
    EXPECT_EQ(ps_escape("(a\\b)"), "\\(a\\\\b\\)");
    reset_psout();
}

// ------------------------------------------------------------ commands

class PsCommands : public GenFixture {
public:
    void SetUp() override {
        GenFixture::SetUp();
        write_file("mvxlib.ps",
                   "%!PS\n/Portrait { pop } def % columns\n  }\n\x80\t/NewPage { } def \x81\r\n%\n\n"
                   "/LongName { } def\n");
    }
    // Fresh files of a report left beside it.
    static std::vector<std::string> fresh_files() {
        std::vector<std::string> left;
        for (const auto& n : list_names("."))
            if (n.find(".tmp.") != std::string::npos) left.push_back(n);
        return left;
    }
    // The report's calls with its line ends as blanks.
    static std::string calls_of(const std::string& path) {
        std::string text = read_file(path);
        for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, " ");
        return text;
    }
    static constexpr const char* kPrologue = " /Portrait { pop } def /NewPage { } def /LongName { } def";
};

TEST_F(PsCommands, PostScriptWithoutParameterWritesPrologueAndPageSetup) {
    auto child = run_silently([] { geninfo_text("POSTSCRIPT\nplain\n", ".", nullptr); });
    EXPECT_EQ(child.out, "");
    EXPECT_EQ(read_file("geninfo.ps"), std::string(kPrologue) + " 80 Portrait\r\n");
    EXPECT_EQ(fresh_files(), std::vector<std::string>{});

    // Mode 0: the commands but POSTSCRIPT and ENDPS fail; the report of
    // the failed run is dropped, the old one stays.
    for (const char* command : {"NEWPAGE", "PORTRAIT 60", "GOTOLINE 2", "PAGEFOOT 0", "PSDATA 1 = LSTRING x"}) {
        child = run_silently([&] { geninfo_text((std::string("POSTSCRIPT\n") + command + "\n").c_str(), ".", nullptr); });
        EXPECT_NE(child.out.find("PostScript not initialized !"), std::string::npos) << command;
        EXPECT_EQ(read_file("geninfo.ps"), std::string(kPrologue) + " 80 Portrait\r\n");
        EXPECT_EQ(fresh_files(), std::vector<std::string>{});
        EXPECT_TRUE(file_exists("geneval.tmp"));
    }
}

TEST_F(PsCommands, ModeTwoReportWithPageCommands) {
    auto child = run_silently([] {
        geninfo_text("POSTSCRIPT 2 = out.ps\nLANDSCAPE 100\nGOTOLINE 3\nPAGEFOOT 0\nPAGEFOOT 1\n"
                     "JPEG \"x.bmp\"\nBMPTOJPEG a = b\n|x|\nNEWPAGE\nENDPS\nafter\n",
                     ".", "result.txt");
    });
    EXPECT_EQ(child.out, "");
    EXPECT_EQ(calls_of("out.ps"), std::string(kPrologue) +
                                      " 80 Portrait 100 Landscape 3 GoToLine /PageFootExist false def /PageFoot {"
                                      " } def 1 GoTo VSep (x) LeftPrint 3 GoTo VSep NewLine NewPage ");
    // After ENDPS the result lines are text again.
    EXPECT_EQ(read_file("result.txt"), "after\r\n");
    EXPECT_FALSE(file_exists("geninfo.ps"));
}

TEST_F(PsCommands, InvalidModeClosesTheOpenReportFirst) {
    auto child = run_silently([] { geninfo_text("POSTSCRIPT 1 = a.ps\nx\nPOSTSCRIPT 3\n", ".", nullptr); });
    EXPECT_NE(child.out.find("Error -31"), std::string::npos);
    EXPECT_NE(child.out.find("Unknown or invalid PostScript mode"), std::string::npos);
    EXPECT_EQ(calls_of("a.ps"), std::string(kPrologue) + " 80 Portrait (x) StringPrintL NewLine NewPage ");
}

// A value evaluated as text may open a report without a path, never name
// the file to create.
TEST_F(PsCommands, PathOnlyFromTemplateLines) {
    env.set("OPENPS", "POSTSCRIPT 1 = evil.ps");
    auto child = run_silently([] { geninfo_text("$OPENPS\n", ".", nullptr); });
    EXPECT_NE(child.out.find("Error -13"), std::string::npos) << child.out;
    EXPECT_NE(child.out.find("POSTSCRIPT is not allowed in an evaluated text"), std::string::npos);
    EXPECT_FALSE(file_exists("evil.ps"));
    EXPECT_EQ(fresh_files(), std::vector<std::string>{});
    env.set("OPENPS", "POSTSCRIPT 1");
    child = run_silently([] { geninfo_text("$OPENPS\nx\n", ".", nullptr); });
    EXPECT_EQ(child.out, "");
    // The reference's line keeps its line feed.
    EXPECT_EQ(calls_of("geninfo.ps"), std::string(kPrologue) + " 80 Portrait NewLine (x) StringPrintL NewLine NewPage ");
}

TEST_F(PsCommands, LineLimitCarriesToTheNextReport) {
    write_file("mvxlib.ps", "/A1234567890 { } def\n/B1234567890 { } def\n/C1234567890 { } def\n");
    auto child = run_silently([] {
        geninfo_text("POSTSCRIPT 1 = a.ps\nPORTRAIT 30\nPOSTSCRIPT 1 = b.ps\nENDPS\n", ".", nullptr);
    });
    EXPECT_EQ(child.out, "");
    EXPECT_EQ(read_file("b.ps"), " /A1234567890 { } def\r\n/B1234567890 { } def\r\n/C1234567890 { } def\r\n80 Portrait\r\n");
}

TEST_F(PsCommands, CommandErrors) {
    struct Case {
        const char* line;
        const char* error;
        const char* message;
    };
    const Case cases[] = {
        {"PSDATA 1 = LSTRING\n", "Error -31", "PostScript data has an invalid number of arguments"},
        {"PSDATA 3 LSTRING x\n", "Error -31", "Equal char (=) not found in PostScript Data"},
        {"PSDATA 0 = LSTRING x\n", "Error -31", "PostScript data's index is not a positive value"},
        {"PSDATA 2 = DATE x\n", "Error -33", "Unknown PostScript data type"},
        {"PSDATA 2 = RREAL 8 2\n", "Error -31", "PostScript data has an invalid number of arguments"},
        {"PORTRAIT 0\n", "Error -11", "Invalid PostScript page size"},
        {"LANDSCAPE\n", "Error -11", "Invalid PostScript page size"},
        {"GOTOLINE -2\n", "Error -11", "Invalid PostScript column number"},
        {"PAGEFOOT\n", "Error -11", "Can't find a valid PostScript footpage mode"},
    };
    for (const Case& c : cases) {
        auto child = run_silently([&] { geninfo_text((std::string("POSTSCRIPT 1\n") + c.line).c_str(), ".", nullptr); });
        EXPECT_NE(child.out.find(c.error), std::string::npos) << c.line << child.out;
        EXPECT_NE(child.out.find(c.message), std::string::npos) << c.line << child.out;
        EXPECT_FALSE(file_exists("geninfo.ps")) << c.line;
    }
}

TEST_F(PsCommands, PrologueFromTheCurrentDirectoryThenMvxhomeThenNone) {
    plat::make_directory(home + "/gendoc");
    write_file(home + "/gendoc/mvxlib.ps", "/FromHome { } def\n");
    auto child = run_silently([] { geninfo_text("POSTSCRIPT 1 = a.ps\n", ".", nullptr); });
    EXPECT_EQ(read_file("a.ps"), std::string(kPrologue) + " 80 Portrait\r\n");
    plat::remove_file("mvxlib.ps");
    child = run_silently([] { geninfo_text("POSTSCRIPT 1 = a.ps\n", ".", nullptr); });
    EXPECT_EQ(read_file("a.ps"), " /FromHome { } def 80 Portrait\r\n");
    plat::remove_file(home + "/gendoc/mvxlib.ps");
    child = run_silently([] { geninfo_text("POSTSCRIPT 1 = a.ps\n", ".", nullptr); });
    EXPECT_EQ(child.out, "");
    EXPECT_EQ(read_file("a.ps"), " 80 Portrait\r\n");
}

TEST_F(PsCommands, ReportIsWrittenWholeOrNotAtAll) {
    write_file("out.ps", "old report");
    // A path that does not expand creates nothing.
    auto child = run_silently([] { geninfo_text("POSTSCRIPT 1 = \\$NOPE/out.ps\nx\n", ".", nullptr); });
    EXPECT_NE(child.out.find("Error -22"), std::string::npos) << child.out;
    EXPECT_NE(child.out.find("Cannot create PostScript output file"), std::string::npos);
    EXPECT_EQ(read_file("out.ps"), "old report");
    // A failed write or rename is an error naming the file; the old
    // report stays and no fresh file is left.
    for (plat::FileOp op : {plat::FileOp::Write, plat::FileOp::Rename}) {
        child = run_in_child([op] {
            gen().zone_text = "./";
            eval_postscript_command(kPostScript, "POSTSCRIPT 2 = out.ps\n", 10);
            ScopedFileFaults faults;
            faults.fail(op, 1, ENOSPC);
            ps_write_text("x\n");
            eval_postscript_command(kEndPs, "ENDPS\n", 5);
        });
        EXPECT_EQ(child.exit_code, 256 - 26);
        EXPECT_NE(child.out.find("Cannot create PostScript output file"), std::string::npos) << child.out;
        EXPECT_NE(child.out.find("out.ps"), std::string::npos);
        EXPECT_EQ(read_file("out.ps"), "old report");
        EXPECT_EQ(fresh_files(), std::vector<std::string>{});
    }
    // A report still open at the end of the run is finished and in place.
    child = run_silently([] { geninfo_text("POSTSCRIPT 2 = out.ps\nx\n", ".", nullptr); });
    EXPECT_EQ(calls_of("out.ps"), std::string(kPrologue) + " 80 Portrait (x) LeftPrint NewLine NewPage ");
}

// ---------------------------------------------------------------- HP-GL

class HpglPlots : public PsFixture {
public:
    // The plot's calls and the reader's messages.
    std::pair<std::string, std::string> plot(const std::string& hpgl) {
        write_file("p.plt", hpgl);
        auto child = run_in_child([&] {
            open_capture(1);
            auto f = plat::File::open("p.plt", "rb");
            ps_plot_hpgl(*f, 0.0f, 0.0f);
            plat::console_out(captured());
        });
        return {child.out, child.err};
    }
};

TEST_F(HpglPlots, PenMovesOnTheUnitSquare) {
    struct Case {
        const char* hpgl;
        const char* calls;
        const char* errors;
    };
    const Case cases[] = {
        {"IN;IP0,0,10,20;PU10,10;PA5,10;PD;PA 1 0,2\n0,3,4;PU;\n",
         " 0.500000 0.500000 moveto 1.000000 1.000000 lineto\r\n", ""},
        {"IW10,20,0,0;PA5,5;PA;", " 0.500000 0.250000 moveto\r\n", ""},
        // No box: everything at 0. A box without width: that axis at 0.
        {"PA3,4;", " 0.000000 0.000000 moveto\r\n", ""},
        {"IP5,0,5,10;PA5,5;", " 0.000000 0.500000 moveto\r\n", ""},
        {"IP0,0,2,2;PA1,1;pa2,2;PA2,2;", " 0.500000 0.500000 moveto\r\n",
         "Unknown command: pa; aborting...Unknown command: pa; aborting..."},
        {"IP0,0,2,2;PA1,1,2,2,2,2;", "\r\n", "too many arguments (5)\ntoo many arguments (5)\n"},
        {"IP0,0,2,2;PA1,x;", "\r\n", "illegal character value: x (120), aborting...illegal character value: x (120), aborting..."},
        {"IP0,0,2,2;PA1,2",
         "\r\n", "Unexpected end-of-file, aborting...\nargument value too long :2\n"
                 "Unexpected end-of-file, aborting...\nargument value too long :2\n"},
    };
    for (const Case& c : cases) {
        auto [calls, errors] = plot(c.hpgl);
        EXPECT_EQ(calls, c.calls) << c.hpgl;
        EXPECT_EQ(errors, c.errors) << c.hpgl;
    }
}

TEST_F(HpglPlots, PenStaysDownFromOnePlotToTheNext) {
    write_file("a.plt", "IP0,0,4,4;PD;");
    write_file("b.plt", "IP0,0,4,4;PA2,2;");
    auto child = run_in_child([&] {
        open_capture(1);
        for (const char* name : {"a.plt", "b.plt"}) {
            auto f = plat::File::open(name, "rb");
            ps_plot_hpgl(*f, 0.0f, 0.0f);
        }
        plat::console_out(captured());
    });
    EXPECT_EQ(child.out, "\r\n 0.500000 0.500000 lineto\r\n");
}

TEST(HpglReader, InstructionsAndArguments) {
    reset_hpgl();
    write_file("r.plt", "IN;SP1;PA-1.5,+2,,3;");
    auto f = plat::File::open("r.plt", "rb");
    int code = 0, count = 0;
    std::array<float, kHpglMaxArgs> a{};
    ASSERT_EQ(hpgl_read_instruction(*f, code, count, a), 0);
    EXPECT_EQ(code, kHpglIN);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(hpgl_read_instruction(*f, code, count, a), 0);
    EXPECT_EQ(code, kHpglSP);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(hpgl_read_instruction(*f, code, count, a), 0);
    EXPECT_EQ(code, kHpglPA);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(a[0], -1.5f);
    EXPECT_EQ(a[1], 2.0f);
    EXPECT_EQ(a[2], 0.0f);
    EXPECT_EQ(a[3], 3.0f);
    EXPECT_EQ(hpgl_read_instruction(*f, code, count, a), 1);
}

TEST(HpglWindows, MatricesAndTheExecutor) {
    reset_hpgl();
    Matrix3 m = matrix3_identity();
    m[0][0] = 2;
    m[1][1] = 4;
    m[2][0] = 1;
    m[2][1] = -3;
    Matrix3 inv, p, t;
    ASSERT_EQ(matrix3_inverse(m, inv), 0);
    matrix3_multiply(m, inv, p);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(p[i][j], i == j ? 1.0f : 0.0f);
    matrix3_transpose(m, t);
    EXPECT_EQ(t[0][2], 1.0f);
    Matrix3 flip = matrix3_identity();
    flip[1][1] = -1;
    EXPECT_EQ(matrix3_inverse(flip, inv), -1);

    auto f = plat::File::open("page.ps", "w+b");
    WgpsPage* page = wgps_open_page(f.get(), 100, 50);
    ASSERT_NE(page, nullptr);
    std::array<float, kHpglMaxArgs> a{};
    // A window showing (0,0)-(10,10) on the root box (0,0)-(2,1).
    WgpsWindow* w = wgps_push_window({0, 0, 2, 1}, nullptr);
    ASSERT_EQ(wgps_fit_window({0, 0, 10, 10}, w), 0);
    a = {0, 0, 20, 5, 0};
    EXPECT_EQ(hpgl_execute(kHpglPU, 2, a), 0);
    EXPECT_EQ(hpgl_execute(kHpglPD, 2, std::array<float, kHpglMaxArgs>{20, 5, 0, 0, 0}), 0);
    EXPECT_EQ(hpgl_execute(kHpglLT, 1, std::array<float, kHpglMaxArgs>{2, 0, 0, 0, 0}), 0);
    EXPECT_EQ(w->line_type, 0x0000FFFFu);
    EXPECT_EQ(hpgl_execute(kHpglLT, 4, a), -1);
    EXPECT_EQ(hpgl_execute(kHpglIP, 3, a), -1);
    EXPECT_EQ(hpgl_execute(kHpglUnknown, 0, a), -1);
    EXPECT_EQ(wgps_pop_window(nullptr), 0);
    EXPECT_EQ(wgps_pop_window(nullptr), -1);  // the root stays
    f->close();
    // The page line, the move, and the draw clipped at the window's edge.
    EXPECT_EQ(read_file("page.ps"), "\r\n 25.000000 -49.000000 moveto 75.000000 -36.500000 lineto");
}

// --------------------------------------------------------------- example

std::string source_path(const std::string& rel) { return std::string(MVX_SOURCE_DIR) + "/" + rel; }

TEST_F(GenFixture, ExampleReportIsReproducedAndRendersInGhostscript) {
    write_file("report.tpl", read_file(source_path("examples/report/report.tpl")));
    write_file("plot.plt", read_file(source_path("examples/report/plot.plt")));
    plat::make_directory(home + "/gendoc");
    write_file(home + "/gendoc/mvxlib.ps", read_file(source_path("examples/report/gendoc/mvxlib.ps")));
    auto child = run_silently([] { geninfo_file("report.tpl", ".", nullptr); });
    EXPECT_EQ(child.out, "");
    const std::string report = read_file("report.ps");
    EXPECT_EQ(report, read_file(source_path("examples/report/report.ps")));
    ASSERT_EQ(plat::run_command("command -v gs > /dev/null"), 0) << "Ghostscript (gs) is needed";
    ASSERT_EQ(plat::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r40 -sOutputFile=report.png "
                                "report.ps > gs.log 2>&1"),
              0)
        << read_file("gs.log");
    EXPECT_EQ(read_file("gs.log"), "");
    ASSERT_EQ(plat::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox report.ps > bbox.log 2>&1"), 0);
    const std::string bbox = read_file("bbox.log");
    EXPECT_NE(bbox.find("%%BoundingBox:"), std::string::npos) << bbox;
    EXPECT_EQ(bbox.find("%%BoundingBox: 0 0 0 0"), std::string::npos) << bbox;
    EXPECT_TRUE(file_exists("report.png"));
}

// A grey-level raster (PGM, as Ghostscript's pgmraw writes it).
struct GreyImage {
    int width = 0, height = 0;
    std::string pixels;
    bool dark(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               static_cast<unsigned char>(pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                                 static_cast<size_t>(x)]) < 128;
    }
};

GreyImage read_pgm(const std::string& bytes) {
    GreyImage image;
    size_t p = 0;
    auto token = [&] {
        for (;;) {
            while (p < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[p]))) ++p;
            if (p < bytes.size() && bytes[p] == '#') {
                p = bytes.find('\n', p);
                continue;
            }
            break;
        }
        const size_t begin = p;
        while (p < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[p]))) ++p;
        return bytes.substr(begin, p - begin);
    };
    if (token() != "P5") return image;
    image.width = std::stoi(token());
    image.height = std::stoi(token());
    token();  // the maximum grey value
    image.pixels = bytes.substr(p + 1);
    if (image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) image = {};
    return image;
}

// The example prologue places every run of a result line at the columns
// the line gives it: texts, rules and items that follow one another
// without a GoTo do not overprint. The report is rendered by Ghostscript
// and each column cell of each line is looked at: inked or blank.
TEST_F(GenFixture, ExamplePrologueInksEachRunAtItsColumns) {
    if (plat::run_command("command -v gs > /dev/null") != 0) GTEST_SKIP() << "Ghostscript (gs) is not installed";
    write_file("mvxlib.ps", read_file(source_path("examples/report/gendoc/mvxlib.ps")));
    // Each result line and the cells it inks: '#' for a character or a
    // rule, '.' for a blank (the rest of the 40 columns are blank).
    struct Line {
        const char* text;
        const char* cells;
    };
    const Line lines[] = {
        {"Feed (mm/min) rate", "####.########.####"},
        {"Feed &U rate", "####.########.####"},  // a value between pieces
        {"____abcdefgh", "############"},
        {"|abc|def|", "#########"},
        {"|(1     )|", "#....#####"},   // REVAL 12.5, right up to the end mark
        {"|(2      )|", "#.....#####"},  // RREAL 8 2: "    3" right, ".14" left
        {"    (3)x", "....####"},       // CSTRING abc centred, then x
        {"(4 )x", "#####"},             // RSTRING abcd, then x
    };
    std::string text =
        "POSTSCRIPT 1 = cols.ps\nPORTRAIT 40\nSET &U = (mm/min)\nSET &V = \"12.5\"\nPSDATA 1 = REVAL &V\n"
        "PSDATA 2 = RREAL 8 2 3.14159\nPSDATA 3 = CSTRING abc\nPSDATA 4 = RSTRING abcd\n";
    // In both print modes: the StringPrint procedures, then the others.
    for (const char* mode : {"1", "2"}) {
        text += std::string("SET &PS_MODE = ") + mode + "\n";
        for (const Line& l : lines) text += std::string(l.text) + "\n";
    }
    text += "ENDPS\n";
    auto child = run_silently([&] { geninfo_text(text.c_str(), ".", nullptr); });
    ASSERT_EQ(child.out, "");
    ASSERT_EQ(plat::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r144 -sOutputFile=cols.pgm "
                                "cols.ps > gs.log 2>&1"),
              0)
        << read_file("gs.log");
    EXPECT_EQ(read_file("gs.log"), "");
    const GreyImage image = read_pgm(read_file("cols.pgm"));
    ASSERT_EQ(image.width, 1190);
    ASSERT_EQ(image.height, 1684);

    // The page of the prologue: 40 columns between margins of 36 points,
    // a line 2 columns high, the first baseline one line below the top
    // margin; 2 pixels a point.
    const double column = (595.0 - 72.0) / 40.0;
    const double line_height = 2.0 * column;
    const double top = 842.0 - 36.0 - line_height;
    auto cells_of_line = [&](int k) {
        const double baseline = top - (k - 1) * line_height;
        // Below the baseline to the descenders, above it to the capitals
        // and the vertical bars; the middle of each column across.
        const int y0 = static_cast<int>((842.0 - (baseline + 0.65 * line_height)) * 2.0);
        const int y1 = static_cast<int>((842.0 - (baseline - 0.25 * line_height)) * 2.0);
        std::string cells;
        for (int c = 1; c <= 40; ++c) {
            const double left = 36.0 + (c - 1) * column;
            const int x0 = static_cast<int>((left + 0.3 * column) * 2.0);
            const int x1 = static_cast<int>((left + 0.7 * column) * 2.0);
            bool inked = false;
            for (int y = y0; y <= y1 && !inked; ++y)
                for (int x = x0; x <= x1 && !inked; ++x) inked = image.dark(x, y);
            cells.push_back(inked ? '#' : '.');
        }
        return cells;
    };
    int k = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const Line& l : lines) {
            ++k;
            std::string expected = l.cells;
            expected.resize(40, '.');
            EXPECT_EQ(cells_of_line(k), expected) << "print mode " << pass + 1 << ": " << l.text;
        }
    }
    // Nothing below the last line.
    EXPECT_EQ(cells_of_line(k + 1), std::string(40, '.'));
}

}  // namespace
}  // namespace mvx::report
