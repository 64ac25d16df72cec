/*
 * Compares new sections with the curves of an earlier level and keeps the parts not yet covered.
 * gros_out loads those curves into PreviousCurves, cut into chunks with a window each, and
 * boites_segments adds a box per segment. For a given window interet selects the nearby segments,
 * couverture flags points against them (0 covered, 1 not), frontieres bisects each flag change to
 * a transition point, and assembler builds the output polylines. Boxes and selected segments refer
 * to prev.points by index, so they must be rebuilt after each gros_out.
 */
#include "curvetrack/rpcourbe.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "curvetrack/bezier.hpp"
#include "curvetrack/carreau.hpp"
#include "curvetrack/elicour.hpp"
#include "curvetrack/gcompt.hpp"
#include "curvetrack/groups.hpp"
#include "curvetrack/params.hpp"
#include "curvetrack/section.hpp"
#include "curvetrack/wholefile.hpp"
#include "platform/fortran.hpp"
#include "support/fichfuns.hpp"
#include "support/trterror.hpp"

namespace mvx::ct {

namespace {

// Turns an index from 1 into a subscript; k = 0 would wrap to a huge value.
size_t ix(int32_t k) { return static_cast<size_t>(k - 1); }

// Boxes that just touch count as overlapping, and z plays no part.
bool overlap(const WindowEntry& a, const Window& b) {
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Squared distance from D to the segment A -> A + dir with the given
// inverse squared length.
float segment_distance2(const Point& a, const SelectedSegment& s, const Point& d) {
    const Point& v = s.direction;
    // Position of the projection along the segment, 0 at A and 1 at its end; outside that range
    // the nearer end is used. A at the origin, direction (2,0,0) and D = (3,1,0) give t = 6 * 0.25
    // = 1.5, so F is (2,0,0) and the result is 2.
    const float t = ((d.x - a.x) * v.x + (d.y - a.y) * v.y + (d.z - a.z) * v.z) * s.inverse_length2;
    Point f = a;
    if (t > 1.0f) {
        f = Point{a.x + v.x, a.y + v.y, a.z + v.z};
    } else if (t >= 0.0f) {
        f = Point{a.x + t * v.x, a.y + t * v.y, a.z + t * v.z};
    }
    const float dx = d.x - f.x, dy = d.y - f.y, dz = d.z - f.z;
    return dx * dx + dy * dy + dz * dz;
}

// The test of couverture for a single point, without its box filter.
bool covered(const Point& p, const PreviousCurves& prev, const std::vector<SelectedSegment>& selected, float s1_2) {
    for (const SelectedSegment& s : selected) {
        if (segment_distance2(prev.points[ix(s.first)], s, p) < s1_2) return true;
    }
    return false;
}

}  // namespace

// Reads one chunk, which ends at a separator, at the end of the file or at `size` points. The x
// and y limits start afresh on each call, whereas zmin and zmax are only widened, so the caller
// has to initialise them once for the whole file.
void sectionce(int32_t unit, PointArray chunk, int32_t& count, int32_t& eof, Window& w, Point& pending, int32_t size,
               float& zmin, float& zmax) {
    count = 0;
    float xmin = 99999.0f, xmax = -99999.0f, ymin = 99999.0f, ymax = -99999.0f;
    auto keep = [&](const Point& p) {
        if (!in_array(chunk, count + 1) || count >= kChunkCapacity) trterr(100, " procedure sectionce variable sec");
        at(chunk, ++count) = p;
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
        zmin = std::min(zmin, p.z);
        zmax = std::max(zmax, p.z);
    };
    // A chunk that was cut at `size` left its last point here. Starting with it again keeps the
    // segment between the two chunks: with size 100, points 100 and 101 are joined in the second
    // chunk. If a separator follows at once, the chunk has this one point.
    if (pending.x != kSeparator) {
        keep(pending);
        pending.x = kSeparator;
    }
    for (;;) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        // A read error ends the file in the same way as its real end.
        if (fio::read_unformatted(unit, x, y, z) != fio::kOk) {
            eof = 1;
            break;
        }
        // Any record whose x exceeds 99998 is a separator of the file.
        if (x > 99998.0f) {
            // A separator before any point is passed over, so leading or repeated separators make
            // no empty chunk.
            if (count > 0) break;
            continue;
        }
        const Point p{x, y, z};
        if (count > 0) {
            const Point& l = at(chunk, count);
            // A point within 0.001 of the last one kept, summed over the three axes, is reported
            // and dropped; this avoids segments of almost no length.
            if (std::fabs(p.x - l.x) + std::fabs(p.y - l.y) + std::fabs(p.z - l.z) < 0.001f) {
                fio::write_list(fio::kConsoleOutput, "sectionce:point double ", count, size);
                continue;
            }
        }
        keep(p);
        if (count == size) {
            pending = p;
            break;
        }
    }
    fenetre_limites(w, xmin, xmax, ymin, ymax, 0.0f);
}

void min_max(int32_t count, PreviousCurves& prev, int32_t first, const Window& w) {
    if (prev.nwin >= kWindowCount) trterr(100, "procedure min_max variable t_fen");
    const int32_t k = prev.nwin + 1;
    fenetre_ranger(prev.windows, k, w, 0.0f);
    prev.first[ix(k)] = first;
    // Inclusive: 5 points from index 11 give the range 11 to 15.
    prev.last[ix(k)] = first + count - 1;
    prev.nwin = k;
}

// Rebuilds `prev` from the curve file of level niveau - 2, then appends the residual points.
// Either file may be absent; without the curve file there are no windows, but residual points are
// still loaded.
void gros_out(PreviousCurves& prev, float& zmin, float& zmax, bool smooth) {
    const RepPara& rp = rep_para();
    prev.count = 0;
    prev.nwin = 0;
    const std::string path = nom_fichier_courbe(ctext(rp.tmpdir), "c", rp.niveau - 2, " ");
    const int32_t unit = freeunit();
    int32_t st = 0;
    ouvrir_binaire(unit, ctext(path), 1, st);
    auto append = [&](const Point& p) {
        if (prev.count >= kPreviousPoints) trterr(100, " procedure gros_out variable xyz");
        prev.points[ix(++prev.count)] = p;
    };
    if (st == 0) {
        fio::read_unformatted(unit, prev.header[0], prev.header[1]);
        std::vector<Point> chunk(kChunkCapacity), smoothed(kChunkCapacity);
        Point pending{kSeparator, kSeparator, kSeparator};
        int32_t eof = 0;
        while (eof == 0) {
            int32_t n = 0;
            Window w;
            sectionce(unit, chunk, n, eof, w, pending, rp.sec_max, zmin, zmax);
            // sectionce returns no points only at the end of the file, so this also leaves the
            // loop.
            if (n == 0) continue;
            ConstPointArray kept(chunk.data(), static_cast<size_t>(n));
            // Only the stored points are smoothed: the window and marquer_carreaux use the chunk
            // as read.
            if (smooth) {
                PolylineOut out{PointArray(smoothed), 0, false};
                bezier_lisser(kept, n, out, 0.00001f, 0.02f);
                int32_t m = out.count;
                eliminer_sur_place(smoothed, m, 0.015f, 40);
                kept = ConstPointArray(smoothed.data(), static_cast<size_t>(m));
            }
            // Taken before the appends, because min_max needs the index of the chunk's first
            // point.
            const int32_t first = prev.count + 1;
            for (const Point& p : kept) append(p);
            min_max(static_cast<int32_t>(kept.size()), prev, first, w);
            marquer_carreaux(chunk, n);
        }
        fio::close(unit);
    }
    // The residual points, one a record, after the last window.
    const int32_t runit = freeunit();
    ouvrir_binaire(runit, ctext(rp.fichiers[12]), 1, st);
    const int32_t rfirst = prev.count + 1;
    if (st == 0) {
        float h1 = 0.0f, h2 = 0.0f;
        if (fio::read_unformatted(runit, h1, h2) == fio::kOk) {
            for (;;) {
                float x = 0.0f, y = 0.0f, z = 0.0f;
                if (fio::read_unformatted(runit, x, y, z) != fio::kOk) break;
                append(Point{x, y, z});
            }
        }
        fio::close(runit);
    }
    // Stored one place past nwin without raising it, so loops over the windows never join these
    // isolated points into segments. With no residual points the range is empty, first being last
    // + 1.
    prev.first[ix(prev.nwin + 1)] = rfirst;
    prev.last[ix(prev.nwin + 1)] = prev.count;
    if (rp.dbug) {
        fio::write_list(fio::kConsoleOutput, " nombre de points: ", rp.sec_max);
        fio::write_list(fio::kConsoleOutput, "nombre de fenetres:", prev.nwin);
        fio::write_list(fio::kConsoleOutput, "nombre de points:", prev.count);
        dessin(prev.windows, prev.nwin);
    }
}

void boites_segments(const PreviousCurves& prev, std::span<WindowEntry> boxes) {
    for (int32_t k = 1; k <= prev.nwin; ++k) {
        // A segment carries the index of its first point. Stopping before `last` leaves no box for
        // that point, and no segment runs from one window's range into the next.
        for (int32_t i = prev.first[ix(k)]; i < prev.last[ix(k)]; ++i) {
            const Point& a = prev.points[ix(i)];
            const Point& b = prev.points[ix(i + 1)];
            boxes[ix(i)] = WindowEntry{std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
        }
    }
}

// Filters twice, by window and then by segment box, so that the distance tests run on few
// segments. The caller's window has to include the covering distance already, since no margin is
// added here.
void interet(const Window& w, const PreviousCurves& prev, std::span<const WindowEntry> boxes,
             std::vector<SelectedSegment>& selected) {
    selected.clear();
    for (int32_t k = 1; k <= prev.nwin; ++k) {
        if (!overlap(prev.windows[ix(k)], w)) continue;
        for (int32_t i = prev.first[ix(k)]; i < prev.last[ix(k)]; ++i) {
            if (!overlap(boxes[ix(i)], w)) continue;
            const Point& a = prev.points[ix(i)];
            const Point& b = prev.points[ix(i + 1)];
            const Point v{b.x - a.x, b.y - a.y, b.z - a.z};
            const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
            // Segments of length 0.01 or less are left out, which also keeps the inverse below
            // finite; the negated form rejects NaN too.
            if (!(l2 > 0.0001f)) continue;
            if (static_cast<int32_t>(selected.size()) >= kSelectedSegments)
                trterr(100, "procedure interet variable xer");
            selected.push_back(SelectedSegment{i, v, 1.0f / l2});
        }
    }
}

// A point starts as not covered and becomes covered at the first segment closer than the root of
// s1_2. The box test is a cheap filter and loses no match as long as `margin` is at least that
// root.
void couverture(ConstPointArray pts, std::span<int32_t> flags, int32_t count, const PreviousCurves& prev,
                const std::vector<SelectedSegment>& selected, float s1_2, float margin,
                std::span<const WindowEntry> boxes) {
    for (int32_t k = 1; k <= count; ++k) {
        const Point& p = at(pts, k);
        int32_t& f = flags[ix(k)];
        f = 1;
        for (const SelectedSegment& s : selected) {
            const WindowEntry& b = boxes[ix(s.first)];
            if (p.x < b.xmin - margin || p.x > b.xmax + margin || p.y < b.ymin - margin || p.y > b.ymax + margin)
                continue;
            if (segment_distance2(prev.points[ix(s.first)], s, p) < s1_2) {
                f = 0;
                break;
            }
        }
    }
}

// Finds the point farthest from the given segments. `peak` is a squared distance, with each
// point's value limited to 999, and peak_index is set to 0 when the profile has no single clear
// peak. Each segment number i needs a point i + 1 in `prev`.
void profil_distances(ConstPointArray pts, int32_t count, ConstPointArray prev, std::span<const int32_t> segments,
                      float& peak, int32_t& peak_index) {
    std::vector<float> d(static_cast<size_t>(std::max(count, 0)));
    float sum = 0.0f;
    peak = -9999.0f;
    peak_index = 0;
    for (int32_t k = 1; k <= count; ++k) {
        const Point& p = at(pts, k);
        float best = 999.0f;
        for (int32_t i : segments) {
            const Point& a = at(prev, i);
            const Point& b = at(prev, i + 1);
            const Point v{b.x - a.x, b.y - a.y, b.z - a.z};
            const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
            float dist = 0.0f;
            // Too short to project on, so the distance to its end point serves instead.
            if (l2 < 0.0001f) {
                const float dx = p.x - b.x, dy = p.y - b.y, dz = p.z - b.z;
                dist = dx * dx + dy * dy + dz * dz;
            } else {
                dist = segment_distance2(a, SelectedSegment{i, v, 1.0f / l2}, p);
            }
            best = std::min(best, dist);
        }
        d[ix(k)] = best;
        sum += best;
        // Strict, so the first of several equal maxima is kept.
        if (best > peak) {
            peak = best;
            peak_index = k;
        }
    }
    // No points: peak stays -9999 and the index 0, and the division below is avoided.
    if (count == 0) return;
    const float mean = sum / static_cast<float>(count);
    // A mean above 80% of the peak is a flat profile, where the place of the maximum says little;
    // the middle is taken.
    if (0.8f * peak < mean) peak_index = count / 2;
    const float high = 0.9f * peak;
    // After the peak, a renewed rise above 90% of its value is a second peak and cancels the
    // index. Distances 1, 4, 1, 3.8 have their peak at 2, but the last step rises by 2.8 to above
    // 3.6, so the result is 0.
    for (int32_t k = peak_index + 1; k <= count && peak_index != 0; ++k) {
        if (k >= 2 && d[ix(k)] - d[ix(k - 1)] > 0.0002f && d[ix(k)] > high) peak_index = 0;
    }
    // The same test before the peak, looking for a fall from a high value on the way to it.
    for (int32_t k = 1; k < peak_index; ++k) {
        if (d[ix(k)] > high && d[ix(k)] - d[ix(k + 1)] > 0.0002f) {
            peak_index = 0;
            break;
        }
    }
}

// `before` and `after` are the flags on the two sides of a transition and must differ. For d = 1,
// 0 to 1 gives 2 * 0 - 0 + 1 = group 1, and 1 to 0 gives 2 * 1 - 1 + 1 = group 2; d = 2 gives
// groups 3 and 4.
void charger_groupe(int32_t before, int32_t after, int32_t d, float x, float y, float z) {
    // The limit of every append to the groups.
    charger_point2(2 * (d - after) - before + 1, Point{x, y, z});
}

// Returns one transition point for each change of flag between neighbours, in order along the
// section, and also appends it to the group of its direction and side.
std::vector<Point> frontieres(ConstPointArray pts, std::span<const int32_t> flags, int32_t count, int32_t d,
                              const PreviousCurves& prev, std::span<const WindowEntry> boxes) {
    const RepPara& rp = rep_para();
    std::vector<Point> out;
    std::vector<SelectedSegment> selected;
    for (int32_t k = 1; k < count; ++k) {
        const int32_t fa = flags[ix(k)], fb = flags[ix(k + 1)];
        if (fa == fb) continue;
        Point a = at(pts, k), b = at(pts, k + 1);
        Window w;
        fenetre_segment(a, b, rp.s1, w);
        interet(w, prev, boxes, selected);
        const bool cover_a = fa == 0;
        auto middle = [&] { return Point{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f}; };
        // The midpoint of the last step is the transition point.
        Point mid = middle();
        for (int32_t s = 0; s < rp.n_div; ++s) {
            mid = middle();
            // `a` keeps the cover state of its side and `b` the opposite one, so a transition
            // always lies between them. Neighbours 1 apart with n_div = 4 leave an interval of
            // 1/16. With n_div <= 0 the plain middle is used.
            if (covered(mid, prev, selected, rp.s1_2) == cover_a) {
                a = mid;
            } else {
                b = mid;
            }
        }
        out.push_back(mid);
        charger_groupe(fa, fb, d, mid.x, mid.y, mid.z);
    }
    return out;
}

// Writes the uncovered runs as polylines. Transitions mark where a run starts or stops, and points
// added by densifier (flag 0) are left out. They are consumed in order, so they must come from
// frontieres on the same points and cover flags. Cover 0 0 1 1 1 0 with dense flags 1 0 0 1 0 1
// gives T1, point 4, T2 and a separator, before the closing one.
std::vector<Point> assembler(ConstPointArray dense, std::span<const int32_t> dense_flags,
                             std::span<const int32_t> cover, int32_t count, const std::vector<Point>& transitions) {
    std::vector<Point> out;
    const Point sep{kSeparator, kSeparator, kSeparator};
    size_t t = 0;
    auto transition = [&] {
        if (t < transitions.size()) out.push_back(transitions[t++]);
    };
    for (int32_t k = 1; k <= count; ++k) {
        if (k > 1 && cover[ix(k)] != cover[ix(k - 1)]) {
            transition();
            // The transition just written ended the run, so the separator has to come after it.
            if (cover[ix(k)] == 0) out.push_back(sep);
        }
        if (cover[ix(k)] == 1 && dense_flags[ix(k)] == 1) out.push_back(at(dense, k));
    }
    // A run that reaches the end has no transition to close it, so the last point is written even
    // if it was an added one.
    if (count > 0 && cover[ix(count)] == 1 && dense_flags[ix(count)] != 1) out.push_back(at(dense, count));
    if (!out.empty()) out.push_back(sep);
    return out;
}

// Copies the range with extra points so that neighbours lie closer than `step`. Flag 1 marks the
// original points and 0 the added ones, which is what assembler expects. On false, `out` and
// `count` hold what was written before the failure.
bool densifier(ConstPointArray p, int32_t first, int32_t last, float step, PointArray out, int32_t& count,
               std::span<int32_t> flags) {
    count = 0;
    if (!range_in_array(p, first, last)) return false;
    auto put = [&](const Point& q, int32_t f) {
        // Points and flags are separate arrays, so the room in both is tested.
        if (!in_array(out, count + 1) || static_cast<size_t>(count) >= flags.size()) return false;
        at(out, ++count) = q;
        flags[ix(count)] = f;
        return true;
    };
    if (!put(at(p, first), 1)) return false;
    for (int32_t i = first; i < last; ++i) {
        const Point& a = at(p, i);
        const Point& b = at(p, i + 1);
        // The sum over the axes is never below the true length, so the division errs toward more
        // parts.
        const float l = std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + std::fabs(b.z - a.z);
        int32_t parts = 0;
        // A zero step gives infinity or NaN, which trunc_int32 refuses. Otherwise l = 2.5 and step
        // 1 give 3 parts: added points at 1/3 and 2/3, then b.
        if (!trunc_int32(l / step, parts) || parts == INT32_MAX) return false;
        ++parts;
        for (int32_t s = 1; s < parts; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(parts);
            if (!put(Point{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)}, 0)) return false;
        }
        if (!put(b, 1)) return false;
    }
    return true;
}

// Draws each window as a closed rectangle at z = 0; the first corner is repeated as the fifth
// point to close the outline.
void dessin(std::span<const WindowEntry> windows, int32_t count) {
    WholeFile out(nom_tmp("$TMP/dessin.res"), fio::Form::Unformatted);
    out.write(2.0f, 0.0f);
    out.check(fio::write_unformatted(out.unit(), kSeparator, kSeparator, kSeparator, 999.0f));
    for (int32_t k = 1; k <= count; ++k) {
        const WindowEntry& w = windows[ix(k)];
        out.write(w.xmin, w.ymin, 0.0f);
        out.write(w.xmax, w.ymin, 0.0f);
        out.write(w.xmax, w.ymax, 0.0f);
        out.write(w.xmin, w.ymax, 0.0f);
        out.write(w.xmin, w.ymin, 0.0f);
        out.write(kSeparator, kSeparator, kSeparator);
    }
    out.close();
}

void ecrire_fichier_points(const std::string& name, ConstPointArray p, int32_t first, int32_t last) {
    WholeFile out(nom_tmp(name), fio::Form::Unformatted);
    // Two reals before the points, the layout that gros_out expects at the head of a curve file.
    out.write(2.0f, 0.0f);
    out.check(ecrire_section(out.unit(), p, first, last));
    out.close();
}

// `none` is 1 when no flag is 1, which includes count = 0.
void chercher_un(std::span<const int32_t> flags, int32_t count, int32_t& none) {
    none = 1;
    for (int32_t k = 1; k <= count; ++k) {
        if (flags[ix(k)] == 1) {
            none = 0;
            return;
        }
    }
}

// Mode 2 goes through all the points. Otherwise only the two ends are read, which fits a section
// of constant x (axis 1) or constant y whose extremes are its ends. That way needs at least one
// point.
void fenetre_section(ConstPointArray p, int32_t count, float margin, Window& w, int32_t mode, int32_t axis) {
    if (mode == 2) {
        fenetre_points(p, 1, count, margin, w);
        return;
    }
    const Point& a = at(p, 1);
    const Point& b = at(p, count);
    if (axis == 1) {
        fenetre_limites(w, a.x, a.x, a.y, b.y, margin);
    } else {
        fenetre_limites(w, a.x, b.x, a.y, a.y, margin);
    }
}

void progression(int32_t& stored, int32_t total, float a, float b) {
    int32_t v = 0;
    // Refreshes the display only when the whole part changes: with 3 stored, a difference of 3.9
    // shows nothing and 4.0 shows 4. A difference outside the 32-bit range is ignored.
    if (!trunc_int32(a - b, v) || v == stored) return;
    stored = v;
    gcompt_afficher(total, stored);
}

void progression(int32_t& stored, int32_t total, std::span<const float> a, std::span<const float> b, int32_t k) {
    progression(stored, total, a[ix(k)], b[ix(k)]);
}

}  // namespace mvx::ct
