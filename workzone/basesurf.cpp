// The part surface database: basepart.bas and its five side files.
#include "workzone/basesurf.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/fortran.hpp"
#include "support/dirfuns.hpp"
#include "support/expand.hpp"
#include "support/fbfile.hpp"
#include "support/fbunit.hpp"
#include "support/fichfuns.hpp"
#include "support/status.hpp"
#include "workzone/wzfile.hpp"
#include "workzone/zoneinfo.hpp"

namespace mvx {

namespace {

// The three mode codes go to fbopend as they stand and are compared with the mode kept in the
// unit's record.
constexpr int32_t kReadOnly = 1;
constexpr int32_t kCreate = 2;
constexpr int32_t kUpdate = 3;
constexpr int32_t kSideCount = 5;
// Records 1 to 9 belong to the header, so a new database counts 9 records and its first entity
// lands in record 10.
constexpr int32_t kHeaderRecords = 9;
constexpr int32_t kSettingsRecord = 2;
constexpr int32_t kPackLimit = 5000000;
// Stands in y and z of the record that closes a side file; the separators of start_point_list
// carry kListEnd there instead. do_open_side tests x alone and so takes either one as an end.
constexpr float kEndMark = 100000.0f;
// The part settings in zone.inf: numeric key 32, an 80-character text.
constexpr int32_t kSettingsKey = 32;
constexpr int32_t kSettingsLength = 80;
const char* const kSideNames[kSideCount] = {"basevisu.bas", "baseusib.bas", "baseusis.bas", "baseface.bas",
                                            "basedim.bas"};

struct SideFile {
    bool open = false;
    int32_t unit = 0;
    int32_t count = 0;  // records of the file as the module counts them (not kept for basedim.bas)
};

// The whole state of the module: one database at a time, with its side files opened on demand.
// `last`, `type1` and `type2` mirror the first three values of header record 1, and add_entity
// brings both copies up to date together.
struct BasesurfState {
    bool open = false;
    int32_t unit = 0;
    int32_t last = 0;  // number of the last record of basepart.bas
    std::array<SideFile, kSideCount> side{};
    int32_t type1 = 0;
    int32_t type2 = 0;
    // Read when a file is opened: a change leaves files that are already open in the mode they
    // have. for_group and add_entity set it to kUpdate, and it stays so afterwards.
    int32_t mode = kReadOnly;
};

BasesurfState g;

bool is_side(int32_t k) { return k >= kSideVisu && k <= kSideDim; }
bool is_point_side(int32_t k) { return k >= kSideVisu && k <= kSideFace; }
// The index is not checked here: callers test is_side or is_point_side first, or pass one of the
// named constants.
SideFile& side_of(int32_t k) { return g.side[static_cast<size_t>(k - kSideVisu)]; }

// Expands "$MVXZONE/<file>". A variable left undefined is replaced as the
// expansion does and the name is used as it stands.
int32_t zone_file_name(const char* file, std::string& path) {
    return wzfile::guarded<int32_t>(kNoMemory, [&] {
        path = std::string("$MVXZONE/") + file;
        int32_t st = expfic_string(path, kWholeNameRoom);
        return st == kUndefined ? kOk : st;
    });
}

// Opens `path` on a free unit.
int32_t open_direct(const std::string& path, int32_t mode, const char* types, int32_t& unit) {
    int32_t st = kOk;
    unit = 0;
    fbunit(unit, st);
    if (st != kOk) return st;
    fbopend(unit, ctext(path), mode, ctext(std::string_view(types)), st);
    return st;
}

int32_t close_unit(int32_t unit) {
    int32_t st = kOk;
    fbclose(unit, st);
    return st;
}

// The record of unit `unit` of the table, or none.
FbUnit* unit_record(int32_t unit) {
    FbUnit* u = fbunitptr(unit);
    return u && u->is_open() ? u : nullptr;
}

// 0 for a unit that is not open, so read_values then refuses every record number with kEndOfFile.
int32_t records_of(int32_t unit) {
    FbUnit* u = unit_record(unit);
    return u ? u->header.record_count : 0;
}

// Record n of a direct file into `count` reals. A record the file does not
// hold is -23 before the unit is touched, so that a walk over a damaged
// list stops at the end of the file and leaves the unit sound.
int32_t read_values(int32_t unit, int32_t n, float* values, int32_t count) {
    if (n < 1 || n > records_of(unit)) return kEndOfFile;
    int32_t st = kOk;
    fbreadd(unit, n, st);
    if (st != kOk) return st;
    fbgetrv(count, values);
    return st;
}

// Writes record n and puts it on file at once, so that the write's own
// status comes back here and the record count of the file is current.
int32_t write_values(int32_t unit, int32_t n, const float* values, int32_t count) {
    FbUnit* u = unit_record(unit);
    if (!u) return kNotOpen;
    if (u->mode == kReadOnly) return kBadOperation;
    // There is no upper bound: writing record_count + 1 is how do_side_append and add_entity make
    // a file grow.
    if (n < 1) return kEndOfFile;
    int32_t st = kOk;
    fbwrited(unit, n, st);
    if (st != kOk) return st;
    fbputrv(count, values);
    if (st != kOk) return st;
    // fbputrv hands back no status, so a failed write shows up at this flush; the unit is told of
    // the failure before the code is returned.
    if (u->pending()) {
        int32_t rc = fbflush(*u);
        if (rc != kOk) {
            fbfail(*u, rc);
            return rc;
        }
    }
    return st;
}

// Whether `r`, cut toward zero, is an int32_t. The bounds are open because -2147483648.9 still
// cuts to -2147483648. A NaN fails both comparisons and is refused, which matters since casting it
// would be undefined.
bool fits(double r) { return r > -2147483649.0 && r < 2147483648.0; }

// The packed number of fields 10 and 12. false when it does not fit.
bool unpack(float a, float b, int32_t& n) {
    // The sign of `a` tells the two forms apart: zero or more is the number itself and `b` is
    // ignored; below zero it holds the thousands, negated, and `b` the rest. So (-5000, 123) gives
    // 5000 * 1000 + 123 = 5000123. `n` stays 0 when the answer is false.
    n = 0;
    int32_t hi = 0, lo = 0;
    if (!base_truncate(a, hi)) return false;
    if (hi >= 0) {
        n = hi;
        return true;
    }
    if (!base_truncate(b, lo)) return false;
    const double v = -static_cast<double>(hi) * 1000.0 + lo;
    if (!fits(v)) return false;
    n = static_cast<int32_t>(v);
    return true;
}

// Keeps large numbers exact, as a float holds whole numbers without loss only up to 16777216.
// 4999999 is stored as (4999999, 0) and 5000123 as (-5000, 123). `n` must not be negative: unpack
// takes a negative first value for thousands.
void pack(int32_t n, float& a, float& b) {
    if (n < kPackLimit) {
        a = static_cast<float>(n);
        b = 0.0f;
    } else {
        a = -static_cast<float>(n / 1000);
        b = static_cast<float>(n % 1000);
    }
}

// Counts the entities of types 1 and 2 from record 10 to the last; 0 or
// the status of the read that failed.
int32_t count_entities() {
    g.type1 = 0;
    g.type2 = 0;
    float buf[kBaseRecordValues];
    for (int32_t n = kBaseFirstEntity; n <= g.last; ++n) {
        int32_t st = read_values(g.unit, n, buf, kBaseRecordValues);
        if (st != kOk) return st;
        int32_t type = 0;
        // A type too large for an integer can be neither 1 nor 2, so the record is passed over and
        // the count goes on.
        if (!base_nearest(buf[0], type)) continue;
        if (type == 1) ++g.type1;
        if (type == 2) ++g.type2;
    }
    return kOk;
}

// Writes the nine header records as zeros, then record 1 again with 9 as the last record number.
// The file therefore holds every record its header names from the start, and the next entity gets
// number 10.
int32_t create_basepart() {
    const float zeros[kBaseRecordValues] = {};
    for (int32_t n = 1; n <= kHeaderRecords; ++n) {
        int32_t st = write_values(g.unit, n, zeros, kBaseRecordValues);
        if (st != kOk) return st;
    }
    float header[kBaseRecordValues] = {};
    header[0] = static_cast<float>(kHeaderRecords);
    g.last = kHeaderRecords;
    return write_values(g.unit, 1, header, kBaseRecordValues);
}

int32_t do_open_basepart() {
    if (g.open) return kOk;
    std::string path;
    int32_t st = zone_file_name("basepart.bas", path);
    if (st != kOk) return st;
    const bool exists = fileexists(path.c_str()) != 0;
    // In read-only mode a missing database is reported as 1 and not created; in the other modes
    // the opening below creates it.
    if (!exists && g.mode == kReadOnly) return 1;
    int32_t unit = 0;
    st = open_direct(path, exists ? g.mode : kCreate, "12R", unit);
    if (st != kOk) return st;
    g.open = true;
    g.unit = unit;
    g.last = 0;
    if (!exists) return create_basepart();
    float header[kBaseRecordValues];
    st = read_values(unit, 1, header, kBaseRecordValues);
    if (st != kOk) return st;
    int32_t last = 0;
    if (!base_nearest(header[0], last)) return kOverflow;
    // A header that names more records than the file holds is damaged:
    // the entities end with the file.
    g.last = std::min(last, records_of(unit));
    return count_entities();
}

// Opens the database if need be. A record past `last` gives 1, even if the file is longer; a
// number below 1 gives kEndOfFile from read_values.
int32_t do_read_record(int32_t n, float* buf) {
    int32_t st = do_open_basepart();
    if (st != kOk) return st;
    if (n > g.last) return 1;
    return read_values(g.unit, n, buf, kBaseRecordValues);
}

// Replaces records that exist and does not extend the database: `n` past `last` gives 1. New
// records come from add_entity, which raises `last`.
int32_t do_write_record(int32_t n, const float* buf) {
    int32_t st = do_open_basepart();
    if (st != kOk) return st;
    if (n > g.last) return 1;
    return write_values(g.unit, n, buf, kBaseRecordValues);
}

// Records are written whole, so the record is read, one value changed and all of it written back.
// `q` counts from 1, hence buf[q - 1].
int32_t set_field(int32_t n, int32_t q, float v) {
    if (q < 1 || q > kBaseRecordValues) return kPastRecord;
    float buf[kBaseRecordValues];
    int32_t st = do_read_record(n, buf);
    if (st != kOk) return st;
    buf[q - 1] = v;
    return do_write_record(n, buf);
}

// Gives field `q` both as a real and rounded to an integer. On kOverflow `v` still holds the real
// and `i` is 0, which get_entity_value relies on.
int32_t get_field(int32_t n, int32_t q, int32_t& i, float& v) {
    i = 0;
    v = 0.0f;
    if (q < 1 || q > kBaseRecordValues) return kPastRecord;
    float buf[kBaseRecordValues];
    int32_t st = do_read_record(n, buf);
    if (st != kOk) return st;
    // The baseusis.bas field is a packed pair, so neither half means anything alone: the number
    // comes back in `i` and `v` stays 0.
    if (q == kSideUsis) return unpack(buf[9], buf[11], i) ? kOk : kOverflow;
    v = buf[q - 1];
    return base_nearest(v, i) ? kOk : kOverflow;
}

int32_t get_int_field(int32_t n, int32_t q, int32_t& i) {
    return wzfile::guarded<int32_t>(kNoMemory, [&] {
        float v = 0.0f;
        return get_field(n, q, i, v);
    });
}

// Field k of record n := the number, packed into fields 10 and 12 for the
// baseusis.bas field.
int32_t put_number(int32_t n, int32_t k, int32_t value) {
    // The other fields take the number as a plain float, exact up to 16777216.
    if (k != kSideUsis) return set_field(n, k, static_cast<float>(value));
    float buf[kBaseRecordValues];
    int32_t st = do_read_record(n, buf);
    if (st != kOk) return st;
    pack(value, buf[9], buf[11]);
    return do_write_record(n, buf);
}

// Writes after the last counted record. The count moves only once the write has succeeded, so
// after a failure the next append uses the same record again. The side file must be open.
int32_t do_side_append(int32_t k, float x, float y, float z) {
    SideFile& s = side_of(k);
    const float p[3] = {x, y, z};
    int32_t st = write_values(s.unit, s.count + 1, p, 3);
    if (st == kOk) s.count += 1;
    return st;
}

// Field k has two uses: in header record 1 it holds the record count of side file k, in an entity
// record the number where that entity's list starts in the file.
int32_t do_save_side_count(int32_t k) { return put_number(1, k, side_of(k).count); }

// Opens a side file on demand and, when it may write, sees to it that a point file ends with an
// end record. A new file starts with that record, so its count is 1. Reading and storing the count
// goes through basepart.bas, which is opened too if it is closed.
int32_t do_open_side(int32_t k) {
    if (!is_side(k)) return kNoUnit;
    SideFile& s = side_of(k);
    if (s.open) return kOk;
    std::string path;
    int32_t st = zone_file_name(kSideNames[k - kSideVisu], path);
    if (st != kOk) return st;
    const char* types = k == kSideDim ? "6R" : "3R";
    const bool exists = fileexists(path.c_str()) != 0;
    if (!exists && g.mode == kReadOnly) return 1;
    int32_t unit = 0;
    st = open_direct(path, exists ? g.mode : kCreate, types, unit);
    if (st != kOk) return st;
    s.open = true;
    s.unit = unit;
    s.count = 0;
    // basedim.bas is addressed by entity number, so it needs neither a count nor an end record.
    if (k == kSideDim) return kOk;
    const float end[3] = {kListEnd, kEndMark, kEndMark};
    if (!exists) {
        st = do_side_append(k, end[0], end[1], end[2]);
        if (st != kOk) return st;
        return do_save_side_count(k);
    }
    int32_t count = 0;
    // The stored count is held to what the file contains: 40 in the header with 38 records in the
    // file gives 38. If the header cannot be read the count stays 0.
    if (get_int_field(1, k, count) == kOk) s.count = std::clamp(count, 0, records_of(unit));
    float last[3] = {0.0f, 0.0f, 0.0f};
    // With a count of 0 this read fails with kEndOfFile, which counts as not ended; the end record
    // then goes into record 1.
    const bool ended = read_values(unit, s.count, last, 3) == kOk && last[0] == kListEnd;
    if (ended || g.mode == kReadOnly) return kOk;
    st = do_side_append(k, end[0], end[1], end[2]);
    if (st != kOk) return st;
    return do_save_side_count(k);
}

// `iret` is left as it was when the file is not open. The count is dropped here and comes back
// from the header at the next opening, so do_save_side_count has to run before this if records
// were appended.
void close_side(int32_t k, int32_t& iret) {
    SideFile& s = side_of(k);
    if (!s.open) return;
    iret = close_unit(s.unit);
    s = SideFile{};
}

// The coordinates change only when the read succeeds. List ends are not treated specially: a
// separator is returned as a point, and the caller has to test `x` for kListEnd.
int32_t do_side_read(int32_t k, int32_t n, float& x, float& y, float& z) {
    if (!is_point_side(k)) return kNoUnit;
    int32_t st = do_open_side(k);
    if (st != kOk) return st;
    float p[3];
    st = read_values(side_of(k).unit, n, p, 3);
    if (st != kOk) return st;
    x = p[0];
    y = p[1];
    z = p[2];
    return kOk;
}

// The group services write: the database is reopened for update when it
// is open read-only, so that their writes reach the file.
void for_group(int32_t group, int32_t field, float value) {
    // The mode has to be set before the opening below, and it remains kUpdate after the call.
    g.mode = kUpdate;
    if (g.open) {
        FbUnit* u = unit_record(g.unit);
        if (!u || u->mode == kReadOnly) close_basepart();
    }
    wzfile::guarded<int32_t>(kNoMemory, [&] {
        int32_t st = do_open_basepart();
        float buf[kBaseRecordValues];
        for (int32_t n = kBaseFirstEntity; st == kOk && n <= g.last; ++n) {
            st = do_read_record(n, buf);
            int32_t code = 0;
            // The group is field 5 divided by 1000 without its remainder: codes 3000 to 3999
            // belong to group 3. A failed read also takes this `continue`, and the loop condition
            // then ends the walk; records changed before that stay changed.
            if (st != kOk || !base_nearest(buf[4], code) || code / 1000 != group) continue;
            buf[field - 1] = value;
            st = do_write_record(n, buf);
        }
        return st;
    });
    // Both files are closed whatever the walk returned, so the next access opens basepart.bas
    // again and counts its entities anew. The point files stay open.
    close_basepart();
    int32_t st = kOk;
    close_side(kSideDim, st);
}

// The settings line of zone.inf: five integers right-justified in 10
// columns, blank-padded to 80.
std::string settings_text(int32_t s1, int32_t s2, int32_t s3, int32_t s4) {
    // The five numbers fill 50 columns and the rest is blanks. The last one, 100, is the same
    // constant that write_part_settings puts in the fifth value of the settings record.
    static const fio::Format kFive("(5i10)");
    std::string text;
    fio::write_internal(text, kFive, s1, s2, s3, s4, int32_t{100});
    text.resize(kSettingsLength, ' ');
    return text;
}

// The text of the first zone record with the settings key, without its
// trailing blanks; its record number (> 0), or a negative status code when
// there is none.
int32_t read_zone_settings(std::string& text) {
    fchar<241> value;  // room for the longest text a record holds
    int32_t position = 0;
    zoneinfo_read_key_f(position, kSettingsKey, value);
    text = position > 0 ? value.str() : std::string();
    return position;
}

}  // namespace

// ------------------------------------------------------------ string form

int32_t base_file_records(int32_t k) {
    // Counts what the file holds, with k = 0 for basepart.bas. This can differ from side_count,
    // which gives the module's own count and moves with side_next.
    if (k == 0) return g.open ? records_of(g.unit) : 0;
    if (!is_side(k) || !side_of(k).open) return 0;
    return records_of(side_of(k).unit);
}

bool base_truncate(float v, int32_t& out) {
    const double d = v;
    if (!fits(d)) {
        out = 0;
        return false;
    }
    out = static_cast<int32_t>(d);
    return true;
}

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3 and 2.4 gives 2. The sum is made in
// double, so a float just below one half, such as 0.49999997, does not round up to 1.
bool base_nearest(float v, int32_t& out) {
    const double d = v;
    const double r = d < 0 ? d - 0.5 : d + 0.5;
    if (!fits(r)) {
        out = 0;
        return false;
    }
    out = static_cast<int32_t>(r);
    return true;
}

// Forgets the units without closing them, so close_bases has to come first when files are open.
void reset_basesurf() { g = BasesurfState{}; }

// ------------------------------------------------------ opening, closing

void set_base_mode(const int32_t& m) { g.mode = m; }

void open_basepart(int32_t& iret) { iret = wzfile::guarded<int32_t>(kNoMemory, [] { return do_open_basepart(); }); }

// Leaves the side files and the mode alone; the status of the closing is dropped.
void close_basepart() {
    if (!g.open) return;
    close_unit(g.unit);
    g.open = false;
    g.unit = 0;
    g.last = 0;
}

void open_side_file(const int32_t& k, int32_t& iret) {
    iret = wzfile::guarded<int32_t>(kNoMemory, [&] { return do_open_side(k); });
}
void open_basevisu(int32_t& iret) { open_side_file(kSideVisu, iret); }
void open_baseusib(int32_t& iret) { open_side_file(kSideUsib, iret); }
void open_baseusis(int32_t& iret) { open_side_file(kSideUsis, iret); }
void open_baseface(int32_t& iret) { open_side_file(kSideFace, iret); }
void open_basedim(int32_t& iret) { open_side_file(kSideDim, iret); }
void close_basevisu(int32_t& iret) { close_side(kSideVisu, iret); }
void close_baseusib(int32_t& iret) { close_side(kSideUsib, iret); }
void close_baseusis(int32_t& iret) { close_side(kSideUsis, iret); }
void close_baseface(int32_t& iret) { close_side(kSideFace, iret); }
void close_basedim(int32_t& iret) { close_side(kSideDim, iret); }

void close_bases() {
    int32_t st = kOk;
    for (int32_t k = kSideVisu; k <= kSideDim; ++k) close_side(k, st);
    close_basepart();
}

// ---------------------------------------------- records of basepart.bas

void read_record(const int32_t& n, float* buf, int32_t& iret) {
    iret = wzfile::guarded<int32_t>(kNoMemory, [&] { return do_read_record(n, buf); });
}

void write_record(const int32_t& n, const float* buf, int32_t& iret) {
    iret = wzfile::guarded<int32_t>(kNoMemory, [&] { return do_write_record(n, buf); });
}

void get_entity_field(const int32_t& n, const int32_t& q, int32_t& i, float& v, int32_t& iret) {
    iret = wzfile::guarded<int32_t>(kNoMemory, [&] { return get_field(n, q, i, v); });
}

void set_entity_field(const int32_t& n, const int32_t& q, const float& v, int32_t& iret) {
    iret = wzfile::guarded<int32_t>(kNoMemory, [&] { return set_field(n, q, v); });
}

// Stores both halves of a packed number as given, in a single write. They should come from
// pack_number, since get_usis_start unpacks them.
void put_packed_pair(const int32_t& n, const float& a, const float& b, int32_t& iret) {
    iret = wzfile::guarded<int32_t>(kNoMemory, [&] {
        float buf[kBaseRecordValues];
        int32_t st = do_read_record(n, buf);
        if (st != kOk) return st;
        buf[9] = a;
        buf[11] = b;
        return do_write_record(n, buf);
    });
}

// Field 1 is the last record number, 2 and 3 the numbers of entities of types 1 and 2, and the
// side file fields hold the counts of those files.
void get_header_field(const int32_t& q, int32_t& i, int32_t& iret) {
    float v = 0.0f;
    get_entity_field(1, q, i, v, iret);
}

// Appends a record holding only its type, then updates the header. With 9 records in use, a first
// entity of type 1 becomes record 10 and the header starts 10, 1, 0.
void add_entity(const int32_t& type, int32_t& n, int32_t& iret) {
    iret = wzfile::guarded<int32_t>(kNoMemory, [&]() -> int32_t {
        if (!g.open) {
            g.mode = kUpdate;
            int32_t st = do_open_basepart();
            if (st != kOk) return st;
        }
        if (type != 1 && type != 2) {
            fio::write_list(fio::kConsoleOutput, "Unknown entity type");
            return 1;
        }
        float rec[kBaseRecordValues] = {};
        rec[0] = static_cast<float>(type);
        const int32_t at = g.last + 1;
        // The entity is written before the header, so a failure here leaves a header that still
        // names existing records only.
        int32_t st = write_values(g.unit, at, rec, kBaseRecordValues);
        if (st != kOk) return st;
        g.last = at;
        n = at;
        (type == 1 ? g.type1 : g.type2) += 1;
        // The header is read back and not built from zeros because its later fields hold the
        // record counts of the side files.
        float header[kBaseRecordValues];
        st = read_values(g.unit, 1, header, kBaseRecordValues);
        if (st != kOk) return st;
        header[0] = static_cast<float>(g.last);
        header[1] = static_cast<float>(g.type1);
        header[2] = static_cast<float>(g.type2);
        return write_values(g.unit, 1, header, kBaseRecordValues);
    });
}

// The state values written in this module are 1 by include_group, 2 by write_entity_box and 3 by
// exclude_group.
void get_entity_state(const int32_t& n, int32_t& i, int32_t& iret) { iret = get_int_field(n, 3, i); }
void set_entity_state(const int32_t& n, const int32_t& i, int32_t& iret) {
    set_entity_field(n, 3, static_cast<float>(i), iret);
}
void get_entity_field4(const int32_t& n, int32_t& i, int32_t& iret) { iret = get_int_field(n, 4, i); }
void set_entity_field4(const int32_t& n, const int32_t& i, int32_t& iret) {
    set_entity_field(n, 4, static_cast<float>(i), iret);
}
void get_entity_group(const int32_t& n, int32_t& i, int32_t& iret) { iret = get_int_field(n, 5, i); }
void set_entity_group(const int32_t& n, const int32_t& i, int32_t& iret) {
    set_entity_field(n, 5, static_cast<float>(i), iret);
}
void get_entity_field6(const int32_t& n, int32_t& i, int32_t& iret) { iret = get_int_field(n, 6, i); }
void set_entity_field6(const int32_t& n, const int32_t& i, int32_t& iret) {
    set_entity_field(n, 6, static_cast<float>(i), iret);
}
void get_entity_value(const int32_t& n, float& v, int32_t& iret) {
    int32_t i = 0;
    get_entity_field(n, 7, i, v, iret);
    // The value is a real: whether it also makes an integer does not matter.
    if (iret == kOverflow) iret = kOk;
}
void set_entity_value(const int32_t& n, const float& v, int32_t& iret) { set_entity_field(n, 7, v, iret); }
void get_visu_start(const int32_t& n, int32_t& i, int32_t& iret) { iret = get_int_field(n, kSideVisu, i); }
void get_usib_start(const int32_t& n, int32_t& i, int32_t& iret) { iret = get_int_field(n, kSideUsib, i); }
void get_usis_start(const int32_t& n, int32_t& i, int32_t& iret) { iret = get_int_field(n, kSideUsis, i); }
void get_face_start(const int32_t& n, int32_t& i, int32_t& iret) { iret = get_int_field(n, kSideFace, i); }

// ------------------------------------------------------------ side files

void side_read(const int32_t& k, const int32_t& n, float& x, float& y, float& z, int32_t& iret) {
    iret = wzfile::guarded<int32_t>(kNoMemory, [&] { return do_side_read(k, n, x, y, z); });
}
void read_visu_point(const int32_t& n, float& x, float& y, float& z, int32_t& iret) {
    side_read(kSideVisu, n, x, y, z, iret);
}
void read_usib_point(const int32_t& n, float& x, float& y, float& z, int32_t& iret) {
    side_read(kSideUsib, n, x, y, z, iret);
}
void read_usis_point(const int32_t& n, float& x, float& y, float& z, int32_t& iret) {
    side_read(kSideUsis, n, x, y, z, iret);
}
void read_face_point(const int32_t& n, float& x, float& y, float& z, int32_t& iret) {
    side_read(kSideFace, n, x, y, z, iret);
}

// Opens the file on demand, but gives the caller no sign of a failure; side_count before and after
// shows whether the point went in.
void side_append(const int32_t& k, const float& x, const float& y, const float& z) {
    if (!is_point_side(k)) return;
    wzfile::guarded<int32_t>(kNoMemory, [&] {
        int32_t st = do_open_side(k);
        return st == kOk ? do_side_append(k, x, y, z) : st;
    });
}
void append_visu_point(const float& x, const float& y, const float& z) { side_append(kSideVisu, x, y, z); }
void append_usib_point(const float& x, const float& y, const float& z) { side_append(kSideUsib, x, y, z); }
void append_usis_point(const float& x, const float& y, const float& z) { side_append(kSideUsis, x, y, z); }
void append_face_point(const float& x, const float& y, const float& z) { side_append(kSideFace, x, y, z); }

// Starts a list for entity `p`: a separator closes the list before it, and the entity's field k
// gets the number of the record after the separator. In a new file the end record is 1, the
// separator 2, and the list starts at 3. The points must be appended before another list is
// started in the same file.
void start_point_list(const int32_t& p, const int32_t& k, int32_t& iret) {
    iret = wzfile::guarded<int32_t>(kNoMemory, [&]() -> int32_t {
        if (!is_point_side(k)) return kNoUnit;
        int32_t st = do_open_side(k);
        if (st != kOk) return st;
        st = do_side_append(k, kListEnd, kListEnd, kListEnd);
        if (st != kOk) return st;
        return put_number(p, k, side_of(k).count + 1);
    });
}
void start_visu_list(const int32_t& p, int32_t& iret) { start_point_list(p, kSideVisu, iret); }
void start_usib_list(const int32_t& p, int32_t& iret) { start_point_list(p, kSideUsib, iret); }
void start_usis_list(const int32_t& p, int32_t& iret) { start_point_list(p, kSideUsis, iret); }
void start_face_list(const int32_t& p, int32_t& iret) { start_point_list(p, kSideFace, iret); }

// To be called after a run of appends and before the file is closed, as neither side_append nor
// start_point_list stores the count.
void save_side_count(const int32_t& k) {
    if (!is_point_side(k)) return;
    wzfile::guarded<int32_t>(kNoMemory, [&] { return do_save_side_count(k); });
}
void save_visu_count() { save_side_count(kSideVisu); }
void save_usib_count() { save_side_count(kSideUsib); }
void save_usis_count() { save_side_count(kSideUsis); }
void save_face_count() { save_side_count(kSideFace); }

// Box n belongs to entity n: the two files share record numbers. An entity past the end of
// basedim.bas gives kEndOfFile.
void read_entity_box(const int32_t& n, float* box, int32_t& iret) {
    iret = wzfile::guarded<int32_t>(kNoMemory, [&] {
        int32_t st = do_open_side(kSideDim);
        return st == kOk ? read_values(side_of(kSideDim).unit, n, box, 6) : st;
    });
}

// Only box[0] decides whether the entity gets state 2; the other five values are not looked at.
void write_entity_box(const int32_t& n, const float* box, int32_t& iret) {
    iret = wzfile::guarded<int32_t>(kNoMemory, [&] {
        // The box is stored even when the entity's state cannot be set;
        // the first failure is reported.
        const int32_t marked = std::fabs(box[0]) > kNoValue ? set_field(n, 3, 2.0f) : kOk;
        int32_t st = do_open_side(kSideDim);
        if (st == kOk) st = write_values(side_of(kSideDim).unit, n, box, 6);
        return marked != kOk ? marked : st;
    });
}

void side_count(const int32_t& k, int32_t& i) { i = is_side(k) ? side_of(k).count : 0; }

// Takes the next record number without writing anything; a later append goes after it. The file
// should be open first, because opening sets the count again and would lose the step.
void side_next(const int32_t& k, int32_t& i) {
    if (!is_side(k)) {
        i = 0;
        return;
    }
    SideFile& s = side_of(k);
    s.count += 1;
    i = s.count;
}

void side_unit(const int32_t& k, int32_t& i) { i = is_side(k) && side_of(k).open ? side_of(k).unit : 0; }

// -------------------------------------------------- groups and settings

void set_group_value(const int32_t& g, const float& v) { for_group(g, 7, v); }

// The parameter `g` hides the module state `g` in these group services; the state itself is
// reached inside for_group.
void set_group_state(const int32_t& g, const int32_t& s) { for_group(g, 3, static_cast<float>(s)); }

void exclude_group(const int32_t& g) { set_group_state(g, 3); }
void include_group(const int32_t& g) { set_group_state(g, 1); }

// Keeps the settings twice, as text in zone.inf and as record 2 of basepart.bas, for
// read_part_settings to compare. The record needs a database that is open, or can be opened, for
// writing.
void write_part_settings(const int32_t& s1, const int32_t& s2, const int32_t& s3, const int32_t& s4) {
    wzfile::guarded<int32_t>(kNoMemory, [&] {
        std::string old;
        // A negative status, meaning that there is no settings record yet, becomes position 0.
        int32_t position = std::max(read_zone_settings(old), 0);
        const std::string text = settings_text(s1, s2, s3, s4);
        zoneinfo_write_key_f(position, kSettingsKey, text.data(), kSettingsLength);
        float rec[kBaseRecordValues] = {};
        rec[0] = static_cast<float>(s1);
        rec[1] = static_cast<float>(s2);
        rec[2] = static_cast<float>(s3);
        rec[3] = static_cast<float>(s4);
        rec[4] = 100.0f;
        return do_write_record(kSettingsRecord, rec);
    });
}

// Takes the settings from zone.inf and checks them against record 2 of the database. Any setting
// on which the two disagree is replaced by a fixed value. Without usable text or without a
// database the defaults 0, 0, 200, 3000 apply, save for the case of a filled record without text.
void read_part_settings(int32_t& s1, int32_t& s2, int32_t& s3, int32_t& s4) {
    auto defaults = [&] {
        s1 = 0;
        s2 = 0;
        s3 = 200;
        s4 = 3000;
    };
    const bool ok = wzfile::guarded<bool>(false, [&] {
        std::string text;
        const bool found = read_zone_settings(text) > 0;
        int32_t exists = 0;
        // Looked up first because do_read_record would create a missing database when the mode
        // allows writing.
        fexist(ctext("$MVXZONE/basepart.bas"), exists);
        float rec[kBaseRecordValues] = {};
        const bool have_record = exists != 0 && do_read_record(kSettingsRecord, rec) == kOk;
        if (!found) {
            // No text but a filled record: `s3` and `s4` become 0, while `s1` and `s2` keep what
            // the caller passed in. Callers should therefore set them beforehand.
            if (have_record && rec[0] != 0.0f) {
                s3 = 0;
                s4 = 0;
            } else {
                defaults();
            }
            return true;
        }
        int32_t v[5] = {};
        if (fio::read_list_internal(text, v[0], v[1], v[2], v[3], v[4]) != fio::kOk) {
            // A line without five readable numbers may still hold three; the fourth setting then
            // takes its default. The value is set again here since the first attempt may have
            // changed it.
            v[3] = 3000;
            if (fio::read_list_internal(text, v[0], v[1], v[2]) != fio::kOk) {
                defaults();
                return true;
            }
        }
        if (exists == 0) {
            defaults();
            return true;
        }
        s1 = v[0];
        s2 = v[1];
        s3 = v[2];
        s4 = v[3];
        if (have_record) {
            // A field too large for an integer counts as different.
            auto differs = [&](int32_t s, float field) {
                int32_t i = 0;
                return !base_nearest(field, i) || i != s;
            };
            // For a text of 5, 0, 200, 3000 and a record of 5, 0, 150, 3000 only the third
            // differs, and the result is 5, 0, 0, 3000. A difference in the first or second
            // setting gives 100000 instead of 0.
            if (differs(s1, rec[0])) s1 = 100000;
            if (differs(s2, rec[1])) s2 = 100000;
            if (differs(s3, rec[2])) s3 = 0;
            if (differs(s4, rec[3])) s4 = 0;
        }
        return true;
    });
    if (!ok) defaults();
}

void pack_number(const int32_t& n, float& a, float& b) { pack(n, a, b); }

// A pair that does not fit an integer gives 0, which cannot be told from a packed 0.
void unpack_number(const float& a, const float& b, int32_t& n) { unpack(a, b, n); }

}  // namespace mvx
