// Helpers shared by the modules of the buffered record file layer; not for
// use outside it (the typed records excepted).
#pragma once

#include <bit>
#include <new>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "support/fbfile.hpp"
#include "support/profile.hpp"
#include "support/status.hpp"

namespace mvx::fbio {

// ------------------------------------------------ numbers in file order

// `other` selects big-endian order (a file of the other byte order).
inline void store16(uint8_t* p, uint16_t v, bool other) {
    if (other) {
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}
inline uint16_t load16(const uint8_t* p, bool other) {
    return other ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void store32(uint8_t* p, uint32_t v, bool other) {
    for (int i = 0; i < 4; ++i) p[other ? 3 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t load32(const uint8_t* p, bool other) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[other ? 3 - i : i]) << (8 * i);
    return v;
}
inline void store64(uint8_t* p, uint64_t v, bool other) {
    for (int i = 0; i < 8; ++i) p[other ? 7 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint64_t load64(const uint8_t* p, bool other) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[other ? 7 - i : i]) << (8 * i);
    return v;
}

// Width in a record of a value of the letter, 0 for S (variable) and for
// letters that are not types.
inline int32_t letter_width(char letter) {
    switch (letter) {
        case 'L':
        case 'C': return 1;
        case 'W': return 2;
        case 'I':
        case 'R': return 4;
        case 'D': return 8;
        default: return 0;
    }
}

// A run "%03d%c " of a descriptor, written into `out` (five characters).
void write_run(char* out, int32_t count, char letter);
// The run at `p` (five characters): its count (0 when the digits are not
// digits) and letter.
void read_run(const char* p, int32_t& count, char& letter);

// ------------------------------------------------------------ the unit

// Length of `text` after dropping trailing characters of codes 0 to 32
// (and 128 to 255 with `high_blank`).
int32_t trimmed_name_length(ctext text, bool high_blank);

// Makes the buffer hold at least `size` usable bytes, keeping its content;
// false without memory.
bool grow_buffer(FbUnit& u, int32_t size);
// Replaces the buffer by a fresh one of `size` bytes; false without memory.
bool new_buffer(FbUnit& u, int32_t size, int32_t capacity);

bool seek(FbUnit& u, int64_t offset);
bool read_exact(FbUnit& u, void* buf, int32_t n);
bool write_exact(FbUnit& u, const void* buf, int32_t n);

// Reads a 4-byte length prefix at the stream position (decoded in the
// file's order). False on a short read.
bool read_prefix(FbUnit& u, int16_t& body, int16_t& previous);

// Sets `u.descriptor` from the leading NUL-terminated text of the body
// held in the buffer (`body` bytes). False when no NUL ends it within the
// descriptor's room or the body.
bool take_stored_descriptor(FbUnit& u, int32_t body);

// Locates the last record of a sequential chain: from the header's end
// pointer (the record written last) on to the end of the file, since
// records rewritten in place leave later records behind the end pointer.
// `last` is its offset, `body`/`previous` its prefix. 0 or -25.
int32_t find_chain_end(FbUnit& u, int64_t& last, int16_t& body, int16_t& previous);

// Takes the next run for fixed filling and gets: checks the letter and the
// count, and consumes `n` values of the run. 0 or -33 / -32 / -34, with
// the codes of a put (`for_get` false) or of a get.
int32_t take_from_run(FbUnit& u, char letter, int32_t n, bool for_get);

// The put and get entries act on the current unit when it is open; none
// when there is no current record, -12 stored when it is not open.
FbUnit* current_for_value();

// The unit named by a record entry, made current with `iret` as its
// status address; open. None when a failure has been reported (-11 in
// `iret` for a unit that cannot be, -12 for one not open).
FbUnit* open_unit(int32_t iunit, int32_t& iret);

// The common steps of every put and get of `n` values taking `bytes`
// bytes: the current unit, the count, the checks by `prepare` (0 or a
// status code, recorded as the unit's failure), then `transfer` at the
// cursor, which then moves past the values.
template <class Prepare, class Transfer>
void transfer_values(int32_t n, int64_t bytes, Prepare&& prepare, Transfer&& transfer) {
    FbUnit* u = current_for_value();
    if (!u) return;
    if (n < 0) {
        fbfail(*u, kOverflow);
        return;
    }
    if (n == 0) return;
    int32_t rc = prepare(*u);
    if (rc != kOk) {
        fbfail(*u, rc);
        return;
    }
    transfer(u->buffer.data() + u->cursor, u->other_order());
    u->cursor += static_cast<int32_t>(bytes);
}

// Opening steps shared by the two opens.
void clear_unit_for_open(FbUnit& u, std::string name, int32_t mode);
int32_t read_header(FbUnit& u);  // 0, -25 or -27; sets the byte-order flag
FbHeader new_header(bool sequential, int32_t data_offset, int32_t end_pointer);
int32_t abandon_open(FbUnit& u, int32_t code);  // closes the stream, returns `code`

// The unit an open takes: `iunit`, or a free one (stored back) when it is
// 0. None, with `iret` set, when there is no such unit or it is open.
FbUnit* unit_for_open(int32_t& iunit, int32_t& iret);

// Clears `u` for the open of the first `len` characters of `name` and runs
// `body` on it, which returns 0 or a status code after closing what it
// opened. The unit is open after a 0; otherwise it has failed with the
// code (stored, too, where the unit's status address points).
template <class Body>
void run_open(FbUnit& u, ctext name, int32_t len, int32_t mode, Body body) {
    int32_t rc = kOk;
    try {
        clear_unit_for_open(u, std::string(name.data(), static_cast<size_t>(len)), mode);
        rc = body(u);
    } catch (const std::bad_alloc&) {
        rc = abandon_open(u, kNoMemory);
    }
    if (rc != kOk) {
        fbfail(u, rc);
        return;
    }
    u.status = kOk;
    u.flags |= kFbOpen;
}

// Takes the next S value as a get does (run, record bounds); its
// characters and their count. 0 or a status code, nothing taken then.
int32_t take_s_value(FbUnit& u, const uint8_t*& chars, int32_t& n);

// Resolves a list of candidate names (a comma in the expanded name held
// in `field`) into `field`. False when the caller must end with the
// status as it stands (wfbopend, wfbdel).
bool resolve_candidates(ctext name, ftext field, int32_t& iret);

// Writes a pending record out; false when that failed (reported).
bool flush_pending(FbUnit& u);

// Default record: each run's count of default values in file order.
void encode_defaults(const std::string& descriptor, bool other, std::vector<uint8_t>& out);

}  // namespace mvx::fbio
