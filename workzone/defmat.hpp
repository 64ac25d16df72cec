// 3x3 matrices (nine reals by columns: (i, j) at (i-1) + 3(j-1), applied
// to row vectors), rotations by three angles, axis words and the
// transformation file. Numerical form: every argument by reference.
#pragma once

#include "support/fixedtext.hpp"

namespace mvx {

// Angles in degrees for an axis word ("Z+", "-Y", "X " ...), recognised
// by its first two characters; word is upper-cased in place. Any other
// word: all angles 0 and the console line
// convrt: str pas connue "<word>".
void convrt(ftext word, float& a, float& b, float& c);
// m := m x r.
void matmul3(float* m, const float* r);
// m := the identity.
void matident3(float* m);
// m := Rx(a) x Ry(b) x Rz(c), angles in radians; a cosine or sine below
// 1e-6 in magnitude is exactly 0, and an angle of 0 skips its factor.
void rotation_matrix(const float& a, const float& b, const float& c, float* m);
// a, b, c := -a, -b, -c; m := Rz(c) x Ry(b) x Rx(a) of the negated
// angles, the inverse of rotation_matrix of the angles given.
void inverse_rotation_matrix(float& a, float& b, float& c, float* m);
// Writes the transformation file `file` (its name as given): "1" and the
// rows of the rotation of the angles (degrees; an axis word that does not
// begin with a blank gives them) and of its inverse, or "0" alone when
// every angle is 0. Free-form lines; written beside its target and renamed
// over it; a failure is reported through the error handler.
void write_transform_file(ftext word, const float& a, const float& b, const float& c, ctext file);

}  // namespace mvx
