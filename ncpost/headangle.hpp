// The setting of a two-axis tilting head: from a first solution (A, C) of
// the tilt angle A and the rotation angle C (degrees), the equivalent
// setting ((A, C) or (-A, C + 180), turning either way) that the machine's
// axis ranges allow and that keeps C small, with a status that says
// whether the result respects the ranges and steps. Pure functions on
// single-precision reals.
#pragma once

#include <cstdint>

namespace mvx::ncpost {

// Status of a solved setting: the first failing test, in this order.
enum HeadAngleStatus : int32_t {
    kHeadAnglesOk = 1,
    kHeadCOutOfRange = 2,
    kHeadAOutOfRange = 3,
    kHeadCOffStep = 4,
    kHeadAOffStep = 5,
};

// Every argument by reference: head type (0: base rotations 0 and 180,
// any other: 90 and 270); C minimum, maximum, step; A minimum, maximum,
// step; the Z of the tool axis; A and C (in: first solution, out: the
// setting chosen); the status.
void solve_head_angles_f(const int32_t& head_type, const float& c_min, const float& c_max, const float& c_step,
                         const float& a_min, const float& a_max, const float& a_step, const float& tz, float& a,
                         float& c, int32_t& status);
void solve_head_angles(int32_t head_type, float c_min, float c_max, float c_step, float a_min, float a_max,
                       float a_step, float tz, float& a, float& c, int32_t& status);

// B when B >= A, else A.
float angle_max(float a, float b);
// B when A > B, else A.
float angle_min(float a, float b);
// 1 when N > 0, else 0.
int32_t is_positive(int32_t n);
// min(LO, HI) <= X <= max(LO, HI).
bool angle_in_range(float lo, float hi, float x);
// X is a whole number of STEPs (never for a step of 0; always for X = 0).
bool angle_on_step(float x, float step);
// The side of an axis range: 0 when both bounds are non-zero, else the
// sign of the non-zero one (+1 positive, -1 not); two zero bounds give -1.
float range_side(float lo, float hi);
// BASE + C, brought once by 360 to the positive side (DIR > 0) or to the
// negative side (otherwise).
float wrap_angle(float base, float dir, float c);
// The rotation of BASE + C on the range side SIDE; on a range that spans
// both sides, the smaller of the two turns (the negative one on a tie).
float choose_rotation(float base, float side, float c);

}  // namespace mvx::ncpost
