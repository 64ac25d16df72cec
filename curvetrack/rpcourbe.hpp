// Re-use of the previous level's curves: the curve file of the previous
// level and the residual points cut into windows, the cells the previous
// curves pass through, which points of the current sections a previous
// curve already covers (within the covering distance s1), the points where
// coverage begins and ends, found by bisection and added to the point
// groups as curve ends. The run of this program calls none of them; the
// point groups' append `charger_point2` lives with the groups.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "curvetrack/geometry.hpp"
#include "curvetrack/points.hpp"

namespace mvx::ct {

inline constexpr int32_t kPreviousPoints = 330000;
inline constexpr int32_t kWindowCount = 10000;
inline constexpr int32_t kChunkCapacity = 10000;
inline constexpr int32_t kSelectedSegments = 10000;

// The previous curves cut into chunks: their points from index 1, per
// window (from 1) its index range and its box; the residual points'
// range after the last window.
struct PreviousCurves {
    std::vector<Point> points = std::vector<Point>(kPreviousPoints);
    int32_t count = 0;
    float header[2] = {0.0f, 0.0f};
    std::vector<int32_t> first = std::vector<int32_t>(kWindowCount + 1);
    std::vector<int32_t> last = std::vector<int32_t>(kWindowCount + 1);
    std::vector<WindowEntry> windows = std::vector<WindowEntry>(kWindowCount);
    int32_t nwin = 0;
};

// A segment i -> i + 1 of the previous points that may come near a window.
struct SelectedSegment {
    int32_t first = 0;
    Point direction;
    float inverse_length2 = 0.0f;
};

// Reads the curve file of the previous level in chunks of sec_max points
// (smoothed and thinned when SMOOTH is set), marks their cells, then the
// residual points.
void gros_out(PreviousCurves& prev, float& zmin, float& zmax, bool smooth);
// One chunk of the open curve file: begins with the pending point of the
// previous chunk (x other than 99999), ends at a separator after a point
// or at SIZE points, the last of which becomes the pending point.
void sectionce(int32_t unit, PointArray chunk, int32_t& count, int32_t& eof, Window& w, Point& pending, int32_t size,
               float& zmin, float& zmax);
// Appends the window W of the range first .. first + count - 1.
void min_max(int32_t count, PreviousCurves& prev, int32_t first, const Window& w);
// The plane box of every segment of the window ranges, at the index of
// its first point.
void boites_segments(const PreviousCurves& prev, std::span<WindowEntry> boxes);
// The segments of the windows overlapping W whose box overlaps W.
void interet(const Window& w, const PreviousCurves& prev, std::span<const WindowEntry> boxes,
             std::vector<SelectedSegment>& selected);
// Flag 1 for every point that no selected segment comes within the
// covering distance of (squared s1_2), else 0.
void couverture(ConstPointArray pts, std::span<int32_t> flags, int32_t count, const PreviousCurves& prev,
                const std::vector<SelectedSegment>& selected, float s1_2, float margin,
                std::span<const WindowEntry> boxes);
// The profile of the distances from the points to the segments (first
// indices given): its peak value and index (0 when the profile is not a
// single hump).
void profil_distances(ConstPointArray pts, int32_t count, ConstPointArray prev, std::span<const int32_t> segments,
                      float& peak, int32_t& peak_index);
// The transition points between consecutive points of different flags,
// each added to a point group of direction d.
std::vector<Point> frontieres(ConstPointArray pts, std::span<const int32_t> flags, int32_t count, int32_t d,
                              const PreviousCurves& prev, std::span<const WindowEntry> boxes);
void charger_groupe(int32_t before, int32_t after, int32_t d, float x, float y, float z);
// The uncovered stretches of a densified section: its points and flags
// (1 a point of the input polyline), its coverage flags and its
// transition points in order.
std::vector<Point> assembler(ConstPointArray dense, std::span<const int32_t> dense_flags,
                             std::span<const int32_t> cover, int32_t count, const std::vector<Point>& transitions);
// P(first..last) with every segment cut into trunc(L / step) + 1 parts;
// false when the output is too small.
bool densifier(ConstPointArray p, int32_t first, int32_t last, float step, PointArray out, int32_t& count,
               std::span<int32_t> flags);
// $TMP/dessin.res: the windows as closed polylines.
void dessin(std::span<const WindowEntry> windows, int32_t count);
void ecrire_fichier_points(const std::string& name, ConstPointArray p, int32_t first, int32_t last);
void chercher_un(std::span<const int32_t> flags, int32_t count, int32_t& none);
void fenetre_section(ConstPointArray p, int32_t count, float margin, Window& w, int32_t mode, int32_t axis);
// Updates the progress display when the integer part of a - b differs
// from the stored value.
void progression(int32_t& stored, int32_t total, float a, float b);
void progression(int32_t& stored, int32_t total, std::span<const float> a, std::span<const float> b, int32_t k);

}  // namespace mvx::ct
