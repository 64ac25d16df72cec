#include "workzone/litran.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fortran.hpp"
#include "support/expand.hpp"
#include "support/fixedtext.hpp"
#include "support/forfile.hpp"
#include "support/status.hpp"
#include "workzone/reperef.hpp"
#include "workzone/wzfile.hpp"

namespace mvx {

namespace {

struct TransformPair {
    bool active = false;
    float first[9] = {};   // 3x3 by columns: (i, j) at (i-1) + 3(j-1)
    float second[9] = {};
};
TransformPair g_pair;

constexpr int kTransfrmUnit = 33;
// The frame keeps the vertical direction when a vertical segment stays
// vertical within this.
constexpr float kTiltTolerance = 0.001f;
constexpr float kBoxStart = 999999.0f;

void apply3(const float* m, float x, float y, float z, float& xo, float& yo, float& zo) {
    const float rx = x * m[0] + y * m[1] + z * m[2];
    const float ry = x * m[3] + y * m[4] + z * m[5];
    const float rz = x * m[6] + y * m[7] + z * m[8];
    xo = rx;
    yo = ry;
    zo = rz;
}

// The point through a point service of the frame table; its status is
// not needed, as a point it cannot take stays as it was.
void through_frame(void (*service)(const int32_t&, const float*, float*, int32_t&), float x, float y, float z,
                   float& xo, float& yo, float& zo, int32_t k) {
    const float p[3] = {x, y, z};
    float q[3];
    int32_t iret = 0;
    service(k, p, q, iret);
    xo = q[0];
    yo = q[1];
    zo = q[2];
}

// The point through matrix m of the pair, or the point itself while the
// pair is inactive.
void apply_pair(const float* m, float x, float y, float z, float& xo, float& yo, float& zo) {
    if (g_pair.active) {
        apply3(m, x, y, z, xo, yo, zo);
    } else {
        xo = x;
        yo = y;
        zo = z;
    }
}

// Three lines of three reals: the rows of a 3x3 matrix.
bool read_rows(float* m) {
    for (int i = 0; i < 3; ++i) {
        float a, b, c;
        if (fio::read_list(kTransfrmUnit, a, b, c) != fio::kOk) return false;
        m[i] = a;
        m[i + 3] = b;
        m[i + 6] = c;
    }
    return true;
}

// Reads the pair from the file into g_pair (already inactive).
void read_transfrm() {
    fchar<kWholeNameRoom> name;
    int32_t st = 0;
    forfile_resolve_f(ctext("$MVXZONE/transfrm.dat"), name, st);
    if (st != kOk && st != kUndefined) return;
    fio::OpenSpec spec;
    spec.file = name.str();
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    if (fio::open(kTransfrmUnit, spec) != fio::kOk) return;
    struct CloseUnit {
        ~CloseUnit() { fio::close(kTransfrmUnit); }
    } close_unit;
    int32_t flag = 0;
    TransformPair pair;
    if (fio::read_list(kTransfrmUnit, flag) == fio::kOk && flag == 1 && read_rows(pair.first) &&
        read_rows(pair.second)) {
        pair.active = true;
        g_pair = pair;
    }
}

}  // namespace

void to_frame_slot(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo,
                   const int32_t& k) {
    through_frame(reperef_point_inverse_f, x, y, z, xo, yo, zo, k);
}

void from_frame_slot(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo,
                     const int32_t& k) {
    through_frame(reperef_point_f, x, y, z, xo, yo, zo, k);
}

void transform_box(const float* box, float* out, const int32_t& k) {
    float b[6];
    std::copy_n(box, 6, b);
    float x0, y0, z0, x1, y1, z1;
    from_frame_slot(0.0f, 0.0f, 0.0f, x0, y0, z0, k);
    from_frame_slot(0.0f, 0.0f, 10.0f, x1, y1, z1, k);
    const bool tilted = std::fabs(x0 - x1) > kTiltTolerance || std::fabs(y0 - y1) > kTiltTolerance;
    for (int i = 0; i < 6; i += 2) {
        out[i] = kBoxStart;
        out[i + 1] = -kBoxStart;
    }
    struct Corner {
        int x, y, z;  // indexes into the box
    };
    static constexpr Corner kCorners[] = {{0, 2, 4}, {1, 2, 4}, {1, 3, 4}, {0, 3, 4},
                                          {0, 2, 5}, {1, 2, 5}, {1, 3, 5}, {0, 3, 5}};
    const int corners = tilted ? 8 : 5;
    for (int c = 0; c < corners; ++c) {
        float x, y, z;
        from_frame_slot(b[kCorners[c].x], b[kCorners[c].y], b[kCorners[c].z], x, y, z, k);
        grow_box(x, y, z, out);
    }
}

void grow_box(const float& x, const float& y, const float& z, float* box) {
    const float p[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        box[2 * i] = std::min(box[2 * i], p[i]);
        box[2 * i + 1] = std::max(box[2 * i + 1], p[i]);
    }
}

void load_transfrm() {
    g_pair.active = false;
    // Out of memory, the pair stays inactive.
    wzfile::guarded(0, [] {
        read_transfrm();
        return 0;
    });
}

void apply_transfrm1(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo) {
    apply_pair(g_pair.first, x, y, z, xo, yo, zo);
}

void apply_transfrm2(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo) {
    apply_pair(g_pair.second, x, y, z, xo, yo, zo);
}

void reset_transfrm() { g_pair.active = false; }

}  // namespace mvx
