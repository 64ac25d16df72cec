/*
 * Checks the small vector, matrix and naming helpers of igvector on hand-worked values. Most cases
 * pass literal inputs and compare exactly; a float tolerance is used where division, square roots
 * or arc sines round. Several calls write their result into their own input, which fixes the rule
 * that the helpers must accept such aliasing. The tests share no state, so they can run in any
 * order.
 */
#include "iges/igvector.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "testutil/testutil.hpp"

using namespace mvx;

namespace {

// Angles are radians counted from 0 up to a full turn. The sine is Y over the full length, so
// (1,1,1) gives asin(1/sqrt 3), not the 45 degrees seen in the XY plane. The short constants
// 3.14159 and 6.28318 matter: a more exact pi falls outside the float tolerance.
TEST(IgVector, AngleAgainstTheXAxis) {
    const float q = std::asin(1.0f);
    struct Case {
        IgVec3 v;
        float angle;
    } cases[] = {
        {{0, 1, 0}, q},
        {{-1, 0, 0}, 3.14159f},
        {{0, -1, 0}, 3.14159f + q},
        {{1, 1, 1}, std::asin(1.0f / std::sqrt(3.0f))},
        {{1, 0, 0}, 0.0f},
        {{1, -1, 0}, std::asin(-1.0f / std::sqrt(2.0f)) + 6.28318f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(angvax(c.v), c.angle) << c.v[0] << "," << c.v[1] << "," << c.v[2];
    EXPECT_EQ(ig_angle_between({1, 2, 0}, {1, 2, 0}), 0.0f);
    // The angle runs from the first vector to the second: 0 - 4.71239 is negative, so a full turn
    // is added, giving about 1.5708.
    EXPECT_FLOAT_EQ(ig_angle_between({0, -1, 0}, {1, 0, 0}), 0.0f - (3.14159f + q) + 6.28318f);
}

// NaN fails every comparison, so no quadrant fits and the process exits; the child process keeps
// that exit from ending the test program.
TEST(IgVector, AComponentThatIsNotANumberStops) {
    auto r = mvx::testing::run_in_child([] { angvax({std::nanf(""), 1, 0}); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind(" angvax - quel quart?? : v=", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" sin="), std::string::npos);
}

TEST(IgVector, NormsAndNormalising) {
    EXPECT_EQ(ig_vector_norm({3, 4, 12}), 13.0f);
    // A vector this short is left as it stands instead of being scaled to length 1.
    IgVec3 tiny{1e-6f, 0, 0};
    ig_normalize_vector(tiny);
    EXPECT_EQ(tiny[0], 1e-6f);
    IgVec3 v{0, 3, 4};
    ig_normalize_vector(v);
    EXPECT_FLOAT_EQ(v[1], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
}

TEST(IgVector, TransformsByColumns) {
    // A quarter turn about Z: the X axis goes to Y.
    const IgMat3 rz = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    IgVec3 w;
    ig_rotate_vector({1, 0, 0}, rz, w);
    EXPECT_EQ(w, (IgVec3{0, 1, 0}));
    // Written into its own input.
    IgVec3 v{1, 2, 3};
    // The product must be complete before V is written: with X already replaced by -2, Y would
    // come out as -2 instead of 1.
    ig_rotate_vector(v, rz, v);
    EXPECT_EQ(v, (IgVec3{-2, 1, 3}));
    IgVec3 p{1, 2, 3};
    ig_transform_point(p, rz, {10, 0, 0});
    EXPECT_EQ(p, (IgVec3{8, 1, 3}));
    std::array<double, 3> pd{1, 2, 3};
    ig_transform_point_double(pd, rz, {10, 0, 0});
    EXPECT_EQ(pd, (std::array<double, 3>{8, 1, 3}));
    // Composition: (R1, t1) first, then (R2, t2); with the identity first
    // the result is the second.
    IgMat3 id, r;
    IgVec3 zero, t;
    ig_identity3(id);
    ig_zero3(zero);
    ig_compose_transforms(id, zero, rz, {1, 2, 3}, r, t);
    EXPECT_EQ(r, rz);
    EXPECT_EQ(t, (IgVec3{1, 2, 3}));
    IgMat3 r1 = rz;
    IgVec3 t1{0, 0, 5};
    ig_compose_transforms(r1, t1, rz, {1, 0, 0}, r1, t1);  // into its own inputs
    IgVec3 q{1, 0, 0};
    ig_transform_point(q, r1, t1);
    EXPECT_FLOAT_EQ(q[0], 0.0f);   // (1,0,0) -> (0,1,5) -> (-1,0,5) + (1,0,0)
    EXPECT_FLOAT_EQ(q[1], 0.0f);
    EXPECT_FLOAT_EQ(q[2], 5.0f);
    IgMat3 a = rz;
    // Both factors and the result are one matrix; two quarter turns make the half turn expected
    // below.
    ig_matrix_product3(a, a, a);
    EXPECT_EQ(a, (IgMat3{-1, 0, 0, 0, -1, 0, 0, 0, 1}));
    IgMat3 d;
    ig_basis_matrix(id, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, d);
    EXPECT_EQ(d, rz);
    IgVec3 c;
    ig_vector_cross({1, 0, 0}, {0, 1, 0}, c);
    EXPECT_EQ(c, (IgVec3{0, 0, 1}));
    EXPECT_EQ(ig_vector_dot({1, 2, 3}, {4, 5, 6}), 32.0f);
    ig_vector_sub({1, 2, 3}, {1, 1, 1}, c);
    EXPECT_EQ(c, (IgVec3{0, 1, 2}));
    ig_vector_add(c, c, c);
    EXPECT_EQ(c, (IgVec3{0, 2, 4}));
}

// Unnamed numbers between 100 and 144 give "*", while numbers outside that range give a blank
// name. The value keeps its 30 characters, and str() drops the padding.
TEST(IgVector, TypeNames) {
    struct Case {
        int32_t type;
        const char* name;
    } cases[] = {{100, "Circular Arc"},    {101, "*"},     {110, "Line"},  {124, "Transformation Matrix"},
                 {125, "Flash"},           {127, "*"},     {139, "*"},     {138, "Nodal Displacement & Rotation"},
                 {141, "Boundary"},        {143, "Bounded Surface"}, {144, "Trimmed Parametric Surface"},
                 {99, ""},                 {145, ""},      {406, ""}};
    for (const Case& c : cases) {
        const fchar<30> n = ig_type_name(c.type);
        EXPECT_EQ(n.str(), c.name) << c.type;
        EXPECT_EQ(n.view().size(), 30u);
    }
}

}  // namespace
