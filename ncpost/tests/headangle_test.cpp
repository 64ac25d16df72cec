/*
 * Checks the head angle helpers one by one, then the solver that turns a starting pair of A and C
 * into a pair the head can reach. The helper tests fix the rules for bounds, steps, ties and the
 * direction of turn. The solver table checks both returned angles and the status, also where the
 * status reports a refusal.
 */
#include "ncpost/headangle.hpp"

#include <gtest/gtest.h>

namespace {

namespace pp = mvx::ncpost;

TEST(HeadAngleHelpers, BoundsStepsAndSides) {
    EXPECT_EQ(pp::angle_max(1, 2), 2);
    EXPECT_EQ(pp::angle_max(2, 1), 2);
    EXPECT_EQ(pp::angle_min(1, 2), 1);
    EXPECT_EQ(pp::angle_min(2, 1), 1);
    EXPECT_EQ(pp::is_positive(1), 1);
    EXPECT_EQ(pp::is_positive(0), 0);
    EXPECT_EQ(pp::is_positive(-3), 0);

    // Inclusive at both ends, whichever bound is the larger.
    EXPECT_TRUE(pp::angle_in_range(-90, 90, 90));
    EXPECT_TRUE(pp::angle_in_range(90, -90, -90));
    // The range end is exact: 0.01 beyond the bound is already outside.
    EXPECT_FALSE(pp::angle_in_range(90, -90, 90.01f));

    EXPECT_FALSE(pp::angle_on_step(0, 0));   // a step of 0 is never met
    EXPECT_FALSE(pp::angle_on_step(10, 0));
    EXPECT_TRUE(pp::angle_on_step(0, 7.5f));  // 0 is on every step
    EXPECT_TRUE(pp::angle_on_step(-15, 7.5f));
    EXPECT_FALSE(pp::angle_on_step(10, 7.5f));
    EXPECT_TRUE(pp::angle_on_step(1e30f, 0.001f));  // a huge quotient is whole

    EXPECT_EQ(pp::range_side(-90, 90), 0);
    EXPECT_EQ(pp::range_side(0, 90), 1);
    EXPECT_EQ(pp::range_side(90, 0), 1);
    EXPECT_EQ(pp::range_side(0, -90), -1);
    EXPECT_EQ(pp::range_side(-90, 0), -1);
    // Only a range reaching above 0 alone gives 1, so two zero bounds fall on the negative side.
    // The solver row with two zero A bounds relies on this.
    EXPECT_EQ(pp::range_side(0, 0), -1);
}

TEST(HeadAngleHelpers, WrapAndChooseRotation) {
    struct Case {
        float base, dir, c, out;
    } cases[] = {
        {270, 1, 180, 450},   // corrected once only
        {0, 1, -30, 330},     {0, 1, 30, 30},    {0, -1, 30, -330}, {0, -1, -30, -30},
        {180, 1, -180, 0},    {180, -1, -180, 0},
        {0, 0.9f, 30, -330},  // the direction is truncated toward zero
        {0, -400, -400, -400},  // no second correction
    };
    // Each row fits base plus c, moved by one full turn if the sum's sign goes against the
    // direction. 0 + 30 with direction -1 gives 30 - 360 = -330, and a sum of 0 stays 0.
    for (const Case& k : cases) EXPECT_EQ(pp::wrap_angle(k.base, k.dir, k.c), k.out) << k.base << " " << k.dir << " " << k.c;

    EXPECT_EQ(pp::choose_rotation(0, 1, -30), 330);
    EXPECT_EQ(pp::choose_rotation(0, -1, 30), -330);
    EXPECT_EQ(pp::choose_rotation(0, 0, 30), 30);      // the smaller turn
    EXPECT_EQ(pp::choose_rotation(0, 0, -30), -30);
    EXPECT_EQ(pp::choose_rotation(0, 0, 180), -180);   // a tie turns the negative way
}

// Limits and steps of both axes come first, then tz and the starting angles a0 and c0, then the
// expected a, c and status. In the table, status 1 is a usable pair, 2 is C out of range, 3 is A
// out of range, 4 is C off its step and 5 is A off its step.
struct SolveCase {
    const char* name;
    int32_t type;
    float cmin, cmax, cstep, amin, amax, astep, tz, a0, c0;
    float a, c;
    int32_t status;
};

// Changing the sign of A goes with a half turn of C: 30 and 20 become -30 and 20 - 180 = -160.
// With tz below 0, A is measured from 180, so -30 becomes 180 - 30 = 150.
TEST(SolveHeadAngles, Table) {
    const SolveCase cases[] = {
        {"C step 0 is never met", 0, -90, 90, 0, -90, 90, 0, 1, 30, 20, 30, 20, 4},
        {"C step 0, not even for C = 0", 0, -180, 180, 0, -90, 90, 1, 1, 30, 0, 30, 0, 4},
        {"A off its step", 0, -180, 180, 5, -90, 90, 7, 1, 30, 20, 30, 20, 5},
        {"on both steps", 0, -180, 180, 5, -90, 90, 5, 1, 30, 20, 30, 20, 1},
        {"an exact 0 is on a step", 1, -360, 360, 90, -90, 90, 10, 1, -30, -270, -30, 0, 1},
        {"two zero A bounds: negative A", 0, -180, 180, 1, 0, 0, 1, 1, 30, 20, -30, -160, 3},
        {"negative A range", 0, -180, 180, 1, -90, 0, 1, 1, 30, 20, -30, -160, 1},
        {"positive A range", 0, -180, 180, 1, 0, 90, 1, 1, -30, 20, 30, -160, 1},
        {"tie: the negative A", 0, -360, 360, 1, -90, 90, 1, 1, 30, 90, -30, -90, 1},
        {"wrap to 450, out of range", 1, 0, 360, 1, 0, 90, 1, 1, 30, 180, 30, 450, 2},
        {"inclusive bounds", 0, -160, 160, 1, -30, 30, 1, 1, 30, 20, 30, 20, 1},
        {"z below 0, A positive", 0, -180, 180, 1, 0, 180, 1, -1, -30, 20, 150, -160, 1},
        {"z below 0, A negative", 0, -180, 180, 1, -180, 0, 1, -1, 30, 20, -150, -160, 1},
        {"A out of range", 0, -180, 180, 1, -20, 20, 1, 1, 30, 20, 30, 20, 3},
    };
    for (const SolveCase& k : cases) {
        // The solver takes its starting angles and returns its result in the same two variables,
        // so each row works on copies.
        float a = k.a0, c = k.c0;
        int32_t status = 0;
        pp::solve_head_angles_f(k.type, k.cmin, k.cmax, k.cstep, k.amin, k.amax, k.astep, k.tz, a, c, status);
        EXPECT_EQ(a, k.a) << k.name;
        EXPECT_EQ(c, k.c) << k.name;
        EXPECT_EQ(status, k.status) << k.name;
    }
}

}  // namespace
