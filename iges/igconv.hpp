// The conversions of IGES entities into the surface data file: curves and
// points, surfaces, and the trimmed and bounded surfaces with their
// trimming curves. Each reads its entity through chkent and the parameter
// reader, writes through the writers of igsurf.hpp and returns whether it
// succeeded; a failure is reported and rolled back by the pass that
// started the top-level entity.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "iges/igentity.hpp"
#include "iges/igvector.hpp"
#include "support/fixedtext.hpp"

namespace mvx {

// The state the conversions share (besides the nesting level, the
// parameter-space mode and the comment counters of igentity.hpp).
struct IgConvState {
    bool composite = false;          // components of a composite curve being converted
    int32_t surface_type = 0;        // type of the base surface started last
    std::array<float, 2> curve_range{0.0f, 1.0f};                // last simple curve
    std::array<float, 4> surface_range{0.0f, 1.0f, 0.0f, 1.0f};  // last base surface
    int32_t trimmed_surface = 0;     // the 144 or 143 being converted
    int32_t alias_rule = -1;         // -1 not yet decided in this process
};

IgConvState& igconv();
void reset_igconv();
// What every conversion starts from (pass two): no surface type, no
// composite, no trimmed surface. The ALIAS decision stays for the process.
void ig_reset_conversion_state();

// The conversions the passes hand entities to, and their one entry: true
// when the entity was converted.
enum class IgConversion { cnvsrf, cnvcrv, cnvpnt, e144, e143, e108 };
bool ig_convert_entity(IgConversion conversion, int32_t de);

// ------------------------------------------------------------ curves
bool cnvcrv(const int32_t& n, const bool& composite_comment);
bool cnvsmp(const int32_t& n, const int32_t& type);
bool cnvpnt(const int32_t& n, const int32_t& type);
// The component pointers of the 102 at N (at most MAX); false when the
// list is damaged (reported).
bool trvcbs(const int32_t& n, const int32_t& max, std::vector<int32_t>& components);
bool e100(const int32_t& n);
bool e102(const int32_t& n, const bool& composite_comment, const int32_t& offset);
bool e106(const int32_t& n);
bool e110(const int32_t& n);
bool e112(const int32_t& n);
bool e116(const int32_t& n);
bool e116_as_curve(const int32_t& n);
bool e126(const int32_t& n);
void ig_read_line_double(const int32_t& n, std::array<double, 3>& p1, std::array<double, 3>& p2);
void ig_line_end_points(const int32_t& n, IgVec3& p1, IgVec3& p2);
void ig_read_point(const int32_t& n, IgVec3& p);
void ig_set_entity_comment(const int32_t& type, const int32_t& n, ctext label);
void ig_set_trim_comment(ctext text);

// ---------------------------------------------------------- surfaces
bool cnvsrf(const int32_t& n, const int32_t& type);
bool cnvbas(const int32_t& n, const int32_t& type);
bool ig_generatrix_allowed(const int32_t& type);
bool e108(const int32_t& n, const bool& curve_optional);
bool e118(const int32_t& n);
bool e120(const int32_t& n);
bool e122(const int32_t& n);

// The long surfaces are read whole first (false when the data does not
// hold them: reported), then written from what was read.

// A parametric spline surface (114): the points and vectors already
// placed in the model.
struct IgSplineSurface {
    int32_t ctype = 0;                   // CTYPE: 1 linear, 2 quadratic, 3 cubic
    int32_t u_segments = 0;              // M
    int32_t v_segments = 0;              // N
    std::vector<float> tu, tv;           // the M + 1 and N + 1 break points
    std::vector<IgVec3> coefficients;    // 16 a patch; patch (i, j) at ((i - 1) N + j - 1) 16
};
bool ig_read_e114(const int32_t& n, IgSplineSurface& s);
bool ig_write_e114(const int32_t& n, const IgSplineSurface& s);
bool e114(const int32_t& n);

// A rational B-spline surface (128): the poles already placed in the
// model, the weights as read (all 1 with e128p1).
struct IgNurbsSurface {
    int32_t k1 = 0, k2 = 0, m1 = 0, m2 = 0;  // upper indices and degrees
    std::vector<float> uk, vk, w;            // knots u, knots v, weights
    std::vector<IgVec3> poles;
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;    // the parameter range
};
bool ig_read_e128(const int32_t& n, IgNurbsSurface& s);
bool ig_write_e128(const int32_t& n, const IgNurbsSurface& s);
bool e128(const int32_t& n);
bool e140(const int32_t& n);

// -------------------------------------- trimmed and bounded surfaces
// Each entity is read whole from its parameter data first (ig_read_eNNN,
// false when the data ends early: reported), then converted from what was
// read (ig_write_eNNN), which converts the entities it points to.

// A trimmed surface (144): the pointers of its parameter data.
struct IgTrimmedSurface {
    int32_t surface = 0;         // PTS, the base surface
    int32_t outer_kind = 0;      // N1: 0 the surface's own edges, 1 the curve at PTO
    int32_t inner_count = 0;     // N2, as the file gives it
    int32_t outer = 0;           // PTO
    std::vector<int32_t> inner;  // PTI, up to the first zero pointer (each zero reported)
};
bool ig_read_e144(const int32_t& n, IgTrimmedSurface& s);
bool ig_write_e144(const int32_t& n, const IgTrimmedSurface& s);
bool e144(const int32_t& n);

// A bounded surface (143) and its boundaries (141).
struct IgBoundedSurface {
    int32_t type = 0;                 // 1: the boundaries hold parameter-space curves
    int32_t surface = 0;              // SPTR
    std::vector<int32_t> boundaries;  // the 141 entries
};
bool ig_read_e143(const int32_t& n, IgBoundedSurface& s);
bool ig_write_e143(const int32_t& n, const IgBoundedSurface& s);
bool e143(const int32_t& n);

struct IgBoundary {
    int32_t type = 0;                       // 1: the parameter-space curves are converted
    int32_t preference = 0;                 // PREF
    int32_t surface = 0;                    // SPTR
    std::vector<int32_t> model_curves;      // the model-space curve of each piece
    std::vector<int32_t> parameter_curves;  // every curve's parameter-space curves, in order
};
bool ig_read_e141(const int32_t& n, IgBoundary& b);
// At the boundary's own nesting level.
bool ig_write_e141(const IgBoundary& b);
bool e141(const int32_t& n);

// One curve on a surface (142).
struct IgCurveOnSurface {
    int32_t creation = 0;         // CRTN
    int32_t surface = 0;          // SPTR
    int32_t parameter_curve = 0;  // BPTR
    int32_t model_curve = 0;      // CPTR
};
void ig_read_e142(const int32_t& n, IgCurveOnSurface& c);
// At the curve's own nesting level (e142 steps in before reading).
bool ig_write_e142(const int32_t& n, const IgCurveOnSurface& c);
// The trimmed surfaces always ask for the parameter-space curve.
bool e142(const int32_t& n, const bool& parameter_space);
void ig_write_boundary_edges(const float& u0, const float& u1, const float& v0, const float& v1);

// ------------------------------------------ shared by the conversions

// An entity read for conversion (chkent) and its placement in the model:
// id 0 when no transformation applies.
struct IgPlaced {
    int64_t id = 0;
    IgMat3 r{};
    IgVec3 t{};
};
IgPlaced ig_placed(const int32_t& n, const int32_t& type);

// One nesting level deeper for the life of the guard.
struct IgDeeper {
    IgDeeper() { ++igpass().nesting_level; }
    ~IgDeeper() { --igpass().nesting_level; }
    IgDeeper(const IgDeeper&) = delete;
    IgDeeper& operator=(const IgDeeper&) = delete;
};

// N left-justified in 10 characters, its blanks kept.
std::string ig_number10(int32_t n);
// A count of the parameter data checked against a table: the index is
// computed in 64 bits and given to tabcheck within 32.
void ig_check_table(ctext routine, ctext table, int32_t max, int64_t index);
// Reads the next real of a list whose count asked for it: false (and
// nothing read) when the list has ended.
bool ig_counted_real(double& v);
bool ig_counted_integer(int32_t& v);
// N reals of a counted list into OUT; false when the list ended first.
bool ig_counted_reals(std::vector<float>& out, int64_t n);
// N points (x, y, z) placed by (R, T) with TRANSFORM; SKIP reals are
// skipped after each point, twice that after the last.
bool ig_counted_points(std::vector<IgVec3>& out, int64_t n, bool transform, const IgMat3& r, const IgVec3& t,
                       int32_t skip);
// COUNT coefficient vectors, given axis by axis (every x, then every y,
// then every z); with TRANSFORM the first becomes R p + T, the others R v.
bool ig_counted_coefficients(IgVec3* v, size_t count, bool transform, const IgMat3& r, const IgVec3& t);
// Reports a conversion that cannot go on for want of parameters.
bool ig_fail(ctext reason, int32_t type, int32_t n);

}  // namespace mvx
