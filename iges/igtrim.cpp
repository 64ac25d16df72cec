// Trimmed and bounded surfaces: the base surface, then its trimming
// curves in the surface's parameter space (and, when asked, their
// model-space curves in the 3-D trimming-curve file).
//
// A trimmed surface keeps the loops that could be written: a loop that is
// missing, or that fails before writing anything, is reported and left
// out. A loop that fails after writing part of itself would leave an open
// loop in the file: the whole surface then fails and is rolled back.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "iges/igconv.hpp"
#include "iges/igfile.hpp"
#include "iges/igglobal.hpp"
#include "iges/igparam.hpp"
#include "iges/igrun.hpp"
#include "iges/igsurf.hpp"

namespace mvx {

namespace {

// What a boundary came to.
enum class Loop { written, left_out, broken };

Loop loop_result(bool ok, int64_t records_before) {
    if (ok) return Loop::written;
    return ig_record_counter() > records_before ? Loop::broken : Loop::left_out;
}

// Whether N names a directory entry (a pointer that a fix made up may
// name none), and one of TYPE.
bool valid_entry(int64_t n) { return n >= 1 && n % 2 == 1 && n <= igfile().count[kSectD]; }

bool entry_is(int64_t n, int32_t type) {
    return valid_entry(n) && ig_entity_type_of(static_cast<int32_t>(n)) == type;
}

// The records written since the guard was made can be taken back, the
// entity's own mark kept.
class LocalMark {
public:
    LocalMark() : active_(igout().unit != 0), saved_(igout().counts) {
        if (active_)
            for (auto& [unit, c] : igout().counts) c.mark = c.records;
    }
    ~LocalMark() { restore_marks(); }
    LocalMark(const LocalMark&) = delete;
    LocalMark& operator=(const LocalMark&) = delete;
    void take_back() {
        if (active_) restop();
    }

private:
    void restore_marks() {
        for (auto& [unit, c] : igout().counts) {
            auto it = saved_.find(unit);
            c.mark = it == saved_.end() ? 0 : it->second.mark;
        }
    }
    bool active_;
    std::map<int32_t, IgOutputState::Count> saved_;
};

// A composite whose components were numbered two below their entries
// (COMPUTERVISION): the composite at CPTR, its pointers plus 2.
bool computervision_fix(int32_t cptr) {
    ig_print_line(ctext("Invalid composite curve - attempting to fix"));
    bool ok = false;
    if (entry_is(cptr, 102)) {
        std::vector<int32_t> components;
        ok = trvcbs(cptr, 5000, components);
        for (int32_t c : components) ok = ok && valid_entry(int64_t{c} + 2);
        if (ok) ok = e102(cptr, false, 2);
    }
    if (ok) {
        ig_print_line(ctext(".. Fix OK :-)"));
    } else {
        ig_print_line(ctext(".. Fix Failed :-("));
    }
    return ok;
}

}  // namespace

void ig_write_boundary_edges(const float& u0, const float& u1, const float& v0, const float& v1) {
    const float corner[5][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    for (int k = 0; k < 4; ++k) {
        ig_set_trim_comment("edge " + std::to_string(k + 1));
        wrtsep(2, 1, 2, 0.0f);
        wrtr3(corner[k][0], corner[k][1], 0.0f);
        wrtr3(corner[k + 1][0], corner[k + 1][1], 0.0f);
    }
}

void ig_read_e142(const int32_t& n, IgCurveOnSurface& c) {
    ig_placed(n, 142);
    c.creation = prchi();
    c.surface = prchi();
    c.parameter_curve = prchi();
    c.model_curve = prchi();
}

bool ig_write_e142(const int32_t& n, const IgCurveOnSurface& c) {
    IgRunState& rs = igrun();
    if (rs.curves3d) {
        ig_print_line(ctext("3D curve:"));
        if (c.model_curve != 0) {
            // The curves of an entity being given up go nowhere.
            IgOutputState& o = igout();
            if (o.unit != 0 && rs.trim3d_unit != 0) {
                const int32_t unit = o.unit, saved = o.saved_unit;
                o.unit = rs.trim3d_unit;
                o.saved_unit = 0;
                {
                    // A curve that fails half-way leaves nothing in the file.
                    IgDeeper model;
                    LocalMark mark;
                    if (!cnvcrv(c.model_curve, false)) mark.take_back();
                }
                o.unit = unit;
                o.saved_unit = saved;
            }
        } else {
            ig_print_line(ctext("*** 3D curve not supplied"));
        }
        ig_print_line(ctext("u,v curve:"));
    }
    if (c.parameter_curve == 0) {
        ig_report_not_converted("*****  u,v parametric curve not supplied !! *****", 142, n);
        return false;
    }
    IgDeeper curve;
    IgPassState& ps = igpass();
    ps.parameter_space = ig_entity_type_of(c.surface) != 108;
    bool ok = false;
    {
        LocalMark mark;
        ok = cnvcrv(c.parameter_curve, false);
        if (!ok && igglobal().sending_code == kSendComputervision && ig_entity_type_of(c.parameter_curve) == 102) {
            mark.take_back();
            ok = computervision_fix(c.model_curve);
        }
    }
    ps.parameter_space = false;
    return ok;
}

bool e142(const int32_t& n, const bool& parameter_space) {
    (void)parameter_space;  // the trimmed surfaces always ask for the parameter-space curve
    IgDeeper deeper;
    ig_trace_entity(n);
    IgCurveOnSurface c;
    ig_read_e142(n, c);
    return ig_write_e142(n, c);
}

namespace {

// A trimmed surface that cannot go on: the rest of its records are
// suspended and no trimmed surface is being converted any more.
bool give_up_e144() {
    ig_suspend_output(0);
    igconv().trimmed_surface = 0;
    return false;
}

}  // namespace

bool ig_read_e144(const int32_t& n, IgTrimmedSurface& s) {
    ig_placed(n, 144);
    s.surface = prchi();
    s.outer_kind = prchi();
    s.inner_count = prchi();
    s.outer = prchi();
    ig_check_table("e144", "icrvs", 300, s.inner_count);
    s.inner.clear();
    int32_t cut = -1;  // the first zero pointer ends the inner boundaries
    for (int32_t i = 1; i <= s.inner_count; ++i) {
        int32_t p = 0;
        if (!ig_counted_integer(p)) {
            ig_report_not_converted("Parameter data missing.", 144, n);
            return false;
        }
        if (p == 0) {
            ig_report_not_converted("addr=0 for trimming curve #" + ig_number10(i), 144, n);
            if (cut < 0) cut = i - 1;
        }
        s.inner.push_back(p);
    }
    if (cut >= 0) s.inner.resize(static_cast<size_t>(cut));
    return true;
}

bool ig_write_e144(const int32_t& n, const IgTrimmedSurface& s) {
    IgConvState& cv = igconv();
    const IgRunState& rs = igrun();
    const int32_t pts = s.surface;
    int32_t n1 = s.outer_kind;
    int32_t pto = s.outer;
    const int32_t base_type = ig_entity_type_of(pts);
    if (!ig_type_selected(base_type)) {
        cv.trimmed_surface = 0;
        return true;
    }
    const int32_t times = rs.doubled ? 2 : 1;
    for (int32_t k = 0; k < times; ++k) {
        bool ok = false;
        {
            IgDeeper deeper;
            ok = cnvsrf(pts, base_type);
        }
        if (!ok) {
            ig_report_not_converted(" ", base_type, pts);
            return give_up_e144();
        }
    }
    bool ok = true;
    if (!rs.curves2d) {
        ig_print_line(ctext("Restrictions non-requises"));
    } else {
        // CALMA places the trimming curves of a plane by the plane's own
        // transformation.
        std::optional<IgDeeper> calma;
        if (igglobal().sending_code == kSendCalma && base_type == 108) calma.emplace();
        if (n1 == 0 && s.inner.empty() && pto != 0) n1 = 1;
        if (n1 == 1 && pto == 0) n1 = 0;
        auto boundary = [&ok](int32_t p) {
            const int64_t before = ig_record_counter();
            const Loop loop = loop_result(e142(p, true), before);
            if (loop == Loop::broken) ok = false;
        };
        bool fix_failed = false;
        if (n1 == 0) {
            const auto& sr = cv.surface_range;
            ig_write_boundary_edges(sr[0], sr[1], sr[2], sr[3]);
        } else if (pto != 0) {
            if (igglobal().sending_code == kSendMastercam && !entry_is(pto, 142)) {
                ig_report_entity_error(
                    "Warning - the trimming curve pointer points to an invalid type. Attempting to fix....", 144, n);
                pto = n - 2;
                if (entry_is(pto, 142)) {
                    ig_report_entity_error("Fix seemed to work.", 144, n);
                } else {
                    fix_failed = true;
                }
            }
            if (!fix_failed) boundary(pto);
        }
        if (fix_failed) {
            calma.reset();
            ig_report_not_converted("Fix failed.", 144, n);
            return give_up_e144();
        }
        for (int32_t p : s.inner) boundary(p);
    }
    ig_suspend_output(1);
    cv.trimmed_surface = 0;
    return ok;
}

bool e144(const int32_t& n) {
    igconv().trimmed_surface = n;
    IgTrimmedSurface s;
    if (!ig_read_e144(n, s)) return give_up_e144();
    return ig_write_e144(n, s);
}

bool ig_read_e141(const int32_t& n, IgBoundary& b) {
    ig_placed(n, 141);
    b.type = prchi();
    b.preference = prchi();
    b.surface = prchi();
    const int32_t count = prchi();
    ig_check_table("e141", "cptr", 1000, count);
    b.model_curves.clear();
    b.parameter_curves.clear();
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t c = 0, sense = 0, k = 0;
        if (!ig_counted_integer(c) || !ig_counted_integer(sense) || !ig_counted_integer(k)) {
            return ig_fail("Parameter data missing.", 141, n);
        }
        b.model_curves.push_back(c);
        total += std::max(k, 0);
        ig_check_table("e141", "bptr", 1000, total);
        for (int32_t j = 0; j < k; ++j) {
            int32_t p = 0;
            if (!ig_counted_integer(p)) return ig_fail("Parameter data missing.", 141, n);
            b.parameter_curves.push_back(p);
        }
    }
    return true;
}

bool ig_write_e141(const IgBoundary& b) {
    bool ok = true;
    {
        IgDeeper deeper;
        if (b.type == 1) igpass().parameter_space = true;
        for (int32_t p : b.type == 1 ? b.parameter_curves : b.model_curves) {
            if (!cnvcrv(p, false)) ok = false;
        }
    }
    igpass().parameter_space = false;
    return ok;
}

bool e141(const int32_t& n) {
    IgBoundary b;
    if (!ig_read_e141(n, b)) return false;
    return ig_write_e141(b);
}

bool ig_read_e143(const int32_t& n, IgBoundedSurface& s) {
    ig_placed(n, 143);
    s.type = prchi();
    s.surface = prchi();
    const int32_t count = prchi();
    ig_check_table("e143", "bptr", 300, count);
    s.boundaries.clear();
    for (int32_t i = 0; i < count; ++i) {
        int32_t p = 0;
        if (!ig_counted_integer(p)) return ig_fail("Parameter data missing.", 143, n);
        s.boundaries.push_back(p);
    }
    return true;
}

bool ig_write_e143(const int32_t& n, const IgBoundedSurface& s) {
    IgConvState& cv = igconv();
    const int32_t base_type = ig_entity_type_of(s.surface);
    bool ok = false;
    if (s.type == 1 || base_type == 108) {
        IgDeeper deeper;
        ok = cnvsrf(s.surface, base_type);
        if (ok) {
            IgDeeper curves;
            for (int32_t b : s.boundaries) {
                ig_trace_entity(b);
                const int64_t before = ig_record_counter();
                if (loop_result(e141(b), before) == Loop::broken) ok = false;
            }
        }
    } else {
        ig_report_not_converted("u,v curves not supplied for surface type " + ig_number10(base_type), 143, n);
    }
    cv.trimmed_surface = 0;
    return ok;
}

bool e143(const int32_t& n) {
    igconv().trimmed_surface = n;
    IgBoundedSurface s;
    if (!ig_read_e143(n, s)) {
        igconv().trimmed_surface = 0;
        return false;
    }
    return ig_write_e143(n, s);
}

}  // namespace mvx
