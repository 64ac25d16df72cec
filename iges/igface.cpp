// Surface conversions: plane, parametric spline surface, ruled surface,
// surface of revolution, tabulated cylinder, rational B-spline surface and
// offset surface.
#include <algorithm>
#include <cmath>

#include "iges/igconv.hpp"
#include "iges/igdialog.hpp"
#include "iges/igfile.hpp"
#include "iges/igglobal.hpp"
#include "iges/igparam.hpp"
#include "iges/igrun.hpp"
#include "iges/igsurf.hpp"
#include "platform/fortran.hpp"
#include "support/errfuns.hpp"

namespace mvx {

namespace {

// An id of 0 means that the entity has no transformation, so callers leave r and t unapplied.
bool transformed(int64_t id) { return id != 0; }

// Writes a kind 22 header with its comment.
void curve_group(ctext comment) {
    ig_set_comment(comment);
    wrtsep(1, 1, 22, 0.0f);
}

}  // namespace

// e120 asks this for each piece of a generatrix; type 104, the conic arc, is the one type refused.
bool ig_generatrix_allowed(const int32_t& type) { return type != 104; }

// Sets the parameter range to the unit square, which stands for the converters that set none of
// their own. A 140 then goes to e140, which comes back to cnvbas for its base surface; other types
// go straight to cnvbas.
bool cnvsrf(const int32_t& n, const int32_t& type) {
    igconv().surface_range = {0.0f, 1.0f, 0.0f, 1.0f};
    if (type == 140) {
        ig_trace_entity(n);
        mrksrf(n);
        return e140(n);
    }
    return cnvbas(n, type);
}

bool cnvbas(const int32_t& n, const int32_t& type) {
    mrksrf(n);
    igconv().surface_type = type;
    // Counted before the conversion, so the count already includes this surface while it is
    // converted, and taken back below on failure.
    ++igpass().surface_counter;
    ig_trace_entity(n);
    bool ok = false;
    switch (type) {
    case 114: ok = e114(n); break;
    case 128: ok = e128(n); break;
    case 118: ok = e118(n); break;
    case 120: ok = e120(n); break;
    case 122: ok = e122(n); break;
    case 108: ok = e108(n, true); break;
    // An offset surface whose base is again a 140 also ends here, because cnvbas has no case for
    // that type.
    default: ok = false; break;
    }
    if (!ok) --igpass().surface_counter;
    return ok;
}

// Returns false, with nothing written or reported, when the plane has no bounding curve and the
// caller requires one.
bool e108(const int32_t& n, const bool& curve_optional) {
    auto [id, r, t] = ig_placed(n, 108);
    igconv().surface_type = 108;
    IgVec3 normal;
    for (float& v : normal) v = prchr_single();
    // D is not used, but it must be read to bring the reader to the curve pointer behind it.
    prchr();  // D
    const int32_t curve = prchi();
    bool ok = true;
    if (curve == 0 && !curve_optional) {
        ok = false;
    } else {
        ig_set_entity_comment(108, n, " ");
        wrtsep(2, 2, 10, 0.0f);
        if (transformed(id)) {
            // A normal is a direction, so it is rotated and not translated. The copy keeps the
            // input apart from the vector being filled.
            const IgVec3 v = normal;
            ig_rotate_vector(v, r, normal);
        }
        ig_set_comment("plane vector");
        wrtr3(normal[0], normal[1], normal[2]);
        if (curve != 0) {
            // The sign of the pointer is dropped: -57 and 57 both convert entity 57.
            const int32_t p = curve < 0 ? -curve : curve;
            // CALMA gives the bounding curve in the plane's own placement.
            if (igglobal().sending_code == kSendCalma) {
                ok = cnvcrv(p, false);
            } else {
                IgDeeper deeper;
                ok = cnvcrv(p, false);
            }
        }
    }
    // Cleared on success and failure alike, so that 108 does not stay set after the plane.
    igconv().surface_type = 0;
    return ok;
}

namespace {

// Coefficient vector k of patch (i, j), both from 1.
size_t patch_at(const IgSplineSurface& s, int32_t i, int32_t j) {
    // Patches are stored with j running fastest, 16 vectors each: with v_segments = 3, patch (2,
    // 1) starts at (1 * 3 + 0) * 16 = 48.
    return (static_cast<size_t>(i - 1) * static_cast<size_t>(s.v_segments) + static_cast<size_t>(j - 1)) * 16;
}

}  // namespace

bool ig_read_e114(const int32_t& n, IgSplineSurface& s) {
    auto [id, r, t] = ig_placed(n, 114);
    s.ctype = prchi();
    prchi();  // PTYPE
    s.u_segments = prchi();
    s.v_segments = prchi();
    const int32_t m = s.u_segments, nv = s.v_segments;
    // Zero passes: that direction then has a single break point and there are no patches.
    if (m < 0 || nv < 0) return ig_fail("Invalid count.", 114, n);
    // Multiplied in 64 bits, since the product of two large 32-bit counts would overflow.
    const int64_t patches = int64_t{m} * nv;
    if (igrun().trace) {
        ig_print_line("patches=" + std::to_string(nv) + " *" + std::to_string(m) + " =" + std::to_string(patches));
    }
    ig_check_table("e114", "limits", 1501, int64_t{nv} + 1);
    ig_check_table("e114", "limits", 1501, int64_t{m} + 1);
    ig_check_table("e114", "coeffs", 16000, patches);
    if (!ig_counted_reals(s.tu, int64_t{m} + 1) || !ig_counted_reals(s.tv, int64_t{nv} + 1)) {
        return ig_fail("Parameter data missing.", 114, n);
    }
    s.coefficients.assign(static_cast<size_t>(patches) * 16, IgVec3{});
    for (int32_t i = 1; i <= m; ++i) {
        for (int32_t j = 1; j <= nv; ++j) {
            // The placement goes in with the read, so the writer can put the stored vectors out as
            // they are.
            if (!ig_counted_coefficients(&s.coefficients[patch_at(s, i, j)], 16, transformed(id), r, t)) {
                return ig_fail("Parameter data missing.", 114, n);
            }
        }
        // Each row in v is followed by one more patch's worth of values, 16 coefficients times 3
        // coordinates. Without this skip the next row would start 48 values too early.
        ig_skip_reals(48);
    }
    return true;
}

// Patches go out with i running fastest, the reverse of the stored order, so each is looked up
// through patch_at. tu and tv must not be empty, as their first and last values give the range.
bool ig_write_e114(const int32_t& n, const IgSplineSurface& s) {
    const int32_t m = s.u_segments, nv = s.v_segments;
    // Coefficients per direction: ctype 1 gives 2, ctype 2 gives 3 and any other value 4, so a
    // ctype of 2 writes 3 * 3 = 9 vectors per patch.
    const int32_t c = s.ctype == 1 ? 2 : s.ctype == 2 ? 3 : 4;
    igconv().surface_range = {s.tu.front(), s.tu.back(), s.tv.front(), s.tv.back()};
    ig_set_entity_comment(114, n, " ");
    wrtsep(m, nv, 20, 0.0f);
    wrti1(m + 1);
    for (float v : s.tu) wrtr1(v);
    wrti1(nv + 1);
    for (float v : s.tv) wrtr1(v);
    for (int32_t j = 1; j <= nv; ++j) {
        for (int32_t i = 1; i <= m; ++i) {
            const IgVec3* patch = &s.coefficients[patch_at(s, i, j)];
            ig_set_comment("e114 " + ig_number10(n) + "[" + ig_number10(i) + ig_number10(j) + "]");
            wrtsep(c, c, 4, 0.0f);
            for (int32_t q = 0; q < c; ++q) {
                for (int32_t rr = 0; rr < c; ++rr) {
                    // The stride stays 4 whatever c is, because patches are stored as full 4 by 4
                    // blocks: with c = 2 the entries 0, 1, 4 and 5 are written.
                    const IgVec3& v = patch[static_cast<size_t>(4 * q + rr)];
                    wrtr3(v[0], v[1], v[2]);
                }
            }
        }
    }
    return true;
}

bool e114(const int32_t& n) {
    IgSplineSurface s;
    // Reading is complete before writing starts, so a surface with missing data leaves no
    // half-written patches.
    return ig_read_e114(n, s) && ig_write_e114(n, s);
}

bool e118(const int32_t& n) {
    IgDirEntry de{};
    ig_read_de(n, de);
    int32_t form = de[14];
    // CALMA's form 0 is written as form 2, arc length.
    if (igglobal().sending_code == kSendCalma && form == 0) form = 2;
    // Called to bring the reader to the parameters; the placement it returns is not used here.
    ig_placed(n, 118);
    const int32_t c1 = prchi();
    const int32_t c2 = prchi();
    if (c1 <= 0 || c2 <= 0) return ig_fail("Rail curve invalid (address negative)", 118, n);
    const int32_t direction = prchi();
    prchi();  // developable
    ig_set_entity_comment(118, n, " ");
    wrtsep(2, 2, 17, 0.0f);
    ig_set_comment("Form 0=arc, 1=u, 2=arc lng");
    wrti1(form);
    ig_set_comment("Direction 0=u0->u0, 1=u0->u1");
    wrti1(direction);
    ig_set_comment("crv1 : umin umax");
    wrtr2(0.0f, 1.0f);
    ig_set_comment("crv2 : umin umax");
    wrtr2(0.0f, 1.0f);
    ig_set_comment("vmin vmax");
    wrtr2(0.0f, 1.0f);
    IgDeeper deeper;
    curve_group("First curve start");
    // The two results are kept apart and joined at the end, so the second rail and its markers are
    // written even when the first rail fails.
    const bool ok1 = cnvcrv(c1, true);
    curve_group("First curve end");
    curve_group("Second curve start");
    const bool ok2 = cnvcrv(c2, true);
    curve_group("Second curve end");
    return ok1 && ok2;
}

// Writes a complete surface of revolution, header and curve, for each piece of the generatrix. A
// composite generatrix therefore gives several surfaces sharing one axis and one pair of angles.
bool e120(const int32_t& n) {
    IgConvState& cv = igconv();
    IgPassState& ps = igpass();
    auto [id, r, t] = ig_placed(n, 120);
    const int32_t axis = prchi();
    const int32_t generatrix = prchi();
    if (generatrix <= 0) return ig_fail("Generating curve invalid (address negative)", 120, n);
    const float sa = prchr_single();
    const float ta = prchr_single();
    // A negative alias_rule means not yet decided. The environment is asked once and the answer
    // kept in the shared state; it is 1 only if the variable is defined and the sender is Alias.
    if (cv.alias_rule < 0) {
        fchar<40> value;
        int32_t status = 0;
        fgetenv("MVX_ALIAS_120", value, status);
        const bool defined = status == 0 || status == -32;
        cv.alias_rule = defined && igglobal().sending_code == kSendAlias ? 1 : 0;
    }
    // Kept because the level is raised in up to two places below; each way out from here on has to
    // put it back.
    const int32_t level = ps.nesting_level;
    const bool alias = cv.alias_rule == 1;
    // Normally the axis line is read one level deeper. Under the alias rule it is read at the
    // present level, and the level is raised afterwards, only for a surface without a
    // transformation.
    if (!alias) ++ps.nesting_level;
    ig_trace_entity(axis);
    std::array<double, 3> p1{}, p2{};
    ig_read_line_double(axis, p1, p2);
    if (alias && !transformed(id)) ++ps.nesting_level;
    // The end points are subtracted as doubles and narrowed afterwards, so that a short axis far
    // from the origin keeps its direction.
    IgVec3 a{static_cast<float>(p2[0] - p1[0]), static_cast<float>(p2[1] - p1[1]), static_cast<float>(p2[2] - p1[2])};
    ig_normalize_vector(a);
    const double xx = 2.0 * p1[0] + 1.0, xy = 2.0 * p1[1] + 1.0;
    const double xz = p1[0] * a[0] + p1[1] * a[1] + p1[2] * a[2] - xx * a[0] - xy * a[1];
    // A simple generatrix is a list of one; for a composite, trvcbs supplies the list, and the
    // loop below serves both cases.
    std::vector<int32_t> pieces{generatrix};
    if (ig_entity_type_of(generatrix) == 102) {
        ig_trace_entity(generatrix);
        // A composite would come out as several surfaces, so it is refused while a trimmed surface
        // is being converted.
        if (cv.trimmed_surface != 0) {
            ps.nesting_level = level;
            return ig_fail("Trimmed surface, generatrix curve is a composite curve", 120, n);
        }
        ++ps.nesting_level;
        if (!trvcbs(generatrix, 100, pieces)) {
            ps.nesting_level = level;
            return false;
        }
    }
    // A piece that cannot be converted fails the surface: the pieces after
    // it are still converted, with the output suspended.
    bool ok = true;
    const char* label = igglobal().sending_code == kSendProEngineer ? "Pro/E SRev" : " ";
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!ig_generatrix_allowed(ig_entity_type_of(pieces[i]))) {
            ig_report_not_converted("Generatrix curve not converted", 120, n);
            ig_suspend_output(0);
            ok = false;
            continue;
        }
        ig_set_entity_comment(120, n, ctext(std::string_view(label)));
        wrtsep(2, 2, 11, 0.0f);
        ig_set_comment("angle min max");
        wrtr2(sa, ta);
        ig_set_comment("axis origin");
        wrtr3(static_cast<float>(p1[0]), static_cast<float>(p1[1]), static_cast<float>(p1[2]));
        ig_set_comment("axis vector");
        wrtr3(a[0], a[1], a[2]);
        ig_set_comment("point on X axis");
        wrtr3(static_cast<float>(xx), static_cast<float>(xy), static_cast<float>(xz));
        ig_set_comment("Generatrix curve");
        if (!cnvcrv(pieces[i], true)) ok = false;
    }
    ps.nesting_level = level;
    // The first pair is curve_range as it stands after the loop, so with several pieces it does
    // not span them all; the second pair is the angles.
    cv.surface_range = {cv.curve_range[0], cv.curve_range[1], sa, ta};
    return ok;
}

bool e122(const int32_t& n) {
    auto [id, r, t] = ig_placed(n, 122);
    const int32_t directrix = prchi();
    if (directrix <= 0) return ig_fail("Generating curve invalid (address negative)", 122, n);
    IgVec3 l;
    for (float& v : l) v = prchr_single();
    const IgGlobalValues& f = igglobal();
    const bool cv = f.sending_code == kSendComputervision;
    // Here l is a direction with a length: (0, 0, 5) gives the unit vector (0, 0, 1) and v from 0
    // to 5. In the other case l is the end point of the line and v runs from 0 to 1.
    const bool vector_form = cv && f.ppver == 70;
    const float length = ig_vector_norm(l);
    // Must come before the division by length below, and before any output.
    if (vector_form && length == 0.0f) return ig_fail("CV Vector length = 0.", 122, n);
    ig_set_entity_comment(122, n, " ");
    wrtsep(cv ? (f.ppver == 60 ? 4 : 3) : 2, vector_form ? 3 : 2, 18, 0.0f);
    ig_set_comment("umin umax");
    wrtr2(0.0f, 1.0f);
    ig_set_comment("vmin vmax");
    wrtr2(0.0f, vector_form ? length : 1.0f);
    if (vector_form) {
        static const fio::Format kLength("(F10.4)");
        std::string text;
        fio::write_internal(text, kLength, length);
        ig_set_comment("CV unit vector " + text);
        wrtr3(l[0] / length, l[1] / length, l[2] / length);
    } else {
        // An end point is a position, so it takes the translation as well as the rotation.
        if (transformed(id)) ig_transform_point(l, r, t);
        ig_set_comment("end point of line");
        wrtr3(l[0], l[1], l[2]);
    }
    IgDeeper deeper;
    curve_group("Directrix curve start");
    const bool ok = cnvcrv(directrix, true);
    curve_group("Directrix curve end");
    return ok;
}

namespace {

// Reads the lists of a 128 after its header; SKIP_AFTER_POLES reals are
// skipped after each pole (and twice that after the last). False when a
// list ended early.
bool read_nurbs_lists(IgNurbsSurface& s, int64_t id, const IgMat3& r, const IgVec3& t, int32_t skip_after_poles) {
    // k1 and k2 are the highest pole indices, m1 and m2 the degrees. With k1 = 3 and m1 = 3 there
    // are 4 poles and 3 + 3 + 2 = 8 knots in u.
    const int64_t nu = int64_t{s.k1} + s.m1 + 2, nv = int64_t{s.k2} + s.m2 + 2;
    const int64_t np = (int64_t{s.k1} + 1) * (int64_t{s.k2} + 1);
    if (!ig_counted_reals(s.uk, nu) || !ig_counted_reals(s.vk, nv) || !ig_counted_reals(s.w, np)) return false;
    // The weights are replaced only after they have been read, so the reader still arrives at the
    // poles.
    if (igrun().e128p1 != 0) std::fill(s.w.begin(), s.w.end(), 1.0f);
    if (!ig_counted_points(s.poles, np, transformed(id), r, t, skip_after_poles)) return false;
    s.u0 = prchr_single();
    s.u1 = prchr_single();
    s.v0 = prchr_single();
    s.v1 = prchr_single();
    return true;
}

}  // namespace

bool ig_read_e128(const int32_t& n, IgNurbsSurface& s) {
    auto [id, r, t] = ig_placed(n, 128);
    s.k1 = prchi();
    s.k2 = prchi();
    s.m1 = prchi();
    s.m2 = prchi();
    // These five flags have no effect on the result; they are passed over to reach the knots.
    ig_skip_integers(5);
    if (s.k1 <= 0 || s.k2 <= 0) return ig_fail("Degenerate surface.", 128, n);
    if (s.m1 < 0 || s.m2 < 0) return ig_fail("Invalid count.", 128, n);
    // Widened before adding, so that extreme counts from the file cannot overflow.
    const int64_t nu = int64_t{s.k1} + s.m1 + 2, nv = int64_t{s.k2} + s.m2 + 2;
    const int64_t np = (int64_t{s.k1} + 1) * (int64_t{s.k2} + 1);
    if (igrun().trace) {
        ig_print_line("noueds=" + std::to_string(nu) + " " + std::to_string(nv) + ";  poles=" + std::to_string(np));
    }
    ig_check_table("e128", "noueds.1", 10000, nu);
    ig_check_table("e128", "noueds.1", 10000, nv);
    ig_check_table("e128", "poles.1", 100000, np);
    ig_check_table("e128", "poids", 100000, np);
    if (!read_nurbs_lists(s, id, r, t, 0)) return ig_fail("Parameter data missing.", 128, n);
    // I-DEAS writes a value after each pole (two after the last) in some
    // files: a value after V(1) tells them.
    auto more_follows = [] {
        // This uses up a parameter, so after a true answer the reader must be set back before the
        // lists are read again.
        prchr();
        return igfile().state == 0;
    };
    if (igglobal().sending_code == kSendIdeas && more_follows()) {
        ig_print_line("Re-reading I-DEAS NURBS surface... " + std::to_string(s.k1) + " " + std::to_string(s.k2));
        // Back to the start of the entity, then past the 4 counts and 5 flags, whose values in s
        // still hold. The second pass fills the lists anew.
        chkent(n, 128, id, r, t);
        ig_skip_integers(9);
        if (!read_nurbs_lists(s, id, r, t, 1)) return ig_fail("Parameter data missing.", 128, n);
        // A value left over after the second layout too means that neither fits the data.
        if (more_follows()) fatalerr1("e128", "I-DEAS IGES file corrupt.", 0);
    }
    return true;
}

bool ig_write_e128(const int32_t& n, const IgNurbsSurface& s) {
    const int64_t nu = int64_t{s.k1} + s.m1 + 2, nv = int64_t{s.k2} + s.m2 + 2;
    const bool calma = igglobal().sending_code == kSendCalma;
    // CALMA surfaces are shifted to start at 0: a range of 2 to 5 becomes 0 to 3. The knots below
    // take the same shift, without which they would no longer match the range.
    const float su = calma ? -s.u0 : 0.0f;
    const float sv = calma ? -s.v0 : 0.0f;
    const float u0 = s.u0 + su, u1 = s.u1 + su, v0 = s.v0 + sv, v1 = s.v1 + sv;
    igconv().surface_range = {u0, u1, v0, v1};
    ig_set_entity_comment(128, n, " ");
    wrtsep(s.k1 + 1, s.k2 + 1, 9, 0.0f);
    for (size_t i = 0; i < s.poles.size(); ++i) wrtr4(s.poles[i][0], s.poles[i][1], s.poles[i][2], s.w[i]);
    ig_set_comment("degre u v");
    wrti2(s.m1, s.m2);
    ig_set_comment("ration. u v");
    // Both directions are marked rational whatever the weights are, since each pole goes out with
    // its weight.
    wrti2(1, 1);
    ig_set_comment("udeb ufin");
    wrtr2(u0, u1);
    ig_set_comment("vdeb vfin");
    wrtr2(v0, v1);
    ig_set_comment("# noeuds u");
    wrti1(static_cast<int32_t>(nu));
    for (float v : s.uk) wrtr1(v + su);
    ig_set_comment("# noeuds v");
    wrti1(static_cast<int32_t>(nv));
    for (float v : s.vk) wrtr1(v + sv);
    return true;
}

bool e128(const int32_t& n) {
    IgNurbsSurface s;
    return ig_read_e128(n, s) && ig_write_e128(n, s);
}

// Writes the offset header, then the base surface right behind it. The header is already out when
// the base is converted, so a false result can follow some output.
bool e140(const int32_t& n) {
    ig_placed(n, 140);
    IgVec3 normal;
    for (float& v : normal) v = prchr_single();
    const float distance = prchr_single();
    const int32_t base = prchi();
    if (base <= 0) return ig_fail("Base surface invalid (address negative)", 140, n);
    IgDeeper deeper;
    // Chooses between two record kinds: 111 carries the offset vector after the distance, 110 the
    // distance alone.
    const bool fix = igrun().offset_fix != 0;
    ig_set_comment("Offset surface 140 D" + std::to_string(n));
    wrtsep(2, 2, fix ? 111 : 110, 0.0f);
    wrtr1(distance);
    if (fix) {
        ig_set_comment("Offset vector");
        wrtr3(normal[0], normal[1], normal[2]);
    }
    // Goes to cnvbas and not cnvsrf, so surface_type and surface_range end up describing the base
    // surface.
    return cnvbas(base, ig_entity_type_of(base));
}

}  // namespace mvx
