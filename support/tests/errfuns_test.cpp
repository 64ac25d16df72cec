/*
 * Checks the fatal stop and the table bound test built on it. Each call runs in a child process
 * because a fatal error ends the program, and the test then compares the exit status and the exact
 * output. The message is printed with each '%' replaced by the next value, followed by the closing
 * lines held in kTail. A function installed as the stop seam can take over after those lines.
 */
#include "support/errfuns.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"

using mvx::ctext;
using mvx::testing::run_in_child;

namespace {

const char* kTail = "Program terminated.\nStop - Program terminated.\n";

}  // namespace

TEST(FatalErr, RoutineMessageValuesThenStopWithStatusOne) {
    auto r = run_in_child([] {
        const int32_t v[2] = {-12, 7};
        mvx::fatalerr(ctext("READX   "), ctext("bad %,% here"), v);
    });
    EXPECT_EQ(r.exit_code, 1);
    // The routine name keeps its three padding blanks, and " : " follows them.
    EXPECT_EQ(r.out, std::string("Fatal error in READX    : \nbad -12,7 here\n") + kTail);
    EXPECT_EQ(r.err, "");
}

TEST(FatalErr, MessageLinesByCase) {
    struct Case {
        const char* message;
        std::vector<int32_t> values;
        const char* line;
    } cases[] = {
        {"no values at all", {}, "no values at all"},        // values never read
        {"%", {0}, "0"},                                      // the whole message
        {"n=%;", {1000000000}, "n=*********;"},               // ten digits do not fit
        {"n=%", {-99999999}, "n=-99999999"},                  // nine characters fit
        {"n=%", {-100000000}, "n=*********"},
        {"a%b%c%d", {1, 22, 333}, "a1b22c333d"},
        {"pad   ", {}, "pad   "},                             // own trailing blanks kept
        {"    ", {}, "    "},
        {"left % %", {5}, "left 5 %"},                        // no value left: '%' stays
    };
    for (const auto& c : cases) {
        // With an empty routine name the "Fatal error in" line is left out, so the output begins
        // with the message itself.
        auto r = run_in_child([&] { mvx::fatalerr(ctext(""), ctext(std::string_view(c.message)), c.values); });
        EXPECT_EQ(r.exit_code, 1) << c.message;
        EXPECT_EQ(r.out, std::string(c.line) + "\n" + kTail) << c.message;
    }
}

TEST(FatalErr, OneValueFrontEnd) {
    auto r = run_in_child([] { mvx::fatalerr1(ctext("R"), ctext("entity %"), 42); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, std::string("Fatal error in R : \nentity 42\n") + kTail);
}

TEST(TabCheck, WithinBoundReturns) {
    auto r = run_in_child([] {
        mvx::tabcheck(ctext("R"), ctext("NODES"), 10, 10);
        // An index equal to the bound passes, and so does a negative one: the check looks at the
        // upper end alone.
        mvx::tabcheck(ctext("R"), ctext("NODES"), 10, -5);
        mvx::plat::console_out("still here\n");
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "still here\n");
}

TEST(TabCheck, OverflowNamesIndexThenMaxAndKeepsThePadding) {
    auto r = run_in_child([] { mvx::tabcheck(ctext("GETENT"), ctext("NODES "), 10, 11); });
    EXPECT_EQ(r.exit_code, 1);
    // The message is an 80-character text ("Table NODES  overflow, index=% >
    // max=%" is 38 of them): its 42 padding blanks stay on the line.
    std::string msg = "Table NODES  overflow, index=11 > max=10" + std::string(42, ' ');
    EXPECT_EQ(r.out, "Fatal error in GETENT : \n" + msg + "\n" + kTail);
}

TEST(FatalErr, AStopSeamRunsAfterTheStopLine) {
    struct Stopped {};
    auto r = run_in_child([] {
        // Throwing from the seam unwinds out of fatalerr1 back to the caller. The exit status 7
        // shows that the handler was reached, and the unchanged output shows that the closing
        // lines were printed first.
        mvx::set_stop_seam([] { throw Stopped{}; });
        try {
            mvx::fatalerr1(ctext("R"), ctext("entity %"), 42);
        } catch (const Stopped&) {
            mvx::set_stop_seam({});
            std::exit(7);
        }
    });
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_EQ(r.out, std::string("Fatal error in R : \nentity 42\n") + kTail);
}
