/*
 * Serves one in-memory journal image to two sets of callers. The journal module reaches it through
 * the JournalImage interface, where each operation names a journal and may first switch the image
 * to it; the journal_mem functions reach the same object directly or through that interface. The
 * object is created on first use, is shared by the whole process and works on the journal module's
 * own file object. A journal_mem call, other than the plain look at the image and the reset, also
 * registers the image with the journal module.
 */
#include "workzone/journalmem.hpp"

#include <new>

#include "support/status.hpp"
#include "workzone/crenom.hpp"
#include "workzone/journal.hpp"

namespace mvx {

namespace {

// Keys 102 and 103 fall through to text with the numeric keys: 101 gives a point, 105 a pair, 102
// and 31 a text.
InfoValue journal_value(int32_t key) {
    if (key == 101) return InfoValue::Point;
    if (key >= 104 && key <= 106) return InfoValue::Pair;
    return InfoValue::Text;
}

InfoImageSpec journal_image_spec() {
    InfoImageSpec spec;
    spec.value_of = journal_value;
    spec.dump_title = [](int32_t number) { return toolfilebase(number, ".inf"); };
    spec.write_file = [](int32_t number, int32_t& position, int32_t key, const char* value, int32_t length) {
        journal_write_key_f(number, position, key, value, length);
    };
    spec.delete_file = [](int32_t number, int32_t& position, int32_t key) {
        journal_delete_key(number, position, key);
    };
    return spec;
}

// The image as the journal module sees it: every operation naming another
// journal first switches the image to it.
class JournalMem final : public JournalImage {
public:
    JournalMem() : image(journal_file(), journal_image_spec()) {}
    bool loaded() const override { return image.loaded(); }
    bool editing() const override { return image.editing(); }
    int32_t read_key(int32_t number, int32_t& position, int32_t key, char* buffer, int32_t size) override {
        // When the switch fails, the 0 returned is the length, and the reason is in the position.
        if (!on(number, position)) return 0;
        return image.read(position, key, buffer, size);
    }
    void write_key(int32_t number, int32_t& position, int32_t key, const char* value, int32_t length) override {
        if (on(number, position)) image.write(position, key, value, length);
    }
    void delete_key(int32_t number, int32_t& position, int32_t key) override {
        if (on(number, position)) image.remove(position, key);
    }
    void find_key(int32_t number, int32_t& position, int32_t key) override {
        if (on(number, position)) image.find(position, key);
    }
    void entry_size(int32_t number, int32_t& position, int32_t& size) override {
        if (on(number, position)) image.entry_size(position, size);
    }
    // Makes the named journal the current one. False means that the operation must be skipped,
    // since the position then holds a status instead of an entry number.
    bool on(int32_t number, int32_t& position) {
        // Being loaded is not enough while another journal is being edited: with 5 loaded and 7 in
        // editing, a request for 5 still goes through the switch.
        if (image.loaded_number() == number && (image.editing_number() == number || !image.editing())) return true;
        int32_t status = kOk;
        try {
            if (image.switch_to(number, status)) return true;
        } catch (const std::bad_alloc&) {
            // The interface has no status argument, so running out of memory is turned into a code
            // that can travel in the position.
            status = kNoMemory;
        }
        position = status;
        return false;
    }

    InfoImage image;
};

// Never destroyed, as the journal's own state.
JournalMem& jm() {
    static JournalMem* mem = new JournalMem();
    return *mem;
}

// The journal module consults the image from its first use on.
InfoImage& image() {
    // Registering on each call costs one pointer store and restores the link that
    // reset_journal_mem cuts.
    journal_set_image(&jm());
    return jm().image;
}

template <class F>
void guarded(int32_t& status, F&& body) {
    info_guarded(journal_file(), status, body);
}

}  // namespace

void journal_mem_edit(const int32_t& number, int32_t& status) {
    guarded(status, [&] { image().edit(number, status); });
}

void journal_mem_end(int32_t& status) {
    guarded(status, [&] { image().end(status); });
}

// Takes no journal number, so it reads whichever journal the image holds and never switches.
int32_t journal_mem_read(int32_t& position, const int32_t& key, char* buffer, const int32_t& size) {
    return image().read(position, key, buffer, size);
}

void journal_mem_read_f(int32_t& position, const int32_t& key, ftext text) { image().read_f(position, key, text); }

void journal_mem_write(const int32_t& number, int32_t& position, const int32_t& key, const char* value,
                       const int32_t& length) {
    // Called only to register the image; the write then goes through the interface so that it can
    // switch to the named journal.
    image();
    jm().write_key(number, position, key, value, length);
}

void journal_mem_delete(const int32_t& number, int32_t& position, const int32_t& key) {
    image();
    jm().delete_key(number, position, key);
}

void journal_mem_load(const int32_t& number, int32_t& status) {
    guarded(status, [&] { image().load(number, status); });
}

void journal_mem_write_back(int32_t& status) {
    guarded(status, [&] { image().write_back(status); });
}

void journal_mem_free(int32_t& status) { image().free(status); }

void journal_mem_dump() {
    int32_t ignored = kOk;
    guarded(ignored, [&] { image().dump(); });
}

// Goes round image(), so that looking at the image does not register it.
const InfoImage& journal_mem_image() { return jm().image; }

void reset_journal_mem() {
    jm().image.reset();
    journal_set_image(nullptr);
}

}  // namespace mvx
