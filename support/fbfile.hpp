// Buffered binary record files (`fbfile`) behind small unit numbers: the
// 160-byte file header, the table of units, the current unit, opening,
// closing (also at program exit), the record buffer with its put and get
// families, and record positioning for sequential and direct files.
//
// Every entry exists in the numerical form: every argument by reference,
// names as fixed-length text, and a trailing status that receives 0 or a
// status code. An open writes that status only on failure (callers set it
// to 0 first). Puts and gets take no status: a failure is stored in the
// unit's `status` and in the status variable of the last entry that named
// the unit.
//
// Numbers on disk are little-endian, written field by field; a file made
// on a machine of the other byte order (signature "XVLM") is read and
// written back in its own order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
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
void fbfile_reset();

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

// ----------------------------------------------------- numerical entries

void fbunit(int32_t& iunit, int32_t& iret);
void fbopens(int32_t& iunit, ctext name, const int32_t& mode, int32_t& iret);
void fbopend(int32_t& iunit, ctext name, const int32_t& mode, ctext types, int32_t& iret);
// Expands NAME and resolves a list of candidate names first.
void wfbopend(int32_t& iunit, ctext name, const int32_t& mode, ctext types, int32_t& iret);
void fbclose(const int32_t& iunit, int32_t& iret);
void wfbdel(ctext name, int32_t& iret);
void wfbcloseall();
[[noreturn]] void fbexit();

// Parses a direct file's type list ("2I,7R") into its descriptor
// ("002I 007R ") and record size. 0 or -31. In curvetrack's build
// characters 128-255 count as blanks here and in the names of direct
// files (the program profile).
int32_t fbparse_types(ctext types, std::string& descriptor, int32_t& record_size);

// ------------------------------------------------------ put and get family
// They act on the current unit.

void fbputl(const int32_t& value);
void fbputr(const float& value);
void fbputd(const double& value);
void fbputi(const int32_t& value);
void fbputw(const int16_t& value);
void fbputc(ctext text);
void fbputlv(const int32_t& n, const int32_t* values);
void fbputrv(const int32_t& n, const float* values);
void fbputdv(const int32_t& n, const double* values);
void fbputiv(const int32_t& n, const int32_t* values);
void fbputwarr(const int32_t& n, const int16_t* values);
void fbputcv(ctext text);
void fbputs(ctext text);

void fbgetl(int32_t& value);
void fbgetr(float& value);
void fbgetd(double& value);
void fbgeti(int32_t& value);
void fbgetw(int16_t& value);
void fbgetc(ftext text);
void fbgetlv(const int32_t& n, int32_t* values);
void fbgetrv(const int32_t& n, float* values);
void fbgetdv(const int32_t& n, double* values);
void fbgetiv(const int32_t& n, int32_t* values);
void fbgetwarr(const int32_t& n, int16_t* values);
void fbgetcv(ftext text);
void fbgets(ftext text);

// -------------------------------------------- record positioning, transfer

void fbwrited(const int32_t& iunit, const int32_t& irec, int32_t& iret);
void fbreadd(const int32_t& iunit, const int32_t& irec, int32_t& iret);
void fbwrite(const int32_t& iunit, int32_t& iret);
void fbread(const int32_t& iunit, int32_t& iret);
// Writes the pending record out; 0 or a status code.
int32_t fbflush(FbUnit& u);

}  // namespace mvx
