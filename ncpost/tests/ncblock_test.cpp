/*
 * Drives the NC block writer with made-up definitions and compares the text it puts in a real
 * file, plus the statistics and modal state it leaves behind, with exact expected values. The
 * fixture's load() clears the global state, reads a definition and opens the output channel. Test
 * bodies then adjust globals, call the writer, and use lines() to close the channel and read the
 * file back. That order matters, because settings made before load() are lost and a write after
 * lines() fails. Inputs that stop the run are tried in a child process, so the test can check its
 * exit code and message.
 */
#include "ncpost/ncblock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ncfixture.hpp"
#include "ncpost/numfmt.hpp"
#include "ncpost/substitute.hpp"
#include "support/openc2.hpp"

namespace {

namespace pp = mvx::ncpost;
using mvx::testing::read_file;
using mvx::testing::run_in_child;

struct Move {
    float x, y, z;
    int32_t feed;
};

// The post-processor's state after a definition is read, with the lines of
// the NC file captured through a channel on a file of the test.
class NcBlock : public pp::testing::NcFixture {
protected:
    // Builds a known state from scratch, so a test may call it several times. `changed` replaces
    // definition lines by their number and `extra` adds lines such as "#48". The reset must come
    // first and the channel last; anything a test wants to differ from the definition is assigned
    // after this call.
    void load(const std::map<int, std::string>& changed, const std::vector<std::string>& extra = {}) {
        pp::reset_ncpost_state();
        pp::load_pptexte();
        pp::infoption().option[6] = 1;
        definition(changed, extra);
        pp::limach();
        auto& t = pp::pptec();
        // These feeds are set after the definition is read. The three distinct values show in the
        // output which feed was chosen: a first block with F2000 took feed25, although the move
        // itself asked for 800.
        t.feed23 = 800;
        t.feed24 = 300;
        t.feed25 = 2000;
        pp::reset_statistics();
        // Numbering starts from the definition's first number, so this can be done only after the
        // definition is read.
        pp::numbloc().block = pp::ppmach().first_number;
        open_capture();
    }
    void open_capture() {
        int32_t st = 0;
        mvx::c2open(pp::ppfich().channel, mvx::ctext(dir / "nc.out"), 2, st);
        // A fatal assertion leaves just this helper, so after a failed open the test body still
        // runs on and its later checks fail as well.
        ASSERT_EQ(st, 0);
        // The stop messages quote this path, which is kept separately from the channel; the tests
        // of failed writes compare against it.
        pp::ppfich().file_path = dir / "nc.out";
    }
    // The lines written so far (the channel is closed).
    std::vector<std::string> lines() {
        // The file is closed before it is read so that the text is complete on disk. Several tests
        // call lines() and drop the result, simply to release the channel.
        int32_t st = 0;
        mvx::c2close(pp::ppfich().channel, st);
        return pp::testing::crlf_lines(read_file(dir / "nc.out"));
    }
    void moves(const std::vector<Move>& ms) {
        // The number field itself is passed and the callee advances it, so successive moves come
        // out as N10, N20, N30 with no counting here.
        for (const Move& m : ms) pp::write_block(pp::numbloc().block, m.x, m.y, m.z, m.feed);
    }
};

using Lines = std::vector<std::string>;

// One row of the table below: `changed` and `extra` go to load(), `before` touches globals once
// loading is done, and `out` is the whole expected file, so a surplus line fails too.
struct BlockCase {
    const char* name;
    std::map<int, std::string> changed;
    std::vector<std::string> extra;
    std::function<void()> before;
    std::vector<Move> moves;
    Lines out;
};

const Move P1{10, 20, 30, 800}, P2{15, 20, 30, 800}, P3{15, 25, 30, 800};

TEST_F(NcBlock, IsoBlocks) {
    // Most rows vary one setting against the first. There, P1 is written with feed 25 as F2000, so
    // P2 at 800 differs from the last feed and gets G1 and F800 again, while a third move at 800
    // would carry just its axis. In the threshold row, 9999 with mode 0 also becomes 2000, the
    // feed already in force, so N20 has no F word.
    const std::vector<BlockCase> cases = {
        {"first-move mode 0: feed 25", {}, {}, {}, {P1, P2},
         {"N10G1X10.000Y20.000Z30.000F2000", "N20G1X15.000F800"}},
        {"first-move mode 1: feed 23", {{12, "1 G0 9999 0"}}, {}, {}, {P1, P2},
         {"N10G1X10.000Y20.000Z30.000F800", "N20X15.000"}},
        {"first-move mode 2: a rapid", {{12, "2 G0 9999 0"}}, {}, {}, {P1, P2, {20, 20, 30, 9999}, {25, 20, 30, 9999}},
         {"N10G0X10.000Y20.000Z30.000", "N20G1X15.000F800", "N30G0X20.000", "N40X25.000"}},
        {"rapid repeat", {{12, "2 G0 9999 1"}}, {}, {}, {P1, {20, 20, 30, 9999}},
         {"N10G0X10.000Y20.000Z30.000", "N20G0X20.000"}},
        {"a feed equal to the threshold is feed 25 with mode 0", {}, {}, {}, {P1, {15, 20, 30, 9999}},
         {"N10G1X10.000Y20.000Z30.000F2000", "N20X15.000"}},
        {"the same point writes nothing", {}, {}, {}, {P1, P1, P2},
         {"N10G1X10.000Y20.000Z30.000F2000", "N20G1X15.000F800"}},
        {"idem with DEBUG", {{1, " 1% DEBUG"}}, {}, [] { pp::pprun().point_counter = 7; }, {P1, P1},
         {"000007->N10G1X10.000Y20.000Z30.000F2000", "000007->idem"}},
        {"line 6 = 0 writes every axis", {{6, "0"}}, {}, {}, {P1, P2},
         {"N10G1X10.000Y20.000Z30.000F2000", "N20G1X15.000Y20.000Z30.000F800"}},
        {"incremental mode 2", {{25, "2"}}, {}, {}, {P1, P2, P3},
         {"N10G1X10.000Y20.000Z30.000F2000", "N20G1G91X5.000F800", "N30Y5.000"}},
        {"incremental mode 1 for feed 23", {{25, "1 A I"}}, {}, {}, {{1, 1, 1, 300}, {2, 1, 1, 800}, {3, 1, 1, 300}},
         {"N10G1X1.000Y1.000Z1.000F2000", "N20G1IX1.000F800", "N30G1AX3.000F300"}},
        {"option 48", {{12, "2 G0 9999 0"}}, {"#48"}, {}, {P1}, {"N10X10.000Y20.000Z30.000G0"}},
        {"option 55", {}, {"#55"}, {}, {P1}, {"N10F2000X10.000Y20.000Z30.000G1"}},
        {"option 45 = 0", {}, {"#45 0"}, {}, {P1, P2, P3},
         {"N10G1X10.000Y20.000Z30.000F2000", "N20G1X15.000F800", "N30G1Y25.000"}},
        {"option 45 = 1", {}, {"#45 1"}, {}, {P1, P2, P3},
         {"N10G1X10.000Y20.000Z30.000F2000", "N20G1X15.000F800", "N30G1Y25.000F800"}},
        {"option 47", {}, {"#47 G1P"}, {}, {P1, {15, 20, 30, 300}},
         {"N10G1X10.000Y20.000Z30.000", "N20G1PX15.000"}},
        {"feed-word mode 2", {{13, "2 G1"}}, {}, {}, {P1, P2, P3},
         {"N10G1X10.000Y20.000Z30.000F2000", "N20X15.000", "N30Y25.000"}},
        {"feed-word mode 3", {{13, "3 G1 FIRST"}}, {}, {}, {P1, P2},
         {"N10G1X10.000Y20.000Z30.000", "N20X15.000"}},
        {"first-feed text", {{13, "0 G1 FIRST"}}, {}, {}, {P1, P2, P3},
         {"N10G1X10.000Y20.000Z30.000F2000", "N20G1FIRSTX15.000F800", "N30Y25.000"}},
        {"first-point text", {{21, " 1G54"}}, {}, {}, {P1, P2},
         {"N10G1G54X10.000Y20.000Z30.000F2000", "N20G1X15.000F800"}},
        {"feed after rapid, before", {{12, "2 G0 9999 0"}, {26, "1 M8 M7"}}, {}, {}, {P1, P2},
         {"N10G0X10.000Y20.000Z30.000", "N20M8", "N30M7", "N40G1X15.000F800"}},
        {"rapid after feed, after", {{12, "2 G0 9999 0"}, {27, "2 M9"}}, {}, {}, {P1, P2, {20, 20, 30, 9999}},
         // The last feed 0 of a file start counts as a feed.
         {"N10G0X10.000Y20.000Z30.000", "N20M9", "N30G1X15.000F800", "N40G0X20.000", "N50M9"}},
        {"option 63 before option 26", {{12, "2 G0 9999 0"}, {26, "1 M8"}}, {"#63 1 COOL~B"},
         [] { pp::pptec().tool_number = 4; }, {P1, P2},
         {"N10G0X10.000Y20.000Z30.000", "N20COOL4", "N30G1X15.000F800"}},
        {"option 64", {}, {"#64 2 OFF"}, {}, {P1, P2, {15, 20, 20, 300}},
         {"N10G1X10.000Y20.000Z30.000F2000", "N20G1X15.000F800", "N30G1Z20.000F300", "N40OFF"}},
        {"event mode 1", {{32, "1 A B C"}}, {}, [] { pp::numbloc().event_text = mvx::fchar<20>("EV1"); }, {P1},
         {"N10EV1G1X10.000Y20.000Z30.000F2000"}},
        {"event mode 2", {{32, "2 A B C"}}, {}, [] { pp::numbloc().event_text = mvx::fchar<20>("EV~B"); }, {P1, P2},
         // The block takes its number before the event line is written.
         {"N20EV0", "N10G1X10.000Y20.000Z30.000F2000", "N30G1X15.000F800"}},
        {"event mode 3", {{32, "3 A B C"}}, {}, [] { pp::numbloc().event_text = mvx::fchar<20>("EV1"); }, {P1, P2},
         {"N10G1X10.000Y20.000Z30.000EV1F2000", "N20G1X15.000F800"}},
        {"periodic insertion every 2 blocks", {{33, "1 2 M1"}}, {"#34 M2", "#35"}, {},
         {P1, P2, P3, {20, 25, 30, 800}},
         {"N10G1X10.000Y20.000Z30.000F2000", "N20G1X15.000F800", "M1", "M2", "N30Y25.000", "N40X20.000"}},
        {"option 40 after the number", {}, {"#40 T~B 1"}, [] { pp::pptec().tool_number = 3; }, {P1},
         {"N10T3G1X10.000Y20.000Z30.000F2000"}},
        {"option 40 at the end", {}, {"#40 T40 0"}, {}, {P1}, {"N10G1X10.000Y20.000Z30.000F2000T40"}},
        {"option 78", {}, {"#78 1"}, {}, {P1, {10, 20, 50, 800}, P2},
         {"N10G1X10.000Y20.000F2000", "N20G1X15.000F800"}},
        {"insertion group of parameter 98 = 1", {}, {"#75 2 2", "M100 ~B", "M101"},
         [] {
             // With group 1 and the flag raised, P1 gives the two inserted lines and no
             // coordinates. "M100 ~B" becomes M1000, because the tool number is 0 here and the
             // blank is dropped.
             pp::pptec().insertion_group = 1;
             pp::numbloc().insertion_flag = 1;
         },
         {P1}, {"N10M1000", "N20M101"}},
        {"insertion group of parameter 98 = 2", {}, {"#76 1 0", "M 200"},
         [] {
             // Group 2 takes its text from #76 instead. The line comes out unnumbered and with its
             // blank kept, as "M 200".
             pp::pptec().insertion_group = 2;
             pp::numbloc().insertion_flag = 1;
         },
         {P1}, {"M 200"}},
        {"block-end text", {{17, "1 ;"}}, {}, {}, {P1}, {"N10G1X10.000Y20.000Z30.000F2000;"}},
        {"option 57", {{13, "0 g1"}}, {"#57"}, {}, {P1}, {"N10G1X10.000Y20.000Z30.000F2000"}},
        {"option 58", {{13, "0 G_1"}}, {"#58 _"}, {}, {P1}, {"N10G 1X10.000Y20.000Z30.000F2000"}},
        {"axis letters", {{29, "1 A B C"}}, {}, {}, {P1}, {"N10G1A10.000B20.000C30.000F2000"}},
        {"axis mapping YX-Z", {{22, "1 YX-Z"}}, {}, {}, {P1}, {"N10G1X20.000Y10.000Z-30.000F2000"}},
        {"feed format with #79 and #80", {{30, "0"}}, {"#79 0.5", "#80 FMAX FPL -1"}, {}, {P1, P2, {15, 20, 20, 300}},
         {"N10G1X10.000Y20.000Z30.000FFMAX", "N20G1X15.000F400", "N30G1Z20.000FFPL"}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh load per row keeps the last position, last feed and block number of one case out
        // of the next. `before` has to follow it, since the load would wipe what it sets.
        load(c.changed, c.extra);
        if (c.before) c.before();
        moves(c.moves);
        EXPECT_EQ(lines(), c.out);
    }
}

TEST_F(NcBlock, ModalStateAndStatistics) {
    // The first point only sets the start. The second is a feed move of length 5 (3 and 4), the
    // third a rapid of 10, and the last returns over sqrt(9 + 16 + 100) with feed 0.
    load({{12, "2 G0 9999 0"}});
    moves({{0, 0, 0, 800}, {3, 4, 0, 500}, {3, 4, 10, 9999}, {0, 0, 0, 0}});
    // A reference, not a copy: the checks after reset_statistics() further down read the cleared
    // values through it.
    const auto& st = pp::ppstats();
    EXPECT_DOUBLE_EQ(st.feed_length, 5.0 + std::sqrt(125.0));
    EXPECT_DOUBLE_EQ(st.feed_time, 5.0 / 500);  // a feed of 0 adds length only
    EXPECT_DOUBLE_EQ(st.rapid_length, 10.0);
    EXPECT_NEAR(st.rapid_time, 10.0 / 9999, 1e-12);
    // Both counters follow the feed length and leave the rapid's 10 out. The split accumulator
    // holds length here because no split time is set; the next test switches it to minutes.
    EXPECT_DOUBLE_EQ(st.insertion_length, st.feed_length);
    EXPECT_DOUBLE_EQ(st.split_accumulator, st.feed_length);
    // The first block adds nothing to the extents.
    EXPECT_EQ(st.minimum, (std::array<float, 3>{0, 0, 0}));
    // The rapid counts for the extents, though not for the feed length: Z reaches 10 only in the
    // third move.
    EXPECT_EQ(st.maximum, (std::array<float, 3>{3, 4, 10}));
    EXPECT_EQ(pp::numbloc().last_feed, 0);
    float x, y, z;
    pp::last_input_point(x, y, z);
    EXPECT_EQ(x, 0.0f);
    // The reset also brings back the first-block flag and forgets the last point. The next move is
    // then treated as a start, and the last input point reads as kNoValue instead of zero.
    pp::reset_statistics();
    EXPECT_EQ(st.feed_length, 0.0);
    // The minimum restarts far above the coordinates used, so that the first point that counts
    // replaces it.
    EXPECT_EQ(st.minimum[0], 999999.0f);
    EXPECT_EQ(pp::numbloc().first_block, 1);
    EXPECT_EQ(st.last[1], pp::kNoValue);
    pp::last_input_point(x, y, z);
    EXPECT_EQ(z, pp::kNoValue);
    lines();
}

TEST_F(NcBlock, TimeSplitAccumulatesMinutes) {
    load({});
    // Turns the split accumulator from length to time: 10 units at feed 500 add 0.02 minutes, and
    // the first point adds nothing.
    pp::ppmach().lt_split_time = 1;
    moves({{0, 0, 0, 800}, {0, 0, 10, 500}});
    EXPECT_DOUBLE_EQ(pp::ppstats().split_accumulator, 10.0 / 500);
    lines();
}

TEST_F(NcBlock, DriftedIncrementalPositionIsWrittenFromTheLastPosition) {
    load({{25, "2"}});
    moves({P1});
    // Incremental words are checked against a position kept in integers. Shifting it by 5 units
    // makes the two disagree; the writer then reports it and still gives X5.000, the distance from
    // P1 to P2.
    pp::ppstats().last_int[0] += 5;  // the integer position drifted
    // Capture starts after P1 is written, so the expected message can only come from the block
    // with the drift.
    testing::internal::CaptureStdout();
    moves({P2});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "err incremental coordinates\n");
    EXPECT_EQ(lines(), (Lines{"N10G1X10.000Y20.000Z30.000F2000", "N20G1G91X5.000F800"}));
}

TEST_F(NcBlock, PeriodicInsertionByLength) {
    // Mode 2 counts travelled length instead of blocks. The moves add 6 each: after N30 the sum is
    // 12, past the 10 asked for, so M1 follows. N40 adds 6 more, too little for a second
    // insertion. M1 takes no block number.
    load({{33, "2 10 M1"}});
    pp::adjust_machine_units(2);
    moves({{0, 0, 0, 800}, {6, 0, 0, 800}, {12, 0, 0, 800}, {18, 0, 0, 800}});
    EXPECT_EQ(lines(), (Lines{"N10G1X0.000Y0.000Z0.000F2000", "N20G1X6.000F800", "N30X12.000", "M1", "N40X18.000"}));
}

TEST_F(NcBlock, CharacterCountAndTheCutAt150) {
    load({{17, "1 ;"}});
    // The checks use the difference from this value, so they do not depend on what loading may
    // have counted.
    const int64_t before = pp::numbloc().char_count;
    pp::write_nc_line("A B C", 1);
    // With flag 1 the blanks are removed: three letters, one character of block-end text and two
    // for the line ending.
    EXPECT_EQ(pp::numbloc().char_count - before, 3 + 1 + 2);
    pp::write_nc_line("A B C   ", 0);
    // With flag 0 the inner blanks stay and the trailing ones go, which leaves 5 characters before
    // the end text and line ending.
    EXPECT_EQ(pp::numbloc().char_count - before, 6 + 5 + 1 + 2);
    // The cut applies to the line with its end text: of 200 characters plus ";" the first 150
    // remain, so the ";" is lost.
    pp::write_nc_line(std::string(200, 'x'), 1);
    const Lines l = lines();
    EXPECT_EQ(l[0], "ABC;");
    EXPECT_EQ(l[1], "A B C;");
    EXPECT_EQ(l[2], std::string(150, 'x'));
}

TEST_F(NcBlock, DebugPrefixAndMarker) {
    load({{1, " 1% DEBUG"}});
    pp::pprun().point_counter = 42;
    // The marker waits for the next line written, is appended to it and is then used up: the
    // second line has the counter prefix alone.
    pp::debug_marker("wrtpnt-degage");
    pp::write_nc_line("G0 Z50", 1);
    pp::write_nc_line("G1", 1);
    EXPECT_EQ(lines(), (Lines{"000042->G0Z50[*wrtpnt-degage*]", "000042->G1"}));
}

TEST_F(NcBlock, EchoOfLines) {
    load({});
    // The period is the number of lines passed over between two echoes, so 1 shows every second
    // line, starting with L2.
    pp::set_echo_period(1);
    testing::internal::CaptureStdout();
    for (const char* t : {"L1", "L2", "L3", "L4"}) pp::write_nc_line(t, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "L2\nL4\n");
    lines();
}

TEST_F(NcBlock, BlockNumbers) {
    // `before_call` receives the index of the call, counted from 0, and runs just ahead of it.
    // `out` has one entry per call, and an empty one means that the call gave no number. In the
    // "every second line" row the skipped calls use up no number: N10 is followed by N20.
    struct Row {
        const char* name;
        std::map<int, std::string> changed;
        int32_t calls;
        std::function<void(int)> before_call;
        Lines out;
    } rows[] = {
        {"N10 N20 N30", {}, 3, {}, {"N10", "N20", "N30"}},
        {"letter after", {{8, "1 10 N 1"}}, 2, {}, {"10N", "20N"}},
        {"tenths", {{8, "2 105 N 0"}}, 2, {}, {"N10.5", "N11.5"}},
        {"wrap after the maximum", {{7, "2 9999"}, {8, "1 1"}, {9, "0 5"}}, 2,
         [](int i) {
             // Starts close to the maximum: with the step of 5, 9996 would go to 10001, which is
             // over 9999, so the numbering goes back to 1.
             if (i == 0) pp::numbloc().block = 9996;
         },
         {"N9996", "N1"}},
        {"numbering mode 0", {{8, "0"}}, 2, {}, {"", ""}},
        {"every second line", {{20, "1 2"}}, 5, {}, {"N10", "", "N20", "", "N30"}},
        {"mode 2: the first call only clears its flag", {{20, "2 3"}}, 5, {}, {"", "N10", "", "", "N20"}},
        {"mode 2: engagements are numbered", {{20, "2 3"}}, 4,
         [](int i) { pp::numbloc().engagement = i == 2 ? 1 : 0; }, {"", "N10", "N20", ""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        load(r.changed);
        Lines out;
        for (int i = 0; i < r.calls; ++i) {
            if (r.before_call) r.before_call(i);
            // The number text has fixed columns with padding, so blanks are taken out before
            // comparing.
            out.push_back(pp::without_blanks(pp::block_number(pp::numbloc().block).view()));
        }
        EXPECT_EQ(out, r.out);
        lines();
    }
}

// The places a block number gives for its digits, for letters that stand
// in the sign columns and beyond them, tenths, negative and wide numbers:
// the sign columns' characters and the body are the text without its
// blanks, and the block written from them is the same.
TEST_F(NcBlock, BlockNumbersSayWhereTheirDigitsStand) {
    load({});
    // Counts the texts that reported a body. Those without one are skipped, so the check after the
    // loops keeps the test from passing with nothing examined.
    size_t bodies = 0;
    for (const char* letter : {"N", " N", "NN", "N N", "   N", "", "N        Q"})
        for (int32_t mode : {1, 2})
            for (int32_t block : {0, 7, 10, 12345, -12, -99999, 999999999, 2147483647}) {
                pp::ppmach().number_letter = mvx::fchar<10>(letter);
                pp::ppmach().numbering_mode = mode;
                // The call advances its argument, so it works on a copy.
                int32_t b = block;
                const pp::NumberText t = pp::block_number(b);
                const std::string text(t.view());
                SCOPED_TRACE('"' + text + '"');
                if (t.body_end == 0) continue;
                ++bodies;
                std::string joined;
                for (size_t i = 0; i < text.size(); ++i) {
                    // The body is the half-open range from body_first to body_end. It must hold no
                    // blank, and any other character may stand only in the sign columns. A caller
                    // can therefore copy the sign columns' characters and the body without
                    // scanning the rest of the text.
                    const bool body = i >= t.body_first && i < t.body_end;
                    if (body) {
                        ASSERT_NE(text[i], ' ') << i;
                    } else if (i >= pp::kSignColumns) {
                        ASSERT_EQ(text[i], ' ') << i;
                    }
                    if (text[i] != ' ') joined += text[i];
                }
                ASSERT_EQ(joined, pp::without_blanks(text));
            }
    EXPECT_GT(bodies, 20u);
    lines();
    // A letter beyond the sign columns, in a block.
    load({{8, "1 10    N 0"}});
    // Two blocks are written so that the last line shows both the letter's place and the advance
    // from 10 to 20.
    moves({P1, P2});
    const Lines out = lines();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().substr(0, 3), "N20");
}

TEST_F(NcBlock, NextBlockNumberText) {
    load({});
    // Gives the digits without the letter and takes the number, so the following block would be
    // 20.
    EXPECT_EQ(pp::next_block_number_text(), "10");
    EXPECT_EQ(pp::numbloc().block, 20);
    lines();
}

TEST_F(NcBlock, Comments) {
    load({});
    pp::write_comment("TOOL 3", pp::numbloc().block);
    // The second load starts the numbering and the output again, so only this comment is expected.
    // In mode 2 it is numbered, the inner blanks are kept, and the trailing ones shrink to the
    // single blank before "]".
    load({{3, "2 [ ]"}});
    pp::write_comment("TOOL  3  ", pp::numbloc().block);
    EXPECT_EQ(lines(), (Lines{"N10[TOOL  3 ]"}));
    load({{3, "1 <<< >>>"}});
    // Longer than a line can hold: 3 characters of opening text, 73 of the comment and 4 of " >>>"
    // make 80, so 17 of the 90 are dropped.
    const std::string long_text(90, 'c');
    pp::write_comment(long_text, pp::numbloc().block);
    // The closing delimiter stays on a line of 80 characters.
    EXPECT_EQ(lines(), (Lines{"<<<" + std::string(73, 'c') + " >>>"}));
}

TEST_F(NcBlock, AptRecords) {
    load({{1, "APT"}, {8, "0"}, {12, "2 G0 9999 0"}});
    // Set after loading, which takes the format from the definition; it gives the four decimals
    // seen in the GOTO records.
    pp::ppmach().coord.decimals = 4;
    // The fourth move stays at the same point, so it writes nothing, but its change to feed 500 is
    // not lost: FEDRAT/500 appears ahead of the next GOTO.
    moves({P1, P2, {15, 20, 40, 9999}, {15, 20, 40, 500}, {16, 20, 40, 500}});
    EXPECT_EQ(lines(), (Lines{"RAPID", "GOTO/10.0000,20.0000,30.0000", "FEDRAT/800", "GOTO/15.0000,20.0000,30.0000",
                              "RAPID", "GOTO/15.0000,20.0000,40.0000", "FEDRAT/500", "GOTO/16.0000,20.0000,40.0000"}));
}

TEST_F(NcBlock, VericutFromAndToolAxis) {
    load({{1, "VERICUT"}, {8, "0"}}, {"#73"});
    // The axis appears with five decimals on the opening FROM record only; the axis does not
    // change, and the GOTO that follows gives just the point.
    pp::ppstats().tool_axis = {0.0f, 0.5f, 0.866025f};
    moves({P1, P2});
    EXPECT_EQ(lines(), (Lines{"FEDRAT/2000", "FROM/10.000,20.000,30.000,0.00000,0.50000,0.86602", "FEDRAT/800",
                              "GOTO/15.000,20.000,30.000"}));
}

TEST_F(NcBlock, NumberedAptRecordIs80Columns) {
    load({{1, "APT"}, {8, "1 10"}});
    // -9999.5 with five decimals fills the 11 columns of a coordinate exactly. The record is 7
    // columns of keyword, three coordinates with two commas (35), 30 blanks and the 8 columns of
    // "PT" with the number: 80 in all.
    moves({P1, {-9999.5f, 20, 30, 800}});
    const Lines l = lines();
    // Two moves give four records. Only the GOTO ones are checked for numbers, and they have 10
    // and 20, so the records between them take none.
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[1], "GOTO  /   10.00000,   20.00000,   30.00000" + std::string(30, ' ') + "PT    10");
    EXPECT_EQ(l[1].size(), 80u);
    EXPECT_EQ(l[3].substr(0, 18), "GOTO  /-9999.50000");
    EXPECT_EQ(l[3].substr(72), "PT    20");
}

TEST_F(NcBlock, AptComments) {
    load({{1, "APT"}});
    // Forty digits and ten letters: the text is split after 40 characters, and the remainder goes
    // to a second PPRINT record.
    const std::string text = "0123456789012345678901234567890123456789ABCDEFGHIJ";
    pp::write_comment(text, pp::numbloc().block);
    EXPECT_EQ(lines(), (Lines{"PPRINT 0123456789012345678901234567890123456789", "PPRINT ABCDEFGHIJ"}));
}

TEST_F(NcBlock, ReadDecimalText) {
    struct Row {
        const char* text;
        float value;
        int32_t ok;
    } rows[] = {{"12.5", 12.5f, 1}, {"125", 12.0f, 1}, {"1 5.", 105.0f, 1}, {"", 0.0f, 1}, {"x.1", 0.0f, 0}};
    for (const Row& r : rows) {
        // Both outputs start from values no row expects, so an output left untouched is noticed.
        // The value is compared only when the reading succeeded.
        float v = -1.0f;
        int32_t ok = -1;
        pp::read_decimal_text(mvx::ctext(std::string_view(r.text)), v, ok);
        EXPECT_EQ(ok, r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(v, r.value) << r.text;
        }
    }
}

TEST_F(NcBlock, MarkersAndOutputUnits) {
    load({});
    pp::pprun().output_factor = 0.03937008f;  // inches
    // Given real values to show that they do not replace missing coordinates: Y comes back as
    // kNoValue, not as 2.
    pp::pprun().current_point = {1, 2, 3};
    float X, Y, Z;
    // 254 is scaled to 10 inches. 99999 and 90001 both stand for "no value" and must be recognised
    // before scaling, which would otherwise turn them into ordinary coordinates.
    pp::to_machine_point(254.0f, 99999.0f, 90001.0f, X, Y, Z);
    EXPECT_FLOAT_EQ(X, 10.0f);
    EXPECT_EQ(Y, pp::kNoValue);
    EXPECT_EQ(Z, pp::kNoValue);
    lines();
}

// The faults the run stops on: a position beyond the machine's range, a
// numbered APT coordinate wider than its columns.
TEST_F(NcBlock, PositionsThatCannotBeWrittenStopTheRun) {
    load({});
    pp::pprun().point_source = "/zone/outil3.res";
    pp::pprun().point_line = 17;
    // The stop ends the process, hence the child. The range is checked on the incoming coordinate,
    // so the message blames the point file and its line; 30000 is still accepted elsewhere in
    // these tests.
    auto r = run_in_child([] { pp::write_block(pp::numbloc().block, 30001.0f, 0.0f, 0.0f, 800); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error reading \"/zone/outil3.res\" line 17\nRun stopped.\nStop - Program terminated.\n");

    // The marker of a missing start point keeps its meaning.
    pp::pprun().current_point = {0, 0, 0};
    // Runs in the test's own process, because these markers lie far beyond the range and yet must
    // not stop the run.
    moves({{9999999.0f, 9999999.0f, 10.0f, 800}});

    load({{1, "APT"}, {8, "1 10"}});
    pp::pprun().point_source = "/zone/outil3.res";
    pp::pprun().point_line = 18;
    // With five decimals -10000 needs 12 columns where 11 are available. The coordinate itself is
    // within range, so the message names the NC file first and then the point.
    r = run_in_child([] { pp::write_block(pp::numbloc().block, -10000.0f, 0.0f, 0.0f, 800); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error writing \"" + (dir / "nc.out") + "\" for \"/zone/outil3.res\" line 18\nRun stopped.\n" +
                         "Stop - Program terminated.\n");
    lines();
}

TEST_F(NcBlock, AFailedWriteStopsTheRunNamingTheFile) {
    load({});
    lines();  // closes the channel
    // No point source has been set since loading, so the message names the NC file without the
    // "for ... line" part.
    auto r = run_in_child([] { pp::write_nc_line("G0", 1); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error writing \"" + (dir / "nc.out") + "\"\nRun stopped.\nStop - Program terminated.\n");
}

}  // namespace

namespace {

// Line 5's forms at the widths where the digits reach the sign text's
// columns: 18 or 19 printed characters, 8 and 9 decimals at scale 1000
// (form 3) and 10000 (form 5).
TEST_F(NcBlock, WideCoordinatesKeepTheirSignAndEveryDigit) {
    struct Row {
        // Fields as the rows show them: form, decimals (negative drops trailing zeros), 1 to drop
        // a bare point as well, 1 to write the plus sign, 1 for a comma, and the digits to fill
        // with leading zeros.
        const char* line5;
        float value;
        std::string word;  // blanks removed
        // What the printed digits amount to. 12345.678 at scale 10000 falls where floats are 8
        // apart and becomes 123456776, so the value really written is 12345.6776.
        float written;
    } rows[] = {
        // Form 5, 9 decimals: 19 characters.
        {"5 9 0 1 0 1", 12345.678f, "+123456776.000000000", 12345.6776f},
        {"5 9 0 0 0 1", 12345.678f, "123456776.000000000", 12345.6776f},
        {"5 9 0 0 0 1", -12345.678f, "-123456776.000000000", -12345.6776f},
        {"5 9 0 1 0 1", 30000.0f, "+300000000.000000000", 30000.0f},
        {"5 9 0 1 0 1", -30000.0f, "-300000000.000000000", -30000.0f},
        // Form 5, 8 decimals and form 3, 9 decimals: 18 characters.
        {"5 8 0 1 0 1", 30000.0f, "+300000000.00000000", 30000.0f},
        {"5 8 0 0 0 1", -1234.5f, "-12345000.00000000", -1234.5f},
        {"3 9 0 1 0 1", 12345.678f, "+12345678.000000000", 12345.678f},
        {"3 9 0 0 0 1", -30000.0f, "-30000000.000000000", -30000.0f},
        // 17 characters: the number just left of the sign, as before.
        {"3 9 0 1 0 1", 1234.5678f, "+1234567.750000000", 1234.56775f},
        {"3 8 0 0 0 1", -30000.0f, "-30000000.00000000", -30000.0f},
        // Leading zeros fill blank places only, never the sign's.
        {"5 9 0 1 0 9", 12345.678f, "+123456776.000000000", 12345.6776f},
        {"5 9 0 0 0 9", -1.5f, "-0015000.000000000", -1.5f},
        {"3 9 0 0 0 9", 12345.678f, "12345678.000000000", 12345.678f},
        // Trailing zeros, the point and the comma on a wide number.
        {"5 -9 0 1 0 1", 12345.678f, "+123456776.", 12345.6776f},
        {"5 -9 1 1 0 1", -12345.678f, "-123456776", -12345.6776f},
        {"5 9 0 1 1 1", 12345.678f, "+123456776,000000000", 12345.6776f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.line5) + " / " + std::to_string(r.value));
        load({{5, r.line5}});
        // format_coordinate changes its argument to the value the text expresses, so that later
        // moves start from what the machine was told. The table's value is therefore copied first.
        float v = r.value;
        const pp::NumberText t = pp::format_coordinate(v);
        EXPECT_EQ(pp::without_blanks(t.view()), r.word);
        EXPECT_FLOAT_EQ(v, r.written);
        EXPECT_TRUE(t.fits);
        // Sign text first, a blank last.
        EXPECT_EQ(t.view().substr(0, 2), r.word[0] == '+' || r.word[0] == '-' ? " " + r.word.substr(0, 1) : "  ");
        EXPECT_EQ(t.view().back(), ' ');
        lines();
    }
}

// The same numbers in a block, in the values of the texts and as feeds.
TEST_F(NcBlock, WideNumbersInBlocksAndTexts) {
    // The threshold is raised to 99999 so that 30000 remains a feed and its digits reach the text.
    load({{5, "5 9 0 1 0 1"}, {12, "0 G0 99999 0"}, {30, "5 9 0 F 1 0 1"}});
    moves({{12345.678f, -30000.0f, 1.0f, 800}, {12345.678f, -30000.0f, 2.0f, 30000}});
    EXPECT_EQ(pp::substituted(mvx::ctext("~H ~I ~K")), "X+123456776.000000000 Y-300000000.000000000 F+300000000.000000000");
    pp::pptec().tool_radius = 12345.678f;
    // Substituted texts keep the columns: the sign stays in its own place, which leaves a gap
    // before a small number such as 0.
    EXPECT_EQ(pp::substituted(mvx::ctext("~R|~6|~\"12\"")), "+123456776.000000000| +      0.000000000|+20000000.000000000");
    EXPECT_EQ(lines(), (Lines{"N10G1X+123456776.000000000Y-300000000.000000000Z+10000.000000000F+20000000.000000000",
                              "N20G1Z+20000.000000000F+300000000.000000000"}));
}

// A letter of up to 10 columns before a number that reaches them.
TEST_F(NcBlock, ANineDigitBlockNumberKeepsItsFirstDigit) {
    // Nine digits take up the columns a letter may use. Both must survive, for one letter and for
    // seven, and the step of 10 must still reach the last digits.
    load({{8, "1 123456780 N 0"}, {9, "0 10"}});
    Lines out;
    for (int i = 0; i < 2; ++i) out.push_back(pp::without_blanks(pp::block_number(pp::numbloc().block).view()));
    load({{8, "1 123456780 BLOCKNO 0"}});
    out.push_back(pp::without_blanks(pp::block_number(pp::numbloc().block).view()));
    // Mode 2 counts in tenths, so the ten digits are printed as 123456789.0.
    load({{8, "2 1234567890 N 0"}});
    out.push_back(pp::without_blanks(pp::block_number(pp::numbloc().block).view()));
    EXPECT_EQ(out, (Lines{"N123456780", "N123456790", "BLOCKNO123456780", "N123456789.0"}));
    lines();
}

// A number wider than its places, and a numbered APT coordinate wider than
// its 11 columns, are never written: the run stops naming the NC file and
// the point line.
TEST_F(NcBlock, NumbersTooWideForTheNcTextStopTheRun) {
    struct Case {
        const char* name;
        std::map<int, std::string> changed;
        // Multiplies the coordinates on output, so a value can pass the range check on input and
        // still become too wide: 20000 times 10 at scale 10000 is 2000000000, one digit more than
        // the nine that fit.
        float output_factor;
        std::vector<Move> moves;  // the last one stops
    };
    const std::vector<Case> cases{
        {"an ISO coordinate", {{5, "5 9 0 1 0 1"}}, 10.0f, {{20000, 0, 0, 800}}},
        {"an ISO feed", {{12, "2 G0 999999 0"}, {30, "5 9 0 F 1 0 1"}}, 1.0f, {{0, 0, 0, 800}, {1, 0, 0, 100000}}},
        {"an APT coordinate", {{1, "APT"}, {8, "0"}, {5, "5 9 0 1 0 1"}}, 10.0f, {{0, 20000, 0, 800}}},
        {"a numbered APT record", {{1, "APT"}, {8, "1 10"}, {5, "5 9 0 1 0 1"}}, 1.0f, {{-12345.678f, 0, 0, 800}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.changed);
        pp::pprun().output_factor = c.output_factor;
        pp::pprun().point_source = "/zone/outil3.res";
        pp::pprun().point_line = 18;
        // The feed case first writes a good block; its second feed, 100000 at scale 10000, needs
        // ten digits.
        auto r = run_in_child([&] { moves(c.moves); });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "Error writing \"" + (dir / "nc.out") + "\" for \"/zone/outil3.res\" line 18\nRun stopped.\n" +
                             "Stop - Program terminated.\n");
        lines();
    }
    // The same numbered record with a positive coordinate fits its columns.
    load({{1, "APT"}, {8, "1 10"}, {5, "5 9 0 1 0 1"}});
    // Without the minus sign 12345.67773 takes exactly 11 columns, so the record is written, and
    // in the test's own process.
    moves({{12345.678f, 0, 0, 800}});
    const Lines l = lines();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].substr(0, 19), "GOTO  /12345.67773,");
    EXPECT_EQ(l[1].size(), 80u);
}

}  // namespace
