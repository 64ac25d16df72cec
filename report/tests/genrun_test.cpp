// Template runs: the entries, the work zone of a run, the temporary file
// and its lock, the CR-LF conversion and the delivery of the result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "report/geninfo.hpp"
#include "report/genlookup.hpp"
#include "report/genoutput.hpp"
#include "report/genrun.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "report/tests/genfixture.hpp"
#include "support/messages.hpp"

namespace mvx::report {
namespace {

using namespace mvx::report::testing;

using Runs = GenFixture;

// The post-processor's call: silent, the file entry with fixed-length
// texts, the zone "." and an output file under $TMP.
TEST_F(Runs, PostProcessorCallWritesCrLfLinesAndPrintsNothing) {
    write_file("head.tpl", "N10 G90\n(header)\r\n\nlast");
    plat::make_directory("tmp");
    for (bool zone_was_set : {true, false}) {
        if (zone_was_set)
            env.set("MVXZONE", "/work/zone7");
        else
            env.unset("MVXZONE");
        auto child = run_silently([] {
            char tpl[40], zone[20], output[40];
            text_to_fixed("head.tpl", ftext(tpl));
            text_to_fixed(".", ftext(zone));
            text_to_fixed("tmp/f1234.tmp", ftext(output));
            geninfo_file_f(ctext(tpl, 40), ctext(zone, 20), ctext(output, 40));
            plat::console_err(plat::env_get("MVXZONE").value_or("<unset>"));
        });
        EXPECT_EQ(child.exit_code, 0);
        EXPECT_EQ(child.out, "");
        EXPECT_EQ(child.err, zone_was_set ? "/work/zone7" : "./");
        EXPECT_EQ(read_file("tmp/f1234.tmp"), "N10 G90\r\n(header)\r\n\r\nlast");
        EXPECT_EQ(run_leftovers(), std::vector<std::string>{});
        EXPECT_EQ(list_names("tmp"), std::vector<std::string>{"f1234.tmp"});
    }
}

TEST_F(Runs, EmptyResultGivesAnEmptyFileAndTheEchoIsTheText) {
    write_file("out.txt", "old");
    auto child = run_in_child([] { geninfo_text("", ".", "out.txt"); });
    EXPECT_EQ(child.out, "");
    EXPECT_EQ(read_file("out.txt"), "");
    // Without silent mode the result text is echoed as it is evaluated,
    // before the CR-LF conversion.
    child = run_in_child([] { geninfo_text("one\ntwo\n", ".", nullptr); });
    EXPECT_EQ(child.out, "one\ntwo\n");
    EXPECT_EQ(run_leftovers(), std::vector<std::string>{});
}

TEST_F(Runs, TraceLinesOfAnEntry) {
    write_file("t.tpl", "x\n");
    auto child = run_in_child([] {
        gen().debug_mode = 1;
        geninfo_file("t.tpl", ".", "o.txt");
        geninfo_text("y\n", ".", nullptr);
    });
    EXPECT_EQ(child.out,
              "\ngeninfo t.tpl -> o.txt [WINDOWS]\n"
              "\nLecture : x\nResultat : [x\n]\n"
              "\nOutput Buffer of t.tpl : (WorkZone -> './')\nx\r\n\n"
              "\ngeninfo [WINDOWS]\n"
              "\nLecture : y\nResultat : [y\n]\n"
              "\nOutput Buffer : (WorkZone -> './')\ny\r\n\n");
}

struct ZoneCase {
    const char* zone;  // nullptr: none
    const char* mvxzone;  // nullptr: unset
    std::string expected;
};

TEST_F(Runs, WorkZoneTextOfARun) {
    const std::string long_zone = "/" + std::string(299, 'z');
    const ZoneCase cases[] = {
        {nullptr, nullptr, "./"},
        {nullptr, "/w/z7", "/w/z7/"},
        {".", nullptr, "./"},
        {"a//b", nullptr, "a/b/"},
        {"a\\b", nullptr, "a/b/"},
        {"z/", nullptr, "z/"},
        {"$NO_SUCH_ZONE", nullptr, "./"},
        {"", "/w/z7", "./"},
        {long_zone.c_str(), nullptr, long_zone + "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone ? c.zone : "<none>");
        if (c.mvxzone)
            env.set("MVXZONE", c.mvxzone);
        else
            env.unset("MVXZONE");
        reset_geninfo();
        std::string text = set_workzone(c.zone);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(plat::env_get("MVXZONE").value_or("<unset>"), c.expected);
        restore_workzone();
        EXPECT_EQ(plat::env_get("MVXZONE").value_or("<unset>"), c.mvxzone ? c.mvxzone : c.expected);
    }
}

// The set-by-program mark is off for the run and back afterwards.
TEST_F(Runs, SetByProgramMarkIsOffDuringTheRun) {
    setbyprogram(1);
    set_workzone(".");
    EXPECT_EQ(setbyprogram(0), 0);
    restore_workzone();
    EXPECT_EQ(setbyprogram(0), 1);
}

// FILE_TYPE set by the template itself: the line ends follow it, from
// DOS to UNIX and back, for the whole output of the run.
TEST_F(Runs, FileTypeSetInTheTemplate) {
    env.unset("MVX_GENINFO_DOS");
    struct Case {
        const char* name;
        std::string tpl, out;
    };
    const Case cases[] = {
        {"default DOS", "a\nb\n", "a\r\nb\r\n"},
        {"away from DOS", "SET FILE_TYPE = UNIX\na\nb\n", "a\nb\n"},
        {"away and back", "SET FILE_TYPE = UNIX\na\nSET FILE_TYPE = DOS\nb\n", "a\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("t.tpl", c.tpl);
        auto child = run_silently([] {
            char tpl[20], zone[20], output[20];
            text_to_fixed("t.tpl", ftext(tpl));
            text_to_fixed(".", ftext(zone));
            text_to_fixed("out.txt", ftext(output));
            geninfo_file_f(ctext(tpl, 20), ctext(zone, 20), ctext(output, 20));
        });
        EXPECT_EQ(child.exit_code, 0);
        EXPECT_EQ(read_file("out.txt"), c.out);
    }
}

struct CrLfCase {
    const char* name;
    bool changed;  // FILE_TYPE to be read again (it reads "DOS")
    bool dos;      // what the last reading of FILE_TYPE gave
    const char* forced;  // MVX_GENINFO_DOS, nullptr: undefined
    std::string in, out;
    bool forcing_line;
};

TEST_F(Runs, CrLfConversion) {
    const std::string feeds(5000, '\n');
    std::string converted;
    for (int i = 0; i < 5000; ++i) converted += "\r\n";
    const CrLfCase cases[] = {
        {"default", true, false, nullptr, "a\nb\n", "a\r\nb\r\n", false},
        {"other type", false, false, nullptr, "a\nb\n", "a\nb\n", false},
        {"other type, off", false, false, "off", "a\nb\n", "a\r\nb\r\n", false},
        {"read again, off", true, false, "off", "a\nb\n", "a\r\nb\r\n", false},
        {"read again, forced", true, false, "1", "a\nb\n", "a\r\nb\r\n", true},
        {"other type, forced before", false, false, "1", "a\nb", "a\r\nb", false},
        {"already CR LF", false, true, nullptr, "a\r\nb\r\n", "a\r\nb\r\n", false},
        {"line feed first", false, true, nullptr, "\nx", "\r\nx", false},
        {"outgrows the old room", false, true, nullptr, feeds, converted, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.forced)
            env.set("MVX_GENINFO_DOS", c.forced);
        else
            env.unset("MVX_GENINFO_DOS");
        auto child = run_in_child([&c] {
            InitSystemVariables();  // FILE_TYPE "DOS"
            gen().line_end_changed = c.changed;
            gen().dos_line_ends = c.dos;
            std::string text = c.in;
            add_crlf(text);
            plat::console_err(text);
        });
        EXPECT_EQ(child.err, c.out);
        EXPECT_EQ(child.out, c.forcing_line ? "Debug: Forcing add_linefeed\n" : "");
    }
}

std::vector<std::string> temp_files_here() {
    std::vector<std::string> names;
    for (const auto& n : list_names("."))
        if (n.starts_with("gen") && n != "geneval.tmp" && n.ends_with(".tmp")) names.push_back(n);
    return names;
}

// The lock is held while the name is drawn and the clock moves on to the
// next second, so a second run in that second draws another name.
TEST_F(Runs, TwoRunsInOneSecondDrawDifferentNames) {
    std::vector<std::string> drawn;
    bool lock_held_while_waiting = true;
    clock.on_sleep = [&](int64_t) {
        for (const auto& n : temp_files_here())
            if (drawn.empty() || drawn.back() != n) drawn.push_back(n);
        lock_held_while_waiting = lock_held_while_waiting && file_exists("geninfo.lck");
    };
    be_silent();
    geninfo_text("a\n", ".", "one.txt");
    geninfo_text("b\n", ".", "two.txt");
    EXPECT_EQ(drawn, (std::vector<std::string>{temp_name_of(kStartSecond), temp_name_of(kStartSecond + 1)}));
    EXPECT_TRUE(lock_held_while_waiting);
    EXPECT_EQ(clock.now_ms / 1000, kStartSecond + 2);
    EXPECT_EQ(read_file("one.txt"), "a\r\n");
    EXPECT_EQ(read_file("two.txt"), "b\r\n");
    EXPECT_EQ(run_leftovers(), std::vector<std::string>{});
}

// A run waits for a lock that another process holds; it draws its name
// only once it has the lock.
TEST_F(Runs, RunWaitsForTheLockOfAnotherProcess) {
    write_file("geninfo.lck", std::string("1\0", 2));
    bool drawn_before_release = false;
    bool released = false;
    clock.on_sleep = [&](int64_t now) {
        if (released) return;
        if (!temp_files_here().empty()) drawn_before_release = true;
        if (now >= kStartMs + 1000) released = plat::remove_file("geninfo.lck");
    };
    be_silent();
    geninfo_text("a\n", ".", "out.txt");
    EXPECT_TRUE(released);
    EXPECT_FALSE(drawn_before_release);
    EXPECT_EQ(read_file("out.txt"), "a\r\n");
    EXPECT_EQ(run_leftovers(), std::vector<std::string>{});
}

// A temporary file that cannot be created releases the lock: the next run
// neither waits for it nor finds it stale.
TEST_F(Runs, FailedCreateOfTheTemporaryFileLeavesNoLock) {
    plat::make_directory(temp_name_of(kStartSecond));
    auto child = run_silently([] {
        geninfo_text("a\n", ".", "out.txt");
    });
    EXPECT_EQ(child.out,
              "\n\tError -22 : Creation failed\n\n\tError while creating temporary file\n"
              "\n\tAnother geninfo is running in the same directory ?\n\n");
    EXPECT_FALSE(file_exists("geninfo.lck"));
    EXPECT_FALSE(file_exists("geneval.tmp"));
    EXPECT_FALSE(file_exists("out.txt"));
    plat::remove_directory(temp_name_of(kStartSecond));
}

// A held zone neither locks nor waits, keeps MVXZONE until it is closed,
// and its runs share the work zone.
TEST_F(Runs, HeldZoneNeitherLocksNorWaits) {
    env.set("MVXZONE", "/orig");
    write_file("geninfo.lck", std::string("1\0", 2));
    int sleeps = 0;
    clock.on_sleep = [&](int64_t) { ++sleeps; };
    be_silent();
    plat::make_directory("held");
    write_file("held/workzone.dat", "2:1\r\n");
    std::string zone = geninfo_open_zone("held");
    EXPECT_EQ(zone, "held/");
    char buffer[20];
    geninfo_text_to_buffer("x\n", zone.c_str(), buffer, 20);
    EXPECT_STREQ(buffer, "x\r\n");
    geninfo_text_to_buffer("y\n", zone.c_str(), buffer, 20);
    EXPECT_STREQ(buffer, "y\r\n");
    EXPECT_EQ(plat::env_get("MVXZONE").value_or(""), "held/");
    geninfo_close_zone(zone);
    EXPECT_EQ(plat::env_get("MVXZONE").value_or(""), "/orig");
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(read_file("geninfo.lck"), std::string("1\0", 2));
}

// A held zone whose first run ended before its built-ins stood creates
// them at its next run.
TEST_F(Runs, HeldZoneCreatesItsBuiltInsAfterAFailedFirstRun) {
    plat::make_directory("held");
    auto child = run_silently([] {
        std::string zone = geninfo_open_zone("held");
        char buffer[20] = "";
        geninfo_text_to_buffer("x\n", zone.c_str(), buffer, 20);
        write_file("held/workzone.dat", "2:1\r\n");
        geninfo_text_to_buffer("y\n", zone.c_str(), buffer, 20);
        plat::console_err(buffer);
        geninfo_close_zone(zone);
    });
    EXPECT_EQ(child.out,
              "\n\tError -12 : File is not open\n\n\tInvalid workzone ! Cannot find the following file : \n"
              "\n\theld/workzone.dat\n\n");
    EXPECT_EQ(child.err, "y\r\n");
}

// The result must be shorter than the caller's buffer.
TEST_F(Runs, BufferEntriesNeedRoomForTheNul) {
    const std::string line97(97, 'a');  // with CR LF: 99 characters
    char buffer[100];
    auto child = run_in_child([&] {
        geninfo_text_to_buffer((line97 + "\n").c_str(), ".", buffer, 100);
        plat::console_err(std::to_string(std::strlen(buffer)) + "|");
        geninfo_text_to_buffer((line97 + "a\n").c_str(), ".", buffer, 100);
        plat::console_err(std::to_string(std::strlen(buffer)));
    });
    EXPECT_EQ(child.err, "99|0");
    EXPECT_EQ(child.out, line97 + "\n" + line97 + "a\n" +
                             "\n\tError -32 : Overround error\n\n\tResult buffer is too small\n\n");
}

TEST_F(Runs, FixedLengthForms) {
    EXPECT_EQ(fixed_to_text(ctext("", 0)), std::nullopt);
    EXPECT_EQ(fixed_to_text(ctext("ab  ")).value_or("?"), "ab");
    EXPECT_EQ(fixed_to_text(ctext("    ")).value_or("?"), " ");
    EXPECT_EQ(fixed_to_text(ctext("a\0bc", 4)).value_or("?"), "a");
    char fixed[6];
    text_to_fixed("abcdefgh", ftext(fixed));
    EXPECT_EQ(std::string(fixed, 6), "abcdef");
    text_to_fixed("ab", ftext(fixed));
    EXPECT_EQ(std::string(fixed, 6), "ab    ");

    // The buffer forms copy the result back blank-padded.
    char buffer[12];
    std::memset(buffer, 'z', sizeof buffer);
    be_silent();
    geninfo_text_to_buffer_f(ctext("ok\n   "), ctext(". "), ftext(buffer));
    EXPECT_EQ(std::string(buffer, 12), "ok\r\n        ");
    write_file("t.tpl", "file\n");
    geninfo_file_to_buffer_f(ctext("t.tpl "), ctext(". "), ftext(buffer));
    EXPECT_EQ(std::string(buffer, 12), "file\r\n      ");
    geninfo_text_f(ctext("text\n"), ctext("."), ctext("o.txt   "));
    EXPECT_EQ(read_file("o.txt"), "text\r\n");
}

// A tool-path layer that answers TP_ZONE with the zone text it is told.
void zone_variable(const std::string& name, const std::string& zone, int32_t, VariableValue& out) {
    out = VariableValue{};
    if (name == "TP_ZONE") out = list_of(tpvars::kTypeChar, {T("zone:" + zone)});
}
void no_mach_dir(const std::string&, int32_t, VariableValue& out) { out = VariableValue{}; }
const ToolpathLayer kZoneLayer = {zone_variable, no_mach_dir};

// Every evaluation of a run asks with the zone of the run: a text line, a
// value evaluated by SETEVAL, an included template, IF, and the text item
// of a PostScript report; in a held zone, the zone text as the entries are
// given it.
TEST_F(Runs, EveryEvaluationSeesTheZoneOfTheRun) {
    set_toolpath_layer(&kZoneLayer);
    write_file("inc.txt", "inc &TP_ZONE\n");
    plat::make_directory("held");
    write_file("held/workzone.dat", "2:1\r\n");
    // The IF holds when its lookup sees the zone the run is expected to have.
    auto text = [](const std::string& expected) {
        return "line &TP_ZONE\n"
               "SETEVAL &B = &TP_ZONE\n"
               "set &B\n"
               "INCLUDE = inc.txt\n"
               "SET &W = zone:" + expected + "\n"
               "IF &TP_ZONE == &W\n"
               "if\n"
               "ENDIF\n";
    };
    auto child = run_silently([&] {
        char buffer[400];
        geninfo_text_to_buffer(text("./").c_str(), ".", buffer, sizeof buffer);
        plat::console_err(buffer);
        const std::string zone = geninfo_open_zone("held");
        geninfo_text_to_buffer(text("held/").c_str(), zone.c_str(), buffer, sizeof buffer);
        plat::console_err(buffer);
        geninfo_close_zone(zone);
        geninfo_text("POSTSCRIPT 1 = z.ps\nPSDATA 1 = LSET &TP_ZONE\nSET &PS_MODE = 1\n(1         )\n", ".",
                     nullptr);
    });
    set_toolpath_layer(nullptr);
    EXPECT_EQ(child.out, "");
    EXPECT_EQ(child.err, crlf("line zone:./\nset zone:./\ninc zone:./\nif\n") +
                             crlf("line zone:held/\nset zone:held/\ninc zone:held/\nif\n"));
    EXPECT_NE(read_file("z.ps").find("zone:./"), std::string::npos) << read_file("z.ps");
}

}  // namespace
}  // namespace mvx::report
