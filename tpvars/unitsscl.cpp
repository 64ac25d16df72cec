/*
 * Turns the zone, level and point items into text and back, and keeps the process-wide default
 * units and scale. Readers of whole rows cut the text with split_lines and scan one row at a time;
 * the lists pass through read_items and write_items. Compound items chain their parts by position:
 * Transform::Read reports where it stopped, and MachiningZone::Read starts the box there, as
 * Box3::Read does after Box2::Read. Writers must therefore keep the line counts the readers
 * expect. A UnitsScaled object falls back to the shared defaults and compares its own stamp with
 * their change counter.
 */
#include "tpvars/unitsscl.hpp"

#include <cstring>
#include <string_view>

#include "tpvars/angle.hpp"
#include "tpvars/textnum.hpp"

namespace mvx::tpvars {

namespace {

// Shared by every UnitsScaled object. The counter rises only when a default really changes, so
// storing the same value again makes no object out of date.
struct UnitsState {
    int32_t default_units = 1;
    float default_scale = 1.0f;
    int32_t change_counter = 0;
};

UnitsState& units_state() {
    static UnitsState s;
    return s;
}

constexpr float kAxisTolerance = 0.00001f;

// The non-empty lines of a text, as [begin, end) positions in it.
struct Line {
    // Both pointers lie in the caller's text, so a Line is usable only while that text lives. The
    // readers rely on this when they hand an end back through `rest`.
    const char* begin;
    const char* end;
};

// Empty lines are dropped, so indexes count non-empty lines only: "1\n\n5" gives two. A line
// holding just a blank or a carriage return still counts.
std::vector<Line> split_lines(const char* text) {
    std::vector<Line> lines;
    const char* p = text;
    while (*p) {
        const char* e = std::strchr(p, '\n');
        if (!e) e = p + std::strlen(p);
        if (e > p) lines.push_back({p, e});
        // Steps over a line end but stays on the terminator, which ends the loop when the last
        // line has no "\n".
        p = *e ? e + 1 : e;
    }
    return lines;
}

// Up to `n` reals of one line, stored in order; the count read.
int line_reals(const Line& line, float* const* values, int n) {
    // The copy puts a terminator at the line's end, so a short row cannot borrow numbers from the
    // next one.
    std::string copy(line.begin, line.end);
    const char* p = copy.c_str();
    return scan_reals(p, values, n);
}

bool is_gap(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char* skip_gaps(const char* p) {
    while (*p && is_gap(*p)) ++p;
    return p;
}

// Text row i of a matrix: the elements M[0][i], M[1][i], M[2][i], M[3][i].
std::string matrix_rows(const float* m) {
    // Row i gathers every fourth element from m[i], so the translation m[12 + i] closes the row.
    // The last line is fixed text, not m[3], m[7], m[11] and m[15].
    std::string out;
    for (int i = 0; i < 3; ++i) {
        out += format_f(m[i]) + " " + format_f(m[4 + i]) + " " + format_f(m[8 + i]) + " " + format_f(m[12 + i]) + "\n";
    }
    out += "0. 0. 0. 1.\n";
    return out;
}

// One item per line: gaps (blanks, tabs, line ends) before an item are
// skipped, each item reads from the start of its line, and reading stops
// at the first item that fails, with its result. With `own_line` an item
// sees its line only; otherwise it may take numbers from the lines after.
template <class Item>
int read_items(const char* text, const char** rest, std::vector<Item>& items, bool own_line) {
    // Cleared before anything is read: after a failure the list holds the new items that preceded
    // the bad one, and none of the old ones.
    items.clear();
    const char* p = skip_gaps(text);
    while (*p) {
        const char* nl = std::strchr(p, '\n');
        Item item;
        int result;
        if (own_line) {
            std::string line = nl ? std::string(p, nl) : std::string(p);
            const char* r = nullptr;
            result = item.Read(line.c_str(), &r);
            // r points into the temporary line, which is about to go. The caller gets the item's
            // start in its own text instead, or null when the item reported null.
            if (rest) *rest = r ? p : nullptr;
        } else {
            // The item sees all the remaining text, yet the next one still starts at the next
            // line. With "10 0\n2 1 1" the first item may take 10, 0, 2 and the second then reads
            // 2, 1, 1.
            result = item.Read(p, rest);
        }
        if (result != 0) return result;
        items.push_back(item);
        if (!nl) break;
        p = skip_gaps(nl + 1);
    }
    return 0;
}

template <class Item>
std::string write_items(const std::vector<Item>& items) {
    std::string out;
    for (const Item& item : items) out += item.Write() + "\n";
    return out;
}

std::string three_4(float a, float b, float c) {
    return format_12_4(a) + " " + format_12_4(b) + " " + format_12_4(c);
}

}  // namespace

// ------------------------------------------------------------ units

int UnitsScaled::SetUnits(int units) {
    // Zero is ignored, so a value once set cannot be unset here. The object's own member is
    // returned, which is 0 while nothing was set; GetUnits is the call that applies the default.
    if (units != 0 && units != units_) units_ = units;
    return units_;
}

float UnitsScaled::SetScale(float scale) {
    if (scale != 0.0f && scale != scale_) scale_ = scale;
    return scale_;
}

int UnitsScaled::GetUnits() const {
    if (units_ != 0) return units_;
    if (units_state().default_units != 0) return units_state().default_units;
    return 1;
}

float UnitsScaled::GetScale() const {
    if (scale_ != 0.0f) return scale_;
    if (units_state().default_scale != 0.0f) return units_state().default_scale;
    return 1.0f;
}

// The answer is worked out before the stamp moves, so it describes the object as it was. With the
// counter at 2, a new object (stamp 0) gives 1; if `update` was set, the next call gives 0.
int UnitsScaled::IsOutOfDate(int update) {
    int out = stamp_ < units_state().change_counter ? 1 : 0;
    if (update) stamp_ = units_state().change_counter;
    return out;
}

int UnitsScaled::SetDefaultUnits(int units) {
    UnitsState& s = units_state();
    if (units != 0 && units != s.default_units) {
        s.default_units = units;
        ++s.change_counter;
    }
    return s.default_units;
}

float UnitsScaled::SetDefaultScale(float scale) {
    UnitsState& s = units_state();
    if (scale != 0.0f && scale != s.default_scale) {
        s.default_scale = scale;
        ++s.change_counter;
    }
    return s.default_scale;
}

int UnitsScaled::DefaultUnits() { return units_state().default_units; }
float UnitsScaled::DefaultScale() { return units_state().default_scale; }
int32_t UnitsScaled::ChangeCounter() { return units_state().change_counter; }

void reset_unitsscl() { units_state() = UnitsState{}; }

// -------------------------------------------------------- transform

Transform::Transform() { identmatrix(matrix); }

void Transform::SetIdentity() { identmatrix(matrix); }

int Transform::IsIdentity() const {
    Matrix44 id;
    identmatrix(id);
    return equalmatrix(matrix, id) ? 1 : 0;
}

// Source and result are the same matrix, so this relies on invmatrix accepting that.
void Transform::Invert() { invmatrix(matrix, matrix); }

Transform Transform::Product(const Transform& other) const {
    Transform r;
    multmatrix(matrix, other.matrix, r.matrix);
    return r;
}

// Starts from the identity, so n = 0 returns it. The inversion works on a copy, and this object's
// matrix stays as it is.
Transform Transform::Power(int n) const {
    Transform r;
    Matrix44 factor;
    copymatrix(factor, matrix);
    if (n < 0) invmatrix(factor, factor);
    // Widened before the sign changes, because negating the smallest int would overflow.
    int64_t times = n < 0 ? -static_cast<int64_t>(n) : n;
    for (int64_t k = 0; k < times; ++k) multmatrix(r.matrix, factor, r.matrix);
    return r;
}

int Transform::AxisKind() const {
    Axis a;
    a.SetFromTransform(*this);
    return a.VerticalTest();
}

std::string Transform::Write() const { return matrix_rows(matrix); }

// Lines by index: 0 the flag, 1 to 3 the rows, 4 the fixed row, 5 to 8 the inverse. An empty text
// sets the identity but still returns 1, and leaves `rest` alone.
int Transform::Read(const char* text, const char** rest) {
    std::vector<Line> lines = split_lines(text);
    if (lines.empty()) {
        SetIdentity();
        return 1;
    }
    int result = 0;
    // A first line without an integer is taken as "not the identity": the
    // rows are read (the frame-file reader takes the same file so).
    std::string first(lines[0].begin, lines[0].end);
    const char* fp = first.c_str();
    int32_t flag = 1;
    if (!scan_int(fp, flag)) flag = 1;
    if (flag == 0) SetIdentity();
    for (int i = 0; i < 3; ++i) {
        if (flag == 0) break;
        size_t li = static_cast<size_t>(i) + 1;
        // Rows read before the missing one have already replaced their part of the matrix.
        if (li >= lines.size()) {
            result = 1;
            break;
        }
        // Text row i fills column i, undoing matrix_rows. Three numbers are enough: with "1 0 0"
        // the translation element keeps its earlier value.
        float* cells[4] = {&matrix[i], &matrix[4 + i], &matrix[8 + i], &matrix[12 + i]};
        if (line_reals(lines[li], cells, 4) < 3) result = 1;
    }
    // Nine lines are the flag plus two matrices of four. With fewer, reading resumes after the
    // flag line, so "0" followed directly by three box lines still finds its box.
    if (rest) *rest = lines.size() >= 9 ? lines[8].end : lines[0].end;
    return result;
}

// ------------------------------------------------------------ boxes

std::string Box2::Write() const {
    return format_f(xmin) + " " + format_f(xmax) + "\n" + format_f(ymin) + " " + format_f(ymax) + "\n";
}

// Bounds are stored as they are read, so a failed read can leave some of them changed. Only an
// empty text returns without setting `rest`.
int Box2::Read(const char* text, const char** rest) {
    std::vector<Line> lines = split_lines(text);
    if (lines.empty()) return 1;
    float* row1[2] = {&xmin, &xmax};
    int result = line_reals(lines[0], row1, 2) == 2 ? 0 : 1;
    if (lines.size() < 2) {
        if (rest) *rest = lines[0].end;
        return 1;
    }
    float* row2[2] = {&ymin, &ymax};
    if (line_reals(lines[1], row2, 2) != 2) result = 1;
    if (rest) *rest = lines[1].end;
    return result;
}

std::string Box3::Write() const { return Box2::Write() + format_f(zmin) + " " + format_f(zmax) + "\n"; }

int Box3::Read(const char* text, const char** rest) {
    // Preset because Box2::Read does not set it for an empty text.
    const char* r2 = text;
    int r = Box2::Read(text, &r2);
    if (r != 0) {
        if (rest) *rest = r2;
        return r;
    }
    // r2 stands on the "\n" that ends the second row. The empty piece before it is dropped, so
    // lines[0] is the z row.
    std::vector<Line> lines = split_lines(r2);
    if (lines.empty()) {
        if (rest) *rest = r2;
        return 1;
    }
    float* row[2] = {&zmin, &zmax};
    int result = line_reals(lines[0], row, 2) == 2 ? 0 : 1;
    if (rest) *rest = lines[0].end;
    return result;
}

void Box3::Fill(float v) { xmin = xmax = ymin = ymax = zmin = zmax = v; }

void Box3::Assign(const float* v) {
    xmin = v[0];
    xmax = v[1];
    ymin = v[2];
    ymax = v[3];
    zmin = v[4];
    zmax = v[5];
}

// ----------------------------------------------------------- vectors

std::string Vector3::Write() const { return format_f(x) + " " + format_f(y) + " " + format_f(z); }

// Scans the text itself rather than a one-line copy, and sets `rest` to the end of the first line
// whether or not three numbers were found.
int Vector3::Read(const char* text, const char** rest) {
    const char* p = text;
    float* cells[3] = {&x, &y, &z};
    int n = scan_reals(p, cells, 3);
    if (rest) {
        const char* e = std::strchr(text, '\n');
        *rest = e ? e : text + std::strlen(text);
    }
    return n == 3 ? 0 : 1;
}

int Vector3::Equals(const Vector3& o) const {
    return angle_abs(x - o.x) < kAxisTolerance && angle_abs(y - o.y) < kAxisTolerance &&
                   angle_abs(z - o.z) < kAxisTolerance
               ? 1
               : 0;
}

int Axis::SetFromTransform(const Transform& t) {
    x = t.matrix[8];
    y = t.matrix[9];
    z = t.matrix[10];
    return 0;
}

// Direction and length both count: (0, 0, -1) gives 7, and so does (0, 0, 2).
int Axis::VerticalTest() const {
    return angle_abs(x) < kAxisTolerance && angle_abs(y) < kAxisTolerance && angle_abs(z - 1.0f) < kAxisTolerance ? 5
                                                                                                                   : 7;
}

// ---------------------------------------------------- machining zone

std::string MachiningZone::Write() const {
    // Flag, matrix, inverse and box make 1 + 4 + 4 + 3 = 12 lines. The matrices are written even
    // for the identity, so that the box follows the ninth line, where Transform::Read looks for
    // it.
    Matrix44 inverse;
    invmatrix(matrix, inverse);
    return std::string(IsIdentity() ? "0\n" : "1\n") + matrix_rows(matrix) + matrix_rows(inverse) + Box3::Write();
}

int MachiningZone::Read(const char* text, const char** /*rest*/) {
    const char* after = text;
    // The qualified calls select one base's reader each; when the transform fails, the box is left
    // untouched.
    int r = Transform::Read(text, &after);
    // A missing or short box leaves the bounds it did not read; only the
    // transform counts.
    if (r == 0) Box3::Read(after, nullptr);
    return r;
}

// `pair` must have room for 32 floats.
int MachiningZone::MatrixPair(float* pair) const {
    copymatrix(pair, matrix);
    invmatrix(matrix, pair + 16);
    return 0;
}

void MachiningZone::Clear() {
    SetIdentity();
    Fill(0.0f);
}

// The record must hold at least 38 reals; 17 to 32 are not read.
void MachiningZone::AssignFromFrame(const float* record) {
    copymatrix(matrix, record);
    Assign(record + 32);
}

void NamedMachiningZone::Reset(float v) {
    boundaryStop = 0;
    zStop = 0;
    Fill(v);
    SetIdentity();
    viewName.clear();
    boundaryCurve.text.clear();
}

// ------------------------------------------------------------ levels

std::string LevelRange::Write() const { return three_4(top.Value(), bottom.Value(), step.Value()); }

int LevelRange::Read(const char* text, const char** rest) {
    if (rest) *rest = text;
    // Read into locals first, so that a refused line leaves the level's values alone.
    float t = 0, b = 0, s = 0;
    float* cells[3] = {&t, &b, &s};
    const char* p = text;
    if (scan_reals(p, cells, 3) < 3) return 1;
    // Equal top and bottom pass: "5 5 1" is accepted, while "0 10 2" gives 2.
    if (b > t) return 2;
    // Written as a negation so that a step that is not a number is refused too; a step of 0
    // passes.
    if (!(s >= 0.0f)) return 3;
    top.Assign(t);
    bottom.Assign(b);
    step.Assign(s);
    if (rest) *rest = nullptr;
    return 0;
}

std::string LevelList::Write() const { return write_items(items); }

int LevelList::Read(const char* text, const char** rest) { return read_items(text, rest, items, false); }

void LevelList::Assign(const TextItem& other) {
    // The text is complete before Read clears the items, so a list can be assigned to itself.
    // Read's result is dropped: a level that does not read back ends the list there.
    std::string text = other.Write();
    Read(text.c_str(), nullptr);
}

// ------------------------------------------------------ entry points

std::string EntryPoint::Write() const { return three_4(x, y, z); }

// Numbers go straight into x, y and z, so a failed read may change them. read_items is not
// affected, since it reads into a fresh point and drops it on failure.
int EntryPoint::Read(const char* text, const char** rest) {
    if (rest) *rest = text;
    const char* p = text;
    float* cells[3] = {&x, &y, &z};
    if (scan_reals(p, cells, 3) < 3) return 1;
    while (*p && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    // "1 2 3 4" fails here, while a carriage return left at the line's end has been skipped as a
    // blank.
    if (*p) return 1;  // something after the third number
    if (rest) *rest = nullptr;
    return 0;
}

void EntryPoint::TransformBy(const float* m) {
    float p[3] = {x, y, z};
    transfpoint(p, m, p);
    x = p[0];
    y = p[1];
    z = p[2];
}

std::string EntryPointList::Write() const { return write_items(items); }

// Each point sees its own line, so that anything after its third number
// is caught.
int EntryPointList::Read(const char* text, const char** rest) { return read_items(text, rest, items, true); }

void EntryPointList::Assign(const EntryPointList& other) {
    if (&other == this) return;
    // Copied directly, so coordinates keep their full precision, unlike LevelList::Assign. The
    // flag goes along so that Count can still answer -1.
    items = other.items;
    countUnknown = other.countUnknown;
}

}  // namespace mvx::tpvars
