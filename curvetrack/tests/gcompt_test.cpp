/*
 * Drives a text progress bar through series of calls and compares the returned lengths and the
 * exact bytes printed. Each case runs in a child process, which captures the output and keeps the
 * remembered bar length out of the other cases.
 */
#include "curvetrack/gcompt.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testutil/testutil.hpp"

namespace ct = mvx::ct;
using mvx::testing::run_in_child;

namespace {

const std::string kScale = "\r 10-20-30-40-50-60-70-80-90-100%\n\n";
// The bar ends in a carriage return, so the next, longer one overwrites it on the same line.
std::string bar(int n) { return "\r " + std::string(static_cast<size_t>(n), '*') + "\r"; }

TEST(Gcompt, BarsAgainstTheBytesWritten) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> calls;  // (total, done)
        std::vector<int32_t> results;
        std::string out;
    };
    // The length is done x 30 / total, at most 30, with the sign of done dropped. A shorter bar
    // than the last prints nothing but its length is still returned.
    const Case cases[] = {
        {"steps of a third", {{30, 0}, {30, 10}, {30, 20}, {30, 30}}, {0, 10, 20, 30},
         kScale + bar(10) + bar(20) + bar(30) + "\n\n"},
        {"done above total", {{10, 0}, {10, 25}}, {0, 30}, kScale + bar(30) + "\n\n"},
        {"done negative", {{30, -12}}, {12}, bar(12)},
        {"total 0 counts as 1", {{0, 0}, {0, 1}}, {0, 30}, kScale + bar(30) + "\n\n"},
        {"a repeated value shows nothing", {{30, 5}, {30, 5}, {30, 4}}, {5, 5, 4}, bar(5)},
        {"after a full bar nothing until 0", {{30, 30}, {30, 31}, {30, 0}, {30, 3}}, {30, 30, 0, 3},
         bar(30) + "\n\n" + kScale + bar(3)},
        // done x 30 needs 64 bits here.
        {"large counts", {{200000000, 100000000}}, {15}, bar(15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = run_in_child([&] {
            ct::reset_gcompt();
            for (size_t i = 0; i < c.calls.size(); ++i) {
                // Exit code 3 sets a wrong return value apart from wrong output.
                if (ct::gcompt_afficher(c.calls[i].first, c.calls[i].second) != c.results[i]) std::exit(3);
            }
        });
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(Gcompt, ReturnAndClear) {
    auto r = run_in_child([] {
        ct::gcompt_retour();
        ct::gcompt_effacer();  // not a terminal here: nothing
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "\r");
}

}  // namespace
