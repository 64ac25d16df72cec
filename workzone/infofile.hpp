// The mechanism shared by the work zone's information files (the
// tool-path journals, zone.inf, the numbered info files): a sequential
// record file of typed records whose values begin with a status byte and a
// two-character code, guarded by a lock file from open to close, with
// keep-open mode, reuse of deleted records, removal of files left empty
// and a close at program exit.
//
// Each information-file module owns one InfoFile, built from its own kind
// table, file and lock names and directory, and names the operations after
// itself. Not for use outside workzone/.
//
// Every operation opens, locks, works and closes as before, but answers
// its scans and reuse searches from what it knows of the file
// (infoindex.hpp), read once and kept while the file stays as this process
// left it, so that the operations a program repeats cost the same however
// many records the file holds.
//
// The position argument carries a record number in and the record number
// reached, or a status code, out (see each operation).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os.hpp"
#include "support/fbunit.hpp"
#include "support/rwseq.hpp"
#include "workzone/infoindex.hpp"

namespace mvx {

// Status byte of a record: live, deleted, reserved for reuse (deleted and
// taken by a writer that has not rewritten it yet).
inline constexpr char kInfoLive = ' ';
inline constexpr char kInfoDeleted = 'X';
inline constexpr char kInfoReserved = 'x';

// Every descriptor of an information file has 15 characters, so the status
// byte lies after the two lengths (4), the descriptor and its NUL.
inline constexpr int32_t kInfoDescriptorLength = 15;
inline constexpr int32_t kInfoStatusOffset = 4 + kInfoDescriptorLength + 1;

// Texts are padded with 0x01 to a multiple of 80 characters so that
// records can be rewritten in place and reused; 240 characters or more are
// refused.
inline constexpr int32_t kInfoTextStep = 80;
inline constexpr int32_t kInfoTextLimit = 240;
inline constexpr char kInfoFiller = '\x01';

// The padded length P of a text of `length` characters: 80, 160 or 240.
inline int32_t info_padded_length(int32_t length) { return kInfoTextStep * (length / kInfoTextStep + 1); }

// One record kind. Entry 0 of a table is the unknown kind ("??", no
// format); the last entry is the numeric kind, whose code is scratch: the
// two digits of the numeric key being looked for.
struct InfoKind {
    char code[3];
    const char* format;  // normalised descriptor (15 characters)
    int32_t payload;     // value bytes after status and code; 0 for a text
    bool text;
};

struct InfoLockSlot {
    int32_t number = -1;  // -1 when free
    int32_t lock_status = 0;
    int64_t stamp = 0;
    std::string path;
};

struct InfoFileSpec {
    std::vector<InfoKind> kinds;
    std::function<std::string()> directory;
    // The file's name and its lock's name in the directory.
    std::function<std::string(int32_t number)> file_name;
    std::function<std::string(int32_t number)> lock_name;
    size_t lock_slots;
    // Where a write that asks for reuse looks for a deleted record with
    // room (key, needed size, start position in; the record, or 0, and its
    // capacity out); the file's own search, reserving the record, when
    // empty. A module whose image answers that search sets it.
    std::function<void(int32_t number, int32_t key, int32_t& size, int32_t& position)> find_free = {};
};

// What a module knows of the file it named last, so that its operations
// need not read the whole file each time. Kept between operations only
// while the file is as the module left it at its last close: the same file
// (device and inode), of the same size, with the same modification time to
// the nanosecond and the same header; any difference and it is read again.
struct InfoFileCache {
    std::string path;
    InfoIndex index;
    bool trusted = false;  // the index tells the file open now
    bool read_since_open = false;  // and was read from it since its open
    bool kept = false;  // the file open now has been kept open
    plat::FileStat opened;  // the file as it was found when opened
    bool stamped = false;  // `stamp` and `header` were the file's at its last close, the index telling it
    plat::FileStat stamp;
    std::array<uint8_t, kFbHeaderSize> header{};
};

// The state of one information-file module.
struct InfoFileState {
    std::string dir;   // directory of the last path built
    std::string path;  // path of the file last named; empty after a close
    std::string name;  // file name of the open file
    int32_t unit = 0;
    int32_t open_number = 0;  // 0: none
    int32_t open_mode = 0;    // 3 update, 2 create, 1 read
    int32_t keep_number = 0;  // 0: none
    bool written = false;
    bool exit_registered = false;
    bool locks_ready = false;
    std::vector<InfoLockSlot> locks;
    // The unit's status word points here between operations, so that no
    // later failure lands in a caller's variable that is gone.
    int32_t unit_status = 0;
    InfoFileCache cache;
};

class InfoFile {
public:
    explicit InfoFile(InfoFileSpec spec);

    // Back to the state of a new process (the exit handler, once
    // registered, stays registered with the platform).
    void reset();
    InfoFileState& state() { return st_; }
    const InfoFileSpec& spec() const { return spec_; }
    int32_t numeric_kind() const { return static_cast<int32_t>(spec_.kinds.size()) - 1; }
    // Puts the two digits of `key` (0 to 99) into the numeric kind's code.
    void set_numeric_code(int32_t key);

    // The path of file `number`, expanded; registers the exit handler
    // once. 0, -43 (an undefined name, replaced) or the expansion's
    // failure, the path then left as it was.
    int32_t make_path(int32_t number);

    int32_t lock_take(int32_t number);  // 0 or the lock path's expansion failure
    const InfoLockSlot* lock_find(int32_t number) const;
    void lock_drop(int32_t number);

    // 1 when file `number` is open and its unit current, else 0 with the
    // status. `unit` receives the unit.
    int32_t open(int32_t& unit, int32_t number, int32_t& status);
    void close(int32_t& status);
    int32_t keep_open(int32_t number, int32_t& status);
    void release(int32_t& status);
    void close_at_exit();
    // File `number` is the open one, or the one kept open. Files are told
    // apart by their names as well as their numbers, for a module whose
    // names carry more than the number.
    bool is_open(int32_t number) const;
    bool holds(int32_t number) const;

    int32_t code_index(const char* code) const;
    // On the open unit: record `position` read with `kind`'s format; the
    // kind index of its code (0 when the read failed).
    int32_t read_record_kind(int32_t position, int32_t kind, int32_t& status, char& status_byte);
    // On the open unit: the next live record of `kind` after `position`.
    int32_t find_next_kind(int32_t unit, int32_t kind, int32_t& position, int32_t& status);
    // Opens, moves the position to the next live record of `kind` after
    // it (-23 when there is none; the open's failure), closes without
    // reporting the close.
    void find(int32_t number, int32_t& position, int32_t kind);

    void delete_kind(int32_t number, int32_t& position, int32_t kind);
    void mark_all_deleted(int32_t number, int32_t& position);
    // Removes the file whatever it holds, with its lock (ending keep-open
    // mode); 0, or the status of the open when the file cannot be had.
    int32_t remove(int32_t number);
    // The kept file `number` emptied: closed, removed and created anew
    // under the lock it holds, which never goes in between. 0 or a status
    // (the file then closed and unlocked).
    int32_t recreate(int32_t number);
    void find_free_record(int32_t number, int32_t key, int32_t& size, int32_t& position, int32_t reserve);
    void entry_size(int32_t number, int32_t& position, int32_t& size);

    // The values of the record after its status and code.
    void read_fixed(int32_t number, int32_t& position, int32_t kind, std::span<const RwOut> payload);
    void write_fixed(int32_t number, int32_t& position, int32_t kind, std::span<const RwIn> payload);
    // A text read into `buffer` of `size` bytes (NUL-filled first, cut to
    // size - 1); the length placed there.
    int32_t read_text(int32_t number, int32_t& position, int32_t kind, char* buffer, int32_t size);
    void write_text(int32_t number, int32_t& position, int32_t kind, std::string_view text);

    // Ends the operation: closes (unless kept open) and merges the close's
    // status into `status` when the operation itself succeeded.
    void finish(int32_t& status);
    // Forgets what is known of the file: an operation that stopped half-way
    // may have left it otherwise.
    void forget();
    // The index of the open file, read when it is not known; none when no
    // file is open or it cannot be read.
    InfoIndex* index();

private:
    // Opens file `number`, runs `body(unit, status)` on it, closes and
    // merges; the status.
    template <class Body>
    int32_t operate(int32_t number, Body&& body);
    // Writes status, code and payload at the position (a reused record
    // needs `needed` bytes of room).
    int32_t write_record(int32_t number, int32_t& position, int32_t kind, int32_t needed,
                         std::span<const RwIn> payload);
    int32_t open_file(int32_t& unit, int32_t number, int32_t& status);
    int32_t patch_status(int32_t record, char byte);
    // The status byte of each of `records` (ascending, each patchable)
    // becomes `byte`, in one read and one write of the span they cover.
    int32_t patch_span(const std::vector<int32_t>& records, char byte);
    // Marks `byte` into every record that `next(after)` gives in turn from
    // `after` on (0 ends); the status.
    template <class Next>
    int32_t patch_each(int32_t after, char byte, Next&& next);
    // The next record of `kind` after `position` in `index`; 0 when none,
    // `terminal` then where a scan stops.
    int32_t next_of_kind(const InfoIndex& index, int32_t kind, int32_t position, int32_t& terminal) const;
    bool lock_still_held(int32_t number) const;
    // The open file's lock was taken by this process (and, for a file
    // kept open, which another process may have broken meanwhile, is
    // still there).
    bool lock_is_ours(int32_t number) const;
    // What the file is after a close that wrote it, kept for the next open.
    void stamp(const std::array<uint8_t, kFbHeaderSize>& header);
    void close_file(int32_t& status);
    void park();

    InfoFileSpec spec_;
    InfoFileState st_;
};

// Runs `body`; a lack of memory ends it with -41 in `status`, and the
// file it had opened is closed again (unless kept open), so that no
// exception leaves a module.
template <class F>
void info_guarded(InfoFile& file, int32_t& status, F&& body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        status = -41;
        int32_t ignored = 0;
        file.forget();
        if (file.state().open_number != 0) file.close(ignored);
    }
}

}  // namespace mvx
