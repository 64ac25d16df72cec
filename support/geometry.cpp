/*
 * Builds, multiplies, inverts and compares 4x4 matrices, and takes points, vectors and boxes
 * through them. The results go straight into the caller's arrays and nothing is kept between
 * calls, so no order of calls is needed. Functions that allow input and output to overlap first
 * copy what they still have to read into locals. The rotation code depends on this, since it
 * multiplies the caller's matrix in place three times, and matrixangles undoes that product using
 * the same signs and element positions.
 */
#include "support/geometry.hpp"

#include <cmath>
#include <numbers>

namespace mvx {

namespace {

inline float at(const float* m, int i, int j) { return m[4 * i + j]; }

// Signed determinant of the 3x3 minor of m without row i and column j:
// the other rows and columns in cyclic order, expanded along the first
// row, with the checkerboard sign.
float cofactor(const float* m, int i, int j) {
    // Cyclic order is a rotation of the three remaining indices, an even permutation, so it leaves
    // the minor's sign alone. For i = 1 the rows are 2, 3, 0 instead of 0, 2, 3.
    const int r0 = (i + 1) % 4, r1 = (i + 2) % 4, r2 = (i + 3) % 4;
    const int c0 = (j + 1) % 4, c1 = (j + 2) % 4, c2 = (j + 3) % 4;
    const float d = at(m, r0, c0) * (at(m, r1, c1) * at(m, r2, c2) - at(m, r1, c2) * at(m, r2, c1)) -
                    at(m, r0, c1) * (at(m, r1, c0) * at(m, r2, c2) - at(m, r1, c2) * at(m, r2, c0)) +
                    at(m, r0, c2) * (at(m, r1, c0) * at(m, r2, c1) - at(m, r1, c1) * at(m, r2, c0));
    return ((i + j) % 2 == 0) ? d : -d;
}

}  // namespace

int identmatrix(float* m) {
    // The diagonal element (i, i) is at 4i + i = 5i, hence indices 0, 5, 10 and 15.
    for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
    return 0;
}

int copymatrix(float* dst, const float* src) {
    for (int k = 0; k < 16; ++k) dst[k] = src[k];
    return 0;
}

int multmatrix(const float* a, const float* b, float* c) {
    // The product is finished in t before c is touched; writing to c directly would overwrite
    // elements of a or b that later sums still need.
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[4 * i + j] = at(a, i, 0) * at(b, 0, j) + at(a, i, 1) * at(b, 1, j) + at(a, i, 2) * at(b, 2, j) +
                           at(a, i, 3) * at(b, 3, j);
    return copymatrix(c, t);
}

// Scaling by 2 gives determinant 8 and cofactor (0, 0) = 4, so element (0, 0) of the inverse is 4
// / 8 = 0.5. When r is m, a failure replaces the caller's matrix with the identity, so the return
// value must be checked.
int invmatrix(const float* m, float* r) {
    float cof[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) cof[4 * i + j] = cofactor(m, i, j);
    // The determinant along the fourth column. For the matrices of the
    // system, whose fourth column is (0, 0, 0, 1), this is exactly the
    // cofactor (3, 3), the determinant of the upper-left 3x3 block; for
    // any other it still gives the true inverse.
    const float det = at(m, 0, 3) * cof[3] + at(m, 1, 3) * cof[7] + at(m, 2, 3) * cof[11] + at(m, 3, 3) * cof[15];
    float t[16];
    // A finite determinant is not enough: dividing by a very small one can still overflow, so each
    // quotient is tested too.
    bool finite = det != 0.0f && std::isfinite(det);
    for (int i = 0; i < 4 && finite; ++i)
        for (int j = 0; j < 4; ++j) {
            t[4 * j + i] = cof[4 * i + j] / det;  // the adjugate is the transposed cofactors
            if (!std::isfinite(t[4 * j + i])) finite = false;
        }
    if (!finite) {
        // No inverse: a defined result rather than infinities and NaN that
        // would spread through every point taken through it.
        identmatrix(r);
        return -1;
    }
    return copymatrix(r, t);
}

int fequal(double a, double b) {
    const double tol = kGeometryTolerance;
    if (std::fabs(a) >= tol) return std::fabs(a - b) < std::fabs(a) * tol ? 1 : 0;
    return std::fabs(b) < tol ? 1 : 0;
}

int equalmatrix(const float* a, const float* b) {
    if (!a || !b) return 0;
    for (int k = 0; k < 16; ++k)
        if (!fequal(a[k], b[k])) return 0;
    return 1;
}

// The tolerance here is absolute, so 1000 and 1000.0005 differ although fequal accepts them. The
// negated test makes a NaN difference count as unequal.
int equal4f(const float* p, const float* q) {
    for (int k = 0; k < 4; ++k)
        if (!(std::fabs(p[k] - q[k]) < kGeometryTolerance)) return 0;
    return 1;
}

int equal6f(const float* p, const float* q) {
    for (int k = 0; k < 6; ++k)
        if (!(std::fabs(p[k] - q[k]) < kGeometryTolerance)) return 0;
    return 1;
}

// The fourth column of m is not read and there is no division by a fourth coordinate, so a
// projective matrix is not applied as such.
int transfpoint(const float* p, const float* m, float* q) {
    const float x = p[0], y = p[1], z = p[2];
    for (int j = 0; j < 3; ++j) q[j] = x * at(m, 0, j) + y * at(m, 1, j) + z * at(m, 2, j) + at(m, 3, j);
    return 0;
}

int transfvector(const float* v, const float* m, float* w) {
    const float x = v[0], y = v[1], z = v[2];
    for (int j = 0; j < 3; ++j) w[j] = x * at(m, 0, j) + y * at(m, 1, j) + z * at(m, 2, j);
    return 0;
}

int addpoint(float* p, const float* q) {
    for (int k = 0; k < 3; ++k) p[k] += q[k];
    return 0;
}

int subpoint(float* p, const float* q) {
    for (int k = 0; k < 3; ++k) p[k] -= q[k];
    return 0;
}

int transfbox(const float* b, const float* m, float* b2) {
    float c[3] = {b[0], b[2], b[4]};
    float e[3][3] = {{b[1] - b[0], 0.0f, 0.0f}, {0.0f, b[3] - b[2], 0.0f}, {0.0f, 0.0f, b[5] - b[4]}};
    transfpoint(c, m, c);
    for (auto& v : e) transfvector(v, m, v);
    for (int k = 0; k < 3; ++k) {
        float n = 0.0f, p = 0.0f;
        for (const auto& v : e) {
            if (v[k] < 0.0f)
                n += v[k];
            else if (v[k] > 0.0f)
                p += v[k];
        }
        b2[2 * k] = c[k] + n;
        b2[2 * k + 1] = c[k] + p;
    }
    return 0;
}

int rotmatrix(float* m, double a, double b, double c) {
    Matrix44 r;
    identmatrix(r);
    r[5] = static_cast<float>(std::cos(a));
    r[6] = static_cast<float>(std::sin(a));
    r[9] = static_cast<float>(-std::sin(a));
    r[10] = static_cast<float>(std::cos(a));
    multmatrix(m, r, m);

    // Resetting r clears the sines and cosines of the previous axis, which would otherwise mix
    // into this rotation.
    identmatrix(r);
    r[0] = static_cast<float>(std::cos(b));
    r[2] = static_cast<float>(-std::sin(b));
    r[8] = static_cast<float>(std::sin(b));
    r[10] = static_cast<float>(std::cos(b));
    multmatrix(m, r, m);

    identmatrix(r);
    r[0] = static_cast<float>(std::cos(c));
    r[1] = static_cast<float>(std::sin(c));
    r[4] = static_cast<float>(-std::sin(c));
    r[5] = static_cast<float>(std::cos(c));
    multmatrix(m, r, m);
    return 0;
}

// The angle b comes back between -pi/2 and pi/2, because s is the magnitude of its cosine. A
// larger b returns as another triple for the same rotation: (0, 120, 0) degrees becomes 60 for b
// with a and c at 180, up to sign.
int matrixangles(const float* m, double* a, double* b, double* c, int flag) {
    // Divide by the cosine or the sine, whichever is far from zero.
    const double quarter = std::numbers::pi / 4;
    const double three_quarters = 2.356194490192345;  // 3 pi / 4
    const double m00 = at(m, 0, 0), m01 = at(m, 0, 1), m02 = at(m, 0, 2);
    const double m10 = at(m, 1, 0), m12 = at(m, 1, 2);
    const double m20 = at(m, 2, 0), m21 = at(m, 2, 1), m22 = at(m, 2, 2);
    if (flag != 0) {
        *a = std::atan2(m12, m22);
        // With a at 90 degrees m22 and cos(a) both vanish, while m12 / sin(a) still gives the
        // cosine of b.
        const double s = (std::fabs(*a) <= quarter || std::fabs(*a) >= three_quarters) ? m22 / std::cos(*a)
                                                                                     : m12 / std::sin(*a);
        *b = std::atan2(-m02, s);
        *c = std::atan2(m01, m00);
    } else {
        *a = std::atan2(-m21, m22);
        const double s = (std::fabs(*a) <= quarter || std::fabs(*a) >= three_quarters) ? m22 / std::cos(*a)
                                                                                     : -m21 / std::sin(*a);
        *b = std::atan2(m20, s);
        *c = std::atan2(-m10, m00);
    }
    return 0;
}

}  // namespace mvx
