/*
 * Checks two text scanners that move the caller's pointer forward: one fills a row of reals and
 * returns how many it read, the other reads a single integer and returns whether it could.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "support/cscan.hpp"

namespace {

TEST(CScan, RealsInOrderUntilTheFirstThatDoesNotRead) {
    float a = -1, b = -1, c = -1, d = -1;
    float* const values[4] = {&a, &b, &c, &d};
    // Scanning ends at "x" with three values stored, so d keeps its -1. The pointer stays on the
    // blank before "x".
    const char* p = " 1 -2.5e1\t+.5 x 7";
    EXPECT_EQ(mvx::scan_reals(p, values, 4), 3);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, -25.0f);
    EXPECT_EQ(c, 0.5f);
    EXPECT_EQ(d, -1.0f);
    EXPECT_STREQ(p, " x 7");

    // Beyond the range of a 32-bit real, as the C scanner stores it.
    p = "1e40 -1e40 1e-60";
    EXPECT_EQ(mvx::scan_reals(p, values, 3), 3);
    EXPECT_EQ(a, INFINITY);
    EXPECT_EQ(b, -INFINITY);
    EXPECT_EQ(c, 0.0f);
}

TEST(CScan, IntegersTakeTheNearestEndOfTheRange) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"  -12.5", true, -12},      {"+7", true, 7},          {"99999999999", true, INT32_MAX},
        {"-99999999999", true, INT32_MIN}, {"-", false, 0},    {".5", false, 0},
    };
    for (const auto& c : cases) {
        const char* p = c.text;
        int32_t v = 0;
        EXPECT_EQ(mvx::scan_int(p, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        } else {
            // A failed read leaves the pointer where it started, even after a lone sign.
            EXPECT_EQ(p, c.text);
        }
    }
}

}  // namespace
