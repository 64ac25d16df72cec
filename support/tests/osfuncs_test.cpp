#include "support/osfuncs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"

namespace {

using mvx::fchar;

TEST(OsTimeDate, TakeTheLocalClock) {
    mvx::testing::FixedLocalTime clock(2024, 1, 1, 0, 7, 59);
    int32_t t[3] = {-1, -1, -1};
    int32_t d[3] = {-1, -1, -1};
    mvx::ostime(t);
    mvx::osdate(d);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 7);
    EXPECT_EQ(t[2], 59);
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 1);  // January is month 1
    EXPECT_EQ(d[2], 2024);
}

TEST(OsTimeDate, FallBackWhenTheClockCannotBeConverted) {
    mvx::plat::LocalTime invalid;
    invalid.valid = false;
    mvx::testing::FixedLocalTime clock(invalid);
    int32_t t[3] = {0, 0, 0};
    int32_t d[3] = {0, 0, 0};
    mvx::ostime(t);
    mvx::osdate(d);
    EXPECT_EQ(t[0], 99);
    EXPECT_EQ(t[1], 99);
    EXPECT_EQ(t[2], 99);
    EXPECT_EQ(d[0], 99);
    EXPECT_EQ(d[1], 99);
    EXPECT_EQ(d[2], 9999);
}

TEST(OsCodes, TypeSubtypeClassAndUndefined) {
    int32_t v = 0;
    mvx::ostype(v);
    EXPECT_EQ(v, 4);
    mvx::ossubtype(v);
    EXPECT_EQ(v, 1);
    const int32_t expected[] = {0, 1, 2, 3, 3, 3, 3, 3, 3, 0, 1, 0};
    for (int32_t code = 0; code <= 11; ++code) {
        int32_t cls = -5;
        mvx::osclass(code, cls);
        EXPECT_EQ(cls, expected[code]) << "code " << code;
    }
    int32_t cls = -5;
    mvx::osclass(-1, cls);
    EXPECT_EQ(cls, 0);
    EXPECT_EQ(mvx::osundef(), -1);
    mvx::osundef_f(v);
    EXPECT_EQ(v, -1);
}

TEST(OsCpus, KeptAfterTheFirstQuestion) {
    mvx::reset_osfuncs();
    int n = mvx::ncpus();
    EXPECT_EQ(n, mvx::plat::processor_count());
    EXPECT_GT(n, 0);
    int32_t m = 0;
    mvx::ncpus_f(m);
    EXPECT_EQ(m, n);
}

struct RtotextCase {
    float x;
    int32_t n;
    int len;
    const char* text;
    double xr;
};

TEST(Rtotext, FieldsRoundingAndReadBack) {
    const RtotextCase cases[] = {
        {2.0f, 0, 10, "       2. ", 2.0},
        {2.5f, 0, 10, "       3. ", 3.0},          // tie away from zero
        {-2.5f, 0, 10, "      -3. ", -3.0},
        {0.125f, 2, 10, "     0.13 ", 0.13},       // exact binary tie
        {-0.125f, 2, 10, "    -0.13 ", -0.13},
        {1.25f, 1, 6, "  1.3 ", 1.3},              // read back as printed, not 1.25
        {1.5f, 2, 30, "                         1.50 ", 1.5},
        {-0.001f, 2, 8, "  -0.00 ", -0.0},
        {123456.0f, 0, 8, "123456. ", 123456.0},   // exactly the field
        {1234567.0f, 0, 8, "******* ", 1234567.0}, // too wide for 7 characters
        {7.0f, 3, 1, " ", 7.0},
    };
    for (const auto& c : cases) {
        std::string buf(static_cast<size_t>(c.len), '#');
        float xr = -99.0f;
        mvx::rtotext(c.x, c.n, buf, xr);
        EXPECT_EQ(buf, c.text) << c.x << " with " << c.n;
        EXPECT_EQ(xr, static_cast<float>(c.xr)) << c.x << " with " << c.n;
    }
    // The sign of a negative value that prints as zero is kept on reading.
    std::string buf(8, ' ');
    float xr = 1.0f;
    mvx::rtotext(-0.001f, 2, buf, xr);
    EXPECT_TRUE(std::signbit(xr));
}

}  // namespace
