/*
 * Runs the text catalogues against small files that each test writes for itself. Single lines are
 * asked for by file name and number, mostly through the fixture's ask, while the texte and textg
 * tables are loaded whole and then inspected. Loaded catalogues, and failed loads too, are
 * remembered within the process, so the fixture resets the support library before and after each
 * test. Cases that end the program run in a child process, whose exit code and output are
 * compared.
 */
#include "support/chtexg.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/fortran.hpp"
#include "support/openc2.hpp"
#include "testutil/reset.hpp"
#include "testutil/testutil.hpp"

using mvx::testing::run_in_child;
using mvx::testing::ScopedEnv;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace {

std::string lines(int n, const std::string& prefix = "line ") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\r\n";
    return s;
}

// N blanks are added before the cut, so the result has exactly N characters whether S was shorter
// or longer.
std::string pad(const std::string& s, size_t n) { return (s + std::string(n, ' ')).substr(0, n); }

// The message for a missing line: the line-number text is 30 characters
// (the number in 10, then "(file not found)" on the call that failed to
// load the file), and the whole line is cut at 70.
std::string missing(const std::string& file, int k, bool not_found = false) {
    // For "none.txt" the text before the number takes 35 characters; the number fills 10 and the
    // note 16 more, 61 in all, so the note survives the cut at 70.
    std::string n = pad(std::to_string(k), 10) + (not_found ? "(file not found)" : "");
    return pad("No text in file \"" + file + "\" at line " + pad(n, 30), 70);
}

// Gives each test its own directory and an empty catalogue cache; without the reset, a file of the
// same name loaded by an earlier test could answer.
class ChtexgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests name their language catalogues with the ending "fr" to match MVXLANG set here.
        env.set("TXTPATH", dir.path()).set("MVXLANG", "fr").set("MVXTMPDIR", dir.path());
        mvx::testing::reset_support();
    }
    void TearDown() override { mvx::testing::reset_support(); }

    // chtext into a text of `size` characters: the text and LEN.
    std::pair<std::string, int32_t> ask(const std::string& file, int32_t k, size_t size = 70) {
        // The marks and the length -1 show up in the result if chtext leaves part of the text or
        // LEN unwritten.
        std::string text(size, '#');
        int32_t len = -1;
        mvx::chtext(mvx::ctext(file), k, mvx::ftext(text), len);
        return {text, len};
    }

    // dir is built before env and destroyed after it, so it outlives the settings that hold its
    // path.
    TempDir dir{true};
    ScopedEnv env;
};

TEST_F(ChtexgTest, LinesOfACatalogueAndTheMessageOutsideIt) {
    // The second line ends in a bare LF: both line ends are accepted, and neither counts in the
    // length.
    write_file("a.txt", "first\r\nsecond line\nthird\r\n");
    EXPECT_EQ(ask("a.txt", 1), std::make_pair(pad("first", 70), 5));
    EXPECT_EQ(ask("a.txt", 3), std::make_pair(pad("third", 70), 5));
    EXPECT_EQ(ask("a.txt", 2), std::make_pair(pad("second line", 70), 11));
    for (int32_t k : {0, 4, -3}) {
        std::string m = missing("a.txt", k);
        EXPECT_EQ(ask("a.txt", k), std::make_pair(m, static_cast<int32_t>(m.find_last_not_of(' ') + 1))) << k;
    }
}

TEST_F(ChtexgTest, TextLengthCutsOrPadsAndLinesKeep70Characters) {
    std::string longline(100, 'x');
    // The digits stand in columns 61 to 70 and the letters from 71 on, so a cut one column off
    // changes the last character kept.
    longline.replace(60, 20, "0123456789ABCDEFGHIJ");
    write_file("b.txt", longline + "\r\nshort\r\n" + std::string(200, 'y') + "\r\n");
    // A longer catalogue line is cut at 70; LEN never passes 70.
    EXPECT_EQ(ask("b.txt", 1, 80), std::make_pair(pad(longline.substr(0, 70), 80), 70));
    EXPECT_EQ(ask("b.txt", 3), std::make_pair(std::string(70, 'y'), 70));
    // TEXT shorter than the line: cut, LEN still the line's.
    EXPECT_EQ(ask("b.txt", 1, 10), std::make_pair(longline.substr(0, 10), 70));
    // LEN can exceed the room in TEXT, here 5 against 3, so a caller must bound it before using it
    // as an index.
    EXPECT_EQ(ask("b.txt", 2, 3), std::make_pair(std::string("sho"), 5));
}

TEST_F(ChtexgTest, MissingCatalogueSaysSoOnlyOnTheFirstCall) {
    EXPECT_EQ(ask("none.txt", 1).first, missing("none.txt", 1, true));
    EXPECT_EQ(ask("none.txt", 1).first, missing("none.txt", 1));
    // The failed load is remembered as a catalogue without lines, so creating the file afterwards
    // changes nothing until a reset.
    write_file("none.txt", "now here\r\n");  // not tried again
    EXPECT_EQ(ask("none.txt", 1).first, missing("none.txt", 1));
}

TEST_F(ChtexgTest, NamesDifferingByTrailingBlanksAreOneCatalogueCaseMakesTwo) {
    write_file("c.txt", "lower\r\n");
    // This needs a file system that distinguishes case; elsewhere the second write would replace
    // the first file.
    write_file("C.txt", "upper\r\n");
    EXPECT_EQ(ask("c.txt", 1).first, pad("lower", 70));
    write_file("c.txt", "changed\r\n");  // cached: the file is not read again
    EXPECT_EQ(ask("c.txt    ", 1).first, pad("lower", 70));
    EXPECT_EQ(ask("C.txt", 1).first, pad("upper", 70));
}

TEST_F(ChtexgTest, TextgCatalogueAlongThePathList) {
    // The prefixes g and e differ so that an answer from the wrong catalogue is noticed.
    write_file("textg.fr", lines(3, "g"));
    write_file("texte.fr", lines(2, "e"));
    std::string text(70, ' ');
    int32_t len = 0;
    mvx::chtext_textg(2, mvx::ftext(text), len);
    EXPECT_EQ(text, pad("g2", 70));
    EXPECT_EQ(len, 2);
    mvx::chtext_texte(1, mvx::ftext(text), len);
    EXPECT_EQ(text, pad("e1", 70));
}

// All catalogues share room for 1000 lines: 990 + 10 fills it exactly. Asking for the first file
// again afterwards shows that the second load overwrote none of its lines.
TEST_F(ChtexgTest, ExactlyTheRemainingRoomLoads) {
    write_file("big.txt", lines(990));
    write_file("ten.txt", lines(10, "t"));
    EXPECT_EQ(ask("big.txt", 990).first, pad("line 990", 70));
    EXPECT_EQ(ask("ten.txt", 10).first, pad("t10", 70));
    EXPECT_EQ(ask("ten.txt", 1).first, pad("t1", 70));
    EXPECT_EQ(ask("big.txt", 1).first, pad("line 1", 70));
    // A file of no lines still fits, and has none.
    write_file("empty.txt", "");
    // The message lacks the "(file not found)" note, because an empty file counts as loaded.
    EXPECT_EQ(ask("empty.txt", 1).first, missing("empty.txt", 1));
}

TEST_F(ChtexgTest, OneLineTooManyIsFatal) {
    // 990 + 11 = 1001 lines, one more than the shared room.
    write_file("big.txt", lines(990));
    write_file("eleven.txt", lines(11));
    // The fatal error ends the process it happens in, so in the test process itself it would stop
    // the whole run.
    auto r = run_in_child([this] {
        ask("big.txt", 1);
        ask("eleven.txt", 1);
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Fatal error in chtext (chtexg.f) : \n"
                     "Internal array \"texte\" too small (1000) to load file \"eleven.txt\".\n"
                     "Program terminated.\nStop - Program terminated.\n");
}

TEST_F(ChtexgTest, AnEleventhCatalogueIsFatal) {
    // All eleven files exist, so the failure can only come from the limit of ten catalogues.
    for (int i = 1; i <= 11; ++i) write_file("f" + std::to_string(i), "x\r\n");
    auto r = run_in_child([this] {
        for (int i = 1; i <= 10; ++i) ask("f" + std::to_string(i), 1);
        ask("f1", 1);  // cached ones go on answering
        ask("f11", 1);
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Fatal error in chtext (chtexg.f) : \n"
                     "Cannot load \"f11\" - maximum of 10 files only.\n"
                     "Program terminated.\nStop - Program terminated.\n");
}

TEST_F(ChtexgTest, LoadTextFileCountsAndStops) {
    write_file("l.txt", lines(5));
    // Four elements of eight characters for a file of five lines: the first four are stored and
    // status -1 reports that lines were left over.
    std::string buf(4 * 8, '#');
    int32_t count = -1, status = -9;
    mvx::load_text_file(mvx::ctext("l.txt"), mvx::ftext_array{buf.data(), 8}, 4, count, status);
    EXPECT_EQ(status, -1);
    // Nothing is stored past the fourth element.
    EXPECT_EQ(buf, "line 1  line 2  line 3  line 4  ");

    std::string two(2 * 8, '#');
    mvx::load_text_file(mvx::ctext("nothere.txt"), mvx::ftext_array{two.data(), 8}, 2, count, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(count, 0);

    // Five lines in five elements is a success with status 0; a full array alone does not give -1.
    std::string all(5 * 8, '#');
    mvx::load_text_file(mvx::ctext("l.txt"), mvx::ftext_array{all.data(), 8}, 5, count, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 5);
}

TEST_F(ChtexgTest, CfgLoadGoesThroughTheExpansionOfItsName) {
    // "CFG?" + NAME: the '?' starts a path-list reference inside the name.
    ScopedEnv env;
    // "CFG?LIST.dat" has its "?LIST" replaced by the value of LISTPATH, which gives
    // "CFG-list.dat". The blanks after the name must be dropped first.
    env.set("LISTPATH", "-list");
    write_file("CFG-list.dat", lines(2));
    std::string buf(3 * 8, '#');
    int32_t count = -1, status = -9;
    mvx::chtext_cfg(mvx::ctext("LIST.dat  "), mvx::ftext_array{buf.data(), 8}, 3, count, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(buf.substr(0, 16), "line 1  line 2  ");
}

// The padding to 70 puts COLS into columns 71 and 72, where the display length is read.
std::string litext_line(const std::string& text, const std::string& cols) { return pad(text, 70) + cols; }

TEST_F(ChtexgTest, LitextDisplayLengths) {
    std::string cat = litext_line("Thirteen char", "12") + "\r\n" +  // 13 characters, length 12
                      litext_line("Thirteen char", "") + "\r\n" +    // blank: the trimmed length
                      litext_line("abc", " 0") + "\r\n" +            // 0: the trimmed length
                      litext_line("wide", " 7") + "tail\r\n" +       // past column 72: ignored
                      "short\r\n" +                                  // no columns 71-72
                      pad(std::string(90, 'w'), 90) + "\r\n";        // letters in 71-72: stops
    write_file("texte.fr", cat + "after\r\n");
    mvx::load_texte();
    const auto& t = mvx::texte_table();
    EXPECT_EQ(t[0].text.str(), "Thirteen char");
    EXPECT_EQ(t[0].len, 12);
    EXPECT_EQ(t[1].len, 13);
    EXPECT_EQ(t[2].len, 3);
    EXPECT_EQ(t[3].text.str(), "wide");
    // The display length may be larger than the text: "wide" has four characters and keeps the 7
    // from its columns.
    EXPECT_EQ(t[3].len, 7);
    EXPECT_EQ(t[4].text.str(), "short");
    EXPECT_EQ(t[4].len, 5);
    // Letters in the length columns end the load: neither that line nor "after" behind it is
    // stored, while the five entries before it stay.
    EXPECT_TRUE(t[5].text.text().blank());
    EXPECT_EQ(t[5].len, 0);
    EXPECT_TRUE(t[6].text.text().blank());

    // Loaded once: a changed catalogue is not read again.
    write_file("texte.fr", "other\r\n");
    mvx::load_texte();
    EXPECT_EQ(mvx::texte_table()[0].text.str(), "Thirteen char");
}

TEST_F(ChtexgTest, LitextTakes400LinesAndALastLineWithoutLineEnd) {
    // One line more than the 400 taken; index 399 holds the last of them.
    write_file("texte.fr", lines(401));
    write_file("textg.fr", "one\r\ntwo");
    mvx::load_texte();
    mvx::load_textg();
    EXPECT_EQ(mvx::texte_table()[399].text.str(), "line 400");
    EXPECT_EQ(mvx::textg_table()[1].text.str(), "two");
    EXPECT_EQ(mvx::textg_table()[1].len, 3);
    EXPECT_TRUE(mvx::textg_table()[2].text.text().blank());
}

TEST_F(ChtexgTest, LitextMissingCatalogueLeavesTheTableBlank) {
    mvx::load_texte();
    // As with chtext, a failed load is final, so the file written now must leave every entry
    // blank.
    write_file("texte.fr", "late\r\n");
    mvx::load_texte();  // not tried again
    for (const auto& e : mvx::texte_table()) {
        EXPECT_TRUE(e.text.text().blank());
        EXPECT_EQ(e.len, 0);
    }
    // No channel is left open behind.
    mvx::C2Channel ch = -1;
    int32_t st = 0;
    mvx::c2open(ch, mvx::ctext("texte.fr"), 1, st);
    // Number 0 is the evidence: a channel still held by load_texte would have taken it.
    EXPECT_EQ(ch, 0);
}

}  // namespace
