// Vectors, rotations and transforms of the conversions, and the names of
// the entity types. A rotation is stored by columns: element (i, j) at
// index (i - 1) + 3 (j - 1); it maps the column vector v to R v. A point p
// goes through a transform (R, t) to R p + t. Products are summed in
// double precision and stored as single; an output that is also an input
// is computed from a copy.
#pragma once

#include <array>
#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

using IgVec3 = std::array<float, 3>;
using IgMat3 = std::array<float, 9>;

void ig_identity3(IgMat3& r);
void ig_identity3b(IgMat3& r);
void ig_zero3(IgVec3& t);
void ig_rotate_vector(const IgVec3& v, const IgMat3& r, IgVec3& w);
void ig_transform_point(IgVec3& p, const IgMat3& r, const IgVec3& t);
void ig_transform_point_double(std::array<double, 3>& p, const IgMat3& r, const IgVec3& t);
void ig_matrix_product3(const IgMat3& a, const IgMat3& b, IgMat3& c);
// R := R2 R1, t := R2 t1 + t2: (R1, t1) first, then (R2, t2).
void ig_compose_transforms(const IgMat3& r1, const IgVec3& t1, const IgMat3& r2, const IgVec3& t2, IgMat3& r,
                           IgVec3& t);
// D := S V, the columns of V being a, b and c.
void ig_basis_matrix(const IgMat3& s, const IgVec3& a, const IgVec3& b, const IgVec3& c, IgMat3& d);
float ig_vector_norm(const IgVec3& v);
void ig_normalize_vector(IgVec3& v);
// The angle of v against the X axis in the XY plane, in [0, 2 pi).
float angvax(const IgVec3& v);
float ig_angle_between(const IgVec3& a, const IgVec3& b);
void ig_vector_add(const IgVec3& a, const IgVec3& b, IgVec3& c);
void ig_vector_sub(const IgVec3& a, const IgVec3& b, IgVec3& c);
float ig_vector_dot(const IgVec3& a, const IgVec3& b);
void ig_vector_cross(const IgVec3& a, const IgVec3& b, IgVec3& c);

// The 30-character name of an entity type (blank outside 100 to 144).
fchar<30> ig_type_name(int32_t type);

}  // namespace mvx
