/*
 * Adapts the frame services to callers that pass everything by reference. A define call first
 * settles the frame number, then trims the name and hands both to the frame table, directly or
 * through the file search. The transforms copy the input to the output and work there in place.
 * All of them act on the one process-wide table, so a frame must be defined before points can go
 * through it.
 */
#include "workzone/reperef.hpp"

#include <cstring>
#include <string>

#include "workzone/repenv.hpp"
#include "workzone/reperes.hpp"
#include "workzone/wzfile.hpp"

namespace mvx {

namespace {

constexpr int kFirstFreeFrame = 4;
// One past the last frame, so a caller that goes on with it gets -1 from the frame services.
constexpr int kNoFreeFrame = 9;

// false when the service must not go on (K = 1, or no free frame).
bool select_frame(int32_t& k, int32_t& iret) {
    if (k == 1) return false;
    if (k == 0) {
        // With frames 4 and 5 defined, K becomes 6. The flag is set by the definition and not
        // here, so after a frame file fails to load the next K = 0 is given the same number.
        for (int i = kFirstFreeFrame; i <= kRepereCount; ++i) {
            if (!(repere_table().frame[i - 1].flags & kRepereDefined)) {
                k = i;
                return true;
            }
        }
        k = kNoFreeFrame;
        iret = -1;
        return false;
    }
    // Other numbers pass unchecked: 12 reaches the definition, which answers -1.
    return true;
}

// The name up to its last character whose code is above 32.
std::string trimmed(ctext name) {
    int32_t n = name.len();
    while (n > 0 && static_cast<unsigned char>(name[n - 1]) <= 32) --n;
    return std::string(name.data(), static_cast<size_t>(n));
}

void copy_triples(const float* p, float* q, int32_t n) {
    // A negative n must stop here, since as a size_t it would become a huge length. memmove allows
    // p and q to overlap.
    if (n <= 0 || p == q) return;
    std::memmove(q, p, sizeof(float) * 3 * static_cast<size_t>(n));
}

// q := p, then the transform of the string form on q.
void one(int (*transform)(int, float*), int32_t k, const float* p, float* q, int32_t& iret) {
    // The copy comes first, so when the transform returns -1, q holds p unchanged.
    copy_triples(p, q, 1);
    iret = transform(k, q);
}

void many(int (*transform)(int, int32_t, float*), int32_t k, int32_t n, const float* p, float* q, int32_t& iret) {
    copy_triples(p, q, n);
    iret = transform(k, n, q);
}

}  // namespace

// Out of memory, a definition fails (-1).
void repenv_define_f(int32_t& k, ctext name, int32_t& iret) {
    if (select_frame(k, iret))
        iret = wzfile::guarded(-1, [&] { return repenv_define(k, trimmed(name).c_str()); });
}

void repenv_define_scaled_f(int32_t& k, const float& x, ctext name, int32_t& iret) {
    if (select_frame(k, iret))
        iret = wzfile::guarded(-1, [&] { return repenv_define_scaled(k, x, trimmed(name).c_str()); });
}

// Unlike the repenv pair, the name goes to the table without a file search.
void reperef_define_f(int32_t& k, ctext name, int32_t& iret) {
    if (select_frame(k, iret)) iret = wzfile::guarded(-1, [&] { return setrepere(k, trimmed(name).c_str()); });
}

void reperef_define_scaled_f(int32_t& k, const float& x, ctext name, int32_t& iret) {
    if (select_frame(k, iret))
        iret = wzfile::guarded(-1, [&] { return setreperescale(k, x, trimmed(name).c_str()); });
}

void reperef_get_matrix_f(const int32_t& k, float* m, int32_t& iret) { iret = getrepere(k, m); }
void reperef_get_inverse_f(const int32_t& k, float* m, int32_t& iret) { iret = getrepereinv(k, m); }

void reperef_point_f(const int32_t& k, const float* p, float* q, int32_t& iret) { one(reppoint, k, p, q, iret); }
void reperef_point_inverse_f(const int32_t& k, const float* p, float* q, int32_t& iret) {
    one(repinvpoint, k, p, q, iret);
}
void reperef_vector_f(const int32_t& k, const float* p, float* q, int32_t& iret) { one(repvector, k, p, q, iret); }
void reperef_vector_inverse_f(const int32_t& k, const float* p, float* q, int32_t& iret) {
    one(repinvvector, k, p, q, iret);
}

void reperef_points_f(const int32_t& k, const int32_t& n, const float* p, float* q, int32_t& iret) {
    many(reppoints, k, n, p, q, iret);
}
void reperef_points_inverse_f(const int32_t& k, const int32_t& n, const float* p, float* q, int32_t& iret) {
    many(repinvpoints, k, n, p, q, iret);
}
void reperef_vectors_f(const int32_t& k, const int32_t& n, const float* p, float* q, int32_t& iret) {
    many(repvectors, k, n, p, q, iret);
}
void reperef_vectors_inverse_f(const int32_t& k, const int32_t& n, const float* p, float* q, int32_t& iret) {
    many(repinvvectors, k, n, p, q, iret);
}

}  // namespace mvx
