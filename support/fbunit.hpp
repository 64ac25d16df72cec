// The unit layer of the buffered record files, for the modules built on
// it (the typed records of rwseq, the information files of the work zone):
// the 160-byte file header, the unit record and the table of units,
// selecting a unit and storing its status, exact reads and writes at a
// position, the 4-byte length prefixes, the end of a sequential chain, the
// S values and the walk over a descriptor's runs. The entry points of the
// record files themselves are support/fbfile.hpp.
//
// Numbers on disk are little-endian, written field by field; a file made
// on a machine of the other byte order (signature "XVLM") is read and
// written back in its own order.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/os.hpp"
#include "support/fixedtext.hpp"

namespace mvx {

// ------------------------------------------------------------ file format

inline constexpr int32_t kFbHeaderSize = 160;
inline constexpr int32_t kFbUserBlockSize = 128;   // record 0 of a direct file
inline constexpr int32_t kFbHeaderTextSize = 128;
inline constexpr int32_t kFbMaxRuns = 12;
inline constexpr int32_t kFbDescriptorSize = 64;   // with its NUL
inline constexpr int32_t kFbMaxBody = 32767;       // 16-bit body length
inline constexpr int32_t kFbMaxName = 127;
inline constexpr int64_t kFbMaxOffset = 2147483647; // offsets are 32-bit

// The first 160 bytes of every file, held in the machine's own terms while
// the unit is open. Only the six words are byte-swapped for a file of the
// other order; the text and the single bytes never are.
struct FbHeader {
    uint32_t signature = 0;      // "MLVX" in the file's own order
    int32_t reserved_word = -1;  // always -1
    int32_t end_pointer = 0;     // sequential: the record written last; direct: end of the records
    int32_t data_offset = 0;
    int32_t record_count = 0;
    int32_t reserved_zero = 0;   // always 0
    std::array<char, kFbHeaderTextSize> text{};  // NUL-terminated, empty
    uint8_t reserved_byte1 = 1;  // offset 152
    uint8_t reserved_byte2 = 1;  // offset 153
    uint8_t kind = 1;            // 1 sequential, 0 direct
    uint8_t typed = 1;           // 1 when records carry a format descriptor
    uint8_t closed_at_exit = 0;  // set by the close at program exit
    std::array<uint8_t, 3> spare{};  // offsets 157-159, no meaning
};

// The signature word: its bytes in a file of our own order are "MLVX".
inline constexpr uint32_t kFbSignature = 0x58564C4Du;

// Header image <-> bytes. `other_order` selects big-endian words.
std::array<uint8_t, kFbHeaderSize> fbheader_encode(const FbHeader& h, bool other_order);
// 0, or -27 when the signature matches in neither order; `other_order`
// tells which one it was.
int32_t fbheader_decode(const uint8_t* bytes, FbHeader& h, bool& other_order);

// ------------------------------------------------------------------ units

enum FbFlags : uint32_t {
    kFbOpen = 1u << 0,
    kFbOtherOrder = 1u << 1,  // values and lengths byte-reversed on the way
    kFbPending = 1u << 2,     // a record is in the buffer, not yet on file
};

// The unit record. Clients of the layer (the typed records and the
// information files) work on these fields directly, keeping `offset`,
// `record_number` and `position_state` consistent for the next operation.
struct FbUnit {
    uint8_t mode = 0;                  // 1 read, 2 create, 3 update
    int32_t status = 0;                // last status: 0 after an open, then failures only
    int32_t* status_address = nullptr; // caller's status of the last entry naming the unit
    std::unique_ptr<plat::File> stream;
    std::string name;                  // as opened, at most 127 characters
    FbHeader header;
    int32_t offset = 0;                // file position of the current record
    int32_t record_number = 0;
    // 0 the stream may stand elsewhere than `offset` (after reading),
    // 1 it stands just after a record written, 2 it has been put at `offset`.
    int32_t position_state = 0;
    int16_t body_length = 0;
    int16_t previous_length = 0;
    int16_t next_body_length = 0;
    int16_t next_previous_length = 0;
    std::vector<uint8_t> buffer;       // the record buffer (at least `capacity` bytes)
    int32_t cursor = 0;                // put/get position in `buffer`
    std::vector<uint8_t> default_record;  // direct files only
    std::array<char, kFbDescriptorSize> descriptor{};  // NUL-terminated
    int32_t run_cursor = 0;            // next run in `descriptor`
    int32_t capacity = 0;              // usable size of `buffer`
    int32_t descriptor_length = 0;
    char run_letter = 'X';             // 'X' when no run is in hand
    int32_t run_count = 0;
    // Direct files: the fixed record size; sequential files: the length of
    // the record last read or written.
    int32_t record_size = 0;
    uint32_t flags = 0;
    // Sequential files: where records 1, 2, ... start, when a client of
    // the layer knows it (the information files keep track of their files
    // between opens, checked against the file at each open). A walk along
    // the chain to a record then starts at the nearest record known before
    // it instead of the first one: the same walk, without its steps over
    // the records before. The client keeps the offsets exact while the unit
    // is open (none, or an empty list, walks from the first record); an
    // open and a close forget them.
    const std::vector<int32_t>* known_offsets = nullptr;

    bool is_open() const { return (flags & kFbOpen) != 0; }
    bool other_order() const { return (flags & kFbOtherOrder) != 0; }
    bool pending() const { return (flags & kFbPending) != 0; }
    bool sequential() const { return header.kind == 1; }
    bool typed() const { return header.typed != 0; }
};

inline constexpr int32_t kFbBlockUnits = 16;

// Units base + 1 .. base + 16.
struct FbBlock {
    std::unique_ptr<FbBlock> next;
    int32_t base = 0;
    std::array<FbUnit, kFbBlockUnits> units;
};

// The layer's process-wide state.
struct FbState {
    std::unique_ptr<FbBlock> blocks;  // newest first
    int32_t fbcurunit = 0;            // the current unit number
    FbUnit* fbcur = nullptr;          // its record, or none
    bool exit_registered = false;     // the close at exit is registered and has not run
};

FbState& fbstate();
// Drops every unit without writing anything (tests).
void reset_fbfile();

// Exit rank of the close of the record files at program exit; the files
// that sit on them (the information files) close at an earlier rank.
inline constexpr int kExitRecordFiles = plat::kExitMiddle;
inline constexpr int kExitInfoFiles = plat::kExitEarly;

// String-form steps used by the typed records and the information files.
FbUnit* fbunitptr(int32_t unit);  // creates the unit's block; none below 1 or without memory
int32_t fbfreeunit();             // a unit number that is not open, or -41
int32_t fbcloseunit(int32_t unit);
void fbcloseall();                // closes every open unit as at exit, frees the table
// Makes `unit` current and stores the status address in it; the record, or
// none when the number has none (the status then receives nothing).
FbUnit* fbselect(int32_t unit, int32_t* status_address);
// Stores a failure in the unit's status and at its status address.
void fbfail(FbUnit& u, int32_t code);
// Writes the pending record out; 0 or a status code.
int32_t fbflush(FbUnit& u);
// Opens NAME in update mode as fbopens does with mode 3, for a caller that
// knows where the chain of records ends: the record at LAST is taken as the
// last one when it ends exactly at SIZE and lies at or after the end
// pointer, instead of walking there from the end pointer; otherwise the
// chain is walked as fbopens walks it. For a caller that has just found the
// file of size SIZE and as it knew it (time and header), under a lock that
// keeps others from changing it.
void fbopens_known_end(int32_t& iunit, ctext name, int64_t last, int64_t size, int32_t& iret);

}  // namespace mvx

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

// Calls `f(count, letter)` for each run of `descriptor` in order. When `f`
// returns a status, the walk stops at the first one that is not 0 and
// returns it; otherwise (and after the last run) it returns 0.
template <class F>
int32_t for_each_run(std::string_view descriptor, F&& f) {
    for (size_t r = 0; r + 5 <= descriptor.size(); r += 5) {
        int32_t count = 0;
        char letter = 'X';
        read_run(descriptor.data() + r, count, letter);
        if constexpr (std::is_void_v<std::invoke_result_t<F&, int32_t, char>>) {
            f(count, letter);
        } else if (int32_t rc = f(count, letter); rc != 0) {
            return rc;
        }
    }
    return 0;
}

// ------------------------------------------------------------ the unit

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

// The put and get entries act on the current unit when it is open; none
// when there is no current record, -12 stored when it is not open.
FbUnit* current_for_value();

// The unit named by a record entry, made current with `iret` as its
// status address; open. None when a failure has been reported (-11 in
// `iret` for a unit that cannot be, -12 for one not open).
FbUnit* open_unit(int32_t iunit, int32_t& iret);

// Takes the next S value as a get does (run, record bounds); its
// characters and their count. 0 or a status code, nothing taken then.
int32_t take_s_value(FbUnit& u, const uint8_t*& chars, int32_t& n);

// The count stored before an S value of `text`: its length without the
// trailing 0x01 filler that keeps room for longer texts, but at least 1
// when the text is not empty (the first character always counts). Every
// character, filler included, is stored after it.
inline int32_t s_value_count(std::string_view text) {
    size_t n = text.size();
    while (n > 1 && text[n - 1] == '\x01') --n;
    return static_cast<int32_t>(n);
}

}  // namespace mvx::fbio
