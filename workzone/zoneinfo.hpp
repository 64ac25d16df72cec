// The work zone's own information file zone.inf, in the work-zone
// directory, guarded by the single lock zone.lck, and its in-memory image
// MemZone.
//
// Records: "PJ" project, "PG", "CM" comment, "SU" surface jobs, "GE"
// (texts); "CN", "TB", "DS", "CH" (integers); "EC" the scale (a real);
// "CB", "RE" (integer pairs); texts under numeric keys 0 to 99 (31 the
// gap, 32 the part database's settings). Keys 101 to 112 name those kinds
// in that order ("PJ" 101 ... "CH" 112); 113 names the records "00"; -1
// (deletes only) the whole file; any other key the numeric records of its
// last two digits (131 and 31 reach "31", 100 reaches "00").
//
// Every argument passes by reference; `position` carries a record number
// in (0 to start, or the record read last; for writes 0 appends, n > 0
// rewrites record n, n < 0 reuses a deleted record with room found from
// record |n| on) and the record number reached, or a status code, out
// (-23: no further record).
//
// A surface job ("SU") is one text of blank-separated words: 1 data kind,
// 2 output file, 5 the program to run it (2: the IGES translator), 7 input
// file, 8 state (1 pending, 2 done); 3, 4 and 6 are carried only.
#pragma once

#include <cstdint>
#include <string>

#include "support/fixedtext.hpp"
#include "workzone/infofile.hpp"
#include "workzone/infoimage.hpp"

namespace mvx {

// Kind indexes (the key of a kind is 100 + its index).
enum ZoneKind : int32_t {
    kZoneUnknown = 0,
    kZoneProj = 1,
    kZoneProgra = 2,
    kZoneComment = 3,
    kZoneSurface = 4,
    kZoneCourbeon = 5,
    kZoneEchelle = 6,
    kZoneTypebrut = 7,
    kZoneGenerr = 8,
    kZoneCalbrut = 9,
    kZoneRest = 10,
    kZoneDelsurf = 11,
    kZoneChpos = 12,
    kZoneNumeric = 13,
};

// ------------------------------------------------------------- container

// Expands a path in place; 0, -43 (an undefined name, replaced) or the
// expansion's failure.
int32_t zoneinfo_normalise_path(std::string& path);
// Builds the paths of zone.inf and zone.lck, whole; registers the close at
// exit once. 0, -43, or the expansion's failure (nothing can be opened).
int32_t zoneinfo_make_paths();
// 1 when zone.inf is open and its unit current, else 0 with the status.
int32_t zoneinfo_open(int32_t& unit, int32_t& status);
void zoneinfo_close(int32_t& status);
// 1 when the file is open and kept open (and locked) across calls, else 0.
int32_t zoneinfo_keep_open(int32_t& status);
int32_t zoneinfo_keep_open_f(int32_t& status);
void zoneinfo_release(int32_t& status);
void zoneinfo_release_f(int32_t& status);
// The exit handler, and the same callable directly: closes the file when
// it is still open, releasing our lock.
void zoneinfo_close_at_exit();
void zoneinfo_close_kept();

int32_t zoneinfo_code_index(const char* code);
int32_t zoneinfo_read_record_kind(const int32_t& position, const int32_t& kind, int32_t& status, char& status_byte);
int32_t zoneinfo_find_next_kind(int32_t& unit, const int32_t& kind, int32_t& position, int32_t& status);
void zoneinfo_delete_kind(int32_t& position, const int32_t& kind);
void zoneinfo_find_free_record(const int32_t& kind, int32_t& size, int32_t& position, const int32_t& reserve);

// ---------------------------------------------------------- per kind

// Texts: read into `buffer` of `size` bytes (cut to size - 1, ended with
// NUL), the length returned; 240 characters or more are not written (-42).
int32_t zoneinfo_read_string(const int32_t& kind, int32_t& position, char* buffer, const int32_t& size);
void zoneinfo_write_string(const int32_t& kind, int32_t& position, const char* text, const int32_t& length);
void zoneinfo_read_int(const int32_t& kind, int32_t& position, int32_t& value);
void zoneinfo_write_int(const int32_t& kind, int32_t& position, const int32_t& value);
void zoneinfo_read_real(const int32_t& kind, int32_t& position, float& value);
void zoneinfo_write_real(const int32_t& kind, int32_t& position, const float& value);
void zoneinfo_read_int_pair(const int32_t& kind, int32_t& position, int32_t& first, int32_t& second);
void zoneinfo_write_int_pair(const int32_t& kind, int32_t& position, const int32_t& first, const int32_t& second);

// Text items: the numerical read fills the text after the value with
// blanks (all of it when the position is not positive afterwards); a text
// of L characters takes at most L - 1 of the value. The numerical write
// writes all `length` characters.
#define MVX_ZONE_TEXT_ITEM(name)                                                       \
    int32_t zoneinfo_read_##name(int32_t& position, char* buffer, const int32_t& size); \
    void zoneinfo_read_##name##_f(int32_t& position, ftext text);                      \
    void zoneinfo_write_##name(int32_t& position, const char* text);                   \
    void zoneinfo_write_##name##_f(int32_t& position, const char* text, const int32_t& length); \
    void zoneinfo_delete_##name(int32_t& position);
MVX_ZONE_TEXT_ITEM(proj)
MVX_ZONE_TEXT_ITEM(progra)
MVX_ZONE_TEXT_ITEM(comment)
MVX_ZONE_TEXT_ITEM(surface)
MVX_ZONE_TEXT_ITEM(generr)
#undef MVX_ZONE_TEXT_ITEM

#define MVX_ZONE_NUMBER_ITEM(name, ...)                              \
    void zoneinfo_read_##name(int32_t& position, __VA_ARGS__);       \
    void zoneinfo_write_##name(int32_t& position, __VA_ARGS__);      \
    void zoneinfo_delete_##name(int32_t& position);
MVX_ZONE_NUMBER_ITEM(courbeon, int32_t& value)
MVX_ZONE_NUMBER_ITEM(echelle, float& value)
MVX_ZONE_NUMBER_ITEM(typebrut, int32_t& value)
MVX_ZONE_NUMBER_ITEM(calbrut, int32_t& first, int32_t& second)
MVX_ZONE_NUMBER_ITEM(rest, int32_t& first, int32_t& second)
MVX_ZONE_NUMBER_ITEM(delsurf, int32_t& value)
MVX_ZONE_NUMBER_ITEM(chpos, int32_t& value)
#undef MVX_ZONE_NUMBER_ITEM

// ---------------------------------------------------------- access by key

// The value of the next record of the key after the position: the text's
// length for a text (0 when nothing was read), 4 for an integer or the
// real, 8 for a pair (whatever the outcome; -32 for a buffer too small).
int32_t zoneinfo_read_key(int32_t& position, const int32_t& key, char* buffer, const int32_t& size);
void zoneinfo_read_key_f(int32_t& position, const int32_t& key, ftext text);
// Texts: `length` characters; numbers: the first 4 or 8 bytes of `value`.
void zoneinfo_write_key_f(int32_t& position, const int32_t& key, const char* value, const int32_t& length);
void zoneinfo_write_key(int32_t& position, const int32_t& key, const char* value);
// Record `position` (> 0) or every record (0) of the key; key -1 removes
// zone.inf and its lock (ending keep-open mode).
void zoneinfo_delete_key(int32_t& position, const int32_t& key);
void zoneinfo_find_key(int32_t& position, const int32_t& key);
void zoneinfo_entry_size(int32_t& position, int32_t& size);

// ---------------------------------------------------------------- MemZone

// Keeps zone.inf open (and locked), loads it, and routes reads, finds,
// sizes, writes, deletes and the per-item operations to the image.
void memzone_edit(int32_t& status);
// Writes a modified image back while the file is still locked, releases
// it, frees the image. A failed release is reported and leaves the image
// loaded for reads.
void memzone_end(int32_t& status);
void memzone_load(int32_t& status);
void memzone_write_back(int32_t& status);
// -13 when there is no image.
void memzone_free(int32_t& status);
// A negative position counts as 0; key 100 gives an empty text; a text
// longer than the buffer is reported on standard output (-42).
int32_t memzone_read(int32_t& position, const int32_t& key, char* buffer, const int32_t& size);
void memzone_read_f(int32_t& position, const int32_t& key, ftext text);
void memzone_write(int32_t& position, const int32_t& key, const char* value, const int32_t& length);
void memzone_delete(int32_t& position, const int32_t& key);
void memzone_dump();

// The module's state and image, and their reset to that of a new process
// (tests).
InfoFileState& zoneinfo_state();
const InfoImage& memzone_image();
void reset_zoneinfo();

}  // namespace mvx
