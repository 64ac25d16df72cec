// The table of the eight reference frames of a process and its string
// form. A frame is a pair of 4x4 matrices on row vectors: M1 takes frame
// coordinates to the part's base coordinates, M2 the reverse. Frame 3 is
// the computation frame; every frame keeps its composites with it, C1 =
// M1 x M2(3) (frame to computation coordinates) and C2 = M1(3) x M2
// (computation to frame coordinates). Frame 1 is the part's base frame,
// frame 2 the machine frame of the work zone ($MVXZONE/transfo.dat, loaded
// on first need), 4 to 8 working frames.
//
// Every service takes a frame number 1 to 8 and returns 0 or -1; a number
// outside 1 to 8 gives -1 and changes nothing. Points and vectors whose
// first coordinate is beyond 90000 are marks and stay as they are.
#pragma once

#include <cstdint>
#include <string>

#include "support/geometry.hpp"

namespace mvx {

inline constexpr int kRepereCount = 8;
inline constexpr int kComputationFrame = 3;

enum RepereFlag : uint32_t {
    kRepereDefined = 1u << 0,
    kRepereLoaded = 1u << 1,
    kRepereIdentity = 1u << 2,           // M1 is the identity
    kRepereCompositeIdentity = 1u << 3,  // C1 is the identity
};

struct Repere {
    std::string name;  // informative; nothing reads it back
    uint32_t flags = 0;
    Matrix44 m1{};
    Matrix44 m2{};
    Matrix44 c1{};
    Matrix44 c2{};
};

struct RepereTable {
    Repere frame[kRepereCount];  // frame k at index k - 1
};

// The process's table. Callers may read or copy it; the services below
// keep it consistent.
RepereTable& repere_table();
// Back to the contents at process start: 1 "CAD" defined, loaded and
// identity; 2 "MACHINE" defined and identity, not loaded; 3 "CALCUL"
// defined, not loaded; 4 to 8 empty.
void reset_reperes();

// Defines frame k from "CAD" or "CAO" (the identity), "MACHINE" (the
// machine frame file, the identity when there is none) or the path of a
// frame file, then composes it; -1 when the definition fails.
int setrepere(int k, const char* name);
// The same, the frame scaled by x (coordinates in it x times those of the
// unscaled frame) before it is composed. -1, with nothing changed, for a
// scale of 0 or one that is not finite.
int setreperescale(int k, double x, const char* name);
// M1 := m[0..15], M2 := m[16..31] (row by row), then composed.
int setreperematrices(int k, const float* m);
// m := C1 (getrepere) or C2 (getrepereinv) of frame k; the identity and
// -1 when frame k or frame 3 is not loaded.
int getrepere(int k, float* m);
int getrepereinv(int k, float* m);
// In place: from frame k to the computation frame (reppoint, repvector)
// or back (repinvpoint, repinvvector); vectors without the translation.
int reppoint(int k, float* p);
int repinvpoint(int k, float* p);
int repvector(int k, float* v);
int repinvvector(int k, float* v);
// The same on n triples (none for n <= 0); a triple whose x is 90000 or
// more is left as it is.
int reppoints(int k, int32_t n, float* p);
int repinvpoints(int k, int32_t n, float* p);
int repvectors(int k, int32_t n, float* v);
int repinvvectors(int k, int32_t n, float* v);

}  // namespace mvx
