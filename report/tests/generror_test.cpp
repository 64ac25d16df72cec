// Template errors: the console block of each error, geneval.tmp, the return
// to the entry and the clean-up that follows, the end of the process on an
// error outside an entry.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/geninfo.hpp"
#include "report/genstate.hpp"
#include "report/tests/genfixture.hpp"
#include "support/environ.hpp"
#include "support/messages.hpp"
#include "support/setpar.hpp"
#include "testutil/testutil.hpp"

namespace mvx::report {
namespace {

using namespace mvx::report::testing;
using mvx::testing::ScopedFileFaults;

using Errors = GenFixture;

TEST(ErrorMessages, TableEndsAtSeventyFive) {
    EXPECT_STREQ(geninfo_message(0), "Unknown error !");
    EXPECT_STREQ(geninfo_message(39), "");
    EXPECT_STREQ(geninfo_message(55), "Invalid workzone ! Cannot find the following file : ");
    EXPECT_STREQ(geninfo_message(75), "There is no toolpath number to evaluate");
    EXPECT_STREQ(geninfo_message(76), "");
}

// A code of the status table prints its text; any other code the short
// form. The message of the temporary file adds message 38; an extra text
// follows any message but 39, which it replaces.
TEST_F(Errors, ConsoleBlockOfAnError) {
    struct Case {
        int32_t code;
        int message;
        const char* extra;
        int line_number;
        std::string expected;
    };
    const Case cases[] = {
        {-31, 10, nullptr, 3, "\n\tError -31 : Syntax error\n\n\tENDIF without a IF\n\n\tLine    3 : ENDIF\n\n\n"},
        {-21, 39, "a.tpl", 0, "\n\tError -21 : Invalid filename\n\n\ta.tpl\n\n"},
        {-43, 39, "$NOPE", 1234, "\n\tError -43 : Undefined environment variable\n\n\t$NOPE\n\n\tLine  1234 : ENDIF\n\n\n"},
        {-1, 21, nullptr, 0, "\n\tError -1 : Evaluation has no result !\n\n"},
        {-44, 23, "?X/a", 0, "\n\tError -44 : Cannot expand the filename\n\n\t?X/a\n\n"},
        {-22, 32, nullptr, 0,
         "\n\tError -22 : Creation failed\n\n\tError while creating temporary file\n"
         "\n\tAnother geninfo is running in the same directory ?\n\n"},
        {0, 0, nullptr, 0, "\n\tError 0 : OK (no error)\n\n\tUnknown error !\n\n"},
    };
    for (const auto& c : cases) {
        auto child = run_in_child([&c] {
            GeninfoState& g = gen();
            g.in_entry = true;
            g.line_number = c.line_number;
            g.line = "ENDIF\n";
            if (c.extra) g.extra_text = c.extra;
            try {
                geninfo_error(c.code, c.message);
            } catch (const GeninfoAbort& a) {
                plat::console_err(std::to_string(a.code));
            }
        });
        EXPECT_EQ(child.out, c.expected);
        EXPECT_EQ(child.err, std::to_string(c.code));
    }
}

struct EntryError {
    const char* name;
    std::function<void()> run;
    std::string console;
    bool old_geneval_stays;
};

// The errors of a run, as the console shows them; geneval.tmp is touched
// only once the temporary file exists.
TEST_F(Errors, ErrorsOfARun) {
    plat::make_directory("sub");
    write_file("two.tpl", "line one\nline two\n");
    const EntryError cases[] = {
        {"missing template", [] { geninfo_file("nofile.tpl", ".", "out.txt"); },
         "\n\tError -21 : Invalid filename\n\n\tnofile.tpl\n\n", true},
        {"all-blank template argument",
         [] {
             char buffer[30];
             std::memset(buffer, ' ', sizeof buffer);
             geninfo_file_to_buffer_f(ctext("    "), ctext("."), ftext(buffer));
             plat::console_err(std::string(buffer, sizeof buffer));
         },
         "\n\tError -21 : Invalid filename\n\n\t \n\n", true},
        {"directory", [] { geninfo_file("sub", ".", "out.txt"); },
         "\n\tError -31 : Syntax error\n\n\tNo input filename specified\n\n\tsub\n\n", true},
        {"output file cannot be made", [] { geninfo_file("two.tpl", ".", "nodir/out.txt"); },
         "\n\tError -22 : Creation failed\n\n\tError while creating output file\n\n", false},
        {"result does not fit the buffer",
         [] {
             char buffer[10] = "untouched";
             geninfo_file_to_buffer("two.tpl", ".", buffer, 10);
             plat::console_err(buffer);
         },
         "\n\tError -32 : Overround error\n\n\tResult buffer is too small\n\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("geneval.tmp", "older");
        auto child = run_silently([&c] {
            c.run();
            // The next entry runs normally.
            char buffer[100];
            geninfo_text_to_buffer("after\n", ".", buffer, 100);
            plat::console_out(std::string("|") + buffer);
        });
        EXPECT_EQ(child.exit_code, 0);
        EXPECT_EQ(child.out, c.console + "|after\r\n");
        // A buffer entry leaves an empty text after an error.
        if (std::string(c.name).starts_with("all-blank")) {
            EXPECT_EQ(child.err, std::string(30, ' '));
        }
        if (std::string(c.name).starts_with("result")) {
            EXPECT_EQ(child.err, "");
        }
        EXPECT_EQ(file_exists("geneval.tmp"), c.old_geneval_stays);
        if (c.old_geneval_stays) {
            EXPECT_EQ(read_file("geneval.tmp"), "older");
        }
        EXPECT_FALSE(file_exists("out.txt"));
        std::vector<std::string> left = run_leftovers();
        std::erase(left, "geneval.tmp");
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

// A write of the temporary file that fails keeps what was written before
// as geneval.tmp; the line being evaluated is shown.
TEST_F(Errors, ShortWriteOfTheTemporaryFile) {
    write_file("two.tpl", "line one\nline two\n");
    ScopedFileFaults faults;
    faults.fail(plat::FileOp::Write, 3, ENOSPC);  // the lock's, line one's, line two's
    auto child = run_silently([] {
        geninfo_file("two.tpl", ".", "out.txt");
    });
    EXPECT_EQ(child.out,
              "\n\tError -26 : File write error\n\n\tCannot write temporary file\n"
              "\n\tAnother geninfo is running in the same directory ?\n"
              "\n\tLine    2 : line two\n\n\n");
    EXPECT_EQ(read_file("geneval.tmp"), "line one\r\n");
    EXPECT_FALSE(file_exists("out.txt"));
}

// The output file is written under a fresh name and renamed over the old
// one once complete: a failed write, close or rename leaves the old file
// and nothing else, and names the file.
TEST_F(Errors, FailedOutputWriteKeepsTheOldFile) {
    write_file("two.tpl", "line one\nline two\n");
    struct Case {
        plat::FileOp op;
        int nth;  // the calls of a second run in a held zone: the temporary
                  // file takes two writes, the template, the temporary file
                  // and its read-back three closes before the output's
    };
    const Case cases[] = {{plat::FileOp::Write, 3}, {plat::FileOp::Close, 4}, {plat::FileOp::Rename, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nth);
        write_file("out.txt", "old content");
        ScopedFileFaults faults;
        auto child = run_silently([&c] {
            std::string zone = geninfo_open_zone(".");
            geninfo_file("two.tpl", zone.c_str(), nullptr);
            plat::inject_file_fault(c.op, c.nth, EIO);
            geninfo_file("two.tpl", zone.c_str(), "out.txt");
            geninfo_close_zone(zone);
        });
        EXPECT_EQ(child.out,
                  "\n\tError -26 : File write error\n\n\tError while creating output file\n\n\tout.txt\n\n");
        EXPECT_EQ(read_file("out.txt"), "old content");
        EXPECT_EQ(run_leftovers(), std::vector<std::string>{});
        std::vector<std::string> names = list_names(".");
        EXPECT_EQ(names, (std::vector<std::string>{"home", "out.txt", "two.tpl", "workzone.dat"}));
    }
}

// After an error the run ends as a normal one does: MVXZONE and the
// set-by-program mark are put back, the variable table is emptied, no lock
// is left, the partial output stays in geneval.tmp.
TEST_F(Errors, AnErrorEndsTheRunWithItsCleanUp) {
    write_file("bad.tpl", "kept\nmore\n");
    plat::make_directory("elsewhere");
    write_file("elsewhere/workzone.dat", "2:1\r\n");
    for (bool zone_was_set : {true, false}) {
        if (zone_was_set)
            env.set("MVXZONE", "/orig/zone");
        else
            env.unset("MVXZONE");
        ScopedFileFaults faults;
        faults.fail(plat::FileOp::Write, 3, ENOSPC);  // the lock's, line one's, line two's
        auto child = run_silently([] {
            setbyprogram(1);
            geninfo_file("bad.tpl", "elsewhere", "out.txt");
            std::string after = plat::env_get("MVXZONE").value_or("<unset>");
            after += setbyprogram(0) == 1 ? " mark on" : " mark off";
            after += file_exists("geninfo.lck") ? " locked" : "";
            after += gen().in_entry || gen().template_file || gen().temp_file ? " busy" : "";
            for (const auto& slot : gen().slots)
                if (slot.value.type != 0) after += " " + slot.name;
            plat::console_err(after);
        });
        EXPECT_EQ(child.err, zone_was_set ? "/orig/zone mark on" : "elsewhere/ mark on");
        EXPECT_EQ(read_file("geneval.tmp"), "kept\r\n");
    }
}

// An error inside the evaluation of a value takes nothing from the runs
// after it: the commands refused in an evaluated text still run from a
// template line. Every failing run and every run after it in one process,
// as ncpost runs its templates.
TEST_F(Errors, AnErrorInsideAValueLeavesNoEvaluatedTextBehind) {
    write_file("bad.tpl", "ENDIF\n");
    // Runs that fail while a value is evaluated as text.
    const char* const failing[] = {
        "SET &V = x$(y)z\n&V\n",
        "SET &V = x$(y)z\nFILE = &V\n",
        "SET &V = x$(y)z\nSETEVAL &W = &V\n",
        "SET &V = x$(y)z\nINCLUDE = &V\n",
        "SET &F = bad.tpl\nSET &V = INCLUDE = &F\n&V\n",
    };
    struct Command {
        const char* text;
        std::function<std::string()> result;
    };
    const Command commands[] = {
        {"EXECUTE echo fine > ex.txt\n", [] { return read_file("ex.txt"); }},
        {"FILE = f.txt\nline\nENDFILE\n", [] { return read_file("f.txt"); }},
        {"SET $MVXT_SETD = 5\n", [] {
             const char* v = Wgetenv("MVXT_SETD");
             return std::string(v ? v : "unset");
         }},
        {"POSTSCRIPT = p.ps\nENDPS\n", [] { return std::string(file_exists("p.ps") ? "report" : "none"); }},
    };
    auto child = run_silently([&] {
        for (const char* f : failing) {
            for (const Command& c : commands) {
                geninfo_text(f, ".", nullptr);
                geninfo_text(c.text, ".", nullptr);
                plat::console_err(c.result() + "|");
                for (const char* name : {"ex.txt", "f.txt", "p.ps"}) plat::remove_file(name);
                Wputenv("MVXT_SETD", "unset");
            }
        }
    });
    EXPECT_EQ(child.out.find("is not allowed"), std::string::npos) << child.out;
    std::string expected;
    for (size_t k = 0; k < std::size(failing); ++k) expected += "fine\n|line\r\n|5|report|";
    EXPECT_EQ(child.err, expected);
    EXPECT_TRUE(reports_error(child.out, -31, 13));
    EXPECT_TRUE(reports_error(child.out, -31, 10));
}

// What an INCLUDE sets aside for the included template (the comment
// switch and character, HTML mode, the console echo) comes back when the
// included template fails, for the runs that keep them: text templates
// keep the previous run's comment switch and HTML mode, a held zone its
// variables. Each case in one process: runs, then the probe, whose result
// is shown.
TEST_F(Errors, AnErrorInsideAnIncludeGivesBackWhatItSetAside) {
    write_file("bad.tpl", "ENDIF\n");
    write_file("page.tpl", "<html>\nINCLUDE = bad.tpl\n");
    struct Case {
        const char* name;
        bool held_zone;
        bool silent;
        std::vector<std::string> runs;  // a name ending in ".tpl" is a file
        std::string probe;
        std::string result;
    };
    const Case cases[] = {
        {"comment switch", false, true, {"SET &CMT_USE = 0\nINCLUDE = bad.tpl\n"}, "p # q\n", "p # q\r\n"},
        {"comment switch and its variable", true, true, {"SET &CMT_USE = 0\n", "INCLUDE = bad.tpl\n"},
         "p # q &CMT_USE\n", "p # q 0\r\n"},
        {"comment character", true, true, {"SET &CMT_CHAR = ;\n", "INCLUDE = bad.tpl\n"}, "p # q ; r\n",
         "p # q \r\n"},
        {"HTML mode", false, true, {"page.tpl"}, "<b>x</b> # &amp;\n", "<b>x</b> # &\r\n"},
        {"console echo", false, false, {"INCLUDE = bad.tpl\n"}, "shown\n", "shown\r\n"},
        // An include inside a value: escapes come back and values nest.
        {"escapes and depth", false, true, {"SET &F = bad.tpl\nSET &V = INCLUDE = &F\n&V\n"},
         "SET &A = x\nSET &B = <&A>\na \\$ &B\n", "a $ <x>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto child = run_in_child([&c] {
            const int32_t silent = c.silent ? 1 : 0;
            geninfo_set_silent(silent);
            const std::string zone = c.held_zone ? geninfo_open_zone(".") : ".";
            std::vector<char> buffer(200);
            for (const std::string& run : c.runs) {
                if (run.ends_with(".tpl"))
                    geninfo_file_to_buffer(run.c_str(), zone.c_str(), buffer.data(), 200);
                else
                    geninfo_text_to_buffer(run.c_str(), zone.c_str(), buffer.data(), 200);
            }
            // The console shows the errors; the probe's result follows.
            plat::console_err("|");
            geninfo_text_to_buffer(c.probe.c_str(), zone.c_str(), buffer.data(), 200);
            plat::console_err(std::string(buffer.data()));
        });
        EXPECT_NE(child.out.find("\n\tError "), std::string::npos) << child.out;
        const size_t bar = child.err.find('|');
        ASSERT_NE(bar, std::string::npos) << child.err;
        EXPECT_EQ(child.err.substr(bar + 1), c.result);
        if (!c.silent) {
            EXPECT_TRUE(child.out.ends_with("shown\n")) << child.out;
        }
    }
}

// Escaped characters are markers inside a line; whatever leaves the report
// generator has them back as '$', '&' and '#': the error block with its
// line and extra text, the traces, geneval.tmp, the names of files.
TEST_F(Errors, EscapedCharactersLeaveAsThemselves) {
    plat::make_directory("sub");
    write_file("sub/in.tpl", "included\n");
    env.set("MVXT_DIR", "sub");
    struct Case {
        const char* text;
        std::string console;  // a part of the console
        const char* geneval;  // nullptr: none
    };
    const Case cases[] = {
        {"POSTSCRIPT 2 = \\$NOPE/x.ps\n",
         "\n\tError -22 : Creation failed\n\n\tCannot create PostScript output file\n\n\tUndefined_NOPE/x.ps\n"
         "\n\tLine    1 : POSTSCRIPT 2 = $NOPE/x.ps\n\n\n",
         ""},
        {"a \\& b \\# c\nENDIF \\$\n",
         "\n\tError -31 : Syntax error\n\n\tENDIF without a IF\n\n\tLine    2 : ENDIF $\n\n\n", "a & b # c\r\n"},
        {"INCLUDE = \\$NOPE/\\#in.tpl\n",
         "\n\tError -21 : Invalid filename\n\n\tUndefined_NOPE/#in.tpl\n\n\tLine    1 : INCLUDE = $NOPE/#in.tpl\n\n\n", ""},
        {"SET &DEBUG_MODE = 2\nx \\$ y\n", "\nLecture : x $ y\n", nullptr},
        // Names: the file-name expansion gets the '$'.
        {"FILE = \\$MVXT_DIR/out.txt\nline\nENDFILE\nINCLUDE = \\$MVXT_DIR/in.tpl\n", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        plat::remove_file("geneval.tmp");
        auto child = run_silently([&c] { geninfo_text(c.text, ".", "out.txt"); });
        EXPECT_NE(child.out.find(c.console), std::string::npos) << child.out;
        for (char m : {'\xDD', '\xDE', '\xDF'}) EXPECT_EQ(child.out.find(m), std::string::npos) << child.out;
        EXPECT_EQ(file_exists("geneval.tmp"), c.geneval != nullptr);
        if (c.geneval) {
            EXPECT_EQ(read_file("geneval.tmp"), c.geneval);
        }
    }
    EXPECT_EQ(read_file("sub/out.txt"), "line\r\n");
    EXPECT_EQ(read_file("out.txt"), "line\r\nincluded\r\n");
}

// With no run to return to, an error ends the process with its code.
TEST_F(Errors, SecondErrorOutsideAnEntryEndsTheProcess) {
    auto child = run_silently([] {
        geninfo_file("nofile.tpl", ".", nullptr);
        plat::at_exit(plat::kExitEarly, [] { plat::console_err("exit handlers ran"); });
        geninfo_error(-43, 37);
    });
    EXPECT_EQ(child.exit_code, 213);
    EXPECT_EQ(child.out,
              "\n\tError -21 : Invalid filename\n\n\tnofile.tpl\n\n"
              "\n\tError -43 : Undefined environment variable\n\n"
              "\tCannot set workzone : too many environment variables\n\n");
    EXPECT_EQ(child.err, "exit handlers ran");
}

}  // namespace
}  // namespace mvx::report
