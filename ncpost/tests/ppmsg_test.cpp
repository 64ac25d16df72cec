/*
 * Checks the exact console output of the message routines, in the test process when the call
 * returns and in a child process when it ends the run.
 */
#include "ncpost/ppmsg.hpp"

#include <gtest/gtest.h>

#include "ncfixture.hpp"

namespace {

namespace pp = mvx::ncpost;
using mvx::testing::run_in_child;

class PpMsg : public pp::testing::NcFixture {};

TEST_F(PpMsg, MessagesWithoutStop) {
    testing::internal::CaptureStdout();
    // With 0 the call returns, and the text loses its trailing blanks.
    pp::fatal_message("warning text   ", 0);
    pp::print_line("shown", 1);
    // Only mode 1 prints; 0 and 2 both stay silent.
    pp::print_line("hidden", 0);
    pp::print_line("hidden too", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "warning text\nshown\n");
}

TEST_F(PpMsg, StopsExitWithStatusOne) {
    const std::string tail = "Run stopped.\nStop - Program terminated.\n";
    auto r = run_in_child([] { pp::report_open_error("ncfile.lis", 1); });
    // The second argument picks the wording: 1 gives catalogue text 84, 2 gives text 86.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Cannot open file \"ncfile.lis\"\n" + tail);
    r = run_in_child([] { pp::report_open_error("ncfile.lis", 2); });
    EXPECT_EQ(r.out, "Cannot replace file \"ncfile.lis\"\n" + tail);
    r = run_in_child([] { pp::fatal_message("bad data", 1); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "bad data\n" + tail);
    r = run_in_child([] { pp::read_error_stop("/z/outil.jou", "key", 29); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error reading \"/z/outil.jou\" key 29\n" + tail);
}

}  // namespace
