/*
 * Turns a numeric kind and a base name into a path, and reads and writes text files of two 4x4
 * matrices with optional pairs of reals. pattern_of picks the pattern, build_name inserts the base
 * name and expands the result, and the load and save calls hand that path to the same routines
 * that take a path directly. Reader and writer share one layout of the value array, so a change to
 * one has to be made in the other. Exhausted memory comes back as a status or an empty text.
 */
#include "workzone/zonefiles.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "platform/decimal.hpp"
#include "platform/os.hpp"
#include "support/cscan.hpp"
#include "support/environ.hpp"
#include "support/expand.hpp"
#include "support/dirfuns.hpp"
#include "support/geometry.hpp"
#include "support/status.hpp"
#include "workzone/wzfile.hpp"

namespace mvx {

namespace {

struct Kind {
    uint16_t code;
    const char* label;
    const char* pattern;
};

// The label is also the key looked up in the configuration table, so renaming one disconnects
// values configured under the old name.
constexpr Kind kKinds[] = {
    {101, "VIEW", "$MVXZONE/$MVXDATA/*.trn"},
    {102, "POINTS", "$MVXZONE/$MVXDATA/*.pnt"},
    {103, "CURVES", "$MVXZONE/$MVXDATA/*.crv"},
    {104, "LIMITS", "$MVXZONE/$MVXDATA/*.ccv"},
    {105, "AXIS_SYSTEM", "$MVXDATA/*.ref"},
    {106, "LEVELS", "$MVXZONE/$MVXDATA/*.lev"},
    {1010, "TOOLPATH", "$MVXZONE/*.res"},
    {1011, "EDITED_TOOLPATH", "$MVXZONE/*.edt"},
    {1012, "TOOL_PARAMETERS", "$MVXZONE/*.par"},
    {1013, "TOOL_LIMITS_NAME", "$MVXZONE/*.nom"},
    {1014, "TOOL_Z_MAX", "$MVXZONE/*.zma"},
    {1015, "TOOL_LIMITS", "$MVXZONE/*.lim"},
    {1016, "TOOL_VIEW", "$MVXZONE/*.mul"},
    {1017, "TOOL_DRILL_POINTS", "$MVXZONE/*.per"},
    {1018, "TOOL_LEVELS", "$MVXZONE/*.niv"},
    {1019, "TOOL_MACHINED_CURVE", "$MVXZONE/*.cur"},
    {1020, "PART", "$MVXZONE/basepart.bas"},
    {1021, "SURFACES", "$MVXZONE/baseface.bas"},
    {1022, "MOLVEX_AXIS_SYSTEM", "$MVXZONE/transfo.dat"},
    {1023, "RESTMAT_CONTOUR", "$MVXZONE/restlim.res"},
    {1024, "RESTMAT_GRID", "$MVXZONE/restmat.res"},
    {1025, "STOCK", "$MVXZONE/stock.res"},
    {1026, "HOLDER", "$MVXZONE/*.hld"},
};
constexpr Kind kOtherKind = {0, "", "*"};

// The texts handed out by zonefilepattern and zonefileext.
struct ZoneFilesState {
    std::string pattern;
    std::string ext;
};
// Holds the characters behind the returned pointers, which is why a second call of the same
// function invalidates its first result.
ZoneFilesState g_state;

std::string pattern_of(int code) {
    // Bits above the low 16 are dropped before the search: 65637 is 65536 + 101 and so finds VIEW.
    const auto c = static_cast<uint16_t>(code);
    const Kind* kind = &kOtherKind;
    for (const Kind& k : kKinds)
        if (k.code == c) kind = &k;
    const char* set = getcfg("MolVex files names", kind->label);
    return (set && *set) ? std::string(set) : std::string(kind->pattern);
}

// The lines of a view file: the flag, the two matrices one column a line,
// and the pairs.
constexpr int kMatrixLines = 8;

int read_matrix_file(const char* path, float* values, int pairs) {
    if (!path || !fileexists(path)) return kBadFileName;
    std::vector<std::string> lines;
    // At most 9 lines for an axis system and 12 for a view; text after them is not looked at.
    if (!wzfile::read_lines(path, static_cast<size_t>(1 + kMatrixLines + pairs), lines)) return kReadError;
    // Line 1 is the flag, which the matrices themselves tell.
    for (int line = 1; line <= kMatrixLines + pairs; ++line) {
        const bool matrix = line <= kMatrixLines;
        const int want = matrix ? 4 : 2;
        if (static_cast<size_t>(line) >= lines.size()) return kReadError;
        float* targets[4];
        for (int r = 0; r < want; ++r) {
            // Line j of a matrix is its column j.
            const int m = (line - 1) / 4, j = (line - 1) % 4;
            targets[r] = matrix ? &values[16 * m + 4 * r + j] : &values[32 + 2 * (line - kMatrixLines - 1) + r];
        }
        const char* p = lines[static_cast<size_t>(line)].c_str();
        const int n = scan_reals(p, targets, want);
        if (n < want) return kReadError;
    }
    return kOk;
}

std::string fixed6(float x) { return "  " + plat::format_fixed(x, 6); }

int write_matrix_file(const char* path, const float* values, int pairs) {
    if (!path) return kWriteError;
    Matrix44 identity;
    identmatrix(identity);
    std::string text = "  ";
    // The flag depends on the first matrix alone; the second one and the pairs do not change it.
    text += equalmatrix(values, identity) ? "0" : "1";
    text += "\r\n";
    for (int m = 0; m < 2; ++m)
        for (int j = 0; j < 4; ++j) {
            for (int r = 0; r < 4; ++r) text += fixed6(values[16 * m + 4 * r + j]);
            text += "\r\n";
        }
    for (int p = 0; p < pairs; ++p) text += fixed6(values[32 + 2 * p]) + fixed6(values[33 + 2 * p]) + "\r\n";
    // The text is complete before the file is touched, so running out of memory while building it
    // leaves the old file as it was.
    return plat::replace_file_whole(path, text) ? kOk : kWriteError;
}

// The name building of zonefilename.
int build_name(char* buffer, int code, const char* base, int size) {
    if (!buffer || size <= 0) return kTooLong;
    const std::string pattern = pattern_of(code);
    const size_t room = static_cast<size_t>(size) - 1;
    if (pattern.size() > room) return kTooLong;
    const size_t star = pattern.find('*');
    std::string name;
    if (!base || !*base || star == std::string::npos) {
        name = pattern;
    } else {
        const size_t base_len = std::strlen(base);
        if (base_len + pattern.size() > static_cast<size_t>(size)) {
            const size_t n = base_len < room ? base_len : room;
            std::memcpy(buffer, base, n);
            buffer[n] = '\0';
            return kTooLong;
        }
        name = pattern.substr(0, star) + base + pattern.substr(star + 1);
    }
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    return expfic_str(buffer, size);
}

}  // namespace

// The file of a base name in a 128-character name, handed to `use`; a
// naming status is returned instead.
template <class Use>
int with_kind_name(int code, const char* base, Use use) {
    char name[128];
    // `use` runs on kOk alone, so a failed expansion keeps a load or save from touching a file.
    int st = zonefilename(name, code, base, sizeof name);
    return st != kOk ? st : use(name);
}

const char* zonefilepattern(int code) {
    return wzfile::guarded<const char*>("", [&] {
        g_state.pattern = pattern_of(code);
        return g_state.pattern.c_str();
    });
}

const char* zonefileext(int code) {
    return wzfile::guarded<const char*>("", [&] {
        std::string p = pattern_of(code);
        size_t dot = p.rfind('.');
        g_state.ext = dot == std::string::npos ? p : p.substr(dot + 1);
        return g_state.ext.c_str();
    });
}

int zonefilename(char* buffer, int code, const char* base, int size) {
    return wzfile::guarded<int>(kNoMemory, [&] { return build_name(buffer, code, base, size); });
}

// Running out of memory is a failure to read or to write the file.
int readview(const char* path, float* view) {
    // Three pairs make 32 + 6 = 38 reals, which `view` must have room for; the axis-system calls
    // pass 0 pairs and need 32.
    return wzfile::guarded<int>(kReadError, [&] { return read_matrix_file(path, view, 3); });
}
int writeview(const char* path, const float* view) {
    return wzfile::guarded<int>(kWriteError, [&] { return write_matrix_file(path, view, 3); });
}
int readaxissystem(const char* path, float* axes) {
    return wzfile::guarded<int>(kReadError, [&] { return read_matrix_file(path, axes, 0); });
}
int writeaxissystem(const char* path, const float* axes) {
    return wzfile::guarded<int>(kWriteError, [&] { return write_matrix_file(path, axes, 0); });
}

int loadview(const char* base, float* view) {
    return with_kind_name(101, base, [&](const char* name) { return readview(name, view); });
}

int saveview(const char* base, const float* view) {
    return with_kind_name(101, base, [&](const char* name) { return writeview(name, view); });
}

int loadaxissystem(const char* base, float* axes) {
    return with_kind_name(105, base, [&](const char* name) { return readaxissystem(name, axes); });
}

int saveaxissystem(const char* base, const float* axes) {
    return with_kind_name(105, base, [&](const char* name) { return writeaxissystem(name, axes); });
}

}  // namespace mvx
