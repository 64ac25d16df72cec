// The numerical form of the reference frames: every argument by
// reference, names as fixed-length text, the status in the last argument.
//
// The four define services first select the frame: K = 1 returns at once
// (frame 1 is never redefined this way; IRET is left as it was); K = 0
// hands out the first of frames 4 to 8 that is not defined yet, in K, or
// sets K := 9 and IRET := -1 when there is none. NAME loses its trailing
// blanks and control characters.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

void repenv_define_f(int32_t& k, ctext name, int32_t& iret);
void repenv_define_scaled_f(int32_t& k, const float& x, ctext name, int32_t& iret);
void reperef_define_f(int32_t& k, ctext name, int32_t& iret);
void reperef_define_scaled_f(int32_t& k, const float& x, ctext name, int32_t& iret);

// m (16 reals) := the composite of frame k to (get_matrix) or from
// (get_inverse) the computation frame.
void reperef_get_matrix_f(const int32_t& k, float* m, int32_t& iret);
void reperef_get_inverse_f(const int32_t& k, float* m, int32_t& iret);

// q := p taken from frame k to the computation frame, or back (inverse);
// vectors without the translation. p and q are 3 reals.
void reperef_point_f(const int32_t& k, const float* p, float* q, int32_t& iret);
void reperef_point_inverse_f(const int32_t& k, const float* p, float* q, int32_t& iret);
void reperef_vector_f(const int32_t& k, const float* p, float* q, int32_t& iret);
void reperef_vector_inverse_f(const int32_t& k, const float* p, float* q, int32_t& iret);

// The same on n triples (none for n <= 0).
void reperef_points_f(const int32_t& k, const int32_t& n, const float* p, float* q, int32_t& iret);
void reperef_points_inverse_f(const int32_t& k, const int32_t& n, const float* p, float* q, int32_t& iret);
void reperef_vectors_f(const int32_t& k, const int32_t& n, const float* p, float* q, int32_t& iret);
void reperef_vectors_inverse_f(const int32_t& k, const int32_t& n, const float* p, float* q, int32_t& iret);

}  // namespace mvx
