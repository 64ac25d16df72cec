// The in-memory image of a tool-path journal: `journal_mem_edit` keeps the
// journal open (and locked), loads every record into the image, and from
// then on every by-key and per-kind operation of the journal module goes
// to the image, switching it to the journal it names; `journal_mem_end`
// writes the changes back while the journal is still locked, releases it
// and frees the image.
//
// Entries are numbered from 1 and stand for the records of the journal as
// loaded, then for the values added since. Statuses as the journal's.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"
#include "workzone/infoimage.hpp"

namespace mvx {

void journal_mem_edit(const int32_t& number, int32_t& status);
// A failed release is reported and leaves the image loaded for reads.
void journal_mem_end(int32_t& status);
// The next entry of the key after the position, copied into the buffer
// ("PP": X, Y, Zmax, Zmin, type; a pair: its two integers; a text with a
// NUL when there is room); its length, 0 on failure (-23 none, -42 no
// room).
int32_t journal_mem_read(int32_t& position, const int32_t& key, char* buffer, const int32_t& size);
void journal_mem_read_f(int32_t& position, const int32_t& key, ftext text);
// Position 0 appends; n > 0 replaces entry n (-32 when it is too small);
// -m takes the m-th free entry with room (else appends). Key 100: -33; a
// text of 240 characters or more: -42.
void journal_mem_write(const int32_t& number, int32_t& position, const int32_t& key, const char* value,
                       const int32_t& length);
// Position 0 deletes every entry of the key, n > 0 entry n (-25 beyond the
// last, -33 another key, 0 when already free); key -1 every entry, the
// journal file then removed at the end of the editing.
void journal_mem_delete(const int32_t& number, int32_t& position, const int32_t& key);
void journal_mem_load(const int32_t& number, int32_t& status);
void journal_mem_write_back(int32_t& status);
// -13 when no image is loaded.
void journal_mem_free(int32_t& status);
void journal_mem_dump();

// The image itself, and its reset to that of a new process (tests).
const InfoImage& journal_mem_image();
void reset_journal_mem();

}  // namespace mvx
