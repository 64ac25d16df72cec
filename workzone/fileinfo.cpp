/*
 * Keeps texts under numeric keys in numbered ".inf" files and can work on an in-memory image of
 * one such file instead. A public call that is given a prefix stores it first, and the path
 * functions, the file layer and the image layer then read it from the shared state. Reads by key
 * go to the image while one is loaded, and writes and deletes while one is being edited; otherwise
 * they go to the file. When the image belongs to another file, on() ends it and takes the
 * requested one. Failures come back through the status or the position argument.
 */
#include "workzone/fileinfo.hpp"

#include <cstring>
#include <string>

#include "support/status.hpp"
#include "workzone/zonedir.hpp"

namespace mvx {

namespace {

// The single kind: texts under numeric keys.
constexpr int32_t kNumeric = 1;
constexpr const char* kTextFormat = "001C 002C 001S ";

InfoFileSpec fileinfo_spec();
InfoImageSpec fileinfo_image_spec();

struct FileInfoState {
    // The file is declared before the image because the image is constructed with a reference to
    // it. The two specs just store functions that call g(); calling one of them during this
    // construction would re-enter the initialisation of the static object in g().
    InfoFile file{fileinfo_spec()};
    InfoImage image{file, fileinfo_image_spec()};
    std::string prefix;        // of the last call that gave one
    std::string image_prefix;  // of the file the image belongs to
    DirectoryOverride dir;
};

// Never destroyed: the close at exit runs after static destructors may
// have begun.
FileInfoState& g() {
    static FileInfoState* state = new FileInfoState();
    return *state;
}
InfoFile& ff() { return g().file; }
InfoImage& fi() { return g().image; }

template <class F>
void guarded(int32_t& status, F&& body) {
    info_guarded(ff(), status, body);
}

// The override as it was given; the zone without one trailing separator,
// which the path supplies itself.
std::string directory_in_use() {
    if (g().dir.is_set()) return g().dir.text();
    std::string dir = zone_environment_dir();
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return dir;
}

std::string file_name(int32_t number) { return g().prefix + std::to_string(number) + ".inf"; }
std::string lock_name(int32_t number) { return g().prefix + std::to_string(number) + ".lck"; }

// The first word of the text, at most 5 characters.
std::string first_word(std::string_view text) {
    text = text.substr(0, 5);
    // The length 2 is given explicitly because a view made from the bare literal would end at its
    // NUL. Without a blank or NUL the whole cut text is the word: "abcdefg" gives "abcde", "ab cd"
    // gives "ab".
    const size_t end = text.find_first_of(std::string_view(" \0", 2));
    return std::string(text.substr(0, end));
}

// Every call that gives a prefix makes it the one in use.
void take_prefix(const char* prefix) {
    // A null prefix keeps the one of an earlier call, while an empty string replaces it by an
    // empty prefix. strnlen looks at no more than 5 characters, so a longer or unterminated prefix
    // is not read past them.
    if (prefix) g().prefix = first_word(std::string_view(prefix, strnlen(prefix, 5)));
}
// The fixed-length form has no null case: a blank text sets an empty prefix.
void take_prefix(ctext prefix) { g().prefix = first_word(prefix.view()); }

// While the image's own file is worked on (its write-back, its end), its
// prefix is the one in use; the caller's comes back afterwards.
class OnImageFile {
public:
    // The caller's prefix is saved before it is replaced, and the destructor puts it back on an
    // early return or an exception as well.
    OnImageFile() : saved_(g().prefix) { g().prefix = g().image_prefix; }
    ~OnImageFile() { g().prefix = saved_; }
    OnImageFile(const OnImageFile&) = delete;
    OnImageFile& operator=(const OnImageFile&) = delete;

private:
    std::string saved_;
};

// ------------------------------------------------------------ file access

int32_t file_read(int32_t number, int32_t& position, int32_t key, char* buffer, int32_t size) {
    // Cleared before the key is checked, so a refused key or a failed read leaves zeros in the
    // buffer instead of its former contents.
    if (buffer && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
    if (key < 0) {
        position = kSyntax;
        return 0;
    }
    // read_text is told just the kind, so the code of the wanted key has to be put in the file
    // object first. The last two digits count: keys 7 and 107 both select code 7.
    ff().set_numeric_code(key % 100);
    int32_t n = 0;
    guarded(position, [&] { n = ff().read_text(number, position, kNumeric, buffer, size); });
    // A length is passed on just for a positive position, so text from a failed read is never
    // counted.
    return position > 0 ? n : 0;
}

void file_write(int32_t number, int32_t& position, int32_t key, const char* value, int32_t length) {
    if (key < 0) {
        position = kSyntax;
        return;
    }
    ff().set_numeric_code(key % 100);
    // A null value or a length of 0 or less is written as an empty text, not refused.
    std::string_view text(value ? value : "", value && length > 0 ? static_cast<size_t>(length) : 0);
    guarded(position, [&] { ff().write_text(number, position, kNumeric, text); });
}

void file_delete(int32_t number, int32_t& position, int32_t key) {
    // Key -1 removes the whole file. The outcome goes to a local status, so the position stays as
    // the caller set it; other negative keys are refused with kSyntax.
    if (key == -1) {
        int32_t ignored = kOk;
        guarded(ignored, [&] { ff().remove(number); });
        return;
    }
    if (key < 0) {
        position = kSyntax;
        return;
    }
    ff().set_numeric_code(key % 100);
    guarded(position, [&] { ff().delete_kind(number, position, kNumeric); });
}

// ------------------------------------------------------------------ image

bool image_held() { return fi().loaded() || fi().editing(); }

// The number alone does not identify a file: "ab3.inf" and "cd3.inf" share number 3, so the
// prefixes are compared too.
bool image_holds(int32_t number) {
    return image_held() && fi().number() == number && g().image_prefix == g().prefix;
}

// Loaded records of code "07" carry key 7; the code slot starts at "00".
void edit(int32_t number, int32_t& status) {
    // The former image must have ended before this assignment: its write-back finds its file
    // through image_prefix, and a new value here would send the old records to the wrong file.
    // start_image and on() therefore call close_image first.
    g().image_prefix = g().prefix;
    ff().set_numeric_code(0);
    fi().edit(number, status);
}

// The read-only image: its file stays open and locked while it is loaded.
void view(int32_t number, int32_t& status) {
    g().image_prefix = g().prefix;
    ff().set_numeric_code(0);
    status = kOk;
    if (!ff().keep_open(number, status)) {
        // keep_open can answer 0 and still leave the status at kOk; without this the caller would
        // take the missing image for a loaded one.
        if (status == kOk) status = kNotOpen;
        return;
    }
    fi().load(number, status);
}

// Ends whatever image is held, an edited one written back first, so that
// a new image never drops the changes of the one before.
void close_image(int32_t& status) {
    status = kOk;
    if (!image_held()) return;
    // The write-back builds its path from the prefix in use, which may already be that of the next
    // file, so the image's own prefix is put in place for the rest of the function.
    OnImageFile on_file;
    // end() is also used for an unchanged image whose file is still held, so that the file is let
    // go with it. An image with neither changes nor a held file is simply freed, and that status
    // is ignored.
    if (fi().modified() || ff().holds(fi().number())) {
        fi().end(status);
        return;
    }
    int32_t ignored = kOk;
    fi().free(ignored);
}

// A new image of file `number`, edited or read-only (`start`), once the
// one before has ended.
void start_image(int32_t number, int32_t& status, void (*start)(int32_t, int32_t&)) {
    guarded(status, [&] {
        close_image(status);
        // When the former image cannot be ended, the new one is not started and the caller gets
        // that failure.
        if (status == kOk) start(number, status);
    });
}

// The image on file `number` of the prefix in use: another one is ended
// (written back when edited) and this one taken in the same mode. false,
// with the failure in the position, when that fails.
bool on(int32_t number, int32_t& position) {
    if (image_holds(number)) return true;
    // Read before close_image, which clears the flags it looks at. With no image held it is false,
    // so an edited image is started.
    const bool read_only = fi().loaded() && !fi().editing();
    int32_t status = kOk;
    close_image(status);
    if (status == kOk) {
        if (read_only) {
            view(number, status);
        } else {
            edit(number, status);
        }
    }
    if (status == kOk) return true;
    // The position is touched on failure alone; on success it still holds the caller's input for
    // the operation that follows.
    position = status;
    return false;
}

// The reuse search: from the image while one is loaded (a write then goes
// to the file at that record), else from the file.
void free_search(int32_t number, int32_t& size, int32_t& position, int32_t reserve) {
    if (fi().loaded()) {
        // During a write-back OnImageFile has made the two prefixes equal, so for the image's own
        // number on() returns at once instead of ending the image in the middle of its own
        // writing.
        if (on(number, position)) fi().take_free(position, size, reserve != 0);
        return;
    }
    ff().find_free_record(number, 100 + kNumeric, size, position, reserve);
}

InfoFileSpec fileinfo_spec() {
    // The order of the kinds matters: kNumeric = 1 is used as an index into this table and has to
    // select the entry "00".
    InfoFileSpec spec{
        {
            {"??", nullptr, 0, false},
            {"00", kTextFormat, 0, true},
        },
        directory_in_use,
        file_name,
        lock_name,
        999,
    };
    spec.find_free = [](int32_t number, int32_t, int32_t& size, int32_t& position) {
        free_search(number, size, position, 1);
        if (position < 0) position = 0;  // a search that failed: the writer appends
    };
    return spec;
}

InfoImageSpec fileinfo_image_spec() {
    InfoImageSpec spec;
    spec.value_of = [](int32_t) { return InfoValue::Text; };
    // Uses the image's prefix, not the one in use, which a later call may have changed to that of
    // another file.
    spec.dump_title = [](int32_t number) { return g().image_prefix + std::to_string(number) + ".inf"; };
    spec.unknown_code = [] { return std::string(ff().spec().kinds[kNumeric].code, 2); };
    // The write-back has to use the plain file functions. write_key and delete_key would send the
    // records back into the image while it is being edited.
    spec.write_file = file_write;
    spec.delete_file = file_delete;
    return spec;
}

// -------------------------------------------------------------- by key

int32_t read_key(int32_t number, int32_t& position, int32_t key, char* buffer, int32_t size) {
    // Loaded is tested here but editing in write_key and delete_key: beside a read-only image,
    // reads come from memory while writes and deletes go straight to the file.
    if (!fi().loaded()) return file_read(number, position, key, buffer, size);
    int32_t n = 0;
    guarded(position, [&] {
        // If the image cannot be moved to this file, n stays 0 and the position holds the failure
        // status.
        if (on(number, position)) n = fi().read(position, key, buffer, size);
    });
    return n;
}

void write_key(int32_t number, int32_t& position, int32_t key, const char* value, int32_t length) {
    if (!fi().editing()) {
        file_write(number, position, key, value, length);
        return;
    }
    guarded(position, [&] {
        if (on(number, position)) fi().write(position, key, value, length);
    });
}

void delete_key(int32_t number, int32_t& position, int32_t key) {
    if (!fi().editing()) {
        file_delete(number, position, key);
        return;
    }
    guarded(position, [&] {
        if (on(number, position)) fi().remove(position, key);
    });
}

void find_key(int32_t number, int32_t& position, int32_t key) {
    if (fi().loaded()) {
        guarded(position, [&] {
            if (on(number, position)) fi().find(position, key);
        });
        return;
    }
    if (key < 0) {
        position = kSyntax;
        return;
    }
    // 101 stands for the records "00", as 107 does for the journal.
    ff().set_numeric_code(key == 100 + kNumeric ? 0 : key % 100);
    guarded(position, [&] { ff().find(number, position, kNumeric); });
}

void entry_size(int32_t number, int32_t& position, int32_t& size) {
    guarded(position, [&] {
        if (!fi().loaded()) {
            // One guard covers both paths. When on() fails, the size is not set and the position
            // tells why.
            ff().entry_size(number, position, size);
        } else if (on(number, position)) {
            fi().entry_size(position, size);
        }
    });
}

void find_free_record(int32_t number, int32_t& size, int32_t& position, int32_t reserve) {
    guarded(position, [&] { free_search(number, size, position, reserve); });
}

}  // namespace

InfoFileState& fileinfo_state() { return ff().state(); }
const InfoImage& fileinfo_image() { return fi(); }
const std::string& fileinfo_prefix() { return g().prefix; }

// Puts the file, the image, both prefixes and the directory override back to their initial state.
// close_image is not called, so no write-back is requested here.
void reset_fileinfo() {
    ff().reset();
    fi().reset();
    g().prefix.clear();
    g().image_prefix.clear();
    g().dir.clear();
}

// ---------------------------------------------------------------- directory

int32_t fileinfo_dir_set(std::string_view dir) { return g().dir.set(dir); }

std::string fileinfo_dir_get() { return g().dir.get(); }

int32_t fileinfo_dir_reset() { return g().dir.reset(); }

// ---------------------------------------------------------------- container

int32_t fileinfo_make_path(const char* prefix, const int32_t& number) {
    take_prefix(prefix);
    int32_t rc = kOk;
    // rc serves twice: it takes the result of make_path, or the failure when the guarded body does
    // not finish.
    guarded(rc, [&] { rc = ff().make_path(number); });
    return rc;
}

int32_t fileinfo_lock_take(const char* prefix, const int32_t& number) {
    take_prefix(prefix);
    int32_t rc = kOk;
    guarded(rc, [&] { rc = ff().lock_take(number); });
    return rc;
}

const InfoLockSlot* fileinfo_lock_find(const int32_t& number) { return ff().lock_find(number); }

void fileinfo_lock_drop(const int32_t& number) { ff().lock_drop(number); }

int32_t fileinfo_open(const char* prefix, int32_t& unit, const int32_t& number, int32_t& status) {
    take_prefix(prefix);
    // Starts at 0 so that a failure before the assignment is reported as not opened.
    int32_t ok = 0;
    guarded(status, [&] { ok = ff().open(unit, number, status); });
    return ok;
}

void fileinfo_close(int32_t& status) { ff().close(status); }

int32_t fileinfo_keep_open(const char* prefix, const int32_t& number, int32_t& status) {
    take_prefix(prefix);
    int32_t kept = 0;
    guarded(status, [&] { kept = ff().keep_open(number, status); });
    return kept;
}

int32_t fileinfo_keep_open_f(ctext prefix, const int32_t& number, int32_t& status) {
    take_prefix(prefix);
    int32_t kept = 0;
    guarded(status, [&] { kept = ff().keep_open(number, status); });
    return kept;
}

void fileinfo_release(int32_t& status) { ff().release(status); }

void fileinfo_release_f(int32_t& status) { ff().release(status); }

void fileinfo_close_at_exit() { ff().close_at_exit(); }

void fileinfo_close_kept() { ff().close_at_exit(); }

void fileinfo_remove(const char* prefix, const int32_t& number) {
    take_prefix(prefix);
    int32_t position = 0;
    // Key -1 selects the whole-file branch of file_delete, and the position is a mere placeholder.
    // The call works on the file directly, even while an image is held.
    file_delete(number, position, -1);
}

int32_t fileinfo_code_check(const char* code) { return ff().code_index(code) == kNumeric ? 1 : 0; }

int32_t fileinfo_read_record(const int32_t& position, const int32_t& kind, int32_t& status, char& status_byte) {
    int32_t k = 0;
    guarded(status, [&] { k = ff().read_record_kind(position, kind, status, status_byte); });
    return k;
}

int32_t fileinfo_find_next(int32_t& unit, const int32_t& kind, int32_t& position, int32_t& status) {
    return ff().find_next_kind(unit, kind, position, status);
}

void fileinfo_delete_records(const char* prefix, const int32_t& number, int32_t& position, const int32_t& kind) {
    take_prefix(prefix);
    // The files hold a single kind, so another value is refused before the file is touched.
    if (kind != kNumeric) {
        position = kBadType;
        return;
    }
    guarded(position, [&] { ff().delete_kind(number, position, kNumeric); });
}

// ------------------------------------------------------------------ by key

int32_t fileinfo_read_key(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key,
                          char* buffer, const int32_t& size) {
    take_prefix(prefix);
    return read_key(number, position, key, buffer, size);
}

void fileinfo_read_key_f(ctext prefix, const int32_t& number, int32_t& position, const int32_t& key, ftext text) {
    take_prefix(prefix);
    const int32_t n = read_key(number, position, key, text.data(), text.len());
    // The file read fills the unused part of the buffer with zeros, whereas a fixed-length text is
    // padded with blanks; the length read marks where the padding begins.
    info_blank_after(text, n, position);
}

void fileinfo_write_key_n(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key,
                          const char* value, const int32_t& length) {
    take_prefix(prefix);
    write_key(number, position, key, value, length);
}

void fileinfo_write_key(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key,
                        const char* value) {
    take_prefix(prefix);
    // A null value is passed on with length 0 and so becomes an empty text.
    write_key(number, position, key, value, value ? static_cast<int32_t>(std::strlen(value)) : 0);
}

void fileinfo_write_key_f(ctext prefix, const int32_t& number, int32_t& position, const int32_t& key, ctext text) {
    take_prefix(prefix);
    // The full declared length is handed over, trailing blanks included.
    write_key(number, position, key, text.data(), text.len());
}

void fileinfo_delete_key(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key) {
    take_prefix(prefix);
    delete_key(number, position, key);
}

void fileinfo_delete_key_f(ctext prefix, const int32_t& number, int32_t& position, const int32_t& key) {
    take_prefix(prefix);
    delete_key(number, position, key);
}

void fileinfo_find_key(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key) {
    take_prefix(prefix);
    find_key(number, position, key);
}

void fileinfo_find_key_f(ctext prefix, const int32_t& number, int32_t& position, const int32_t& key) {
    take_prefix(prefix);
    find_key(number, position, key);
}

void fileinfo_entry_size(const char* prefix, const int32_t& number, int32_t& position, int32_t& size) {
    take_prefix(prefix);
    entry_size(number, position, size);
}

void fileinfo_entry_size_f(ctext prefix, const int32_t& number, int32_t& position, int32_t& size) {
    take_prefix(prefix);
    entry_size(number, position, size);
}

void fileinfo_find_free_record(const char* prefix, const int32_t& number, const int32_t&, int32_t& size,
                               int32_t& position, const int32_t& reserve) {
    take_prefix(prefix);
    find_free_record(number, size, position, reserve);
}

void fileinfo_find_free_record_f(ctext prefix, const int32_t& number, const int32_t&, int32_t& size,
                                 int32_t& position, const int32_t& reserve) {
    take_prefix(prefix);
    find_free_record(number, size, position, reserve);
}

// ------------------------------------------------------------------- image

void fileinfo_mem_edit(const char* prefix, const int32_t& number, int32_t& status) {
    take_prefix(prefix);
    // The prefix just taken belongs to the new file, while the old image is ended under its own.
    // With "ab" 3 edited and changed, a call for "cd" 5 first writes ab3.inf and then starts on
    // cd5.inf.
    start_image(number, status, edit);
}

void fileinfo_mem_edit_f(ctext prefix, const int32_t& number, int32_t& status) {
    take_prefix(prefix);
    start_image(number, status, edit);
}

void fileinfo_mem_load(const char* prefix, const int32_t& number, int32_t& status) {
    take_prefix(prefix);
    start_image(number, status, view);
}

void fileinfo_mem_load_f(ctext prefix, const int32_t& number, int32_t& status) {
    take_prefix(prefix);
    start_image(number, status, view);
}

void fileinfo_mem_end(int32_t& status) {
    guarded(status, [&] {
        // The image may belong to another prefix than the last call named, so its own is used
        // until the end is done.
        OnImageFile on_file;
        fi().end(status);
    });
}

void fileinfo_mem_write_back(const char* prefix, int32_t& status) {
    take_prefix(prefix);
    guarded(status, [&] {
        // Placed after take_prefix on purpose: the given prefix is the one saved and restored, so
        // it stays in use for later calls, while the writing itself goes to the image's file.
        OnImageFile on_file;
        fi().write_back(status);
    });
}

// Requests no write-back, unlike close_image, which sends a modified image through end().
void fileinfo_mem_free(int32_t& status) { fi().free(status); }

int32_t fileinfo_mem_read(int32_t& position, const int32_t& key, char* buffer, const int32_t& size) {
    // Takes neither prefix nor number and does not call on(), so it reads whichever file the image
    // holds at the moment.
    return fi().read(position, key, buffer, size);
}

void fileinfo_mem_read_f(int32_t& position, const int32_t& key, ftext text) { fi().read_f(position, key, text); }

void fileinfo_mem_write(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key,
                        const char* value, const int32_t& length) {
    take_prefix(prefix);
    guarded(position, [&] {
        // Unlike write_key this does not fall back to the file: with no image held, on() starts an
        // edited one and the text goes there.
        if (on(number, position)) fi().write(position, key, value, length);
    });
}

void fileinfo_mem_delete(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key) {
    take_prefix(prefix);
    guarded(position, [&] {
        // As with the write, the record is removed from the image, which is started for editing
        // when none is held.
        if (on(number, position)) fi().remove(position, key);
    });
}

void fileinfo_mem_dump(const char* prefix) {
    take_prefix(prefix);
    int32_t ignored = kOk;
    // The image is dumped as it stands: the given prefix becomes the one in use but does not move
    // the image to another file.
    guarded(ignored, [&] { fi().dump(); });
}

}  // namespace mvx
