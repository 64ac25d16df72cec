// Curve and point conversions.
#include <algorithm>
#include <cmath>
#include <limits>

#include "iges/igconv.hpp"
#include "iges/igfile.hpp"
#include "iges/igglobal.hpp"
#include "iges/igparam.hpp"
#include "iges/igrun.hpp"
#include "iges/igsurf.hpp"
#include "support/charfuns.hpp"
#include "support/errfuns.hpp"

namespace mvx {

namespace {

bool transformed(int64_t id) { return id != 0; }

// The CAMAX files before version 700 give the parameter-space curves of
// a composite on a rational B-spline surface with u and v already swapped.
bool camax_swap() {
    // All conditions must hold together: a curve outside a composite is not treated as swapped,
    // and version 699 qualifies where 700 does not. The surface type is that of the base surface
    // started last, so the surface has to be started before its curves are converted.
    const IgGlobalValues& g = igglobal();
    return igpass().parameter_space && igconv().composite && igconv().surface_type == 128 &&
           g.sending_code == kSendCamax && g.ppver < 700;
}

const char* inversion(bool swap) { return swap ? "invert" : "no inv"; }

}  // namespace

// ------------------------------------------------------------ curves

bool cnvcrv(const int32_t& n, const bool& composite_comment) {
    // Composites go to e102, everything else to cnvsmp, which refuses an unknown type without a
    // message; the report comes from here.
    const int32_t type = ig_entity_type_of(n);
    const bool ok = type == 102 ? e102(n, composite_comment, 0) : cnvsmp(n, type);
    if (!ok) ig_report_not_converted(" ", type, n);
    return ok;
}

bool cnvsmp(const int32_t& n, const int32_t& type) {
    ig_trace_entity(n);
    // Set back for each curve, so that a curve following an arc does not inherit the arc's angles.
    // e100 stores its own range afterwards.
    igconv().curve_range = {0.0f, 1.0f};
    switch (type) {
    case 126: return e126(n);
    case 106: return e106(n);
    case 112: return e112(n);
    case 100: return e100(n);
    case 110: return e110(n);
    case 116: return e116_as_curve(n);
    default: return false;
    }
}

bool cnvpnt(const int32_t& n, const int32_t& type) {
    if (type != 116) return false;
    ig_trace_entity(n);
    return e116(n);
}

bool trvcbs(const int32_t& n, const int32_t& max, std::vector<int32_t>& components) {
    // Called to bring the parameter reader to this entity; the placement is not needed for a list
    // of pointers.
    ig_placed(n, 102);
    components.clear();
    const int32_t count = prchi();
    if (count < 0) return ig_fail("Invalid count.", 102, n);
    // The count is checked before memory is reserved for it. A count of zero gives an empty list
    // and succeeds.
    ig_check_table("trvcbs", "crvs", max, count);
    components.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t p = 0;
        if (!ig_counted_integer(p)) return ig_fail("Parameter data missing.", 102, n);
        components.push_back(p);
    }
    return true;
}

bool e100(const int32_t& n) {
    auto [id, r, t] = ig_placed(n, 100);
    // The matrix and the origin shift are part of the record in every case, so without a
    // transformation they must be the identity and zero.
    if (!transformed(id)) {
        ig_identity3(r);
        ig_zero3(t);
    }
    float v[7];
    for (float& x : v) x = prchr_single();
    // The data gives the plane's height first, then centre, start and end. The end point serves
    // only for its angle; the radius is taken from centre to start.
    const float zt = v[0], x1 = v[1], y1 = v[2], x2 = v[3], y2 = v[4], x3 = v[5], y3 = v[6];
    const IgVec3 to_start{x2 - x1, y2 - y1, 0.0f};
    const float a0 = angvax(to_start);
    float a1 = angvax(IgVec3{x3 - x1, y3 - y1, 0.0f});
    // Start and end on one point: a full circle.
    if (!(a0 < a1)) a1 += 6.28318f;
    const float radius = ig_vector_norm(to_start);
    ig_set_trim_comment("Circular Arc D" + ig_number10(n));
    wrtsep(1, 1, 14, 0.0f);
    ig_set_comment("umin umax");
    wrtr2(a0, a1);
    ig_set_comment("radius");
    wrtr1(radius);
    ig_set_comment("origin");
    // Centre and radius are written as read, untransformed; the matrix and vector that follow
    // carry the placement.
    wrtr3(x1, y1, zt);
    ig_set_comment("matrix");
    // Each line takes every third value: the first holds r[0], r[3] and r[6], the second r[1],
    // r[4] and r[7].
    for (int i = 0; i < 3; ++i) wrtr3(r[static_cast<size_t>(i)], r[static_cast<size_t>(i + 3)], r[static_cast<size_t>(i + 6)]);
    wrtr3(t[0], t[1], t[2]);
    igconv().curve_range = {a0, a1};
    return true;
}

bool e102(const int32_t& n, const bool& composite_comment, const int32_t& offset) {
    IgConvState& cv = igconv();
    std::vector<int32_t> components;
    // The whole pointer list is read before any component is converted, because each conversion
    // moves the parameter reader to its own entity.
    const bool listed = trvcbs(n, 5000, components);
    IgDeeper deeper;
    // The flag is seen by camax_swap while the components are converted, and the former value is
    // put back at the end whether or not they succeeded.
    const bool was_composite = cv.composite;
    cv.composite = true;
    bool ok = listed;
    if (listed) {
        if (composite_comment) {
            ig_set_comment("Composite curve");
            // On a base surface of type 120 the components are preceded by a separator that
            // carries their number.
            if (cv.surface_type == 120) wrtsep(static_cast<int32_t>(components.size()), 1, 15, 0.0f);
        }
        // A failed component does not end the loop: the others are still converted, and the
        // composite as a whole returns false. A composite inside a composite is refused, so this
        // never recurses.
        for (int32_t c : components) {
            const int32_t p = c + offset;
            const int32_t type = ig_entity_type_of(p);
            if (type == 102) {
                ig_print_line(ctext("A composite curve componant cannot be composite    !"));
                ok = false;
                continue;
            }
            if (!cnvsmp(p, type)) ok = false;
        }
    }
    cv.composite = was_composite;
    return ok;
}

bool e106(const int32_t& n) {
    auto [id, r, t] = ig_placed(n, 106);
    const int32_t ip = prchi();
    const int32_t count = prchi();
    // A single point makes no curve: nothing is written, and the entity still counts as converted.
    if (count <= 1) return true;
    // With ip 1 one z stands before the points and holds for all of them, and the points are
    // pairs. Otherwise each point brings its own z, and with ip 3 three more reals that are
    // skipped.
    const float common_z = ip == 1 ? prchr_single() : 0.0f;
    // Parameter space takes precedence: there the points form one polyline in u and v. On a
    // surface of type 120 they become one curve of degree 1, and elsewhere a separate line for
    // each pair of neighbours.
    enum { uv, nurbs, segments } mode = igpass().parameter_space ? uv
                                        : igconv().surface_type == 120 ? nurbs
                                                                       : segments;
    const std::string number = ig_number10(n);
    if (mode == uv) {
        ig_set_comment("e106 D" + number + " in u,v");
        wrtsep(count, 1, 2, 0.0f);
    } else if (mode == nurbs) {
        ig_set_comment("e106 D" + number + "-> NURBS");
        wrtsep(count, 0, 9, 0.0f);
    }
    for (int32_t i = 1; i <= count; ++i) {
        double x = 0, y = 0, z = common_z;
        // The tests run from left to right and each one reads, so their order is the order of the
        // data. When the list ends early, records may already have been written; the pass that
        // started the entity rolls them back.
        if (!ig_counted_real(x) || !ig_counted_real(y) || (ip != 1 && !ig_counted_real(z))) {
            return ig_fail("Parameter data missing.", 106, n);
        }
        if (ip == 3) ig_skip_reals(3);
        IgVec3 p{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        if (transformed(id)) ig_transform_point(p, r, t);
        if (mode == uv) {
            wrtr2(p[0], p[1]);
        } else if (mode == nurbs) {
            wrtr4(p[0], p[1], p[2], 1.0f);
        } else {
            // An inner point is written twice, as the end of one line and the start of the next.
            // Three points give lines #1 and #2, with the second point closing #1 and opening #2.
            if (i > 1) wrtr3(p[0], p[1], p[2]);
            if (i < count) {
                ig_set_comment("e106 D" + number + "#" + ig_number10(i));
                wrtsep(2, 1, 1, 0.0f);
                wrtr3(p[0], p[1], p[2]);
            }
        }
    }
    // The tail of the degree 1 curve: degrees, rational flags, ranges and knots, in the same order
    // as in e126. The end knots are doubled, so 4 points give the 6 knots 0, 0, 1, 2, 3, 3 and the
    // range 0 to 3.
    if (mode == nurbs) {
        wrti2(1, 0);
        wrti2(0, 0);
        wrtr2(0.0f, static_cast<float>(count - 1));
        wrtr2(0.0f, 0.0f);
        wrti1(count + 2);
        wrtr1(0.0f);
        for (int32_t k = 0; k <= count - 1; ++k) wrtr1(static_cast<float>(k));
        wrtr1(static_cast<float>(count - 1));
        wrti1(0);
    }
    return true;
}

void ig_read_line_double(const int32_t& n, std::array<double, 3>& p1, std::array<double, 3>& p2) {
    auto [id, r, t] = ig_placed(n, 110);
    for (double& v : p1) v = prchr();
    for (double& v : p2) v = prchr();
    if (transformed(id)) {
        ig_transform_point_double(p1, r, t);
        ig_transform_point_double(p2, r, t);
    }
}

void ig_line_end_points(const int32_t& n, IgVec3& p1, IgVec3& p2) {
    std::array<double, 3> a{}, b{};
    ig_read_line_double(n, a, b);
    // Rounded to single precision only after the placement, which ig_read_line_double works out in
    // double.
    for (size_t i = 0; i < 3; ++i) {
        p1[i] = static_cast<float>(a[i]);
        p2[i] = static_cast<float>(b[i]);
    }
}

bool e110(const int32_t& n) {
    IgVec3 p1, p2;
    ig_line_end_points(n, p1, p2);
    // Parameter space decides first, then the run's e110 setting. Kind 27 differs in that a
    // parameter range of 0 to 1 stands before the two points.
    const int32_t kind = igpass().parameter_space ? 6 : igrun().e110 != 0 ? 27 : 1;
    const bool swap = camax_swap();
    ig_set_trim_comment("E110 D" + ig_number10(n) + inversion(swap));
    wrtsep(2, 1, kind, 0.0f);
    if (kind == 27) wrtr2(0.0f, 1.0f);
    for (const IgVec3& p : {p1, p2}) {
        if (swap) {
            wrtr3(p[1], p[0], p[2]);
        } else {
            wrtr3(p[0], p[1], p[2]);
        }
    }
    return true;
}

namespace {

// A breakpoint of a range comment: 2 decimals, in 6 characters.
std::string breakpoint6(float v) {
    std::string s = rtoch(v, 2).str();
    // Shorter text is filled with blanks and longer text is cut, so a large breakpoint loses its
    // last characters in the comment. The curve data is not affected.
    s.resize(6, ' ');
    return s;
}

// Skips N reals of a list that must hold them; false when it ended first.
bool skip_counted_reals(int64_t n) {
    // Read one at a time, so that the end of the list is noticed at the value where it happens.
    for (int64_t i = 0; i < n; ++i) {
        double v = 0;
        if (!ig_counted_real(v)) return false;
    }
    return true;
}

}  // namespace

bool e112(const int32_t& n) {
    auto [id, r, t] = ig_placed(n, 112);
    const int32_t ctype = prchi();
    // These two values are not used, but must be read to reach the segment count.
    prchi();  // H
    prchi();  // NDIM
    const int32_t segments = prchi();
    // The number of coefficients written for each axis, one more than the degree: 2 for a line, 3
    // for a quadratic, and 4 for any other ctype.
    const int32_t c = ctype == 1 ? 2 : ctype == 2 ? 3 : 4;
    if (igrun().trace) ig_print_line("segments=" + std::to_string(segments));
    ig_check_table("e112", "limits", 3001, int64_t{segments} + 1);
    const int32_t sender = igglobal().sending_code;
    const bool unigraphics = sender == kSendUnigraphics && igpass().parameter_space;
    if (unigraphics || igrun().extended) {
        // A trial read of the whole entity before anything is written. With 2 segments it covers
        // 39 reals: 3 breakpoints, 24 coefficients and 12 values at the end point. For a
        // Unigraphics file two integers must follow them.
        bool complete = skip_counted_reals(13 * int64_t{segments} + 13);
        if (complete && sender == kSendUnigraphics) {
            int32_t v = 0;
            complete = ig_counted_integer(v) && ig_counted_integer(v);
        }
        if (!complete) return ig_fail("Breakpoints missing on trimming curve.", 112, n);
        // The trial read has used up the data, so the entity is read again from its start and the
        // four leading integers, already known, are passed over.
        chkent(n, 112, id, r, t);
        ig_skip_integers(4);
    }
    std::vector<float> breaks;
    if (!ig_counted_reals(breaks, int64_t{segments} + 1)) return ig_fail("Parameter data missing.", 112, n);
    for (int32_t i = 1; i <= segments; ++i) {
        std::array<IgVec3, 4> k{};  // A, B, C, D as (x, y, z)
        // All four vectors are read even when fewer are written, since the data holds them for
        // every degree and the next segment starts behind them.
        if (!ig_counted_coefficients(k.data(), k.size(), transformed(id), r, t)) {
            return ig_fail("Parameter data missing.", 112, n);
        }
        const float t0 = breaks[static_cast<size_t>(i - 1)], t1 = breaks[static_cast<size_t>(i)];
        // A segment without length is dropped only now, after its coefficients have been read, so
        // that the following segment is read from the right place.
        if (t1 - t0 == 0.0f) continue;
        ig_set_trim_comment("e112 D" + ig_number10(n) + ig_number10(i));
        wrtsep(c, 1, 5, 0.0f);
        ig_set_comment("udeb ufin[" + breakpoint6(t0) + "," + breakpoint6(t1) + "]");
        // The polynomial runs from the start of its own segment, so the range begins at 0:
        // breakpoints 2.0 and 3.5 give 0 to 1.5.
        wrtr2(0.0f, t1 - t0);
        for (size_t power = 0; power < static_cast<size_t>(c); ++power) wrtr3(k[power][0], k[power][1], k[power][2]);
    }
    return true;
}

void ig_read_point(const int32_t& n, IgVec3& p) {
    auto [id, r, t] = ig_placed(n, 116);
    for (float& v : p) v = prchr_single();
    if (transformed(id)) ig_transform_point(p, r, t);
}

// Writes the bare coordinates with no separator or comment, unlike e116_as_curve.
bool e116(const int32_t& n) {
    IgVec3 p;
    ig_read_point(n, p);
    wrtr3(p[0], p[1], p[2]);
    return true;
}

bool e116_as_curve(const int32_t& n) {
    IgVec3 p;
    ig_read_point(n, p);
    ig_set_trim_comment("E116 D" + ig_number10(n));
    // A point standing in for a curve becomes a line whose two ends coincide.
    wrtsep(2, 0, igpass().parameter_space ? 2 : 1, 0.0f);
    wrtr3(p[0], p[1], p[2]);
    wrtr3(p[0], p[1], p[2]);
    return true;
}

bool e126(const int32_t& n) {
    auto [id, r, t] = ig_placed(n, 126);
    const int32_t k = prchi();
    const int32_t m = prchi();
    ig_skip_integers(4);
    // A negative upper index means no poles: nothing is written and the entity counts as
    // converted.
    if (k < 0) return true;
    if (m < 0) return ig_fail("Invalid count.", 126, n);
    // Worked out in 64 bits, so that large indices cannot overflow before the table checks. An
    // upper index of 5 and degree 3 give 10 knots and 6 poles.
    const int64_t knots = int64_t{k} + m + 2, poles = int64_t{k} + 1;
    if (igrun().trace) ig_print_line("noueds=" + std::to_string(knots - 1) + "; poles=" + std::to_string(poles));
    ig_check_table("e126", "noueds.1", 20000, knots);
    ig_check_table("e126", "poles.1", 20000, poles);
    ig_check_table("e126", "poids", 20000, poles);
    std::vector<float> knot, weight;
    std::vector<IgVec3> pole;
    // Knots, weights and poles follow each other in the data, and the two ends of the range come
    // after the poles, so these reads cannot be reordered.
    if (!ig_counted_reals(knot, knots) || !ig_counted_reals(weight, poles) ||
        !ig_counted_points(pole, poles, transformed(id), r, t, 0)) {
        return ig_fail("Parameter data missing.", 126, n);
    }
    const float v0 = prchr_single();
    const float v1 = prchr_single();
    bool swap = camax_swap();
    const bool uv = igpass().parameter_space;
    const std::string number = std::to_string(n);
    // A curve of degree 1 over its full range from 0 to k is its own control polygon. Files from
    // this sender take the same way whatever the degree.
    if (uv && ((m == 1 && v0 == 0.0f && v1 == static_cast<float>(k)) || igglobal().sending_code == kSendVisi)) {
        // The control polygon, in pieces of at most 2000 points that share
        // their ends.
        const int64_t total = poles;
        int64_t in_piece = 0;
        for (int64_t i = 0; i < total; ++i) {
            const IgVec3& p = pole[static_cast<size_t>(i)];
            if (i == 0) {
                ig_set_trim_comment("NURBS D" + number + " deg 1 ");
                wrtsep(static_cast<int32_t>(std::min<int64_t>(total, 2000)), 1, 2, 0.0f);
            }
            wrtr2(p[0], p[1]);
            ++in_piece;
            // With 2500 poles the first piece has 2000 points. At index 1999 a second one is
            // announced with 2500 - 1999 = 501 points; it repeats that point, which is why the
            // count restarts at 1, and 500 more follow. A total of exactly 2000 opens no further
            // piece.
            if (in_piece == 2000 && i + 1 < total) {
                ig_set_trim_comment("NURBS D" + number + " deg 1 ");
                wrtsep(static_cast<int32_t>(std::min<int64_t>(total - i, 2000)), 1, 2, 0.0f);
                wrtr2(p[0], p[1]);
                in_piece = 1;
            }
        }
        return true;
    }
    // Other parameter-space curves are written with u and v exchanged. Where camax_swap found them
    // exchanged already, the second exchange cancels out and the poles go out as read.
    if (uv) swap = !swap;
    ig_set_trim_comment("NURBS 126, D" + number + " " + inversion(swap));
    wrtsep(static_cast<int32_t>(poles), 1, 9, 0.0f);
    for (size_t i = 0; i < pole.size(); ++i) {
        const IgVec3& p = pole[i];
        if (swap) {
            wrtr4(p[1], p[0], p[2], weight[i]);
        } else {
            wrtr4(p[0], p[1], p[2], weight[i]);
        }
    }
    ig_set_comment("degre u v");
    wrti2(m, 1);
    ig_set_comment("ration. u v");
    // Marked as rational in u in every case, because each pole is written with its weight.
    wrti2(1, 0);
    ig_set_comment("udeb ufin");
    wrtr2(v0, v1);
    // A curve has no second direction, so its v range is empty and its v knot count below is 0.
    ig_set_comment("vdeb vfin");
    wrtr2(0.0f, 0.0f);
    ig_set_comment("# noueds u");
    wrti1(static_cast<int32_t>(knots));
    for (float v : knot) wrtr1(v);
    ig_set_comment("# noeuds v");
    wrti1(0);
    return true;
}

}  // namespace mvx
