// Template errors: the console block of each error, geneval.tmp, the return
// to the entry and the clean-up that follows, the end of the process on an
// error outside an entry.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/geninfo.hpp"
#include "report/genstate.hpp"
#include "report/tests/genfixture.hpp"
#include "support/messages.hpp"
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
