// Bounding boxes of the part from its surface database.
#include "workzone/partbox.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "workzone/basesurf.hpp"
#include "workzone/litran.hpp"
#include "workzone/reperef.hpp"

namespace mvx {

namespace {

constexpr float kRunningStart = 9999999.0f;
constexpr float kSurfacesStart = 999999.0f;
constexpr float kRangeStart = 99999.0f;
constexpr int32_t kBaseFrame = 1;
constexpr int32_t kGridKind = 1;
constexpr int32_t kEndKind = 99998;

struct PartboxState {
    float box[6] = {0, 0, 0, 0, 0, 0};
};

PartboxState g;

bool has_value(float x, float z) { return x < kNoValue && z < kNoValue; }

// The point of frame k into the computation frame, into the running box.
void grow_from(int32_t k, float x, float y, float z) {
    if (!has_value(x, z)) return;
    const float p[3] = {x, y, z};
    float q[3] = {x, y, z};
    int32_t st = 0;
    reperef_point_f(k, p, q, st);
    box_grow(q[0], q[1], q[2]);
}

// Field `q` of an entity record, truncated; 0 when it is not a 32-bit
// integer.
int32_t field_truncated(const float* rec, int q) {
    int32_t v = 0;
    base_truncate(rec[q - 1], v);
    return v;
}

int32_t field_nearest(const float* rec, int q) {
    int32_t v = 0;
    base_nearest(rec[q - 1], v);
    return v;
}

bool selected(const float* rec, int32_t p) { return !(p == 1 && field_nearest(rec, 6) == 3); }

// The last record number that record 1 names, or false when record 1
// cannot be read. The walks below also stop at the first record that
// cannot be read, so a damaged header never takes them past the file.
bool last_record(int32_t& last) {
    float header[kBaseRecordValues];
    int32_t st = 0;
    read_record(1, header, st);
    if (st != 0) return false;
    last = field_truncated(header, 1);
    return true;
}

// Calls f(n, record) for each entity record from 10 to `last` until one
// cannot be read.
template <class F>
void for_each_entity(int32_t last, F&& f) {
    float rec[kBaseRecordValues];
    for (int32_t n = kBaseFirstEntity; n <= last; ++n) {
        int32_t st = 0;
        read_record(n, rec, st);
        if (st != 0) return;
        f(n, rec);
    }
}

// The first record of entity n's list in side file `field`; 0 for none.
int32_t list_start(int32_t n, int32_t field) {
    float rec[kBaseRecordValues];
    int32_t st = 0;
    read_record(n, rec, st);
    if (st != 0) return 0;
    return field_truncated(rec, field);
}

}  // namespace

void box_reset() {
    for (int i = 0; i < 6; i += 2) {
        g.box[i] = kRunningStart;
        g.box[i + 1] = -kRunningStart;
    }
}

void box_grow(const float& x, const float& y, const float& z) { grow_box(x, y, z, g.box); }

void box_copy(float* box) { std::copy_n(g.box, 6, box); }

void reset_partbox() { g = PartboxState{}; }

void visu_points_box(const int32_t& n, const int32_t& k) {
    int32_t st = 0;
    open_basevisu(st);
    const int32_t first = list_start(n, kSideVisu);
    if (first <= 0) return;
    for (int32_t r = first;; ++r) {
        float x = 0, y = 0, z = 0;
        read_visu_point(r, x, y, z, st);
        if (st != 0 || x == kListEnd) return;
        grow_from(k, x, y, z);
    }
}

void face_grid_box(const int32_t& n, const int32_t& k) {
    int32_t st = 0;
    open_baseface(st);
    int32_t r = list_start(n, kSideFace);
    if (r <= 0) return;
    float x = 0, y = 0, z = 0;
    // Record r, then r moves on; false when it cannot be read.
    auto next = [&] {
        read_face_point(r, x, y, z, st);
        ++r;
        return st == 0;
    };
    auto point = [&] {
        if (!next()) return false;
        grow_from(k, x, y, z);
        return true;
    };
    while (next()) {
        int32_t kind = 0;
        if (!base_truncate(x, kind) || kind == kEndKind) return;
        if (kind == kGridKind) {
            if (!next()) return;
            int32_t nu = 0, nv = 0;
            if (!base_truncate(x, nu) || !base_truncate(y, nv)) return;
            const int64_t points = nu > 0 && nv > 0 ? static_cast<int64_t>(nu) * nv : 0;
            for (int64_t i = 0; i < points; ++i) {
                if (!point()) return;
            }
        } else {
            for (;;) {
                if (!next()) return;
                int32_t count = 0;
                if (!base_truncate(x, count)) return;
                if (count == 0) break;
                for (int32_t i = 0; i < count; ++i) {
                    if (!point()) return;
                }
            }
        }
    }
}

void part_box(const int32_t& p, float* box) {
    int32_t last = 0;
    if (last_record(last)) {
        int32_t st = 0;
        open_baseface(st);
        box_reset();
        for_each_entity(last, [&](int32_t n, const float* rec) {
            if (field_truncated(rec, 3) != 1 || !selected(rec, p)) return;
            visu_points_box(n, kBaseFrame);
            face_grid_box(n, kBaseFrame);
        });
    }
    box_copy(box);
    close_bases();
}

void surfaces_box(const int32_t& p, float* box) {
    for (int i = 0; i < 6; i += 2) {
        box[i] = kSurfacesStart;
        box[i + 1] = -kSurfacesStart;
    }
    int32_t last = 0;
    if (!last_record(last)) return;
    for_each_entity(last, [&](int32_t n, const float* rec) {
        if (field_nearest(rec, 3) != 1 || field_nearest(rec, kSideVisu) == 0 || !selected(rec, p)) return;
        float stored[6];
        int32_t st = 0;
        read_entity_box(n, stored, st);
        if (st != 0 || std::fabs(stored[0]) > kNoValue) return;
        float out[6];
        transform_box(stored, out, kBaseFrame);
        for (int i = 0; i < 6; i += 2) {
            box[i] = std::min({box[i], out[i], out[i + 1]});
            box[i + 1] = std::max({box[i + 1], out[i], out[i + 1]});
        }
    });
    int32_t st = 0;
    close_basepart();
    close_basedim(st);
}

void entity_box(const int32_t& n, float* box) {
    box_reset();
    visu_points_box(n, kBaseFrame);
    face_grid_box(n, kBaseFrame);
    box_copy(box);
}

void surfaces_zrange(float& zmin, float& zmax) {
    zmin = kRangeStart;
    zmax = -kRangeStart;
    int32_t last = 0;
    if (!last_record(last)) return;
    int32_t st = 0;
    open_baseface(st);
    for_each_entity(last, [&](int32_t, const float* rec) {
        if (field_nearest(rec, 3) != 1 || field_nearest(rec, 6) == 3 || field_nearest(rec, kSideVisu) == 0) return;
        zmin = std::min(zmin, rec[6]);
        zmax = std::max(zmax, rec[6]);
    });
}

}  // namespace mvx
