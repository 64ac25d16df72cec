/*
 * Checks the replacement of ~ codes in a text by values of the run: tool data, feeds, names,
 * positions and counters. The fixture fills the global state with distinct values, and sub()
 * passes one text through the replacement. Some codes advance a counter as they are read, so
 * results depend on the order of use. The last tests cover the target field's width, the length
 * limit of a value and the digit reader.
 */
#include "ncpost/substitute.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ncpost/numfmt.hpp"
#include "ncpost/ppstate.hpp"

namespace {

namespace pp = mvx::ncpost;

class Substitute : public ::testing::Test {
protected:
    void SetUp() override {
        pp::reset_ncpost_state();
        auto& m = pp::ppmach();
        m.coord = pp::NumberFormat{1, 1, 3, 0, 0, 0, 1};
        m.feed = pp::NumberFormat{0, 1, 0, 1, 0, 0, 0};
        m.feed_letter = mvx::fchar<10>("F");
        m.feed_code = mvx::fchar<20>("G1");
        m.rapid_code = mvx::fchar<20>("G0");
        // The current feed of 500 stays under this threshold, so ~G gives the feed code G1.
        m.rapid_threshold = 9999;
        m.increment = 10;
        auto& t = pp::pptec();
        // With a tool radius of 0, ~R gives the corner radius 5 and ~W twice that.
        t.tool_radius = 0.0f;
        t.corner_radius = 5.0f;
        t.tool_number = 12;
        t.pass_step = 2.5f;
        t.z_step = -1.25f;
        t.cpp_number = 4;
        // Counts from 1: choice 2 picks SECOND.
        t.tilde5_choice = 2;
        t.tilde7_value = 7;
        // Five digits for a field of four characters, which is then filled with asterisks.
        t.tilde8_value = 12345;
        t.thickness = 0.2f;
        t.scallop = 0.01f;
        t.feed23 = 800;
        t.feed24 = 300;
        t.feed25 = 2000;
        auto& f = pp::ppfich();
        f.file_name = "P1234_01.blc";
        f.tp_text = mvx::fchar<10>("3");
        f.suffix = mvx::fchar<3>("_01");
        f.tp_text71 = mvx::fchar<20>("3 S 2");
        // The blank inside is there to be dropped: ~P gives PIECEA, as ~O turns "3 S 2" into 3S2.
        f.program_name = mvx::fchar<40>("PIECE A");
        auto& n = pp::numbloc();
        n.set_counter = 5;
        // Too large for the two characters of ~U, which therefore shows **.
        n.partial_counter = 100;
        n.split_counter = 2;
        n.current_feed = 500;
        n.block = 30;
        auto& a = pp::ppadd();
        // A character code, written as the character itself: 65 gives A.
        a.tilde3_code = 65;
        a.tilde4_texts = {mvx::fchar<20>("ONE"), mvx::fchar<20>("TWO")};
        a.tilde5_texts = {mvx::fchar<20>("FIRST"), mvx::fchar<20>("SECOND")};
        pp::infoption().option[4] = 1;
        pp::pprun().last_valid = {12.5f, -3.0f, 100.0f};
        pp::pprun().head_angles = {30.0f, 0.0f, -45.5f};
    }
    void TearDown() override { pp::reset_ncpost_state(); }

    static std::string sub(const std::string& s) { return pp::substituted(mvx::ctext(s)); }
};

TEST_F(Substitute, LettersAndNumbers) {
    // Beyond the plain values, the rows fix the edge cases: ~~ gives one ~ and the letter after it
    // is ordinary text, an unknown letter keeps its ~, and a lone ~ at the end disappears. A
    // quoted code of two characters that is not known leaves only ~" behind, whereas one that is
    // too long or not closed stays as written.
    struct Row {
        const char* in;
        std::string out;
    } rows[] = {
        {"~~c=~c", "~c=05"},
        {"a~Xb", "a~Xb"},
        {"T~b M6", "T12 M6"},
        {"end~", "end"},
        {"~R ~W", "5.000 10.000"},
        {"~Y", "5.000"},
        {"~F", "P1234_01.blc"},
        {"~A", "3_01"},
        {"~P", "PIECEA"},
        {"~O", "3S2"},
        {"~S", "_01"},
        {"~U", "**"},
        {"~B~N", "124"},
        {"a~Db", "a\rb"},
        {"~G", "G1"},
        {"~H ~I ~J", "X12.500 Y-3.000 Z100.000"},
        {"~K", "F500"},
        {"~M ~T", "0.200 0.010"},
        {"~0/~1/~2", "30.00/0.00/-45.50"},
        {"~3", "A"},
        {"~4 ~5", "ONE SECOND"},
        {"[~6]", "[" + std::string(14, ' ') + "2.500]"},
        {"[~7][~8]", "[   7][****]"},
        // The sign keeps its place in the field.
        {"[~9]", "[ -" + std::string(12, ' ') + "1.250]"},
        {"~\"10\" ~\"11\" ~\"12\"", "800 300 2000"},
        {"~\"13\"", "6"},
        {"~\"15\"", "0"},
        {"~\"14\"x", "~\"x"},
        {"~\"ab\"x", "~\"x"},
        {"~\"1234\"", "~\"1234\""},
        {"~\"12", "~\"12"},
        {"   leading blanks stay", "   leading blanks stay"},
    };
    for (const Row& r : rows) {
        // Fills the state again for every row, so that no row depends on a counter moved by an
        // earlier one.
        SetUp();
        EXPECT_EQ(sub(r.in), r.out) << r.in;
    }
}

// ~E and ~e share one counter, raised before it is written, so the first use gives 1. Code 16
// works the other way: it writes the block number, then adds the increment 10, so 30 and 40 are
// printed and 50 is left for the next use.
TEST_F(Substitute, CountersAdvanceAtEachUse) {
    EXPECT_EQ(sub("~E~E"), "    1    2");
    EXPECT_EQ(sub("~e"), "    3");
    EXPECT_EQ(sub("N~\"16\" N~\"16\""), "N30 N40");
    EXPECT_EQ(pp::numbloc().block, 50);
}

TEST_F(Substitute, ResultIsBlankedAndCut) {
    // The field starts full of # so that a character left unwritten would show. The whole field is
    // compared, including the blanks that must follow a short result.
    mvx::fchar<6> out("######");
    pp::substitute_text(mvx::ctext("T~B M6"), out);
    EXPECT_EQ(std::string(out.view()), "T12 M6");
    mvx::fchar<4> shorter;
    pp::substitute_text(mvx::ctext("T~B M6"), shorter);
    EXPECT_EQ(std::string(shorter.view()), "T12 ");
    mvx::fchar<8> wide("########");
    pp::substitute_text(mvx::ctext("~X"), wide);
    EXPECT_EQ(std::string(wide.view()), "~X      ");
}

TEST_F(Substitute, ValuesAreCutAt20Characters) {
    pp::ppfich().file_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    EXPECT_EQ(sub("~F"), "ABCDEFGHIJKLMNOPQRST");
}

TEST(DigitValue, DigitsAndOthers) {
    for (char c = '0'; c <= '9'; ++c) {
        int32_t n = -5;
        pp::digit_value(c, n);
        EXPECT_EQ(n, c - '0');
    }
    // '/' and ':' stand just before '0' and just after '9' in ASCII, so they catch a range that is
    // off by one. The starting value 0 makes sure that -1 is really stored.
    for (char c : {'a', ' ', '/', ':', '~'}) {
        int32_t n = 0;
        pp::digit_value(c, n);
        EXPECT_EQ(n, -1) << c;
    }
}

}  // namespace
