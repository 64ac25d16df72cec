/*
 * Reads, writes, finds and deletes typed records of a single zone.inf, either straight in the file
 * or in an image of it held in memory. The calls by kind check the type first; those by key
 * translate the key to a kind when they work on the file. Reads and searches go to the image once
 * it is loaded, writes and deletions once it is being edited. `position` travels both ways: it
 * goes in with the request and comes back positive on success or as an error status. File, image
 * and the two-digit code of numeric records are shared state.
 */
#include "workzone/zoneinfo.hpp"

#include <cstring>
#include <new>

#include "support/expand.hpp"
#include "support/status.hpp"
#include "workzone/zonedir.hpp"

namespace mvx {

namespace {

// zone.inf is one file: the engine's file number is always this.
constexpr int32_t kZoneFile = 1;

constexpr const char* kTextFormat = "001C 002C 001S ";
constexpr const char* kIntFormat = "001C 002C 001I ";
constexpr const char* kRealFormat = "001C 002C 001R ";
constexpr const char* kPairFormat = "001C 002C 002I ";

constexpr const char* kTooLongMessage = "(MemZone : WF_TOOLONG) nbcar = %d, chaine_len = %d\n";

// The row number is the kind, so the order here has to follow the kZone constants. Row 0 is a
// placeholder, as the kind checks start at 1, and row 13 is kZoneNumeric, whose code key_kind
// rewrites. Formats and byte counts have to agree with kind_value: 4 for an integer or a real, 8
// for a pair, 0 for text. The directory is passed as a function, so it is not fixed when the spec
// is built.
InfoFileSpec zone_spec() {
    return InfoFileSpec{
        {
            {"??", nullptr, 0, false},
            {"PJ", kTextFormat, 0, true},
            {"PG", kTextFormat, 0, true},
            {"CM", kTextFormat, 0, true},
            {"SU", kTextFormat, 0, true},
            {"CN", kIntFormat, 4, false},
            {"EC", kRealFormat, 4, false},
            {"TB", kIntFormat, 4, false},
            {"GE", kTextFormat, 0, true},
            {"CB", kPairFormat, 8, false},
            {"RE", kPairFormat, 8, false},
            {"DS", kIntFormat, 4, false},
            {"CH", kIntFormat, 4, false},
            {"00", kTextFormat, 0, true},
        },
        zone_dir_get,
        [](int32_t) { return std::string("zone.inf"); },
        [](int32_t) { return std::string("zone.lck"); },
        1,
    };
}

InfoValue kind_value(int32_t kind) {
    switch (kind) {
        case kZoneCourbeon:
        case kZoneTypebrut:
        case kZoneDelsurf:
        case kZoneChpos: return InfoValue::Int;
        case kZoneEchelle: return InfoValue::Real;
        case kZoneCalbrut:
        case kZoneRest: return InfoValue::Pair;
        default: return InfoValue::Text;
    }
}

// Keys 101 to 113 take the type of their kind; the rest, such as 45 or 200, are text.
InfoValue zone_value(int32_t key) { return key > 100 && key <= 100 + kZoneNumeric ? kind_value(key - 100) : InfoValue::Text; }

InfoImageSpec memzone_spec();

// Members are initialised in the order written, and the image is constructed from the file, so
// `file` has to stay first.
struct ZoneState {
    InfoFile file{zone_spec()};
    InfoImage image{file, memzone_spec()};
};

// Never destroyed: the close at exit runs after static destructors may
// have begun.
ZoneState& zs() {
    static ZoneState* state = new ZoneState();
    return *state;
}
InfoFile& zf() { return zs().file; }
InfoImage& zi() { return zs().image; }

// Reads, searches and entry sizes test loaded(); writes and deletions test editing(). With an
// image loaded but not under edit, a zoneinfo read is answered from memory while a write goes to
// the file.
bool loaded() { return zi().loaded(); }
bool editing() { return zi().editing(); }

// Ties info_guarded to the one file. Record operations hand in `position` as the status, which is
// why code after a read tests position > 0 before it uses the value.
template <class F>
void guarded(int32_t& status, F&& body) {
    info_guarded(zf(), status, body);
}

// kZoneNumeric passes as text. The range test comes first because kind_value would call 0 or 99
// text as well.
bool text_kind(int32_t kind) { return kind >= 1 && kind <= kZoneNumeric && kind_value(kind) == InfoValue::Text; }

// The key under which a kind is read and written through the image: the
// numeric kind stands for the key whose digits are in its code.
int32_t kind_key(int32_t kind) {
    if (kind != kZoneNumeric) return 100 + kind;
    const char* code = zf().spec().kinds[kZoneNumeric].code;
    // With the code "45" this gives 4 * 10 + 5 = 45, while kind 3 gives 103 above. The result
    // depends on the numeric code in force at the moment of the call.
    return (code[0] - '0') * 10 + (code[1] - '0');
}

// The kind a key names; its digits go into the numeric code first when it
// names numeric records. Key 113 names the records "00".
int32_t key_kind(int32_t key) {
    if (key > 100 && key < 100 + kZoneNumeric) return key - 100;
    // Changes shared state: the code stays in force for later calls that use kZoneNumeric. Keys 45
    // and 245 both give 45, key 113 gives 0. Callers turn negative keys away beforehand, since %
    // would keep the sign.
    zf().set_numeric_code(key == 100 + kZoneNumeric ? 0 : key % 100);
    return kZoneNumeric;
}

bool kind_is(int32_t kind, InfoValue v) { return kind >= 1 && kind <= kZoneNumeric && kind_value(kind) == v; }

void read_fixed(int32_t kind, int32_t& position, std::span<const RwOut> values) {
    guarded(position, [&] { zf().read_fixed(kZoneFile, position, kind, values); });
}

void write_fixed(int32_t kind, int32_t& position, std::span<const RwIn> values) {
    guarded(position, [&] { zf().write_fixed(kZoneFile, position, kind, values); });
}

// A fixed value through the image: `bytes` of it.
bool image_read(int32_t kind, int32_t& position, void* out, int32_t bytes) {
    // Room for the largest fixed value, a pair of 8 bytes.
    char buffer[8];
    const int32_t key = kind_key(kind);
    zi().read(position, key, buffer, bytes);
    // A failed read leaves `out` as it was; the caller learns of it from position.
    if (position > 0) std::memcpy(out, buffer, static_cast<size_t>(bytes));
    return true;
}

InfoImageSpec memzone_spec() {
    InfoImageSpec spec;
    spec.value_of = zone_value;
    spec.read_from_start_when_negative = true;
    spec.key100_reads_empty = true;
    spec.too_long_message = kTooLongMessage;
    spec.dump_title = [](int32_t) { return std::string("zone.inf"); };
    // A write reaches the file this way when editing() is false. While it is true, the same call
    // lands back in the image, so the editing state has to be over before records are written out
    // through here.
    spec.write_file = [](int32_t, int32_t& position, int32_t key, const char* value, int32_t length) {
        zoneinfo_write_key_f(position, key, value, length);
    };
    spec.delete_file = [](int32_t, int32_t& position, int32_t key) { zoneinfo_delete_key(position, key); };
    return spec;
}

}  // namespace

InfoFileState& zoneinfo_state() { return zf().state(); }
const InfoImage& memzone_image() { return zi(); }

void reset_zoneinfo() {
    zf().reset();
    zi().reset();
}

// ----------------------------------------------------------------- container

int32_t zoneinfo_normalise_path(std::string& path) {
    int32_t rc = kOk;
    guarded(rc, [&] { rc = expfic_string(path, kWholeNameRoom); });
    return rc;
}

int32_t zoneinfo_make_paths() {
    int32_t rc = kOk;
    guarded(rc, [&] {
        rc = zf().make_path(kZoneFile);
        // kUndefined does not stop the work: it stays in rc and is returned unless the lock's path
        // fails in another way.
        if (rc != kOk && rc != kUndefined) return;
        // The lock's path the same way; taking the lock waits for it, so
        // only its name is built here.
        std::string lock = zf().state().dir + "/zone.lck";
        const int32_t lrc = zoneinfo_normalise_path(lock);
        // kUndefined from the lock's path alone is not reported; another failure replaces what rc
        // held.
        if (lrc != kOk && lrc != kUndefined) rc = lrc;
    });
    return rc;
}

int32_t zoneinfo_open(int32_t& unit, int32_t& status) {
    int32_t ok = 0;
    guarded(status, [&] { ok = zf().open(unit, kZoneFile, status); });
    return ok;
}

void zoneinfo_close(int32_t& status) { zf().close(status); }

int32_t zoneinfo_keep_open(int32_t& status) {
    int32_t kept = 0;
    guarded(status, [&] { kept = zf().keep_open(kZoneFile, status); });
    return kept != 0 ? 1 : 0;
}

int32_t zoneinfo_keep_open_f(int32_t& status) { return zoneinfo_keep_open(status); }

void zoneinfo_release(int32_t& status) { zf().release(status); }

void zoneinfo_release_f(int32_t& status) { zoneinfo_release(status); }

void zoneinfo_close_at_exit() { zf().close_at_exit(); }

void zoneinfo_close_kept() { zf().close_at_exit(); }

int32_t zoneinfo_code_index(const char* code) {
    const int32_t k = zf().code_index(code);
    return k;
}

int32_t zoneinfo_read_record_kind(const int32_t& position, const int32_t& kind, int32_t& status, char& status_byte) {
    int32_t k = 0;
    guarded(status, [&] { k = zf().read_record_kind(position, kind, status, status_byte); });
    return k;
}

int32_t zoneinfo_find_next_kind(int32_t& unit, const int32_t& kind, int32_t& position, int32_t& status) {
    return zf().find_next_kind(unit, kind, position, status);
}

void zoneinfo_delete_kind(int32_t& position, const int32_t& kind) {
    guarded(position, [&] { zf().delete_kind(kZoneFile, position, kind); });
}

void zoneinfo_find_free_record(const int32_t& kind, int32_t& size, int32_t& position, const int32_t& reserve) {
    // This routine is given a key where the others are given a kind: kind 3 goes in as 103.
    guarded(position, [&] { zf().find_free_record(kZoneFile, 100 + kind, size, position, reserve); });
}

// ------------------------------------------------------------------ per kind

int32_t zoneinfo_read_string(const int32_t& kind, int32_t& position, char* buffer, const int32_t& size) {
    // The type is checked before the image or the file is asked, so a wrong kind leaves the buffer
    // as it was.
    if (!text_kind(kind)) {
        position = kBadType;
        return 0;
    }
    // The same loaded() test inside zoneinfo_read_key sends this on to the image, with
    // kZoneNumeric turned into the digits of its current code.
    if (loaded()) return zoneinfo_read_key(position, kind_key(kind), buffer, size);
    int32_t n = 0;
    guarded(position, [&] { n = zf().read_text(kZoneFile, position, kind, buffer, size); });
    return n;
}

void zoneinfo_write_string(const int32_t& kind, int32_t& position, const char* text, const int32_t& length) {
    if (!text_kind(kind)) {
        position = kBadType;
        return;
    }
    if (editing()) {
        zoneinfo_write_key_f(position, kind_key(kind), text, length);
        return;
    }
    // A null text or a length of 0 or less is passed on as an empty value, not refused.
    std::string_view value(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
    guarded(position, [&] { zf().write_text(kZoneFile, position, kind, value); });
}

namespace {

// One integer or the real: through the image while it holds the file.
template <class T>
void read_one(int32_t kind, int32_t& position, T& value, InfoValue v) {
    if (!kind_is(kind, v)) {
        position = kBadType;
        return;
    }
    // The image's bytes are copied over `value`, so T has to be a 4-byte type; it is int32_t or
    // float here.
    if (loaded()) {
        image_read(kind, position, &value, 4);
        return;
    }
    const RwOut values[] = {RwOut(value)};
    read_fixed(kind, position, values);
}

template <class T>
void write_one(int32_t kind, int32_t& position, const T& value, InfoValue v) {
    if (!kind_is(kind, v)) {
        position = kBadType;
        return;
    }
    if (editing()) {
        // Raw bytes go through an interface shaped for text, so the length is given: the integer 5
        // holds three zero bytes and strlen would cut it short.
        zoneinfo_write_key_f(position, kind_key(kind), reinterpret_cast<const char*>(&value), 4);
        return;
    }
    const RwIn values[] = {RwIn(value)};
    write_fixed(kind, position, values);
}

}  // namespace

void zoneinfo_read_int(const int32_t& kind, int32_t& position, int32_t& value) {
    read_one(kind, position, value, InfoValue::Int);
}
void zoneinfo_write_int(const int32_t& kind, int32_t& position, const int32_t& value) {
    write_one(kind, position, value, InfoValue::Int);
}
void zoneinfo_read_real(const int32_t& kind, int32_t& position, float& value) {
    read_one(kind, position, value, InfoValue::Real);
}
void zoneinfo_write_real(const int32_t& kind, int32_t& position, const float& value) {
    write_one(kind, position, value, InfoValue::Real);
}

void zoneinfo_read_int_pair(const int32_t& kind, int32_t& position, int32_t& first, int32_t& second) {
    if (!kind_is(kind, InfoValue::Pair)) {
        position = kBadType;
        return;
    }
    if (loaded()) {
        // Starts from the caller's values so that a failed image read, which leaves `pair` alone,
        // gives them back unchanged.
        int32_t pair[2] = {first, second};
        image_read(kind, position, pair, 8);
        first = pair[0];
        second = pair[1];
        return;
    }
    const RwOut values[] = {RwOut(first), RwOut(second)};
    read_fixed(kind, position, values);
}

void zoneinfo_write_int_pair(const int32_t& kind, int32_t& position, const int32_t& first, const int32_t& second) {
    if (!kind_is(kind, InfoValue::Pair)) {
        position = kBadType;
        return;
    }
    if (editing()) {
        // Bytes 0 to 3 are the first integer and 4 to 7 the second, the layout zoneinfo_read_key
        // hands out for a pair.
        char bytes[8];
        std::memcpy(bytes, &first, 4);
        std::memcpy(bytes + 4, &second, 4);
        zoneinfo_write_key_f(position, kind_key(kind), bytes, 8);
        return;
    }
    const RwIn values[] = {RwIn(first), RwIn(second)};
    write_fixed(kind, position, values);
}

// ------------------------------------------------------------------ per item

#define MVX_ZONE_TEXT_ITEM(name, kind)                                                           \
    int32_t zoneinfo_read_##name(int32_t& position, char* buffer, const int32_t& size) {         \
        return zoneinfo_read_string(kind, position, buffer, size);                               \
    }                                                                                            \
    void zoneinfo_read_##name##_f(int32_t& position, ftext text) {                               \
        const int32_t n = zoneinfo_read_string(kind, position, text.data(), text.len());         \
        info_blank_after(text, n, position);                                                     \
    }                                                                                            \
    void zoneinfo_write_##name(int32_t& position, const char* text) {                            \
        zoneinfo_write_string(kind, position, text, text ? static_cast<int32_t>(std::strlen(text)) : 0); \
    }                                                                                            \
    void zoneinfo_write_##name##_f(int32_t& position, const char* text, const int32_t& length) { \
        zoneinfo_write_string(kind, position, text, length);                                     \
    }                                                                                            \
    void zoneinfo_delete_##name(int32_t& position) { zoneinfo_delete_key(position, 100 + kind); }
// Each of these lines produces five functions: a read and a write, their _f forms, and a delete.
// The plain write measures its text with strlen and counts null as 0; the _f write takes the
// length from the caller. The delete passes 100 + kind to zoneinfo_delete_key, so it follows the
// image while that is being edited.
MVX_ZONE_TEXT_ITEM(proj, kZoneProj)
MVX_ZONE_TEXT_ITEM(progra, kZoneProgra)
MVX_ZONE_TEXT_ITEM(comment, kZoneComment)
MVX_ZONE_TEXT_ITEM(surface, kZoneSurface)
MVX_ZONE_TEXT_ITEM(generr, kZoneGenerr)
#undef MVX_ZONE_TEXT_ITEM

#define MVX_ZONE_INT_ITEM(name, kind, type, read, write)                                          \
    void zoneinfo_read_##name(int32_t& position, type& value) { read(kind, position, value); }    \
    void zoneinfo_write_##name(int32_t& position, type& value) { write(kind, position, value); }  \
    void zoneinfo_delete_##name(int32_t& position) { zoneinfo_delete_key(position, 100 + kind); }
MVX_ZONE_INT_ITEM(courbeon, kZoneCourbeon, int32_t, zoneinfo_read_int, zoneinfo_write_int)
MVX_ZONE_INT_ITEM(echelle, kZoneEchelle, float, zoneinfo_read_real, zoneinfo_write_real)
MVX_ZONE_INT_ITEM(typebrut, kZoneTypebrut, int32_t, zoneinfo_read_int, zoneinfo_write_int)
MVX_ZONE_INT_ITEM(delsurf, kZoneDelsurf, int32_t, zoneinfo_read_int, zoneinfo_write_int)
MVX_ZONE_INT_ITEM(chpos, kZoneChpos, int32_t, zoneinfo_read_int, zoneinfo_write_int)
#undef MVX_ZONE_INT_ITEM

#define MVX_ZONE_PAIR_ITEM(name, kind)                                                                   \
    void zoneinfo_read_##name(int32_t& position, int32_t& first, int32_t& second) {                      \
        zoneinfo_read_int_pair(kind, position, first, second);                                           \
    }                                                                                                    \
    void zoneinfo_write_##name(int32_t& position, int32_t& first, int32_t& second) {                     \
        zoneinfo_write_int_pair(kind, position, first, second);                                          \
    }                                                                                                    \
    void zoneinfo_delete_##name(int32_t& position) { zoneinfo_delete_key(position, 100 + kind); }
MVX_ZONE_PAIR_ITEM(calbrut, kZoneCalbrut)
MVX_ZONE_PAIR_ITEM(rest, kZoneRest)
#undef MVX_ZONE_PAIR_ITEM

// -------------------------------------------------------------------- by key

int32_t zoneinfo_read_key(int32_t& position, const int32_t& key, char* buffer, const int32_t& size) {
    if (loaded()) return zi().read(position, key, buffer, size);
    if (key < 0) {
        position = kSyntax;
        return 0;
    }
    // Has to come before the file is read: for a numeric key it also sets the code of the records
    // meant.
    const int32_t kind = key_kind(key);
    if (kind_value(kind) == InfoValue::Text) {
        int32_t n = 0;
        guarded(position, [&] { n = zf().read_text(kZoneFile, position, kind, buffer, size); });
        return position > 0 ? n : 0;
    }
    const int32_t bytes = info_value_bytes(kind_value(kind));
    if (!buffer || size < bytes) {
        // The size needed is returned along with the error, so a caller can tell how much room the
        // value takes.
        position = kOverflow;
        return bytes;
    }
    if (kind_value(kind) == InfoValue::Pair) {
        // Read into locals and then copied, since `buffer` is plain characters and need not be
        // aligned for an integer; it stays untouched when the read fails.
        int32_t pair[2] = {0, 0};
        const RwOut values[] = {RwOut(pair[0]), RwOut(pair[1])};
        read_fixed(kind, position, values);
        if (position > 0) std::memcpy(buffer, pair, 8);
    } else if (kind_value(kind) == InfoValue::Real) {
        float v = 0;
        const RwOut values[] = {RwOut(v)};
        read_fixed(kind, position, values);
        if (position > 0) std::memcpy(buffer, &v, 4);
    } else {
        int32_t v = 0;
        const RwOut values[] = {RwOut(v)};
        read_fixed(kind, position, values);
        if (position > 0) std::memcpy(buffer, &v, 4);
    }
    // The same number whether the read worked or not; position tells which.
    return bytes;
}

void zoneinfo_read_key_f(int32_t& position, const int32_t& key, ftext text) {
    const int32_t n = zoneinfo_read_key(position, key, text.data(), text.len());
    info_blank_after(text, n, position);
}

void zoneinfo_write_key_f(int32_t& position, const int32_t& key, const char* value, const int32_t& length) {
    // Sits before the sign test, so while an image is edited negative keys are the image's to
    // judge.
    if (editing()) {
        zi().write(position, key, value, length);
        return;
    }
    if (key < 0) {
        position = kSyntax;
        return;
    }
    const int32_t kind = key_kind(key);
    const InfoValue v = kind_value(kind);
    if (v == InfoValue::Text) {
        // Null or a length of 0 or less becomes an empty text here; for a numeric value it ends in
        // kOverflow below.
        std::string_view text(value ? value : "", value && length > 0 ? static_cast<size_t>(length) : 0);
        guarded(position, [&] { zf().write_text(kZoneFile, position, kind, text); });
        return;
    }
    // A value shorter than its layout would be read past its end.
    if (!value || length < info_value_bytes(v)) {
        position = kOverflow;
        return;
    }
    if (v == InfoValue::Pair) {
        int32_t pair[2];
        std::memcpy(pair, value, 8);
        const RwIn values[] = {RwIn(pair[0]), RwIn(pair[1])};
        write_fixed(kind, position, values);
    } else if (v == InfoValue::Real) {
        float x;
        std::memcpy(&x, value, 4);
        const RwIn values[] = {RwIn(x)};
        write_fixed(kind, position, values);
    } else {
        int32_t x;
        std::memcpy(&x, value, 4);
        const RwIn values[] = {RwIn(x)};
        write_fixed(kind, position, values);
    }
}

void zoneinfo_write_key(int32_t& position, const int32_t& key, const char* value) {
    // strlen ends at the first zero byte, so this form is for text; values made of raw bytes go in
    // with their length through zoneinfo_write_key_f.
    const int32_t length = value ? static_cast<int32_t>(std::strlen(value)) : 0;
    zoneinfo_write_key_f(position, key, value, length);
}

void zoneinfo_delete_key(int32_t& position, const int32_t& key) {
    if (editing()) {
        zi().remove(position, key);
        return;
    }
    // Tested before the other negative keys, which are errors. No kind or record is involved, and
    // the status of the removal lands in position.
    if (key == -1) {
        int32_t status = kOk;
        guarded(status, [&] { status = zf().remove(kZoneFile); });
        position = status;
        return;
    }
    if (key < 0) {
        position = kSyntax;
        return;
    }
    const int32_t kind = key_kind(key);
    guarded(position, [&] { zf().delete_kind(kZoneFile, position, kind); });
}

void zoneinfo_find_key(int32_t& position, const int32_t& key) {
    if (loaded()) {
        zi().find(position, key);
        return;
    }
    if (key < 0) {
        position = kSyntax;
        return;
    }
    const int32_t kind = key_kind(key);
    guarded(position, [&] { zf().find(kZoneFile, position, kind); });
}

void zoneinfo_entry_size(int32_t& position, int32_t& size) {
    if (loaded()) {
        zi().entry_size(position, size);
        return;
    }
    guarded(position, [&] { zf().entry_size(kZoneFile, position, size); });
}

// ------------------------------------------------------------------- MemZone

void memzone_edit(int32_t& status) {
    // While editing() is true, the zoneinfo writes and deletions above are diverted to the image
    // as well, without their callers changing.
    guarded(status, [&] { zi().edit(kZoneFile, status); });
}

void memzone_end(int32_t& status) {
    guarded(status, [&] { zi().end(status); });
}

void memzone_load(int32_t& status) {
    // Loaded records coded "00" carry key 0; key 113 starts from "00".
    zf().set_numeric_code(0);
    guarded(status, [&] { zi().load(kZoneFile, status); });
}

void memzone_write_back(int32_t& status) {
    guarded(status, [&] { zi().write_back(status); });
}

void memzone_free(int32_t& status) { zi().free(status); }

int32_t memzone_read(int32_t& position, const int32_t& key, char* buffer, const int32_t& size) {
    // Asks the image without testing loaded(), so there is no fall-back to the file as in
    // zoneinfo_read_key.
    return zi().read(position, key, buffer, size);
}

void memzone_read_f(int32_t& position, const int32_t& key, ftext text) { zi().read_f(position, key, text); }

void memzone_write(int32_t& position, const int32_t& key, const char* value, const int32_t& length) {
    // Goes to the image even when editing() is false, where zoneinfo_write_key_f would write to
    // the file.
    guarded(position, [&] { zi().write(position, key, value, length); });
}

void memzone_delete(int32_t& position, const int32_t& key) { zi().remove(position, key); }

void memzone_dump() {
    // The guard needs a status to report into, but the caller has no way to receive one, so it is
    // dropped.
    int32_t ignored = kOk;
    guarded(ignored, [&] { zi().dump(); });
}

}  // namespace mvx
