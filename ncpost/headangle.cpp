/*
 * Picks one of the equivalent head settings and then tests it. solve_head_angles asks range_side
 * which signs the two axis ranges favour, lets choose_rotation and wrap_angle turn C for each
 * candidate base, and keeps the candidate that fits. The range and step tests come last and judge
 * only the setting already chosen; a failure sets the status and does not bring back the other
 * candidate. Nothing is kept between calls.
 */
#include "ncpost/headangle.hpp"

#include <cmath>

#include "tpvars/angle.hpp"

namespace mvx::ncpost {

using tpvars::angle_abs;

float angle_max(float a, float b) { return b >= a ? b : a; }

float angle_min(float a, float b) { return a > b ? b : a; }

int32_t is_positive(int32_t n) { return n > 0 ? 1 : 0; }

bool angle_in_range(float lo, float hi, float x) { return angle_min(lo, hi) <= x && x <= angle_max(lo, hi); }

// The test is exact, without tolerance: 45 on a step of 2.5 gives 18 and passes, 46 gives 18.4 and
// fails. The zero step is tested first, so it also refuses X = 0.
bool angle_on_step(float x, float step) {
    if (step == 0.0f) return false;
    if (x == 0.0f) return true;
    const float q = x / step;
    const float whole = std::trunc(q);
    return q - whole == 0.0f;
}

float range_side(float lo, float hi) {
    if (lo != 0.0f && hi != 0.0f) return 0.0f;
    const float bound = lo != 0.0f ? lo : hi;
    return bound > 0.0f ? 1.0f : -1.0f;
}

// For base 180 and C = -200 the sum is -20: the positive side gives 340, the negative side -20. A
// sum of 0 stays 0 on both sides.
float wrap_angle(float base, float dir, float c) {
    const float s = base + c;
    if (std::trunc(dir) > 0.0f) {
        if (s > 0.0f) return s;
        if (s < 0.0f) return s + 360.0f;
        return 0.0f;
    }
    if (s > 0.0f) return s - 360.0f;
    if (s < 0.0f) return s;
    return 0.0f;
}

// With side 0, base 180 and C = 30 the turns are 210 and -150, so -150 is returned.
float choose_rotation(float base, float side, float c) {
    if (side != 0.0f) return wrap_angle(base, side, c);
    const float positive = wrap_angle(base, 1.0f, c);
    const float negative = wrap_angle(base, -1.0f, c);
    return angle_abs(positive) < angle_abs(negative) ? positive : negative;
}

void solve_head_angles(int32_t head_type, float c_min, float c_max, float c_step, float a_min, float a_max,
                       float a_step, float tz, float& a, float& c, int32_t& status) {
    // A and C carry the result as well, so the first solution is copied before either is
    // overwritten.
    const float a0 = a;
    const float c0 = c;
    const float b1 = head_type == 0 ? 180.0f : 90.0f;
    const float b2 = head_type == 0 ? 0.0f : 270.0f;
    const float sc = range_side(c_min, c_max);
    const float sa = range_side(a_min, a_max);
    // The base that goes with a negative A, and the one with a positive A.
    const float f = a0 > 0.0f ? b1 : b2;
    const float g = a0 > 0.0f ? b2 : b1;
    // A one-sided A range fixes the sign of A, and the base of C must follow it.
    if (sa == -1.0f) {
        a = -angle_abs(a0);
        c = choose_rotation(f, sc, c0);
    } else if (sa == 1.0f) {
        a = angle_abs(a0);
        c = choose_rotation(g, sc, c0);
    } else {
        // Head type 0 with A = 30, C = 20 and both ranges two-sided: C would be -160 with A = -30,
        // or 20 with A = 30, so the second wins. A tie keeps the negative A.
        const float c1 = choose_rotation(f, sc, c0);
        const float c2 = choose_rotation(g, sc, c0);
        if (angle_abs(c2) < angle_abs(c1)) {
            c = c2;
            a = angle_abs(a0);
        } else {
            c = c1;
            a = -angle_abs(a0);
        }
    }
    // A tool axis pointing down tilts the head past the horizontal.
    if (tz < 0.0f) a = a >= 0.0f ? 180.0f - a : -180.0f - a;

    if (!angle_in_range(c_min, c_max, c))
        status = kHeadCOutOfRange;
    else if (!angle_in_range(a_min, a_max, a))
        status = kHeadAOutOfRange;
    else if (!angle_on_step(c, c_step))
        status = kHeadCOffStep;
    else if (!angle_on_step(a, a_step))
        status = kHeadAOffStep;
    else
        status = kHeadAnglesOk;
}

void solve_head_angles_f(const int32_t& head_type, const float& c_min, const float& c_max, const float& c_step,
                         const float& a_min, const float& a_max, const float& a_step, const float& tz, float& a,
                         float& c, int32_t& status) {
    solve_head_angles(head_type, c_min, c_max, c_step, a_min, a_max, a_step, tz, a, c, status);
}

}  // namespace mvx::ncpost
