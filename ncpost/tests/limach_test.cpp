/*
 * Runs limach() on small machine definitions and checks what it leaves in the ppmach() and ppadd()
 * records, what it prints and when it stops the run. A test sets the options and run values that
 * the reader depends on, builds a definition from a base text with changed and added lines, then
 * calls limach(). Definitions that end the program are read in a child process, so that its exit
 * code and output can be compared. Two helpers, cut_line_label and check_axis_word, are also
 * called directly.
 */
#include "ncpost/limach.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ncpost/ppmsg.hpp"
#include "ncfixture.hpp"

namespace {

using mvx::ncpost::infoption;
using mvx::ncpost::ppadd;
using mvx::ncpost::ppmach;
using mvx::ncpost::pprun;
using mvx::testing::run_in_child;
namespace pp = mvx::ncpost;

class Limach : public pp::testing::NcFixture {};

struct Case {
    const char* name;
    std::map<int, std::string> changed;
    std::vector<std::string> extra;
    std::function<void()> before;
    std::function<void()> check;
};

// Each row names only the settings that its change is about; the first row, with no change, shows
// what the base definition gives.
TEST_F(Limach, SettingsOfSmallDefinitions) {
    const std::vector<Case> cases = {
        {"plain ISO definition", {}, {}, {}, [] {
             const auto& m = ppmach();
             EXPECT_EQ(m.apt, 0);
             EXPECT_EQ(m.start_switch, 1);
             EXPECT_EQ(m.start_text.str(), "%");
             EXPECT_EQ(m.end_count, 1);
             EXPECT_EQ(m.end_lines[0].str(), "M30");
             EXPECT_EQ(m.comment_open.str(), "(");
             EXPECT_EQ(m.comment_close.str(), ")");
             EXPECT_EQ(m.numbering_mode, 1);
             EXPECT_EQ(m.first_number, 10);
             EXPECT_EQ(m.number_letter.str(), "N");
             EXPECT_EQ(m.increment, 10);
             EXPECT_EQ(m.tool_suffix.str(), "M6");
             EXPECT_EQ(m.rapid_code.str(), "G0");
             EXPECT_EQ(m.rapid_threshold, 9999);
             EXPECT_EQ(m.feed_code.str(), "G1");
             EXPECT_EQ(m.extension.str(), ".blc");
             EXPECT_EQ(m.absolute_code.str(), "G90");
             EXPECT_EQ(m.incremental_code.str(), "G91");
             EXPECT_EQ(m.feed_letter.str(), "F");
             EXPECT_EQ(m.info_comments, 1);
             EXPECT_EQ(m.statistics_comments, 1);
             EXPECT_EQ(m.block_end_len, 0);
             EXPECT_EQ(m.block_split_margin, 0);
             EXPECT_EQ(m.counter_echo, 0);
             EXPECT_EQ(ppadd().split_attempt_limit, 100);
             EXPECT_EQ(ppadd().lt_split_margin, -10);
             EXPECT_EQ(ppadd().angle.decimals, 2);
             EXPECT_EQ(pp::fixed_line_position(33), 33);
         }},
        {"line 5 form 1 alone", {{5, "1"}}, {}, {}, [] {
             const auto& f = ppmach().coord;
             EXPECT_EQ(f.scale, 1);
             EXPECT_EQ(f.decimals, 3);
             EXPECT_EQ(f.drop_point, 0);
         }},
        {"line 5 form 3 alone", {{5, "3"}}, {}, {}, [] {
             const auto& f = ppmach().coord;
             EXPECT_EQ(f.scale, 1000);
             EXPECT_EQ(f.decimals, 0);
             EXPECT_EQ(f.drop_point, 1);
         }},
        {"line 5 form 5 alone", {{5, "5"}}, {}, {}, [] {
             const auto& f = ppmach().coord;
             EXPECT_EQ(f.scale, 10000);
             EXPECT_EQ(f.drop_point, 0);
         }},
        {"line 5 all six words", {{5, "4 -3 1 1 1 0"}}, {}, {}, [] {
             // The first word, form 4, gives scale 10, the second gives the decimals, which may be
             // negative, and the last gives the leading digits.
             const auto& f = ppmach().coord;
             EXPECT_EQ(f.scale, 10);
             EXPECT_EQ(f.decimals, -3);
             EXPECT_EQ(f.drop_point, 1);
             EXPECT_EQ(f.plus, 1);
             EXPECT_EQ(f.comma, 1);
             EXPECT_EQ(f.leading, 1);  // below 1 taken as 1
         }},
        {"line 7 mode 1, maximum 9999, no margin", {{7, "1 9999"}}, {}, {}, [] {
             EXPECT_EQ(ppmach().block_split_mode, 1);
             // With no margin given, a tenth of the maximum is taken and its fraction dropped:
             // 9999 / 10 gives 999.
             EXPECT_EQ(ppmach().block_split_margin, 999);
         }},
        {"line 4 labels T, TL 10, TX 100", {{4, " 3T\r\nTL 10\r\nTX 100"}}, {}, {}, [] {
             const auto& m = ppmach();
             EXPECT_EQ(m.label_count, 3);
             EXPECT_EQ(m.labels[1].str(), "TL");
             EXPECT_EQ(m.label_limits[1], 10);
             EXPECT_EQ(m.labels[2].str(), "TX");
             EXPECT_EQ(m.label_limits[2], 100);
             EXPECT_EQ(m.modal, 1);  // line 5 and 6 came after the extra lines
             EXPECT_EQ(pp::fixed_line_position(5), 7);
         }},
        {"line 2 with three end lines", {{2, " 3M05 : end of the program\r\nM30 : stop\r\n%"}}, {}, {}, [] {
             const auto& m = ppmach();
             EXPECT_EQ(m.end_count, 3);
             // The text ends after 20 characters.
             EXPECT_EQ(m.end_lines[0].str(), "M05 : end of the pro");  // ':' before column 23 stays
             EXPECT_EQ(m.end_lines[1].str(), "M30 : stop");
             EXPECT_EQ(m.end_lines[2].str(), "%");
         }},
        {"line 19 with option 6 = 0", {{19, "1 500 SPLIT"}}, {}, [] { infoption().option[5] = 0; }, [] {
             EXPECT_EQ(ppmach().lt_split_mode, 0);
         }},
        {"line 19 with option 6 = 1, length", {{19, "1 1 SPLIT"}}, {},
         [] {
             infoption().option[5] = 1;
             infoption().split_limit = 2.5f;
         },
         [] {
             // The limit is compared only after the unit adjustment, which follows limach().
             pp::adjust_machine_units(1);
             EXPECT_EQ(ppmach().lt_split_mode, 1);
             EXPECT_EQ(ppmach().lt_split_time, 0);
             EXPECT_EQ(ppmach().lt_split_limit, 2000);
             EXPECT_EQ(ppadd().lt_split_margin, 200);
             EXPECT_EQ(ppmach().lt_split_text.str(), "SPLIT");
         }},
        {"line 19 with option 6 = 1, time", {{19, "1 0"}}, {},
         [] {
             infoption().option[5] = 1;
             infoption().split_limit = 2.5f;
         },
         [] {
             pp::adjust_machine_units(1);
             // The second word 0 selects a time, which loses its fraction but gets no factor: 2.5
             // gives 2.
             EXPECT_EQ(ppmach().lt_split_time, 1);
             EXPECT_EQ(ppmach().lt_split_limit, 2);
         }},
        {"line 19 with record 38 below 1", {{19, "1 0"}}, {},
         [] {
             infoption().option[5] = 1;
             infoption().split_limit = 0.5f;
         },
         [] { EXPECT_EQ(ppmach().lt_split_mode, 0); }},
        {"line 19 with option 6 = 2 takes its own limit", {{19, "2 300"}}, {}, [] { infoption().option[5] = 2; },
         [] {
             pp::adjust_machine_units(2);
             EXPECT_EQ(ppmach().lt_split_mode, 2);
             // In mode 2 the limit is the 300 of the line itself, and the margin is a tenth of it.
             EXPECT_EQ(ppmach().lt_split_limit, 300);
             EXPECT_EQ(ppadd().lt_split_margin, 30);
         }},
        {"axis word YX-Z", {{22, "1 YX-Z"}}, {}, {}, [] {
             const auto& m = ppmach();
             EXPECT_EQ(m.mapping, 1);
             // Axes are numbered X 0, Y 1, Z 2. The word begins with Y, so the first entry is 1;
             // the minus before Z only changes the third sign.
             EXPECT_EQ(m.axis_input, (std::array<int32_t, 3>{1, 0, 2}));
             EXPECT_EQ(m.axis_sign, (std::array<int32_t, 3>{1, 1, -1}));
         }},
        {"axis word xyz turns mapping off", {{22, "1 xyz L"}}, {}, {}, [] {
             EXPECT_EQ(ppmach().mapping, 0);
             EXPECT_EQ(ppmach().feed_letter.str(), "L");
         }},
        {"a group of two lines beginning with '#'", {}, {"#52 2 0", "#68", "#57", "#78 1"}, {}, [] {
             // Option 52 announces two lines of text, so the next two are taken as they stand.
             // Read as an option, #68 would stop the run and #57 would be set; #78 shows that
             // normal reading resumes after the group.
             EXPECT_TRUE(ppadd().has(52));
             EXPECT_EQ(ppadd().before_first_lines.count, 2);
             EXPECT_EQ(ppadd().before_first_lines.mode, 2);  // mode 0 counts as numbered
             EXPECT_EQ(ppadd().before_first_lines.first, 35);
             EXPECT_FALSE(ppadd().has(57));
             EXPECT_TRUE(ppadd().has(78));
         }},
        {"version lines are blank", {}, {"#57 @(#)machine.dat 1.2", "#48 %W%", "#55"}, {}, [] {
             // The version marks make these two lines count as blank. Option 55 has no values
             // either and is still set, so a missing value is not the reason.
             EXPECT_FALSE(ppadd().has(57));
             EXPECT_FALSE(ppadd().has(48));
             EXPECT_TRUE(ppadd().has(55));
         }},
        {"descriptions of option lines and line 32",
         {{32, "1 TEXTE-UN   TEXTE-DEUX   TEXTE-TROIS : events"}},
         {"#40 ABC 1              : the text", "#83 header.tpl 1 0 : template", "#71 T _", "#80 RAPID -1 WORK", "#81 1 1 2.5",
          "other lines are passed over"},
         {},
         [] {
             // The words after " : " describe the line for its reader and must not end up in a
             // value. The last added line has no '#' and must change nothing.
             const auto& m = ppmach();
             EXPECT_EQ(m.event_text_mode, 1);
             EXPECT_EQ(m.event_texts[2].str(), "TEXTE-TROIS");
             EXPECT_EQ(ppadd().block_text.str(), "ABC");
             EXPECT_EQ(ppadd().block_text_first, 1);
             EXPECT_EQ(ppadd().header_template_name.str(), "header.tpl");
             EXPECT_EQ(ppadd().header_mode, 1);
             EXPECT_EQ(ppadd().tp_separators[0], 'T');
             EXPECT_EQ(ppadd().tp_separators[1], '_');
             EXPECT_EQ(ppadd().feed_names[2].str(), "WORK");
             EXPECT_EQ(ppadd().point_factors[2], 2.5f);
         }},
        {"APT", {{1, "APT"}}, {}, {}, [] {
             // The word APT stands in place of the start switch and text, so both come out empty.
             const auto& m = ppmach();
             EXPECT_EQ(m.apt, 1);
             EXPECT_EQ(m.start_switch, 0);
             EXPECT_EQ(m.start_text.str(), "");
             EXPECT_EQ(m.sequence_label.str(), "PT");
         }},
        {"VERICUT", {{1, "vericut"}, {12, "0 G0 9999 1"}, {20, "2 5"}}, {}, {}, [] {
             const auto& m = ppmach();
             EXPECT_EQ(m.apt, 1);
             EXPECT_EQ(m.vericut, 1);
             EXPECT_EQ(m.sequence_label.str(), "");
             EXPECT_EQ(m.rapid_repeat, 0);
             EXPECT_EQ(m.frequency_mode, 0);
         }},
        {"DEBUG and a counter in a line", {{1, " 1%  DEBUG"}, {16, " 1.~c"}}, {}, {}, [] {
             EXPECT_EQ(ppmach().debug, 1);
             // A ~c in the extension is enough to turn on the counter echo. The extension keeps
             // the variable unreplaced, since its value is known only while NC files are written.
             EXPECT_EQ(ppmach().counter_echo, 1);
             EXPECT_EQ(ppmach().extension.str(), ".~c");
         }},
        {"block-end text substituted once", {{17, "1 ;~~"}}, {}, {}, [] {
             // A doubled '~' stands for one. A second substitution would meet that '~' at the end
             // of the text, where it names nothing, and leave only ";".
             EXPECT_EQ(ppmach().block_end.str(), ";~");
             EXPECT_EQ(ppmach().block_end_len, 2);
         }},
        {"line 30 form 2 and its letter", {{30, "2 1 0 V 1 1 3"}}, {}, {}, [] {
             const auto& f = ppmach().feed;
             EXPECT_EQ(f.scale, 100);
             EXPECT_EQ(f.decimals, 1);
             EXPECT_EQ(f.plus, 1);
             EXPECT_EQ(f.comma, 1);
             EXPECT_EQ(f.leading, 3);
             EXPECT_EQ(ppmach().feed_letter.str(), "V");
         }},
        {"line 25 mode 2 clears the first-point mode", {{21, " 1X"}, {25, "2 A B"}}, {}, {}, [] {
             EXPECT_EQ(ppmach().first_point_mode, 0);
             EXPECT_EQ(ppmach().absolute_code.str(), "A");
         }},
        {"line 33 is not read for incremental output", {{25, "1"}, {33, "1 junk"}}, {}, {}, [] {
             EXPECT_EQ(ppmach().insertion_mode, 0);
         }},
        {"line 24 needs option 7", {{24, " 1SPLIT"}}, {}, [] { infoption().option[6] = 0; }, [] {
             // Option 7 is option[6]. The loop below sets it to 1 for each row, and this row
             // clears it again in its before function.
             EXPECT_EQ(ppmach().event_split, 0);
         }},
        {"line 28 without words, comments on", {{28, ""}}, {}, {}, [] {
             EXPECT_EQ(ppmach().info_comments, 1);
             EXPECT_EQ(ppmach().statistics_comments, 1);
         }},
        {"line 28 with comment mode 0", {{3, "0"}}, {}, {}, [] {
             EXPECT_EQ(ppmach().info_comments, 0);
             EXPECT_EQ(ppmach().statistics_comments, 0);
         }},
        {"option 41 gives the output unit", {}, {"#41 2"}, {}, [] { EXPECT_EQ(pp::output_unit_option(), 2); }},
        {"no option 41", {}, {}, {}, [] { EXPECT_EQ(pp::output_unit_option(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records are shared by the whole program, so settings of one row would reach the next
        // without this. The texts are loaded again after the reset, and before() runs last so that
        // it can override option 7.
        pp::reset_ncpost_state();
        pp::load_pptexte();
        infoption().option[6] = 1;
        if (c.before) c.before();
        definition(c.changed, c.extra);
        // With DBG set in the environment the console output stays visible. Both tests of DBG must
        // agree, since a capture has to be started before it can be fetched.
        if (!std::getenv("DBG")) testing::internal::CaptureStdout();
        pp::limach();
        if (!std::getenv("DBG")) testing::internal::GetCapturedStdout();
        c.check();
    }
}

TEST_F(Limach, TwoHundredLinesAreReadAndTheNextIgnored) {
    std::vector<std::string> extra(200 - 33, "comment line");
    extra.back() = "#78 1";
    extra.push_back("#68");  // line 201: never read, so never an error
    definition({}, extra);
    pp::limach();
    EXPECT_EQ(ppmach().line_count, 200);
    EXPECT_TRUE(ppadd().has(78));
}

TEST_F(Limach, HeadOptionsAreEchoed) {
    definition({}, {"#66 -45 45 5", "#67 2.7 -30 30"});
    testing::internal::CaptureStdout();
    pp::limach();
    const std::string out = testing::internal::GetCapturedStdout();
    // The echo shows the numbers as read, with 7 significant digits. Option 67 gives no step, and
    // the missing value appears as 0.
    EXPECT_EQ(out, "l66 -45.00000 45.00000 5.000000\nl67 2.700000 -30.00000 30.00000 0.000000E+00\n");
    // The head type is a whole number, so 2.7 is cut to 2.
    EXPECT_EQ(ppadd().head_type, 2);
    EXPECT_EQ(ppadd().c_step, 5.0f);
}

TEST_F(Limach, FirstPointLineWithATiltedAxisAndNoStartPointIsDropped) {
    definition({{21, " 2G54"}});
    pprun().tilted = 1;
    testing::internal::CaptureStdout();
    pp::limach();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ppmach().first_point_mode, 0);
    // This is a warning only: the message quotes the line with its leading blank, and limach()
    // returns instead of stopping the run.
    EXPECT_EQ(out, "Error in machine definition line 21 :\n 2G54\nFirst point line ignored:\nthe tool axis is tilted.\n\n");
}

// All five rows fit one rule: the text is kept up to column 23, or up to the ':' if that comes
// later. In the third row the ':' is in column 5, so the cut falls at column 23; in the fourth it
// is in column 27, so all 25 digits stay.
TEST_F(Limach, CutLineLabel) {
    struct Row {
        std::string in, out;
    } rows[] = {
        {"1 2 3", "1 2 3"},
        {"1 2 : text", "1 2 : text"},
        {"1 2 : a text that runs past column 23", "1 2 : a text that runs"},
        {"0123456789012345678901234 : x", "0123456789012345678901234"},
        {"12345678901234567890123:4", "12345678901234567890123"},
    };
    for (const Row& r : rows) {
        mvx::fchar<80> t(r.in);
        pp::cut_line_label(t, 80, ':');
        EXPECT_EQ(t.str(), r.out) << r.in;
    }
}

// A definition that stops the run: the console lines and exit status 1.
struct StopCase {
    const char* name;
    std::map<int, std::string> changed;
    std::vector<std::string> extra;
    std::string out;
};

TEST_F(Limach, ErrorsStopTheRun) {
    const std::string tail = "Run stopped.\nStop - Program terminated.\n";
    const std::vector<StopCase> cases = {
        {"option 68", {}, {"#68 1"}, "Error in machine definition line 34 :\n#68 1\n" + tail},
        {"option 36", {}, {"#57", "#36"}, "Error in machine definition line 35 :\n#36\n" + tail},
        {"a letter for a number", {{6, "x"}}, {}, "Error in machine definition line  6 :\nx\n" + tail},
        {"line 5 form 6", {{5, "6"}}, {}, "Error in machine definition line  5 :\n6\n" + tail},
        {"line 5 decimals 10", {{5, "1 10 0 0 0 1"}}, {}, "Error in machine definition line  5 :\n1 10 0 0 0 1\n" + tail},
        {"axis word XXZ", {{22, "1 XXZ"}}, {}, "Error in machine definition line 22 :\n1 XXZ\n" + tail},
        {"axis word XY", {{22, "1 XY"}}, {}, "Error in machine definition line 22 :\n1 XY\n" + tail},
        {"line 18 mode 1 with maximum 0", {{18, "1 0"}}, {}, "Error in machine definition line 18 :\n1 0\n" + tail},
        {"line 12 with two words", {{12, "0 G0"}}, {}, "Error in machine definition line 12 :\n0 G0\n" + tail},
        {"line 32 with three words", {{32, "1 A B"}}, {}, "Error in machine definition line 32 :\n1 A B\n" + tail},
        {"line 21 mode 3", {{21, " 3X"}}, {}, "Error in machine definition line 21 :\n 3X\n" + tail},
        {"option 41 unit 3", {}, {"#41 3"}, "Error in machine definition line 34 :\n#41 3\n" + tail},
        {"line 30 form 7", {{30, "7 1 0 F 0 0 1"}}, {},
         "Fatal error in limach : \nunknown speedform 7\nProgram terminated.\nStop - Program terminated.\n"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        definition(c.changed, c.extra);
        // limach() ends the process on these definitions, so it runs in a child and the loop can
        // go on to the next row.
        auto r = run_in_child([] { pp::limach(); });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, c.out);
    }
}

// No definition is made here, so there is no machine.dat to open.
TEST_F(Limach, AMissingDefinitionStopsTheRun) {
    auto r = run_in_child([] { pp::limach(); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Cannot open file \"machine.dat\"\nRun stopped.\nStop - Program terminated.\n");
}

TEST_F(Limach, AnUnreadableSplitLimitStopsTheRunOnlyWhenUsed) {
    infoption().option[5] = 1;
    infoption().split_limit_ok = 0;
    infoption().journal_name = "/zone/outil3.jou";
    definition({{19, "0 1"}});
    // This call runs in the test's own process, so the test goes on only if limach() returns.
    pp::limach();  // line 19 off: record 38 is not used
    EXPECT_EQ(ppmach().lt_split_mode, 0);
    definition({{19, "1 1"}});
    auto r = run_in_child([] { pp::limach(); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error reading \"/zone/outil3.jou\" key 38\nRun stopped.\nStop - Program terminated.\n");
}

// A word is accepted if it is empty or names X, Y and Z once each, in either case, with blanks or
// signs between. "-X+Y-Z" keeps the plain order but still turns mapping on because of its signs. A
// refused word leaves mapping off.
TEST_F(Limach, CheckAxisWord) {
    struct Row {
        const char* word;
        int32_t ok, mapping;
    } rows[] = {{"", 1, 0}, {"XYZ", 1, 0}, {"x y z", 1, 0}, {"ZXY", 1, 1}, {"-X+Y-Z", 1, 1},
                {"XYZX", 0, 0}, {"XY", 0, 0}, {"XYA", 0, 0}, {"XYY", 0, 0}};
    for (const Row& r : rows) {
        ppmach().axis_word = mvx::fchar<60>(r.word);
        EXPECT_EQ(pp::check_axis_word(), r.ok) << r.word;
        EXPECT_EQ(ppmach().mapping, r.mapping) << r.word;
    }
    // The last row left a refused word in the record, so a good one is set again before the signs
    // are compared.
    ppmach().axis_word = mvx::fchar<60>("-X+Y-Z");
    pp::check_axis_word();
    EXPECT_EQ(ppmach().axis_sign, (std::array<int32_t, 3>{-1, 1, -1}));
}

}  // namespace
