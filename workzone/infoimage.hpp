// The in-memory image of a whole information file: every record loaded
// into an entry {key, size, state, data}, read and changed in memory, and
// the changes written back in one pass while the file is still kept open
// and locked. The tool-path journals and zone.inf each own one InfoImage,
// built from the module's own value classes, text forms and by-key file
// operations. Not for use outside workzone/.
//
// Entry i (from 0) stands for record i + 1 of the file as loaded; the
// entry numbers given to callers are i + 1.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/fixedtext.hpp"
#include "workzone/infofile.hpp"

namespace mvx {

// What the value of a key is, in the image and in a caller's buffer.
enum class InfoValue {
    Text,
    Int,    // one 32-bit integer
    Real,   // one 32-bit real
    Pair,   // two 32-bit integers
    Point,  // type then four reals in the file; X, Y, Zmax, Zmin, type in a buffer
};

int32_t info_value_bytes(InfoValue v);  // 4, 8, 20; 0 for a text

struct InfoEntry {
    int32_t key = -1;          // -1: free
    int32_t size = 0;          // payload capacity
    int32_t state = -1;        // -1 unchanged, -2 added, else the key written or deleted
    int32_t loaded_key = -1;   // key of the live record the entry stood for at loading; -1 none
    bool reserved = false;     // a free entry handed to a writer of the file
    std::optional<std::string> data;  // fixed values in file order; a text without its filler
};

struct InfoImageSpec {
    std::function<InfoValue(int32_t key)> value_of;
    // zone.inf's reads: a negative position counts as 0, key 100 reads as
    // an empty text, and a text too long for the buffer is reported on
    // standard output with this text ("%d" length, "%d" buffer size).
    bool read_from_start_when_negative = false;
    bool key100_reads_empty = false;
    const char* too_long_message = nullptr;
    // The file's name in the dump's title.
    std::function<std::string(int32_t number)> dump_title;
    // The code the dump shows for a key of no kind; "??" when empty.
    std::function<std::string()> unknown_code = {};
    // The module's by-key operations on the file, used by the write-back
    // with the image out of the way.
    std::function<void(int32_t number, int32_t& position, int32_t key, const char* value, int32_t length)> write_file;
    std::function<void(int32_t number, int32_t& position, int32_t key)> delete_file;
};

class InfoImage {
public:
    InfoImage(InfoFile& file, InfoImageSpec spec);

    // No image, no editing (tests).
    void reset();

    bool loaded() const { return loaded_ != 0; }
    bool editing() const { return editing_ != 0; }
    int32_t loaded_number() const { return loaded_; }
    int32_t editing_number() const { return editing_; }
    // The file the entries belong to (0 when none).
    int32_t number() const { return number_; }
    const std::vector<InfoEntry>& entries() const { return entries_; }
    bool modified() const { return modified_; }
    bool rebuild() const { return rebuild_; }

    // Keeps file `number` open, loads it and starts editing it.
    void edit(int32_t number, int32_t& status);
    // Writes a modified image back while the file is still kept and
    // locked, releases the file and frees the image. A failed release is
    // reported and leaves the image loaded for reads, editing ended.
    void end(int32_t& status);
    void load(int32_t number, int32_t& status);
    // Applies the changes to the file: on the kept file when it is kept,
    // else opened, kept and released around the pass.
    void write_back(int32_t& status);
    void free(int32_t& status);
    // Ends the editing of another file and edits `number` instead; false
    // (the failure in `status`) when that fails.
    bool switch_to(int32_t number, int32_t& status);

    int32_t read(int32_t& position, int32_t key, char* buffer, int32_t size);
    void read_f(int32_t& position, int32_t key, ftext text);
    void write(int32_t& position, int32_t key, const char* value, int32_t length);
    void remove(int32_t& position, int32_t key);
    void find(int32_t& position, int32_t key) const;
    void entry_size(int32_t& position, int32_t& size) const;
    // The reuse search of a write that goes to the file while the image is
    // loaded: the first free entry from index `position` on that stands for
    // a record of the file and has at least `size` bytes (position its
    // number, size its capacity; both 0 when none). With `reserve` the
    // entry is no longer offered, so that two writes never take one record.
    void take_free(int32_t& position, int32_t& size, bool reserve);
    void dump() const;

private:
    void drop();
    bool hold(int32_t& status);
    void apply(int32_t& status);
    bool any_live() const;

    InfoFile& file_;
    InfoImageSpec spec_;
    int32_t loaded_ = 0;
    int32_t editing_ = 0;
    int32_t number_ = 0;  // the file the entries belong to
    int32_t file_count_ = 0;  // entries that stand for records of the file
    std::vector<InfoEntry> entries_;
    bool modified_ = false;
    bool rebuild_ = false;
};

// Blank-fills a fixed-length text after the `length` characters of a
// value; all of it when the position names no record.
void info_blank_after(ftext text, int32_t length, int32_t position);

}  // namespace mvx
