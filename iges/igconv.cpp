// What every conversion shares: their state, the counted lists of the
// parameter data, the comments of the records they write, and the entry
// the passes hand an entity to.
#include "iges/igconv.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "iges/igfile.hpp"
#include "iges/igparam.hpp"
#include "iges/igsurf.hpp"
#include "support/charfuns.hpp"
#include "support/errfuns.hpp"

namespace mvx {

IgConvState& igconv() {
    static IgConvState state;
    return state;
}

// Also sets alias_rule back to undecided, which ig_reset_conversion_state leaves alone.
void reset_igconv() { igconv() = IgConvState{}; }

void ig_reset_conversion_state() {
    IgConvState& cv = igconv();
    cv.composite = false;
    cv.surface_type = 0;
    cv.trimmed_surface = 0;
    cv.curve_range = {0.0f, 1.0f};
    cv.surface_range = {0.0f, 1.0f, 0.0f, 1.0f};
    igpass().parameter_space = false;
}

std::string ig_number10(int32_t n) { return std::string(itoch(n).view()); }

// Clamping keeps an oversized count oversized: 3000000000 is passed on as 2147483647, where a
// plain cast would make it negative and let it pass below the maximum.
void ig_check_table(ctext routine, ctext table, int32_t max, int64_t index) {
    const int64_t top = std::numeric_limits<int32_t>::max();
    tabcheck(routine, table, max, static_cast<int32_t>(std::clamp<int64_t>(index, -top, top)));
}

IgPlaced ig_placed(const int32_t& n, const int32_t& type) {
    IgPlaced e;
    chkent(n, type, e.id, e.r, e.t);
    return e;
}

// The end of the list is known only after the read, so v is overwritten even when the result is
// false; callers must not use it then.
bool ig_counted_real(double& v) {
    v = prchr();
    return igfile().state != 2;
}

bool ig_counted_integer(int32_t& v) {
    v = prchi();
    return igfile().state != 2;
}

// A negative n is taken as an empty list and succeeds. Elements the list did not reach stay 0.
bool ig_counted_reals(std::vector<float>& out, int64_t n) {
    out.assign(static_cast<size_t>(std::max<int64_t>(n, 0)), 0.0f);
    return ig_read_reals(out.data(), out.size()) == out.size();
}

bool ig_counted_points(std::vector<IgVec3>& out, int64_t n, bool transform, const IgMat3& r, const IgVec3& t,
                       int32_t skip) {
    out.assign(static_cast<size_t>(std::max<int64_t>(n, 0)), IgVec3{});
    if (skip <= 0) {
        // One run of reals; the points read whole are then placed, as
        // they would have been one by one.
        const size_t read = ig_read_real_triples(out.data(), out.size());
        // Only complete points are placed. If three points are wanted and the list ends after 7
        // reals, the first two are transformed, the third is left as it is, and the result is
        // false because 7 is not 9.
        if (transform)
            for (size_t i = 0; i < read / 3; ++i) ig_transform_point(out[i], r, t);
        return read == 3 * out.size();
    }
    // With values to skip between the points they cannot be read in one run, so each is read,
    // placed and followed by its skip. On failure the points before it are already placed.
    for (size_t i = 0; i < out.size(); ++i) {
        if (ig_read_reals(out[i].data(), out[i].size()) != out[i].size()) return false;
        if (transform) ig_transform_point(out[i], r, t);
        if (skip > 0) ig_skip_reals(i + 1 == out.size() ? 2 * skip : skip);
    }
    return true;
}

// Nothing can be transformed until all three axes are in, as a rotation mixes x, y and z. With
// transform set, count must be at least 1, because v[0] is used unconditionally.
bool ig_counted_coefficients(IgVec3* v, size_t count, bool transform, const IgMat3& r, const IgVec3& t) {
    for (size_t axis = 0; axis < 3; ++axis) {
        for (size_t k = 0; k < count; ++k) {
            double d = 0;
            if (!ig_counted_real(d)) return false;
            v[k][axis] = static_cast<float>(d);
        }
    }
    if (transform) {
        ig_transform_point(v[0], r, t);
        // The vectors after the first are coefficients of higher powers, which a translation must
        // not shift. The copy w keeps the input intact while the result is written over v[k].
        for (size_t k = 1; k < count; ++k) {
            const IgVec3 w = v[k];
            ig_rotate_vector(w, r, v[k]);
        }
    }
    return true;
}

// The result is false in every case, so that a conversion can report and leave in one return
// statement.
bool ig_fail(ctext reason, int32_t type, int32_t n) {
    ig_report_not_converted(reason, type, n);
    return false;
}

// For type 114 at entry 25 on surface 3 the text is "114 D25$3" followed by the label, once the
// padding of the numbers is squeezed out. The shared static string means that two threads must not
// be in here together.
void ig_set_entity_comment(const int32_t& type, const int32_t& n, ctext label) {
    // Made in one string that keeps its room from entity to entity.
    static std::string text;
    text.assign(itoch(type).view());
    text.append(" D");
    text.append(itoch(n).view());
    text.push_back('$');
    text.append(itoch(igpass().surface_counter).view());
    text.append(label.view());
    ig_squeeze_blanks(ftext(text));
    ig_set_comment(text);
}

void ig_set_trim_comment(ctext text) {
    std::string t(text.trimmed());
    IgPassState& ps = igpass();
    if (ps.parameter_space) {
        // The counter moves only in parameter-space mode; the second trimming curve of surface 3
        // gets the suffix " %3.2".
        ++ps.trimming_curve_counter;
        t += " %" + std::to_string(ps.surface_counter) + "." + std::to_string(ps.trimming_curve_counter);
    }
    ig_set_comment(t);
}

// The passes fix the optional arguments here: curves get the composite comment, and for a plane
// the curve is not optional. The final return covers a value outside the enumeration.
bool ig_convert_entity(IgConversion conversion, int32_t n) {
    switch (conversion) {
    case IgConversion::cnvsrf: return cnvsrf(n, ig_entity_type_of(n));
    case IgConversion::cnvcrv: return cnvcrv(n, true);
    case IgConversion::cnvpnt: return cnvpnt(n, ig_entity_type_of(n));
    case IgConversion::e108: return e108(n, false);
    case IgConversion::e144: return e144(n);
    case IgConversion::e143: return e143(n);
    }
    return false;
}

}  // namespace mvx
