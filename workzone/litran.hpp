// Points and boxes between the computation frame and a frame slot (1 to
// 8) of the frame table, and an older transformation pair read from
// $MVXZONE/transfrm.dat. Numerical form: every argument by reference. A
// point the frame services leave as it is (undefined frame, computation
// frame not loaded, a mark) comes out equal to the point given.
#pragma once

#include <cstdint>

namespace mvx {

// (xo, yo, zo) := the point taken from the computation frame into frame k.
void to_frame_slot(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo,
                   const int32_t& k);
// (xo, yo, zo) := the point taken from frame k into the computation frame.
void from_frame_slot(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo,
                     const int32_t& k);
// out := the box enclosing `box` (xmin, xmax, ymin, ymax, zmin, zmax,
// given in frame k) in the computation frame: five corners when frame k
// keeps the vertical direction, eight when it is tilted.
void transform_box(const float* box, float* out, const int32_t& k);
// box grows to contain the point.
void grow_box(const float& x, const float& y, const float& z, float* box);

// Reads $MVXZONE/transfrm.dat on unit 33: the pair is active when its
// first line holds 1 and the two matrices that follow read; otherwise it
// is inactive.
void load_transfrm();
// (xo, yo, zo) := (x, y, z) x the first (1) or second (2) matrix of the
// pair when it is active, else the point itself.
void apply_transfrm1(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo);
void apply_transfrm2(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo);
// The pair becomes inactive.
void reset_transfrm();

}  // namespace mvx
