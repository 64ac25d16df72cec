// The tracker's small geometric library: point accessors, axis-aligned 2-D
// windows, 2-D straight lines and the roots of quadratic and cubic
// polynomials. Single-precision throughout. The first routine of each
// module (point_affecter, fenetre_point, normale_droite, racines_cubique)
// stores the module's identification each time it is entered.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "curvetrack/points.hpp"

namespace mvx::ct {

// ------------------------------------------------------------ point

void point_affecter(float& x, float& y, float& z, float a, float b, float c);
void point_composantes(float& x, float& y, float& z, const Point& p);
void point_copier(Point& p, const Point& q);
void point_definir(Point& p, float x, float y, float z);
void point_milieu(Point& m, const Point& p, const Point& q);
// The array forms are refused (false, nothing changed) when an index lies
// outside its array.
bool point_lire(float& x, float& y, float& z, ConstPointArray a, int32_t k);
bool point_extraire(Point& p, ConstPointArray a, int32_t k);
bool point_transferer(PointArray target, int32_t k, ConstPointArray source, int32_t j);
bool point_ranger3(PointArray a, int32_t k, float x, float y, float z);
bool point_ranger(PointArray a, int32_t k, const Point& p);

// ----------------------------------------------------------- fenetre

// A window: xmin, ymin, xmax, ymax.
struct Window {
    float xmin = 0.0f;
    float ymin = 0.0f;
    float xmax = 0.0f;
    float ymax = 0.0f;
};
// An entry of a window table keeps another order: xmin, xmax, ymin, ymax.
struct WindowEntry {
    float xmin = 0.0f;
    float xmax = 0.0f;
    float ymin = 0.0f;
    float ymax = 0.0f;
};
using WindowTable = std::span<WindowEntry>;
using ConstWindowTable = std::span<const WindowEntry>;

// Every routine widens by the margin m on each side.
void fenetre_point(const Point& p, float r, Window& w);
void fenetre_segment(const Point& p, const Point& q, float m, Window& w);
void fenetre_coins(Window& w, float x1, float y1, float x2, float y2, float m);
// 1 when the windows overlap or touch, else 0.
int32_t fenetre_recouvre(const Window& w1, const Window& w2);
// The box of the points first..last (either direction).
bool fenetre_points(ConstPointArray a, int32_t first, int32_t last, float m, Window& w);
bool fenetre_extraire(Window& w, ConstWindowTable table, int32_t k, float m);
void fenetre_limites(Window& w, float xmin, float xmax, float ymin, float ymax, float m);
void fenetre_agrandir(Window& w, const Window& w0, float m);
bool fenetre_ranger(WindowTable table, int32_t k, const Window& w, float m);
bool fenetre_ranger_limites(WindowTable table, int32_t k, float xmin, float xmax, float ymin, float ymax, float m);
bool fenetre_transferer(WindowTable target, int32_t k, ConstWindowTable source, int32_t j, float m);
void fenetre_lire(float& xmin, float& xmax, float& ymin, float& ymax, const Window& w, float m);
bool fenetre_lire_table(float& xmin, float& xmax, float& ymin, float& ymax, ConstWindowTable table, int32_t k,
                        float m);
void fenetre_marge(float& xmin, float& xmax, float& ymin, float& ymax, float x1, float x2, float y1, float y2,
                   float m);
// 1 when P lies in W, edges included.
int32_t fenetre_contient_point(const Point& p, const Window& w);
// 1 when every corner of W1 lies in W2.
int32_t fenetre_contient(const Window& w1, const Window& w2);
// Distance from P to the farthest corner of W.
float fenetre_distance(const Window& w, const Point& p);
// The centre's x and y (z is left as it is).
void fenetre_centre(Point& c, const Window& w);

// ------------------------------------------------------------ droite

// The unit normal (dy, -dx) / |(dx, dy)|.
void normale_droite(float dx, float dy, float& nx, float& ny);
// Crossing of the plane segments P1P2 and P3P4: found 1 and t along P1P2,
// or found 0. Parallel (also collinear) segments never cross; a crossing at
// an end point is decided by the same test on a segment nudged by 0.01.
void intersection_segments(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                           int32_t& found, float& t);
// R := P + t (Q - P).
void point_segment(const Point& p, const Point& q, Point& r, float t);

// ------------------------------------------------------------ poly23

// Real roots of a t^3 + b t^2 + c t + d (the quadratic when a is 0).
void racines_cubique(float a, float b, float c, float d, std::array<float, 3>& roots, int32_t& count);
// Signed cube root.
void racine_cubique(float x, float& r);
// Real roots of a t^2 + b t + c; count -1 when a and b are both 0.
void racines_quadratique(float a, float b, float c, std::array<float, 2>& roots, int32_t& count);

}  // namespace mvx::ct
