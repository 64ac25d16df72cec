// The tool-path journal: the information file outil<number text>.inf of a
// tool path in the work-zone directory (outil3.2.inf for tool path 20003),
// guarded by the lock outil<whole number>.lck, holding typed records
// ("PP" drilling points, "IP" and "ER" texts, "CO", "CS", "CR" integer
// pairs; keys 101 to 106) and texts under numeric keys 0 to 99.
//
// Every argument passes by reference; `position` carries a record number
// in (0 to start, or the record read last; for writes 0 appends, n > 0
// rewrites record n, n < 0 reuses a deleted record with room found from
// record |n| on) and the record number reached, or a status code, out
// (-23: no further record).
//
// Keys: 101 to 106 the typed kinds; 107 is no key (-31); -1 the whole
// journal, in deletes only; any other key the numeric records of its last
// two digits (100 and 108 reach "00" and "08").
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"
#include "workzone/infofile.hpp"
#include "workzone/zonedir.hpp"

namespace mvx {

// ------------------------------------------------------------- container

// Builds the journal's path; registers the close at exit once. 0, -43, or
// the expansion's failure (nothing can be opened then).
int32_t journal_make_path(const int32_t& number);
int32_t journal_lock_take(const int32_t& number);
// The lock slot of the journal, none when it holds no lock.
const InfoLockSlot* journal_lock_find(const int32_t& number);
void journal_lock_drop(const int32_t& number);
// 1 when the journal is open and its unit current, else 0 with the status.
int32_t journal_open(int32_t& unit, const int32_t& number, int32_t& status);
// Closes the open journal unless it is kept open; -12 when none is open.
void journal_close(int32_t& status);
// Opens the journal and keeps it open (and locked) across calls; the
// number, or 0 on failure.
int32_t journal_keep_open(const int32_t& number, int32_t& status);
int32_t journal_keep_open_f(const int32_t& number, int32_t& status);
void journal_release(int32_t& status);
void journal_release_f(int32_t& status);
// The exit handler, and the same callable directly: closes a journal that
// is still open, kept open or not.
void journal_close_at_exit();
void journal_close_kept();

int32_t journal_code_index(const char* code);
int32_t journal_read_record_kind(const int32_t& position, const int32_t& kind, int32_t& status, char& status_byte);
int32_t journal_find_next_kind(int32_t& unit, const int32_t& kind, int32_t& position, int32_t& status);
void journal_delete_kind(const int32_t& number, int32_t& position, const int32_t& kind);
void journal_mark_all_deleted(const int32_t& number, int32_t& position);
void journal_remove(const int32_t& number);
void journal_find_free_record(const int32_t& number, const int32_t& key, int32_t& size, int32_t& position,
                              const int32_t& reserve);
void journal_entry_size(const int32_t& number, int32_t& position, int32_t& size);

// -------------------------------------------------------- per-kind access

// "PP": the values in the order X, Y, Zmax, Zmin, type.
void journal_read_infoper(const int32_t& number, int32_t& position, float& x, float& y, float& zmax, float& zmin,
                          int32_t& type);
void journal_write_infoper(const int32_t& number, int32_t& position, const float& x, const float& y,
                           const float& zmax, const float& zmin, const int32_t& type);
void journal_delete_infoper(const int32_t& number, int32_t& position);

// "IP" and "ER": a text read into `buffer` of `size` bytes (cut to size -
// 1 and ended with NUL) returns its length; the numerical forms fill the
// text after the value with blanks (all of it when the position is not
// positive afterwards). Texts of 240 characters or more are refused (-42).
int32_t journal_read_infopos(const int32_t& number, int32_t& position, char* buffer, const int32_t& size);
void journal_read_infopos_f(const int32_t& number, int32_t& position, ftext text);
void journal_write_infopos(const int32_t& number, int32_t& position, const char* text);
void journal_write_infopos_f(const int32_t& number, int32_t& position, const char* text, const int32_t& length);
void journal_delete_infopos(const int32_t& number, int32_t& position);
int32_t journal_read_infoerr(const int32_t& number, int32_t& position, char* buffer, const int32_t& size);
void journal_read_infoerr_f(const int32_t& number, int32_t& position, ftext text);
void journal_write_infoerr(const int32_t& number, int32_t& position, const char* text);
void journal_write_infoerr_f(const int32_t& number, int32_t& position, const char* text, const int32_t& length);
void journal_delete_infoerr(const int32_t& number, int32_t& position);

// "CO", "CS", "CR": two integers.
void journal_read_caloutil(const int32_t& number, int32_t& position, int32_t& first, int32_t& second);
void journal_write_caloutil(const int32_t& number, int32_t& position, const int32_t& first, const int32_t& second);
void journal_delete_caloutil(const int32_t& number, int32_t& position);
void journal_read_calstock(const int32_t& number, int32_t& position, int32_t& first, int32_t& second);
void journal_write_calstock(const int32_t& number, int32_t& position, const int32_t& first, const int32_t& second);
void journal_delete_calstock(const int32_t& number, int32_t& position);
void journal_read_calrestmat(const int32_t& number, int32_t& position, int32_t& first, int32_t& second);
void journal_write_calrestmat(const int32_t& number, int32_t& position, const int32_t& first, const int32_t& second);
void journal_delete_calrestmat(const int32_t& number, int32_t& position);

// ---------------------------------------------------------- access by key

// A byte buffer holds a "PP" value as four 4-byte reals X, Y, Zmax, Zmin
// and the 4-byte type (20 bytes), a pair as its two integers (8 bytes),
// in the machine's order.
inline constexpr int32_t kJournalPointBytes = 20;
inline constexpr int32_t kJournalPairBytes = 8;

// The value of the next record of the key after the position, in
// `buffer`: returns 20 for "PP" and 8 for a pair (also when the read
// failed; -32 for a buffer of 20 or 8 bytes or less), the text's length
// for a text (0 when nothing was read), 0 for key 107.
int32_t journal_read_key(const int32_t& number, int32_t& position, const int32_t& key, char* buffer,
                         const int32_t& size);
// The same into a fixed-length text, blank after the value; all blank
// when the position is not positive afterwards.
void journal_read_key_f(const int32_t& number, int32_t& position, const int32_t& key, ftext text);
// Writes `length` bytes of `value` (the 20 or 8 bytes of a "PP" value or
// a pair; the characters of a text).
void journal_write_key_f(const int32_t& number, int32_t& position, const int32_t& key, const char* value,
                         const int32_t& length);
void journal_write_key(const int32_t& number, int32_t& position, const int32_t& key, const char* value);
// Deletes record `position` (> 0) or every record (0) of the key; key -1
// removes the journal and its lock (ending keep-open mode), the position
// left as it was.
void journal_delete_key(const int32_t& number, int32_t& position, const int32_t& key);
// Moves the position to the next live record of the key after it, or
// sets it to -23. Key 107 finds the records "00".
void journal_find_key(const int32_t& number, int32_t& position, const int32_t& key);

// ------------------------------------------------------- in-memory image

// The in-memory image of a whole journal: while it is being edited, the
// by-key operations (and the per-kind writes, through the by-key write)
// go to it instead of the file. The image switches journals itself.
class JournalImage {
public:
    virtual ~JournalImage() = default;
    // Reads, finds and sizes go to a loaded image; writes and deletes to
    // one being edited.
    virtual bool loaded() const = 0;
    virtual bool editing() const = 0;
    virtual int32_t read_key(int32_t number, int32_t& position, int32_t key, char* buffer, int32_t size) = 0;
    virtual void write_key(int32_t number, int32_t& position, int32_t key, const char* value, int32_t length) = 0;
    virtual void delete_key(int32_t number, int32_t& position, int32_t key) = 0;
    virtual void find_key(int32_t number, int32_t& position, int32_t key) = 0;
    virtual void entry_size(int32_t number, int32_t& position, int32_t& size) = 0;
};
// The image the by-key operations consult; none by default.
void journal_set_image(JournalImage* image);

// The module's state, and its reset to that of a new process (tests).
InfoFileState& journal_state();
InfoFile& journal_file();
void reset_journal();

}  // namespace mvx
