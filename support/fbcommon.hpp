// Helpers shared by the fb*.cpp modules of the buffered record files
// (opening, the put and get families); private to them. What other modules
// need of the unit layer is support/fbunit.hpp.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "support/fbfile.hpp"
#include "support/fbunit.hpp"
#include "support/profile.hpp"
#include "support/status.hpp"

namespace mvx::fbio {

// ------------------------------------------------------------ the unit

// Length of `text` after dropping trailing characters of codes 0 to 32
// (and 128 to 255 with `high_blank`).
int32_t trimmed_name_length(ctext text, bool high_blank);

// Takes the next run for fixed filling and gets: checks the letter and the
// count, and consumes `n` values of the run. 0 or -33 / -32 / -34, with
// the codes of a put (`for_get` false) or of a get.
int32_t take_from_run(FbUnit& u, char letter, int32_t n, bool for_get);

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

// Resolves a list of candidate names (a comma in the expanded name held
// in `field`) into `field`. False when the caller must end with the
// status as it stands (wfbopend, wfbdel).
bool resolve_candidates(ctext name, ftext field, int32_t& iret);

// Writes a pending record out; false when that failed (reported).
bool flush_pending(FbUnit& u);

// Default record: each run's count of default values in file order.
void encode_defaults(const std::string& descriptor, bool other, std::vector<uint8_t>& out);

}  // namespace mvx::fbio
