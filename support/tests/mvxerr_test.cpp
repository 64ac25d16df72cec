#include "support/mvxerr.hpp"

#include <gtest/gtest.h>

#include "support/status.hpp"
#include "testutil/testutil.hpp"

using mvx::testing::run_in_child;

TEST(StatusText, KnownAndUnknownCodes) {
    EXPECT_STREQ(mvx::statustext(0), "OK (no error)");
    EXPECT_STREQ(mvx::statustext(-21), "Invalid filename");
    EXPECT_STREQ(mvx::statustext(-43), "Undefined environment variable");
    EXPECT_STREQ(mvx::statustext(-24), "File is busy");
    EXPECT_STREQ(mvx::statustext(-44), "Unknown error !");
    EXPECT_STREQ(mvx::statustext(7), "Unknown error !");
}

TEST(MessageHandlers, DefaultsFollowTheSwitches) {
    auto r = run_in_child([] {
        mvx::report_error("e1");
        mvx::report_trace("t1");
        mvx::setquiet(1);
        mvx::report_error("e2");  // silenced
        mvx::settrace(1);
        mvx::report_error("e3");  // trace wins over quiet, to standard output
        mvx::report_trace("t2");
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "e1\n");
    EXPECT_EQ(r.out, "e3\nt2\n");
}

TEST(MessageHandlers, FatalPrintsEvenWhenQuietAndExitsWith255) {
    auto r = run_in_child([] {
        mvx::setquiet(1);
        mvx::report_fatal("boom");
    });
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.err, "boom\n");
    EXPECT_EQ(r.out, "");
}

TEST(MessageHandlers, SwitchesReturnThePreviousState) {
    mvx::reset_mvxerr();
    EXPECT_EQ(mvx::settrace(5), 0);
    EXPECT_EQ(mvx::settrace(0), 1);
    EXPECT_EQ(mvx::setquiet(1), 0);
    EXPECT_EQ(mvx::setquiet(0), 1);
}

namespace {
std::string g_seen;
void capture(const char* m) { g_seen += m; }
}  // namespace

TEST(MessageHandlers, ReplacedEntryReceivesTheMessage) {
    mvx::reset_mvxerr();
    mvx::errorhandler.error = capture;
    mvx::report_error(mvx::sformat("x=%d [%s]", 12, "ab"));
    mvx::reset_mvxerr();
    EXPECT_EQ(g_seen, "x=12 [ab]");
}
