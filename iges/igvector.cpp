/*
 * Small-vector arithmetic for the conversions, with a lookup of entity type names at the end.
 * Composing transforms and building a basis matrix both go through the one matrix product, and
 * composing also moves a point. Normalizing and angle measurement rest on the vector norm, and the
 * angle between two vectors is the difference of two axis angles. The functions share no changing
 * state and need no order of calls. Failure shows only in the axis angle, which ends in an error
 * stop when no quadrant fits.
 */
#include "iges/igvector.hpp"

#include <cmath>
#include <string>

#include "iges/igrun.hpp"
#include "platform/fortran.hpp"
#include "support/errfuns.hpp"

namespace mvx {

namespace {

// Indices count from 0 here: row 0, column 2 is element 6.
float at(const IgMat3& m, int i, int j) { return m[static_cast<size_t>(i + 3 * j)]; }

}  // namespace

void ig_identity3(IgMat3& r) { r = {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

void ig_identity3b(IgMat3& r) { ig_identity3(r); }

void ig_zero3(IgVec3& t) { t = {0, 0, 0}; }

void ig_rotate_vector(const IgVec3& v, const IgMat3& r, IgVec3& w) {
    // The result is built in a local array, so w may be v itself.
    const IgVec3 in = v;
    IgVec3 out;
    for (int i = 0; i < 3; ++i) {
        double s = 0;
        for (int j = 0; j < 3; ++j) s += double{at(r, i, j)} * double{in[static_cast<size_t>(j)]};
        out[static_cast<size_t>(i)] = static_cast<float>(s);
    }
    w = out;
}

void ig_transform_point(IgVec3& p, const IgMat3& r, const IgVec3& t) {
    const IgVec3 in = p;
    for (int i = 0; i < 3; ++i) {
        double s = 0;
        for (int j = 0; j < 3; ++j) s += double{at(r, i, j)} * double{in[static_cast<size_t>(j)]};
        // The translation joins the sum while it is still double, so the result is rounded to
        // single once.
        p[static_cast<size_t>(i)] = static_cast<float>(s + double{t[static_cast<size_t>(i)]});
    }
}

void ig_transform_point_double(std::array<double, 3>& p, const IgMat3& r, const IgVec3& t) {
    const std::array<double, 3> in = p;
    for (int i = 0; i < 3; ++i) {
        double s = 0;
        for (int j = 0; j < 3; ++j) s += double{at(r, i, j)} * in[static_cast<size_t>(j)];
        p[static_cast<size_t>(i)] = s + double{t[static_cast<size_t>(i)]};
    }
}

void ig_matrix_product3(const IgMat3& a, const IgMat3& b, IgMat3& c) {
    // Each element of c needs a whole row of a and column of b; the copies let c be either of
    // them.
    const IgMat3 x = a, y = b;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += double{at(x, i, k)} * double{at(y, k, j)};
            c[static_cast<size_t>(i + 3 * j)] = static_cast<float>(s);
        }
}

void ig_compose_transforms(const IgMat3& r1, const IgVec3& t1, const IgMat3& r2, const IgVec3& t2, IgMat3& r,
                           IgVec3& t) {
    // r is written before the second rotation is used again for the translation, so without the
    // copy a call with r as r2 would move t1 by the product. With t1 = (1, 0, 0), a quarter turn
    // about Z as R2 and t2 = (0, 0, 5), t becomes (0, 1, 5).
    const IgMat3 a1 = r1, a2 = r2;
    const IgVec3 u1 = t1, u2 = t2;
    ig_matrix_product3(a2, a1, r);
    IgVec3 w = u1;
    ig_transform_point(w, a2, u2);
    t = w;
}

void ig_basis_matrix(const IgMat3& s, const IgVec3& a, const IgVec3& b, const IgVec3& c, IgMat3& d) {
    // Storage by columns makes a, b and c, listed one after another, the columns of the matrix.
    const IgMat3 v = {a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]};
    ig_matrix_product3(s, v, d);
}

float ig_vector_norm(const IgVec3& v) {
    // Squares are taken in double: a component of 1e20 squares to 1e40, beyond the range of a
    // float.
    const double s = double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2];
    return static_cast<float>(std::sqrt(s));
}

void ig_normalize_vector(IgVec3& v) {
    const float n = ig_vector_norm(v);
    // A vector of length 1e-6 or less is left as it came, so a caller cannot count on unit length
    // afterwards.
    if (n > 1e-6f) {
        for (float& c : v) c = c / n;
    }
}

float angvax(const IgVec3& v) {
    const float r = ig_vector_norm(v);
    const float s = v[1] / r;
    const float a = std::asin(s);
    const float x = v[0], y = v[1];
    // The arcsine covers only -pi/2 to pi/2, so the signs of x and y choose the quadrant. For (-1,
    // -1, 0) the arcsine is -0.785 and the result 3.927. A vector on an axis fits two tests and
    // the first wins: (1, 0, 0) gives 0, not 6.28318.
    if (x >= 0 && y >= 0) return a;
    if (x <= 0 && y >= 0) return 3.14159f - a;
    if (x <= 0 && y <= 0) return 3.14159f - a;
    if (x >= 0 && y <= 0) return a + 6.28318f;
    // Reached when x or y is NaN, since every comparison above is then false.
    std::string line;
    fio::write_list_internal(line, "angvax - quel quart?? : v=", v[0], v[1], v[2], " sin=", s);
    ig_console_line(line);
    stop_after_error();
}

float ig_angle_between(const IgVec3& a, const IgVec3& b) {
    // The turn runs counterclockwise from a to b: from (0, -1, 0) to (1, 0, 0) the difference is 0
    // - 4.712, raised by a full turn to 1.571.
    float d = angvax(b) - angvax(a);
    if (d < 0) d += 6.28318f;
    return d;
}

void ig_vector_add(const IgVec3& a, const IgVec3& b, IgVec3& c) {
    const IgVec3 x = a, y = b;
    for (size_t i = 0; i < 3; ++i) c[i] = x[i] + y[i];
}

void ig_vector_sub(const IgVec3& a, const IgVec3& b, IgVec3& c) {
    const IgVec3 x = a, y = b;
    for (size_t i = 0; i < 3; ++i) c[i] = x[i] - y[i];
}

float ig_vector_dot(const IgVec3& a, const IgVec3& b) {
    return static_cast<float>(double{a[0]} * b[0] + double{a[1]} * b[1] + double{a[2]} * b[2]);
}

void ig_vector_cross(const IgVec3& a, const IgVec3& b, IgVec3& c) {
    // c[0] is stored before x[0] and y[0] are read for the other components, so c may be a or b
    // only thanks to these copies.
    const IgVec3 x = a, y = b;
    c[0] = static_cast<float>(double{x[1]} * y[2] - double{x[2]} * y[1]);
    c[1] = static_cast<float>(double{x[2]} * y[0] - double{x[0]} * y[2]);
    c[2] = static_cast<float>(double{x[0]} * y[1] - double{x[1]} * y[0]);
}

fchar<30> ig_type_name(int32_t type) {
    static const char* kNames[45] = {
        "Circular Arc",          "*", "Composite Curve",           "*", "Conic Arc",
        "*",                     "Copious Data", "*",              "Plane", "*",
        "Line",                  "*", "Parametric Spline Curve",   "*", "Parametric Spline Surface",
        "*",                     "Point", "*",                     "Ruled Surface", "*",
        "Surface of Revolution", "*", "Tabulated Cylinder",        "*", "Transformation Matrix",
        "Flash",                 "Rational B-Spline Curve", "*",   "Rational B-Spline Surface", "*",
        "Offset Curve",          "*", "Connect Point",             "*", "Node",
        "*",                     "Finite Element", "*",            "Nodal Displacement & Rotation", "*",
        "Offset Surface",        "Boundary", "Curve on a Parametric Surface", "Bounded Surface",
        "Trimmed Parametric Surface",
    };
    // The range test must match the table's 45 entries, 100 at index 0 and 144 at index 44. A type
    // inside the range without a name gives "*", not a blank.
    if (type < 100 || type > 144) return fchar<30>();
    return fchar<30>(kNames[type - 100]);
}

}  // namespace mvx
