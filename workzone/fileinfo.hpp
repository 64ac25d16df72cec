// The numbered information files: text values under numeric keys for one
// numbered object of the work zone, in <prefix><number>.inf of this
// module's own directory (batch12.inf), guarded by <prefix><number>.lck
// while open, and their in-memory image.
//
// Prefix: the first word of the text given, at most 5 characters (a blank
// among them ends it); a null prefix (string forms) keeps the one of the
// call before. Prefix and number together name a file: the file kept open,
// the locks and the image are told apart by both.
//
// Records: status, two-character code, one text (padded with 0x01 to 80,
// 160 or 240 characters). A key's code is its last two digits (7 and 107
// both "07"); -1 (deletes only) names the whole file; other negative keys
// name nothing (-31). Texts of 240 characters or more are refused (-42)
// before any file is touched; a file number of 0 or below opens nothing
// (-21).
//
// Every argument passes by reference; `position` carries a record number
// in (0 to start, or the record read last; for writes 0 appends, n > 0
// rewrites record n, n < 0 reuses a deleted record with room found from
// record |n| on) and the record number reached, or a status code, out
// (-23: no further record). The numerical forms (_f) take fixed-length
// texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/fixedtext.hpp"
#include "workzone/infofile.hpp"
#include "workzone/infoimage.hpp"

namespace mvx {

// ------------------------------------------------------------- directory

// Sets the override (its first 129 characters, used as they are); returns
// the length kept.
int32_t fileinfo_dir_set(std::string_view dir);
// The override when set, else MVXZONE of the process environment, else ".".
std::string fileinfo_dir_get();
// Clears the override flag and loads MVXZONE (or ".") into the override
// text; returns its length.
int32_t fileinfo_dir_reset();

// ------------------------------------------------------------- container

// Builds the path: the override as it is, else MVXZONE (or ".") without one
// trailing separator, then the prefix, the number and ".inf", expanded
// whole. Registers the close at exit once. 0, -43, or the expansion's
// failure (nothing can be opened then).
int32_t fileinfo_make_path(const char* prefix, const int32_t& number);
int32_t fileinfo_lock_take(const char* prefix, const int32_t& number);
// The lock slot of the file, none when it holds no lock.
const InfoLockSlot* fileinfo_lock_find(const int32_t& number);
void fileinfo_lock_drop(const int32_t& number);
// 1 when the file is open and its unit current, else 0 with the status.
int32_t fileinfo_open(const char* prefix, int32_t& unit, const int32_t& number, int32_t& status);
// Closes the open file unless it is kept open; -12 when none is open.
void fileinfo_close(int32_t& status);
// Opens the file and keeps it open (and locked) across calls; the number,
// or 0 on failure. Opening another file ends the keep-open of this one.
int32_t fileinfo_keep_open(const char* prefix, const int32_t& number, int32_t& status);
int32_t fileinfo_keep_open_f(ctext prefix, const int32_t& number, int32_t& status);
void fileinfo_release(int32_t& status);
void fileinfo_release_f(int32_t& status);
// The exit handler, and the same callable directly: closes a file that is
// still open, kept open or not.
void fileinfo_close_at_exit();
void fileinfo_close_kept();
// Closes the file and deletes it and its lock.
void fileinfo_remove(const char* prefix, const int32_t& number);
// 1 when the code is the one of the key worked on last, else 0.
int32_t fileinfo_code_check(const char* code);
// On the open file: record `position` read; 1 when its code is the one of
// the key worked on last, else 0; -33 in the status for a kind other than 1.
int32_t fileinfo_read_record(const int32_t& position, const int32_t& kind, int32_t& status, char& status_byte);
// On the open file: the next live record of the key worked on last after
// the position.
int32_t fileinfo_find_next(int32_t& unit, const int32_t& kind, int32_t& position, int32_t& status);
// Deletes record `position` (> 0) or every record (0) of the key worked on
// last; -33 for a kind other than 1.
void fileinfo_delete_records(const char* prefix, const int32_t& number, int32_t& position, const int32_t& kind);

// ---------------------------------------------------------- access by key

// The text of the next record of the key after the position, in `buffer`
// of `size` bytes (cut to size - 1 and ended with NUL; from an image: -42
// when it does not fit); its length, 0 when nothing was read.
int32_t fileinfo_read_key(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key,
                          char* buffer, const int32_t& size);
// The same into a fixed-length text, blank after the value; all blank
// when the position is not above 0 afterwards.
void fileinfo_read_key_f(ctext prefix, const int32_t& number, int32_t& position, const int32_t& key, ftext text);
// Writes `length` characters of `value`.
void fileinfo_write_key_n(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key,
                          const char* value, const int32_t& length);
void fileinfo_write_key(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key,
                        const char* value);
// All the characters of the fixed-length text.
void fileinfo_write_key_f(ctext prefix, const int32_t& number, int32_t& position, const int32_t& key, ctext text);
// Deletes record `position` (> 0) or every record (0) of the key; key -1
// removes the file and its lock, the position left as it was.
void fileinfo_delete_key(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key);
void fileinfo_delete_key_f(ctext prefix, const int32_t& number, int32_t& position, const int32_t& key);
// Moves the position to the next live record of the key after it, or sets
// it to -23. In the file, key 101 finds the records "00".
void fileinfo_find_key(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key);
void fileinfo_find_key_f(ctext prefix, const int32_t& number, int32_t& position, const int32_t& key);
// Payload capacity of record `position`.
void fileinfo_entry_size(const char* prefix, const int32_t& number, int32_t& position, int32_t& size);
void fileinfo_entry_size_f(ctext prefix, const int32_t& number, int32_t& position, int32_t& size);
// A deleted record after `position` with room for `size` bytes: position
// its number and size its capacity (position 0 when none). With `reserve`
// it is taken out of reuse for the write that follows.
void fileinfo_find_free_record(const char* prefix, const int32_t& number, const int32_t& key, int32_t& size,
                               int32_t& position, const int32_t& reserve);
void fileinfo_find_free_record_f(ctext prefix, const int32_t& number, const int32_t& key, int32_t& size,
                                 int32_t& position, const int32_t& reserve);

// ------------------------------------------------------- in-memory image

// Keeps the file open (and locked), loads it, and routes reads, finds,
// sizes, writes and deletes of the module to the image.
void fileinfo_mem_edit(const char* prefix, const int32_t& number, int32_t& status);
void fileinfo_mem_edit_f(ctext prefix, const int32_t& number, int32_t& status);
// Keeps the file open (and locked) and loads it for reading: reads, finds,
// sizes and reuse searches go to the image, writes and deletes to the
// file, until the image ends.
void fileinfo_mem_load(const char* prefix, const int32_t& number, int32_t& status);
void fileinfo_mem_load_f(ctext prefix, const int32_t& number, int32_t& status);
// Writes a modified image back while the file is still locked, releases
// it, frees the image. A failed release is reported and leaves the image
// loaded for reads.
void fileinfo_mem_end(int32_t& status);
// Writes a modified image back to its own file.
void fileinfo_mem_write_back(const char* prefix, int32_t& status);
// -13 when no image is loaded.
void fileinfo_mem_free(int32_t& status);
// The next entry of the key after the position: -23 none (also for a
// negative position), -42 when the text does not fit the buffer.
int32_t fileinfo_mem_read(int32_t& position, const int32_t& key, char* buffer, const int32_t& size);
void fileinfo_mem_read_f(int32_t& position, const int32_t& key, ftext text);
// Position 0 appends; n > 0 replaces entry n (-32 when it is too small);
// -m takes the m-th free entry with room (else appends). Key 100: -33; a
// text of 240 characters or more: -42.
void fileinfo_mem_write(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key,
                        const char* value, const int32_t& length);
// Position 0 deletes every entry of the key, n > 0 entry n (-25 beyond the
// last, -33 another key, 0 when already free); key -1 every entry, the
// file then removed at the end of the image.
void fileinfo_mem_delete(const char* prefix, const int32_t& number, int32_t& position, const int32_t& key);
void fileinfo_mem_dump(const char* prefix);

// The module's state and image, and their reset to that of a new process
// (tests).
InfoFileState& fileinfo_state();
const InfoImage& fileinfo_image();
// The prefix in use.
const std::string& fileinfo_prefix();
void reset_fileinfo();

}  // namespace mvx
