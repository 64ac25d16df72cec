/*
 * Checks the mvx matrix, comparison, point, box and rotation routines against hand-worked values
 * and against one another. A matrix is 16 floats stored row by row and points multiply it from the
 * left, so a translation sits in elements 12 to 14 and the leftmost factor of a product acts
 * first. Rigid test matrices come from frame(), which relies on rotmatrix multiplying into the
 * matrix it is given. Results that should repeat exactly are compared bit for bit or with plain
 * equality, while those that pass through inversion or rounded trigonometry get a tolerance.
 */
#include "support/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using mvx::Matrix44;

// A frame matrix: rotation by three angles, then a translation row.
void frame(Matrix44 m, double a, double b, double c, float tx, float ty, float tz) {
    // The reset has to come first, because the rotation is multiplied into what the matrix holds.
    // The translation is written last, since a translation set before rotmatrix would itself be
    // turned.
    mvx::identmatrix(m);
    mvx::rotmatrix(m, a, b, c);
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
}

// The tolerance is absolute, and the expectations are non-fatal, so one run lists all elements
// that are off.
void expect_identity(const Matrix44 m, float tol) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[4 * i + j], i == j ? 1.0f : 0.0f, tol) << "(" << i << "," << j << ")";
}

// Stricter than comparing floats: 0.0f and -0.0f differ here. The size is taken from the type
// because the parameters are only pointers.
bool same_bits(const Matrix44 a, const Matrix44 b) { return std::memcmp(a, b, sizeof(Matrix44)) == 0; }

TEST(Matrix, IdentityCopyAndProduct) {
    Matrix44 i, c;
    mvx::identmatrix(i);
    // The diagonal of a row-wise 4x4 matrix lies at 0, 5, 10 and 15, the multiples of 5.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(i[k], (k % 5 == 0) ? 1.0f : 0.0f);
    Matrix44 a, b;
    for (int k = 0; k < 16; ++k) {
        a[k] = static_cast<float>(k + 1);
        // Gives whole numbers from -2 to 2 (k = 0, 1, 2 give -2, 0, 2), so the sums below are
        // exact in float and can be compared without a tolerance.
        b[k] = static_cast<float>((k * 7) % 5 - 2);
    }
    mvx::copymatrix(c, a);
    EXPECT_TRUE(same_bits(c, a));

    Matrix44 ab;
    mvx::multmatrix(a, b, ab);
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
            // Row r of a times column col of b. For element 0 that is 1 x -2 + 2 x 1 + 3 x -1 + 4
            // x 2 = 5.
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[4 * r + k] * b[4 * k + col];
            EXPECT_EQ(ab[4 * r + col], s);
        }
    // The product lands in a temporary first: either operand may be the output.
    Matrix44 a2, b2;
    mvx::copymatrix(a2, a);
    mvx::copymatrix(b2, b);
    mvx::multmatrix(a2, b, a2);
    mvx::multmatrix(a, b2, b2);
    EXPECT_TRUE(same_bits(a2, ab));
    EXPECT_TRUE(same_bits(b2, ab));
}

TEST(Matrix, InverseOfAFrameTimesTheFrameIsTheIdentity) {
    const double angles[][3] = {{0.3, 0.4, 0.5}, {-1.2, 2.9, 0.05}, {3.0, -0.7, -2.2}};
    for (const auto& g : angles) {
        Matrix44 m, r, p, q;
        frame(m, g[0], g[1], g[2], 1.5f, -2.0f, 0.75f);
        // Fatal on failure, because a failed inversion delivers the identity and the checks below
        // would then say nothing about the inverse.
        ASSERT_EQ(mvx::invmatrix(m, r), 0);
        EXPECT_EQ(r[15], 1.0f);  // exactly
        EXPECT_EQ(r[3], 0.0f);
        EXPECT_EQ(r[7], 0.0f);
        EXPECT_EQ(r[11], 0.0f);
        // Both orders are tried, as rounding can make a matrix a good inverse on one side and a
        // poorer one on the other.
        mvx::multmatrix(r, m, p);
        mvx::multmatrix(m, r, q);
        expect_identity(p, 1e-6f);
        expect_identity(q, 1e-6f);

        // In place gives the same bits.
        Matrix44 inplace;
        mvx::copymatrix(inplace, m);
        mvx::invmatrix(inplace, inplace);
        EXPECT_TRUE(same_bits(inplace, r));
    }
}

TEST(Matrix, InverseOfScalesMirrorsAndAGeneralMatrix) {
    Matrix44 s, r;
    mvx::identmatrix(s);
    // Powers of two keep the inverse exact. Along x the map is 2x + 6, so its inverse is 0.5x - 3,
    // which puts -3 into element 12.
    s[0] = 2.0f;
    s[5] = -4.0f;
    s[10] = 0.5f;
    s[12] = 6.0f;
    ASSERT_EQ(mvx::invmatrix(s, r), 0);
    const float expected[16] = {0.5f, 0, 0, 0, 0, -0.25f, 0, 0, 0, 0, 2.0f, 0, -3.0f, 0, 0, 1.0f};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(r[k], expected[k]) << k;

    // A fourth column other than (0, 0, 0, 1) still gets its true inverse.
    Matrix44 g = {2, 0, 1, 0.5f, 0, 3, 0, 0, 1, 0, 1, 0.25f, 0, 1, 0, 2};
    Matrix44 p;
    // The determinant is 3 x 2 x (2 x 1 - 1 x 1) = 6, far enough from zero for the small tolerance
    // below.
    ASSERT_EQ(mvx::invmatrix(g, r), 0);
    mvx::multmatrix(g, r, p);
    expect_identity(p, 1e-6f);
}

TEST(Matrix, SingularMatrixGivesTheIdentityAndAStatus) {
    Matrix44 flat, r;
    mvx::identmatrix(flat);
    flat[10] = 0.0f;  // everything onto the plane z = 0
    flat[14] = 5.0f;
    // The zero on the diagonal makes the determinant 0 whatever the translation is. Since r has no
    // value yet, the comparison below shows that the failing call itself writes the identity.
    EXPECT_EQ(mvx::invmatrix(flat, r), -1);
    Matrix44 id;
    mvx::identmatrix(id);
    EXPECT_TRUE(same_bits(r, id));

    Matrix44 zero = {};
    // Input and output are the same array, so on failure the input is replaced by the identity.
    EXPECT_EQ(mvx::invmatrix(zero, zero), -1);
    EXPECT_TRUE(same_bits(zero, id));

    // Rows that are not independent.
    Matrix44 dep = {1, 2, 3, 0, 2, 4, 6, 0, 0, 1, 1, 0, 7, 8, 9, 1};
    // The second row is twice the first, so the determinant is 0 although no row is empty.
    EXPECT_EQ(mvx::invmatrix(dep, r), -1);
    for (float v : r) EXPECT_TRUE(std::isfinite(v));

    // An inverse beyond the range of 32-bit reals.
    Matrix44 tiny;
    mvx::identmatrix(tiny);
    // Each scale fits a 32-bit float, but their product, 1e-60, lies below the smallest one. The
    // outcome is that of a singular matrix: -1 and the identity.
    tiny[0] = tiny[5] = tiny[10] = 1e-20f;
    EXPECT_EQ(mvx::invmatrix(tiny, r), -1);
    EXPECT_TRUE(same_bits(r, id));
}

TEST(Compare, FequalIsRelativeToTheFirstValue) {
    // Near zero a relative limit would shrink to nothing, so a fixed one of about 1e-6 applies:
    // 5e-7 passes and 2e-6 does not.
    EXPECT_EQ(mvx::fequal(0.0, 5e-7), 1);
    EXPECT_EQ(mvx::fequal(0.0, 2e-6), 0);
    EXPECT_EQ(mvx::fequal(5e-7, -5e-7), 1);  // below the tolerance only b counts
    EXPECT_EQ(mvx::fequal(5e-7, 3e-6), 0);
    // The limit grows with the first value: about 1000 x 1e-6 = 0.001, so a difference of 0.0009
    // passes and 0.002 fails.
    EXPECT_EQ(mvx::fequal(1000.0, 1000.0009), 1);
    EXPECT_EQ(mvx::fequal(1000.0, 1000.002), 0);
    // The limit comes from the magnitude of the first value; with the sign kept it would be
    // negative and nothing could match.
    EXPECT_EQ(mvx::fequal(-1000.0, -999.9991), 1);
    EXPECT_EQ(mvx::fequal(1.0, 1.0), 1);
    EXPECT_EQ(mvx::fequal(1.0, -1.0), 0);
    // Here the first value is above the fixed limit, so the relative one applies: about 2e-12
    // against a difference of 2e-6.
    EXPECT_EQ(mvx::fequal(2e-6, 0.0), 0);  // not symmetric
}

TEST(Compare, MatricesAndVectorsOfValues) {
    Matrix44 a, b;
    mvx::identmatrix(a);
    mvx::identmatrix(b);
    EXPECT_EQ(mvx::equalmatrix(a, b), 1);
    // The other matrix holds 0 here, so the fixed limit decides: 1e-7 is within it, 1e-3 is not.
    b[14] = 1e-7f;
    EXPECT_EQ(mvx::equalmatrix(a, b), 1);
    b[14] = 1e-3f;
    EXPECT_EQ(mvx::equalmatrix(a, b), 0);
    // A null matrix on either side counts as unequal.
    EXPECT_EQ(mvx::equalmatrix(nullptr, b), 0);
    EXPECT_EQ(mvx::equalmatrix(a, nullptr), 0);

    const float p[6] = {1, 2, 3, 4, 5, 6};
    float q[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(mvx::equal4f(p, q), 1);
    EXPECT_EQ(mvx::equal6f(p, q), 1);
    q[5] = 6.1f;  // beyond the fourth value: only the box comparison sees it
    EXPECT_EQ(mvx::equal4f(p, q), 1);
    EXPECT_EQ(mvx::equal6f(p, q), 0);
    // The difference of 1e-5 exceeds the relative limit of about 4e-6.
    q[3] = 4.00001f;
    EXPECT_EQ(mvx::equal4f(p, q), 0);
}

TEST(Points, PointsVectorsSumsAndDifferences) {
    Matrix44 m;
    // A quarter turn about z takes (x, y) to (-y, x), so (1, 2, 3) becomes (-2, 1, 3) and, with
    // the translation, (8, 21, 33).
    frame(m, 0, 0, std::numbers::pi / 2, 10, 20, 30);
    float p[3] = {1, 2, 3};
    float q[3];
    mvx::transfpoint(p, m, q);
    EXPECT_NEAR(q[0], 10 - 2, 1e-5);
    EXPECT_NEAR(q[1], 20 + 1, 1e-5);
    EXPECT_NEAR(q[2], 33, 1e-5);
    float v[3];
    mvx::transfvector(p, m, v);  // no translation
    EXPECT_NEAR(v[0], -2, 1e-6);
    EXPECT_NEAR(v[1], 1, 1e-6);
    EXPECT_NEAR(v[2], 3, 1e-6);
    // Output over input: if x were stored before y is computed, y would come out as 20 + 8 = 28
    // and not 21.
    float same[3] = {1, 2, 3};
    mvx::transfpoint(same, m, same);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(same[k], q[k]);
    float samev[3] = {1, 2, 3};
    mvx::transfvector(samev, m, samev);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(samev[k], v[k]);

    float a[3] = {1, 2, 3};
    // These values are exact in binary, so adding and then subtracting restores the point without
    // rounding.
    const float d[3] = {0.5f, -1, 4};
    mvx::addpoint(a, d);
    EXPECT_EQ(a[0], 1.5f);
    EXPECT_EQ(a[1], 1.0f);
    EXPECT_EQ(a[2], 7.0f);
    mvx::subpoint(a, d);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[1], 2.0f);
    EXPECT_EQ(a[2], 3.0f);
}

TEST(Boxes, RotationSwapsExtentsAndMirrorsStayOrdered) {
    // A box is a low and a high value for each axis in turn: x, y, z.
    const float box[6] = {0, 4, 0, 2, -1, 1};
    Matrix44 rz;
    frame(rz, 0, 0, std::numbers::pi / 2, 0, 0, 0);
    float out[6];
    mvx::transfbox(box, rz, out);
    // x extent 4 becomes the y extent, y extent 2 the x extent (on -x).
    EXPECT_NEAR(out[0], -2, 1e-6);
    EXPECT_NEAR(out[1], 0, 1e-6);
    EXPECT_NEAR(out[2], 0, 1e-6);
    EXPECT_NEAR(out[3], 4, 1e-6);
    EXPECT_EQ(out[4], -1);
    EXPECT_EQ(out[5], 1);

    Matrix44 mirror;
    mvx::identmatrix(mirror);
    // The x range 0 to 4 maps to 100 down to 92 and z from -1 to 1 maps to 1 down to -1, so both
    // pairs have to be put back in order.
    mirror[0] = -2.0f;
    mirror[10] = -1.0f;
    mirror[12] = 100.0f;
    mvx::transfbox(box, mirror, out);
    const float expected[6] = {92, 100, 0, 2, -1, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], expected[k]) << k;
    for (int k = 0; k < 6; k += 2) EXPECT_LE(out[k], out[k + 1]);

    // A rotation by 45 degrees about z encloses the turned box; in place.
    float b[6] = {0, 1, 0, 1, 0, 0};
    Matrix44 r45;
    frame(r45, 0, 0, std::numbers::pi / 4, 0, 0, 0);
    // With h the square root of 0.5, the corners (1, 0), (0, 1) and (1, 1) go to (h, h), (-h, h)
    // and (0, 2h), which gives x from -h to h and y from 0 to 2h.
    mvx::transfbox(b, r45, b);
    const float h = static_cast<float>(std::sqrt(0.5));
    EXPECT_NEAR(b[0], -h, 1e-6);
    EXPECT_NEAR(b[1], h, 1e-6);
    EXPECT_NEAR(b[2], 0, 1e-6);
    EXPECT_NEAR(b[3], 2 * h, 1e-6);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(b[5], 0);
}

TEST(Rotations, ElementsOfEachAxis) {
    const double a = 0.3;
    Matrix44 m;
    mvx::identmatrix(m);
    mvx::rotmatrix(m, a, 0, 0);
    // Exact equality holds only if the sine and cosine are computed in double and narrowed once,
    // with the two zero angles adding no rounding.
    EXPECT_EQ(m[5], static_cast<float>(std::cos(a)));
    EXPECT_EQ(m[6], static_cast<float>(std::sin(a)));
    EXPECT_EQ(m[9], static_cast<float>(-std::sin(a)));
    EXPECT_EQ(m[10], static_cast<float>(std::cos(a)));
    mvx::identmatrix(m);
    mvx::rotmatrix(m, 0, a, 0);
    EXPECT_EQ(m[0], static_cast<float>(std::cos(a)));
    // About y the signs are the other way round from x and z: the negative sine is above the
    // diagonal.
    EXPECT_EQ(m[2], static_cast<float>(-std::sin(a)));
    EXPECT_EQ(m[8], static_cast<float>(std::sin(a)));
    mvx::identmatrix(m);
    mvx::rotmatrix(m, 0, 0, a);
    EXPECT_EQ(m[1], static_cast<float>(std::sin(a)));
    EXPECT_EQ(m[4], static_cast<float>(-std::sin(a)));

    // Not reset first: the rotation multiplies what is there.
    Matrix44 t, expected, r;
    mvx::identmatrix(t);
    // The translation makes the order visible: t x r turns it, whereas r x t would leave the 5 in
    // element 12.
    t[12] = 5;
    mvx::identmatrix(r);
    mvx::rotmatrix(r, 0.1, 0.2, 0.3);
    mvx::multmatrix(t, r, expected);
    mvx::rotmatrix(t, 0.1, 0.2, 0.3);
    EXPECT_TRUE(same_bits(t, expected));
}

TEST(Rotations, AnglesBackFromBothOrders) {
    // The middle angle stays within a quarter turn either way. Beyond that, the same matrix also
    // has a second set of angles and the originals could not be told from it.
    const double cases[][3] = {{0.3, 0.4, 0.5}, {1.2, -0.5, 2.0}, {-1.0, 0.2, -3.0}, {2.8, 1.1, 0.0}, {-2.5, -1.3, 1.0}};
    for (const auto& g : cases) {
        Matrix44 m;
        mvx::identmatrix(m);
        mvx::rotmatrix(m, g[0], g[1], g[2]);
        // Starting values that no case expects, so an output left unwritten shows up.
        double a = 9, b = 9, c = 9;
        // The last argument names the order of the factors: 1 for the one a single rotmatrix call
        // uses, 0 for the product built below.
        mvx::matrixangles(m, &a, &b, &c, 1);
        EXPECT_NEAR(a, g[0], 1e-6);
        EXPECT_NEAR(b, g[1], 1e-6);
        EXPECT_NEAR(c, g[2], 1e-6);

        // Rz(c) x Ry(b) x Rx(a), built one axis at a time.
        mvx::identmatrix(m);
        // Each call multiplies on the right, so the axis given first becomes the leftmost factor.
        mvx::rotmatrix(m, 0, 0, g[2]);
        mvx::rotmatrix(m, 0, g[1], 0);
        mvx::rotmatrix(m, g[0], 0, 0);
        mvx::matrixangles(m, &a, &b, &c, 0);
        EXPECT_NEAR(a, g[0], 1e-6);
        EXPECT_NEAR(b, g[1], 1e-6);
        EXPECT_NEAR(c, g[2], 1e-6);
    }
}

}  // namespace
