// Distance and angle routines of the tracker. Squared distances wherever
// the name says so; "xy" routines work in the plane and ignore z. A t is
// the projection parameter ((D - P) . (Q - P)) / |Q - P|^2 of D on P-Q.
#pragma once

#include <cstdint>

#include "curvetrack/points.hpp"

namespace mvx::ct {

// a . b in 3-D. Stores the module's identification each time.
float produit_scalaire(const Point& a, const Point& b);
Point produit_vectoriel(const Point& a, const Point& b);
// b - a.
Point vecteur(const Point& a, const Point& b);
float norme2(const Point& v);

float distance2_3d(const Point& p, const Point& q);
float distance2_xy(const Point& p, const Point& q);
float distance_3d(const Point& p, const Point& q);
float distance_xy(const Point& p, const Point& q);
// Squared xy distance from P to (x, y); z is not used.
float distance2_pt(const Point& p, float x, float y, float z);

// Squared 3-D distance from D to the segment P-Q (to Q when the segment is
// shorter than 0.001).
float distance_segment(const Point& p, const Point& q, const Point& d);
// Squared distance from D to the line P-Q, with t (0 and the distance to Q
// for a degenerate line); 3-D and xy.
float distance_droite(const Point& p, const Point& q, const Point& d, float& t);
float distance_droite_xy(const Point& p, const Point& q, const Point& d, float& t);
// Squared xy distance from D to the segment P-Q; t as computed (not
// clamped), 0 for a degenerate segment.
float distance_segment_xy(const Point& p, const Point& q, const Point& d, float& t);
// Squared xy distance from D to its foot on P-Q, or 99999 when the foot
// falls outside the segment or the segment is degenerate.
float distance_projection_xy(const Point& p, const Point& q, const Point& d, float& t);
// As distance_segment_xy, the parameter being 0 at the end P (and for a
// degenerate segment), 1 at the end Q, t between.
float distance_segment_xy_param(const Point& p, const Point& q, const Point& d, float& t);

// Nearest segment i -> i+1 of the range [a, b] to D, the strictly nearer
// winning; index 0 when there is none. False when the range is outside the
// array (index 0 then).
bool segment_proche(ConstPointArray pts, int32_t a, int32_t b, const Point& d, int32_t& index, float& dist);
bool segment_proche_xy(ConstPointArray pts, int32_t a, int32_t b, const Point& d, int32_t& index, float& dist);
// The same by the foot on each segment, with the foot point.
bool projection_proche_xy(ConstPointArray pts, int32_t a, int32_t b, const Point& d, int32_t& index, float& dist,
                          Point& foot);
// The same by distance_segment_xy_param: index i, or i + 1 when the
// parameter is exactly 1.
bool projection_proche_param(ConstPointArray pts, int32_t a, int32_t b, const Point& d, int32_t& index, float& dist,
                             Point& foot);
// Nearest point of [a, b] (both included) to D in xy.
bool point_proche_xy(ConstPointArray pts, int32_t a, int32_t b, const Point& d, int32_t& index, float& dist);
// Nearest pair of a segment i (a <= i <= b - 1) of one array and a point j
// (c <= j <= d) of another, in xy.
bool segments_proches(ConstPointArray s, int32_t a, int32_t b, ConstPointArray t, int32_t c, int32_t d, int32_t& i,
                      int32_t& j, float& dist);
// Total turning angle in degrees of the closed polyline [a, b], printed
// after "angle: ". False (0 degrees, nothing printed) when the range is
// outside the array.
bool angle_total(ConstPointArray pts, int32_t a, int32_t b, float& degrees);

}  // namespace mvx::ct
