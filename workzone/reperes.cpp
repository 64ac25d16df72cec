#include "workzone/reperes.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "support/cscan.hpp"
#include "support/expand.hpp"
#include "support/dirfuns.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"
#include "workzone/wzfile.hpp"
#include "workzone/zonefiles.hpp"

namespace mvx {

namespace {

constexpr int kMachineFrame = 2;
constexpr int kMachineKind = 1022;
// Coordinates beyond this carry no position: they are marks.
constexpr float kMark = 90000.0f;
// A frame file holds a title line and two matrices of four lines at most;
// what follows them is never read.
constexpr size_t kFrameFileLines = 9;

RepereTable initial_table() {
    RepereTable t;
    Repere& cad = t.frame[0];
    cad.name = "CAD";
    cad.flags = kRepereDefined | kRepereLoaded | kRepereIdentity;
    identmatrix(cad.m1);
    identmatrix(cad.m2);
    Repere& machine = t.frame[1];
    machine.name = "MACHINE";
    machine.flags = kRepereDefined | kRepereIdentity;
    identmatrix(machine.m1);
    identmatrix(machine.m2);
    Repere& calcul = t.frame[2];
    calcul.name = "CALCUL";
    calcul.flags = kRepereDefined;
    identmatrix(calcul.m1);
    identmatrix(calcul.m2);
    return t;
}

RepereTable g_table = initial_table();

bool valid(int k) { return k >= 1 && k <= kRepereCount; }
Repere& frame(int k) { return g_table.frame[k - 1]; }
bool loaded(int k) { return (frame(k).flags & kRepereLoaded) != 0; }

const float* identity() {
    static const struct Identity {
        Matrix44 m;
        Identity() { identmatrix(m); }
    } id;
    return id.m;
}

void set_flag(Repere& e, uint32_t flag, bool on) {
    if (on)
        e.flags |= flag;
    else
        e.flags &= ~flag;
}

void make_identity(Repere& e) {
    identmatrix(e.m1);
    identmatrix(e.m2);
    e.flags |= kRepereDefined | kRepereLoaded | kRepereIdentity;
}

// The machine frame's file name, expanded whole. false when it does not
// expand (an undefined variable's substitute still goes on): such a name
// is not the file meant and is never looked at.
bool machine_frame_name(std::string& path) {
    path = zonefilepattern(kMachineKind);
    const int32_t st = expfic_string(path, kWholeNameRoom);
    return st == kOk || st == kUndefined;
}

// Reads n-column matrix lines into M1 and M2: line j of a matrix holds
// the first n elements of its column j. The three-column form leaves the
// rest of each matrix as in the identity.
bool read_columns(const std::vector<std::string>& lines, int n, Repere& e) {
    float* matrices[2] = {e.m1, e.m2};
    size_t line = 1;  // line 1 is a title or flag
    for (float* m : matrices) {
        if (n == 3) identmatrix(m);
        for (int j = 0; j < n; ++j, ++line) {
            if (line >= lines.size()) return false;
            float* column[4] = {&m[j], &m[4 + j], &m[8 + j], &m[12 + j]};
            const char* p = lines[line].c_str();
            if (scan_reals(p, column, n) < n) return false;
        }
    }
    return true;
}

int read_frame_file(Repere& e, const std::string& path) {
    if (!fileexists(path.c_str())) return -1;
    e.flags &= ~kRepereLoaded;
    std::vector<std::string> lines;
    if (!wzfile::read_lines(path, kFrameFileLines, lines)) {
        report_error(sformat("cannot open %s", path.c_str()));
        return -1;
    }
    if (!read_columns(lines, 4, e) && !read_columns(lines, 3, e)) {
        report_error(sformat("read error %s", path.c_str()));
        return -1;
    }
    e.flags |= kRepereLoaded;
    set_flag(e, kRepereIdentity, equalmatrix(e.m1, identity()) != 0);
    return 0;
}

int define(Repere& e, const char* name) {
    if (std::strcmp(name, "CAD") == 0 || std::strcmp(name, "CAO") == 0) {
        make_identity(e);
        e.name = name;
        return 0;
    }
    if (std::strcmp(name, "MACHINE") == 0) {
        std::string path;
        if (!machine_frame_name(path)) return -1;
        if (fileexists(path.c_str())) {
            if (read_frame_file(e, path) != 0) return -1;
        } else {
            make_identity(e);
        }
        e.name = name;
        e.flags |= kRepereDefined;
        return 0;
    }
    if (read_frame_file(e, name) != 0) return -1;
    e.name = name;
    e.flags |= kRepereDefined;
    return 0;
}

void compose_one(int k) {
    Repere& e = frame(k);
    const Repere& calcul = frame(kComputationFrame);
    multmatrix(e.m1, calcul.m2, e.c1);
    multmatrix(calcul.m1, e.m2, e.c2);
    set_flag(e, kRepereCompositeIdentity, equalmatrix(e.c1, identity()) != 0);
}

// Loads the machine frame when it is not loaded yet: from its file when
// there is one, else as the identity. A name that does not expand leaves
// it not loaded, to be tried again at the next definition.
void load_machine_frame() {
    if (loaded(kMachineFrame)) return;
    std::string path;
    if (!machine_frame_name(path)) return;
    if (fileexists(path.c_str())) {
        setrepere(kMachineFrame, path.c_str());
        return;
    }
    make_identity(frame(kMachineFrame));
    // Frame 3 may have been loaded while the machine frame could not be:
    // its composites must not stay behind.
    if (loaded(kComputationFrame)) compose_one(kMachineFrame);
}

void compose(int k) {
    if (k != kMachineFrame) load_machine_frame();
    if (k == kComputationFrame) {
        for (int i = kRepereCount; i >= 1; --i) {
            const uint32_t f = frame(i).flags;
            if ((f & kRepereDefined) && (f & kRepereLoaded)) compose_one(i);
        }
    } else if (loaded(kComputationFrame)) {
        compose_one(k);
    }
}

bool usable_scale(double x) {
    if (!std::isfinite(x) || x == 0.0) return false;
    // Both factors must be real non-zero numbers once stored as 32-bit
    // reals, else the frame's matrices stop being inverse to each other.
    const float s = static_cast<float>(x);
    const float inv = static_cast<float>(1.0 / x);
    return std::isfinite(s) && s != 0.0f && std::isfinite(inv) && inv != 0.0f;
}

void scale(int k, double x) {
    if (k != kMachineFrame) load_machine_frame();
    Repere& e = frame(k);
    Matrix44 s;
    identmatrix(s);
    s[0] = s[5] = s[10] = static_cast<float>(x);
    multmatrix(e.m2, s, e.m2);
    s[0] = s[5] = s[10] = static_cast<float>(1.0 / x);
    multmatrix(s, e.m1, e.m1);
    set_flag(e, kRepereIdentity, equalmatrix(e.m1, identity()) != 0);
}

enum class Direction { Forward, Inverse };
enum class What { Point, Vector };

// -1 when frame k or frame 3 is not loaded; the composite to use, or none
// when it is the identity.
int composite(int k, Direction d, const float*& m) {
    m = nullptr;
    if (!valid(k) || !loaded(k) || !loaded(kComputationFrame)) return -1;
    const Repere& e = frame(k);
    if (!(e.flags & kRepereCompositeIdentity)) m = d == Direction::Forward ? e.c1 : e.c2;
    return 0;
}

void apply(const float* m, What w, float* p) {
    if (w == What::Point)
        transfpoint(p, m, p);
    else
        transfvector(p, m, p);
}

int transform_one(int k, float* p, Direction d, What w) {
    const float* m;
    if (!p || composite(k, d, m) != 0) return -1;
    if (m && !(p[0] > kMark)) apply(m, w, p);
    return 0;
}

int transform_many(int k, int32_t n, float* p, Direction d, What w) {
    const float* m;
    if (composite(k, d, m) != 0) return -1;
    if (!m || n <= 0) return 0;
    if (!p) return -1;
    for (int64_t i = 0; i < n; ++i) {
        float* t = p + 3 * i;
        if (!(t[0] >= kMark)) apply(m, w, t);
    }
    return 0;
}

int copy_composite(int k, float* m, Direction d) {
    if (!valid(k) || !m) return -1;
    if (!loaded(k) || !loaded(kComputationFrame)) {
        identmatrix(m);
        return -1;
    }
    copymatrix(m, d == Direction::Forward ? frame(k).c1 : frame(k).c2);
    return 0;
}

}  // namespace

RepereTable& repere_table() { return g_table; }

void reset_reperes() { g_table = initial_table(); }

// Out of memory, a definition fails (-1).
int setrepere(int k, const char* name) {
    if (!valid(k)) return -1;
    return wzfile::guarded(-1, [&] {
        if (define(frame(k), name ? name : "") != 0) return -1;
        compose(k);
        return 0;
    });
}

int setreperescale(int k, double x, const char* name) {
    if (!valid(k) || !usable_scale(x)) return -1;
    return wzfile::guarded(-1, [&] {
        if (define(frame(k), name ? name : "") != 0) return -1;
        scale(k, x);
        compose(k);
        return 0;
    });
}

int setreperematrices(int k, const float* m) {
    if (!valid(k) || !m) return -1;
    Repere& e = frame(k);
    copymatrix(e.m1, m);
    copymatrix(e.m2, m + 16);
    e.flags |= kRepereDefined | kRepereLoaded;
    set_flag(e, kRepereIdentity, equalmatrix(e.m1, identity()) != 0);
    // The composition may load the machine frame, which takes memory; the
    // frame given stays defined either way.
    return wzfile::guarded(0, [&] {
        compose(k);
        return 0;
    });
}

int getrepere(int k, float* m) { return copy_composite(k, m, Direction::Forward); }
int getrepereinv(int k, float* m) { return copy_composite(k, m, Direction::Inverse); }

int reppoint(int k, float* p) { return transform_one(k, p, Direction::Forward, What::Point); }
int repinvpoint(int k, float* p) { return transform_one(k, p, Direction::Inverse, What::Point); }
int repvector(int k, float* v) { return transform_one(k, v, Direction::Forward, What::Vector); }
int repinvvector(int k, float* v) { return transform_one(k, v, Direction::Inverse, What::Vector); }

int reppoints(int k, int32_t n, float* p) { return transform_many(k, n, p, Direction::Forward, What::Point); }
int repinvpoints(int k, int32_t n, float* p) { return transform_many(k, n, p, Direction::Inverse, What::Point); }
int repvectors(int k, int32_t n, float* v) { return transform_many(k, n, v, Direction::Forward, What::Vector); }
int repinvvectors(int k, int32_t n, float* v) { return transform_many(k, n, v, Direction::Inverse, What::Vector); }

}  // namespace mvx
