/*
 * Builds rotation matrices from three angles and writes a rotation with its inverse to a
 * transformation file. write_transform takes the angles from its arguments or, through convrt,
 * from an axis word, turns them into radians, fills both matrices and writes them row by row.
 * Vectors are rows multiplied from the left, so the factor multiplied in first acts first.
 */
#include "workzone/defmat.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/charfuns.hpp"
#include "support/mvxerr.hpp"
#include "workzone/wzfile.hpp"

namespace mvx {

namespace {

constexpr int kTransformUnit = 99;
constexpr float kDegree = 0.017453292f;
constexpr float kNegligible = 1e-6f;

// Indices count from 1 and columns are contiguous: (2, 3) is m[1 + 6] = m[7].
inline float& at(float* m, int i, int j) { return m[(i - 1) + 3 * (j - 1)]; }

// cos and sin of an angle, each exactly 0 when it is negligible (so a
// quarter turn gives true zeros).
void cos_sin(float angle, float& c, float& s) {
    c = std::cos(angle);
    s = std::sin(angle);
    if (std::fabs(c) < kNegligible) c = 0.0f;
    if (std::fabs(s) < kNegligible) s = 0.0f;
}

// The plane of a rotation about an axis: rows and columns (i, j) of its
// cosines and sines, R(i,i) = R(j,j) = c, R(i,j) = s, R(j,i) = -s.
struct Plane {
    int i, j;
};
constexpr Plane kAboutX = {2, 3};
// The pair is {3, 1}, not {1, 3}, to keep the cyclic order of the axes; swapping it would change
// the sign of both sines and turn the other way.
constexpr Plane kAboutY = {3, 1};
constexpr Plane kAboutZ = {1, 2};

// m := m x the rotation of `angle` in `plane`; nothing for an angle of 0.
void rotate(float* m, float angle, Plane plane) {
    if (angle == 0.0f) return;
    float c, s;
    cos_sin(angle, c, s);
    float r[9];
    matident3(r);
    at(r, plane.i, plane.i) = c;
    at(r, plane.i, plane.j) = s;
    at(r, plane.j, plane.i) = -s;
    at(r, plane.j, plane.j) = c;
    matmul3(m, r);
}

struct AxisWord {
    const char* start;
    float a, b, c;
};
// Each entry's rotation carries the named axis onto +Z: "Y+" has a = 90, so R(2,3) = 1 and the row
// vector (0, 1, 0) becomes (0, 0, 1). A single letter matches when a blank follows it.
constexpr AxisWord kAxisWords[] = {
    {"Z+", 0, 0, 0},    {"+Z", 0, 0, 0},  {"Z ", 0, 0, 0},   {"Z-", 180, 0, 0}, {"-Z", 180, 0, 0},
    {"Y+", 90, 0, 0},   {"+Y", 90, 0, 0}, {"Y ", 90, 0, 0},  {"Y-", -90, 0, 0}, {"-Y", -90, 0, 0},
    {"X+", 0, -90, 0},  {"+X", 0, -90, 0}, {"X ", 0, -90, 0}, {"X-", 0, 90, 0},  {"-X", 0, 90, 0},
};

bool write_rows(const float* m) {
    for (int i = 0; i < 3; ++i)
        if (fio::write_list(kTransformUnit, m[i], m[i + 3], m[i + 6]) != fio::kOk) return false;
    return true;
}

// Writes the file through unit 99 under a fresh name, then renames it
// over the target; false when a step fails (nothing is then left behind).
bool write_transform(ftext word, const float& a, const float& b, const float& c, ctext file) {
    // Working copies, because convrt and inverse_rotation_matrix both write to their angle
    // arguments. An unknown axis word leaves all three at 0, which yields the file with "0" alone.
    float x = a, y = b, z = c;
    if (word.len() > 0 && word[0] != ' ') convrt(word, x, y, z);
    const bool active = x != 0.0f || y != 0.0f || z != 0.0f;
    float first[9], second[9];
    if (active) {
        x *= kDegree;
        y *= kDegree;
        z *= kDegree;
        // This has to come before the inverse, which leaves x, y and z negated.
        rotation_matrix(x, y, z, first);
        inverse_rotation_matrix(x, y, z, second);
    }
    const std::string target = file.str();
    const std::string temp = plat::fresh_name_beside(target);
    bool ok = !temp.empty();
    if (ok) {
        fio::OpenSpec spec;
        spec.file = temp;
        spec.status = fio::Status::Replace;
        spec.action = fio::Action::Write;
        ok = fio::open(kTransformUnit, spec) == fio::kOk;
        if (!ok) plat::remove_file(temp);
    }
    if (ok) {
        if (active)
            ok = fio::write_list(kTransformUnit, int32_t{1}) == fio::kOk && write_rows(first) && write_rows(second);
        else
            ok = fio::write_list(kTransformUnit, int32_t{0}) == fio::kOk;
        // The close stands first in the expression so that unit 99 is released even after a failed
        // write, and the file is complete before it is renamed.
        ok = fio::close(kTransformUnit) == fio::kOk && ok;
        ok = ok && plat::rename_file(temp, target);
        if (!ok) plat::remove_file(temp);
    }
    return ok;
}

}  // namespace

void convrt(ftext word, float& a, float& b, float& c) {
    upcase(word);
    a = b = c = 0.0f;
    const std::string_view w = word.view();
    for (const AxisWord& x : kAxisWords) {
        if (w.substr(0, 2) == x.start) {
            a = x.a;
            b = x.b;
            c = x.c;
            return;
        }
    }
    fio::write_list(fio::kConsoleOutput, "convrt: str pas connue ", "\"", word.trimmed(), "\"");
}

void matmul3(float* m, const float* r) {
    // The product goes through t because m is both factor and result; storing directly would
    // overwrite elements that later sums still read.
    float t[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i + 3 * j] = m[i] * r[3 * j] + m[i + 3] * r[1 + 3 * j] + m[i + 6] * r[2 + 3 * j];
    for (int k = 0; k < 9; ++k) m[k] = t[k];
}

void matident3(float* m) {
    for (int k = 0; k < 9; ++k) m[k] = (k % 4 == 0) ? 1.0f : 0.0f;
}

void rotation_matrix(const float& a, const float& b, const float& c, float* m) {
    const float angles[3] = {a, b, c};
    matident3(m);
    rotate(m, angles[0], kAboutX);
    rotate(m, angles[1], kAboutY);
    rotate(m, angles[2], kAboutZ);
}

void inverse_rotation_matrix(float& a, float& b, float& c, float* m) {
    a = -a;
    b = -b;
    c = -c;
    matident3(m);
    // The inverse of a product takes the factors in reverse order, hence Z, Y, X here against X,
    // Y, Z in rotation_matrix.
    rotate(m, c, kAboutZ);
    rotate(m, b, kAboutY);
    rotate(m, a, kAboutX);
}

void write_transform_file(ftext word, const float& a, const float& b, const float& c, ctext file) {
    const bool written = wzfile::guarded(false, [&] { return write_transform(word, a, b, c, file); });
    // The report has a guard of its own because building the message can itself run out of memory;
    // the call then returns quietly.
    if (!written) wzfile::guarded(0, [&] {
        report_error(sformat("cannot write %s", file.str().c_str()));
        return 0;
    });
}

}  // namespace mvx
