/*
 * Reads, writes, finds and deletes records of numbered .inf files, through one InfoFile shared by
 * the whole process or in a JournalImage attached by the caller. Reads ask the image while it is
 * loaded or edited; writes and deletes go to it only while it is edited. On the file route the
 * caller's position doubles as the status, and a value above 0 is taken as a record number. Calls
 * by key turn 101 to 106 into typed kinds and reduce other accepted keys to a two-digit code,
 * stored in the shared InfoFile just before the operation that uses it.
 */
#include "workzone/journal.hpp"

#include <cstring>
#include <new>
#include <string>

#include "support/status.hpp"
#include "workzone/crenom.hpp"

namespace mvx {

namespace {

// The values follow the order of the rows in journal_spec, and a typed key is 100 plus the value,
// so 104 is kTool. The key tests use the ranges kPoint to kRest and kTool to kRest: a kind
// inserted there must fit the branch that would then catch it.
enum JournalKind : int32_t { kUnknown = 0, kPoint = 1, kPos = 2, kErr = 3, kTool = 4, kStock = 5, kRest = 6, kNumeric = 7 };

// Each of the three formats is 15 characters long. As a record's descriptor, after the 4-byte
// length prefix and followed by its NUL, it puts the status byte at 4 + 15 + 1 = 20, the offset
// where InfoIndex reads status and code. A format of another length would move the status away
// from there.
constexpr const char* kPointFormat = "003C 001I 004R ";
constexpr const char* kTextFormat = "001C 002C 001S ";
constexpr const char* kPairFormat = "001C 002C 002I ";

std::string file_name(int32_t number) { return toolfilebase(number, ".inf"); }
// The whole number, so that the locks of tool paths 3 and 20003 differ.
std::string lock_name(int32_t number) { return "outil" + std::to_string(number) + ".lck"; }

InfoFileSpec journal_spec() {
    // Row k describes kind k, so a row moved without its enumerator would put records under
    // another code. Rows of fixed layout give their byte count and false; text rows give 0 and
    // true.
    return InfoFileSpec{
        {
            {"??", nullptr, 0, false},
            {"PP", kPointFormat, kJournalPointBytes, false},
            {"IP", kTextFormat, 0, true},
            {"ER", kTextFormat, 0, true},
            {"CO", kPairFormat, kJournalPairBytes, false},
            {"CS", kPairFormat, kJournalPairBytes, false},
            {"CR", kPairFormat, kJournalPairBytes, false},
            {"00", kTextFormat, 0, true},
        },
        zone_dir_get,
        file_name,
        lock_name,
        999,
    };
}

// The image is borrowed: nothing here deletes it, and null means that the file alone is used.
struct JournalState {
    InfoFile file{journal_spec()};
    JournalImage* image = nullptr;
};

// Never destroyed: the close at exit runs after static destructors may
// have begun.
JournalState& js() {
    static JournalState* state = new JournalState();
    return *state;
}
InfoFile& jf() { return js().file; }

// The image that must take writes and deletes, or null when they go to the file. An image that is
// loaded but not edited gives null here, though loaded_image returns it for reads.
JournalImage* editing_image() {
    JournalImage* image = js().image;
    return image && image->editing() ? image : nullptr;
}

// An image being edited serves reads too, even if it does not report itself loaded, so that reads
// go to the same place as the writes made during the edit.
JournalImage* loaded_image() {
    JournalImage* image = js().image;
    return image && (image->loaded() || image->editing()) ? image : nullptr;
}

// Runs a file operation under info_guarded with the shared InfoFile. Bodies hand results back
// through captured locals, which callers set beforehand so that they hold a defined value if the
// body does not finish.
template <class F>
void guarded(int32_t& status, F&& body) {
    info_guarded(js().file, status, body);
}

// Keys 7 and 207 both give 7, and 100 gives 0. Callers refuse negative keys first, since the
// remainder of a negative number would not be a code from 0 to 99.
int32_t key_digits(int32_t key) { return key % 100; }

// Text of a numerical form: the value, then blanks; all blanks when the
// position does not name a record.
void blank_after(ftext text, int32_t length, int32_t position) {
    if (position <= 0) length = 0;
    // With 5 bytes read into a text of 12, bytes 5 to 11 become blanks. A length equal to or above
    // the text's leaves nothing to fill; without the test the negative difference would become a
    // huge unsigned count.
    if (length < text.len()) std::memset(text.data() + length, ' ', static_cast<size_t>(text.len() - length));
}

void write_text(int32_t number, int32_t& position, int32_t kind, const char* text, int32_t length) {
    // A null text or a length of 0 or less becomes an empty value, so a negative length never
    // reaches the conversion to size_t.
    std::string_view value(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
    guarded(position, [&] { jf().write_text(number, position, kind, value); });
}

int32_t read_text(int32_t number, int32_t& position, int32_t kind, char* buffer, int32_t size) {
    // A typed kind is read from a loaded image; numeric records reach it
    // through the read by key.
    if (kind != kNumeric)
        if (JournalImage* image = loaded_image()) return image->read_key(number, position, 100 + kind, buffer, size);
    // Stays 0 if the body ends before the read returns a length.
    int32_t n = 0;
    guarded(position, [&] { n = jf().read_text(number, position, kind, buffer, size); });
    return n;
}

void read_text_f(int32_t number, int32_t& position, int32_t kind, ftext text) {
    const int32_t n = read_text(number, position, kind, text.data(), text.len());
    blank_after(text, n, position);
}

// A text of a typed kind; while an image is edited it takes the value.
void write_kind_text(int32_t number, int32_t& position, int32_t kind, const char* text, int32_t length) {
    if (JournalImage* image = editing_image()) {
        image->write_key(number, position, 100 + kind, text, length);
        return;
    }
    write_text(number, position, kind, text, length);
}

// On the image route the pair arrives as raw bytes, first at 0 and second at 4, in the machine's
// own order. The outputs are set only when position comes back above 0; otherwise the local bytes
// may hold nothing and the caller's values stay as they were.
void read_pair(int32_t number, int32_t& position, int32_t kind, int32_t& first, int32_t& second) {
    if (JournalImage* image = loaded_image()) {
        char bytes[kJournalPairBytes];
        image->read_key(number, position, 100 + kind, bytes, kJournalPairBytes);
        if (position > 0) {
            std::memcpy(&first, bytes, 4);
            std::memcpy(&second, bytes + 4, 4);
        }
        return;
    }
    guarded(position, [&] {
        const RwOut values[] = {RwOut(first), RwOut(second)};
        jf().read_fixed(number, position, kind, values);
    });
}

void write_pair(int32_t number, int32_t& position, int32_t kind, int32_t first, int32_t second) {
    if (JournalImage* image = editing_image()) {
        // Same layout as read_pair takes apart: the two integers at bytes 0 and 4. The two
        // functions must change together.
        char bytes[kJournalPairBytes];
        std::memcpy(bytes, &first, 4);
        std::memcpy(bytes + 4, &second, 4);
        image->write_key(number, position, 100 + kind, bytes, kJournalPairBytes);
        return;
    }
    guarded(position, [&] {
        const RwIn values[] = {RwIn(first), RwIn(second)};
        jf().write_fixed(number, position, kind, values);
    });
}

// Goes straight to the file without asking for an image. Callers that must respect an edit test
// editing_image first, as delete_item does.
void delete_of_kind(int32_t number, int32_t& position, int32_t kind) {
    guarded(position, [&] { jf().delete_kind(number, position, kind); });
}

// The delete of one typed kind; while an image is edited it goes there.
void delete_item(int32_t number, int32_t& position, int32_t kind) {
    if (JournalImage* image = editing_image()) {
        image->delete_key(number, position, 100 + kind);
        return;
    }
    delete_of_kind(number, position, kind);
}

}  // namespace

InfoFileState& journal_state() { return jf().state(); }
InfoFile& journal_file() { return jf(); }

// Detaches the image without freeing it, so later calls use the file until journal_set_image gives
// another. The state object itself stays in place.
void reset_journal() {
    jf().reset();
    js().image = nullptr;
}

// Null detaches. The pointer is followed by later reads and writes to ask its state, so the image
// must live until it is replaced or the journal is reset.
void journal_set_image(JournalImage* image) { js().image = image; }

// ----------------------------------------------------------------- container

int32_t journal_make_path(const int32_t& number) {
    int32_t rc = kOk;
    // rc is both the status given to guarded and the result of the body, so a failure noted by
    // either one reaches the caller.
    guarded(rc, [&] { rc = jf().make_path(number); });
    return rc;
}

int32_t journal_lock_take(const int32_t& number) {
    int32_t rc = kOk;
    guarded(rc, [&] { rc = jf().lock_take(number); });
    return rc;
}

const InfoLockSlot* journal_lock_find(const int32_t& number) { return jf().lock_find(number); }

void journal_lock_drop(const int32_t& number) { jf().lock_drop(number); }

int32_t journal_open(int32_t& unit, const int32_t& number, int32_t& status) {
    // Remains 0 if the body does not finish; status is shared by guarded and open, so either can
    // set it.
    int32_t ok = 0;
    guarded(status, [&] { ok = jf().open(unit, number, status); });
    return ok;
}

void journal_close(int32_t& status) { jf().close(status); }

int32_t journal_keep_open(const int32_t& number, int32_t& status) {
    int32_t kept = 0;
    guarded(status, [&] { kept = jf().keep_open(number, status); });
    return kept;
}

int32_t journal_keep_open_f(const int32_t& number, int32_t& status) { return journal_keep_open(number, status); }

void journal_release(int32_t& status) { jf().release(status); }

void journal_release_f(int32_t& status) { journal_release(status); }

void journal_close_at_exit() { jf().close_at_exit(); }

void journal_close_kept() { jf().close_at_exit(); }

int32_t journal_code_index(const char* code) { return jf().code_index(code); }

int32_t journal_read_record_kind(const int32_t& position, const int32_t& kind, int32_t& status, char& status_byte) {
    // Starts as kUnknown, the answer when the body does not finish.
    int32_t k = 0;
    guarded(status, [&] { k = jf().read_record_kind(position, kind, status, status_byte); });
    return k;
}

int32_t journal_find_next_kind(int32_t& unit, const int32_t& kind, int32_t& position, int32_t& status) {
    return jf().find_next_kind(unit, kind, position, status);
}

// Acts on the file even while an image is edited, unlike the deletes per kind and by key.
void journal_delete_kind(const int32_t& number, int32_t& position, const int32_t& kind) {
    delete_of_kind(number, position, kind);
}

void journal_mark_all_deleted(const int32_t& number, int32_t& position) {
    guarded(position, [&] { jf().mark_all_deleted(number, position); });
}

void journal_remove(const int32_t& number) {
    // The status is dropped here, so the caller gets no result from the removal.
    int32_t ignored = kOk;
    guarded(ignored, [&] { jf().remove(number); });
}

void journal_find_free_record(const int32_t& number, const int32_t& key, int32_t& size, int32_t& position,
                              const int32_t& reserve) {
    guarded(position, [&] { jf().find_free_record(number, key, size, position, reserve); });
}

void journal_entry_size(const int32_t& number, int32_t& position, int32_t& size) {
    if (JournalImage* image = loaded_image()) {
        image->entry_size(number, position, size);
        return;
    }
    guarded(position, [&] { jf().entry_size(number, position, size); });
}

// ------------------------------------------------------------------ per kind

void journal_read_infoper(const int32_t& number, int32_t& position, float& x, float& y, float& zmax, float& zmin,
                          int32_t& type) {
    // In the image, and in the buffers of the calls by key, a point is four reals x, y, zmax, zmin
    // in bytes 0 to 15 and the type in bytes 16 to 19. The file has the type first, so the two
    // routes must not share one order. Outputs change only when position is above 0.
    if (JournalImage* image = loaded_image()) {
        char bytes[kJournalPointBytes];
        image->read_key(number, position, 100 + kPoint, bytes, kJournalPointBytes);
        if (position > 0) {
            float reals[4];
            std::memcpy(reals, bytes, 16);
            std::memcpy(&type, bytes + 16, 4);
            x = reals[0];
            y = reals[1];
            zmax = reals[2];
            zmin = reals[3];
        }
        return;
    }
    guarded(position, [&] {
        // The type comes first in the file.
        const RwOut values[] = {RwOut(type), RwOut(x), RwOut(y), RwOut(zmax), RwOut(zmin)};
        jf().read_fixed(number, position, kPoint, values);
    });
}

void journal_write_infoper(const int32_t& number, int32_t& position, const float& x, const float& y,
                           const float& zmax, const float& zmin, const int32_t& type) {
    if (JournalImage* image = editing_image()) {
        char bytes[kJournalPointBytes];
        const float reals[4] = {x, y, zmax, zmin};
        std::memcpy(bytes, reals, 16);
        std::memcpy(bytes + 16, &type, 4);
        image->write_key(number, position, 100 + kPoint, bytes, kJournalPointBytes);
        return;
    }
    guarded(position, [&] {
        // The order must match kPointFormat, one integer and then four reals; the image bytes
        // above keep the type last instead.
        const RwIn values[] = {RwIn(type), RwIn(x), RwIn(y), RwIn(zmax), RwIn(zmin)};
        jf().write_fixed(number, position, kPoint, values);
    });
}

void journal_delete_infoper(const int32_t& number, int32_t& position) { delete_item(number, position, kPoint); }

int32_t journal_read_infopos(const int32_t& number, int32_t& position, char* buffer, const int32_t& size) {
    return read_text(number, position, kPos, buffer, size);
}
void journal_read_infopos_f(const int32_t& number, int32_t& position, ftext text) {
    read_text_f(number, position, kPos, text);
}
void journal_write_infopos(const int32_t& number, int32_t& position, const char* text) {
    // A null text is written as an empty one, without calling strlen on it.
    write_kind_text(number, position, kPos, text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}
void journal_write_infopos_f(const int32_t& number, int32_t& position, const char* text, const int32_t& length) {
    // The length is given, so the text needs no terminating NUL.
    write_kind_text(number, position, kPos, text, length);
}
void journal_delete_infopos(const int32_t& number, int32_t& position) { delete_item(number, position, kPos); }

int32_t journal_read_infoerr(const int32_t& number, int32_t& position, char* buffer, const int32_t& size) {
    return read_text(number, position, kErr, buffer, size);
}
void journal_read_infoerr_f(const int32_t& number, int32_t& position, ftext text) {
    read_text_f(number, position, kErr, text);
}
void journal_write_infoerr(const int32_t& number, int32_t& position, const char* text) {
    write_kind_text(number, position, kErr, text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}
void journal_write_infoerr_f(const int32_t& number, int32_t& position, const char* text, const int32_t& length) {
    write_kind_text(number, position, kErr, text, length);
}
void journal_delete_infoerr(const int32_t& number, int32_t& position) { delete_item(number, position, kErr); }

void journal_read_caloutil(const int32_t& number, int32_t& position, int32_t& first, int32_t& second) {
    read_pair(number, position, kTool, first, second);
}
void journal_write_caloutil(const int32_t& number, int32_t& position, const int32_t& first, const int32_t& second) {
    write_pair(number, position, kTool, first, second);
}
void journal_delete_caloutil(const int32_t& number, int32_t& position) { delete_item(number, position, kTool); }

void journal_read_calstock(const int32_t& number, int32_t& position, int32_t& first, int32_t& second) {
    read_pair(number, position, kStock, first, second);
}
void journal_write_calstock(const int32_t& number, int32_t& position, const int32_t& first, const int32_t& second) {
    write_pair(number, position, kStock, first, second);
}
void journal_delete_calstock(const int32_t& number, int32_t& position) { delete_item(number, position, kStock); }

void journal_read_calrestmat(const int32_t& number, int32_t& position, int32_t& first, int32_t& second) {
    read_pair(number, position, kRest, first, second);
}
void journal_write_calrestmat(const int32_t& number, int32_t& position, const int32_t& first, const int32_t& second) {
    write_pair(number, position, kRest, first, second);
}
void journal_delete_calrestmat(const int32_t& number, int32_t& position) { delete_item(number, position, kRest); }

// -------------------------------------------------------------------- by key

int32_t journal_read_key(const int32_t& number, int32_t& position, const int32_t& key, char* buffer,
                         const int32_t& size) {
    // Comes before the checks below: an image receives the key and buffer as they are, with no
    // clearing or size test here.
    if (JournalImage* image = loaded_image()) return image->read_key(number, position, key, buffer, size);
    // A fixed value that cannot be read leaves zeros, not old bytes, and the room after a fixed
    // value stays zero: a pair in a buffer of 12 leaves bytes 8 to 11 at 0.
    if (buffer && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
    if (key == 100 + kPoint) {
        // The buffer must be larger than the layout; an exact fit is refused. The layout's length
        // is returned even then, so position, not the result, tells whether the read succeeded.
        if (!buffer || size <= kJournalPointBytes) {
            position = kOverflow;
            return kJournalPointBytes;
        }
        float reals[4] = {0, 0, 0, 0};
        int32_t type = 0;
        journal_read_infoper(number, position, reals[0], reals[1], reals[2], reals[3], type);
        if (position > 0) {
            std::memcpy(buffer, reals, 16);
            std::memcpy(buffer + 16, &type, 4);
        }
        return kJournalPointBytes;
    }
    if (key == 100 + kPos || key == 100 + kErr) return read_text(number, position, key - 100, buffer, size);
    // Keys 104 to 106 share the pair layout, and taking 100 off gives the kind: 105 becomes
    // kStock.
    if (key >= 100 + kTool && key <= 100 + kRest) {
        if (!buffer || size <= kJournalPairBytes) {
            position = kOverflow;
            return kJournalPairBytes;
        }
        int32_t pair[2] = {0, 0};
        read_pair(number, position, key - 100, pair[0], pair[1]);
        if (position > 0) std::memcpy(buffer, pair, 8);
        return kJournalPairBytes;
    }
    // 107 would name the numeric kind without saying which code, so it is refused here, as in
    // writes and deletes; only journal_find_key accepts it.
    if (key == 100 + kNumeric || key < 0) {
        position = kSyntax;
        return 0;
    }
    // The code is kept in the shared InfoFile and kNumeric says nothing of it, so it must be set
    // right before the read. Key 207 selects code 7; a numeric read without this step would use
    // the code left by an earlier call.
    jf().set_numeric_code(key_digits(key));
    return read_text(number, position, kNumeric, buffer, size);
}

void journal_read_key_f(const int32_t& number, int32_t& position, const int32_t& key, ftext text) {
    const int32_t n = journal_read_key(number, position, key, text.data(), text.len());
    blank_after(text, n, position);
}

void journal_write_key_f(const int32_t& number, int32_t& position, const int32_t& key, const char* value,
                         const int32_t& length) {
    // Tested first, so the branches below run only with no image under edit and can call
    // write_text directly.
    if (JournalImage* image = editing_image()) {
        image->write_key(number, position, key, value, length);
        return;
    }
    if (key == 100 + kPoint) {
        // A value shorter than its layout would be read past its end.
        if (!value || length < kJournalPointBytes) {
            // Here an exact fit is enough, while journal_read_key wants a buffer larger than the
            // layout.
            position = kOverflow;
            return;
        }
        float reals[4];
        int32_t type = 0;
        // Takes the bytes in the order journal_read_key gives them, reals first and type at 16, so
        // a point read by key can be written back unchanged.
        std::memcpy(reals, value, 16);
        std::memcpy(&type, value + 16, 4);
        journal_write_infoper(number, position, reals[0], reals[1], reals[2], reals[3], type);
        return;
    }
    if (key == 100 + kPos || key == 100 + kErr) {
        write_text(number, position, key - 100, value, length);
        return;
    }
    if (key >= 100 + kTool && key <= 100 + kRest) {
        if (!value || length < kJournalPairBytes) {
            position = kOverflow;
            return;
        }
        int32_t pair[2];
        std::memcpy(pair, value, 8);
        write_pair(number, position, key - 100, pair[0], pair[1]);
        return;
    }
    if (key == 100 + kNumeric || key < 0) {
        position = kSyntax;
        return;
    }
    jf().set_numeric_code(key_digits(key));
    write_text(number, position, kNumeric, value, length);
}

void journal_write_key(const int32_t& number, int32_t& position, const int32_t& key, const char* value) {
    // The length runs to the first NUL, which suits text. With no image under edit, a null value
    // writes an empty text for text and numeric keys, and gives kOverflow for the fixed kinds.
    const int32_t length = value ? static_cast<int32_t>(std::strlen(value)) : 0;
    journal_write_key_f(number, position, key, value, length);
}

void journal_delete_key(const int32_t& number, int32_t& position, const int32_t& key) {
    if (JournalImage* image = editing_image()) {
        image->delete_key(number, position, key);
        return;
    }
    // Key -1 removes the whole file and leaves position untouched. It must be tested before the
    // refusal of negative keys below, which would otherwise catch it.
    if (key == -1) {
        journal_remove(number);
        return;
    }
    if (key >= 100 + kPoint && key <= 100 + kRest) {
        // Keys 101 to 106 need no split by layout, since a delete carries no value.
        delete_of_kind(number, position, key - 100);
        return;
    }
    if (key == 100 + kNumeric || key < 0) {
        position = kSyntax;
        return;
    }
    jf().set_numeric_code(key_digits(key));
    delete_of_kind(number, position, kNumeric);
}

void journal_find_key(const int32_t& number, int32_t& position, const int32_t& key) {
    if (JournalImage* image = loaded_image()) {
        image->find_key(number, position, key);
        return;
    }
    if (key < 0) {
        position = kSyntax;
        return;
    }
    // Key 104 searches for kind 4. Key 207 keeps kNumeric and searches for code 7, which has to be
    // set before find runs.
    int32_t kind = kNumeric;
    if (key >= 100 + kPoint && key <= 100 + kRest) {
        kind = key - 100;
    } else {
        // 107 stands for the records "00", as the template names JO_00 ask.
        jf().set_numeric_code(key == 100 + kNumeric ? 0 : key_digits(key));
    }
    guarded(position, [&] { jf().find(number, position, kind); });
}

}  // namespace mvx
