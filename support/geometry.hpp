// 4x4 matrices of 32-bit reals on row vectors (p' = p x M, translation in
// the fourth row), 3-D points and vectors, axis-aligned boxes (xmin, xmax,
// ymin, ymax, zmin, zmax) and rotations by three angles in radians.
// Element (i, j) of a matrix is at 4i + j. Every operation works on the
// caller's storage and returns 0 unless said otherwise.
#pragma once

#include <cstdint>

namespace mvx {

using Matrix44 = float[16];

// Relative tolerance of the comparisons.
inline constexpr double kGeometryTolerance = 1e-6;

int identmatrix(float* m);
int copymatrix(float* dst, const float* src);
// c := a x b; c may be a or b.
int multmatrix(const float* a, const float* b, float* c);
// r := the inverse of m (r may be m), through the adjugate. A matrix
// without an inverse (determinant 0, or an inverse that does not fit in
// 32-bit reals) gives r := identity and the result -1.
int invmatrix(const float* m, float* r);
// 1 when every pair of elements is equal by fequal (a's element first);
// 0 otherwise or when either address is null.
int equalmatrix(const float* a, const float* b);
// 1 when b equals a within 1e-6 relative to a (for |a| < 1e-6: |b| < 1e-6).
int fequal(double a, double b);
// 1 when every pair differs by less than 1e-6 (4 or 6 values).
int equal4f(const float* p, const float* q);
int equal6f(const float* p, const float* q);
// q := (x, y, z, 1) x m; q may be p.
int transfpoint(const float* p, const float* m, float* q);
// w := (x, y, z, 0) x m (the upper-left 3x3 block); w may be v.
int transfvector(const float* v, const float* m, float* w);
int addpoint(float* p, const float* q);
int subpoint(float* p, const float* q);
// b2 := the axis-aligned box enclosing box b transformed by m; b2 may be b.
int transfbox(const float* b, const float* m, float* b2);
// m := m x Rx(a) x Ry(b) x Rz(c).
int rotmatrix(float* m, double a, double b, double c);
// The angles back from a rotation matrix: flag not 0 for
// Rx(a) x Ry(b) x Rz(c) (rotmatrix from the identity), flag 0 for the
// reverse order Rz(c) x Ry(b) x Rx(a).
int matrixangles(const float* m, double* a, double* b, double* c, int flag);

}  // namespace mvx
