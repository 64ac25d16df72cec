// Reading records into the buffer.
#include "support/fbcommon.hpp"

namespace mvx {

using namespace fbio;

namespace {

// The stream must stand at a record's prefix. The lengths, offset and cursor change only after
// both prefix and body have been read.
int32_t read_sequential(FbUnit& u) {
    int16_t body = 0, previous = 0;
    if (!read_prefix(u, body, previous)) return kReadError;
    // A damaged length must neither loop nor reach outside the buffer.
    if (body <= 0 || u.offset + 4 + static_cast<int64_t>(body) > kFbMaxOffset) return kReadError;
    if (u.capacity < body && !new_buffer(u, body + 4, body)) return kNoMemory;
    if (!read_exact(u, u.buffer.data(), body)) return kReadError;
    u.body_length = body;
    u.previous_length = previous;
    u.next_previous_length = body;
    u.next_body_length = 0;
    // The 4 bytes are the prefix: a body of 100 at offset 160 puts the next record at 264.
    u.offset += body + 4;
    u.record_size = body;
    u.cursor = 0;
    if (u.typed()) {
        if (!take_stored_descriptor(u, body)) return kReadError;
        u.run_cursor = 0;
        // Gets start after the descriptor and its NUL: with 10 descriptor characters, at byte 11.
        u.cursor = u.descriptor_length + 1;
    }
    return kOk;
}

int32_t read_direct(FbUnit& u) {
    // -1 is fbreadd's mark for the user block. The buffer made at open holds the larger of the two
    // sizes, so either read fits.
    const int32_t n = u.record_number == -1 ? kFbUserBlockSize : u.record_size;
    if (!read_exact(u, u.buffer.data(), n)) return kReadError;
    u.offset += n;
    u.cursor = 0;
    u.run_cursor = 0;
    return kOk;
}

void read_next(FbUnit& u, int32_t& iret) {
    // record_number still names the record before the one wanted: with 3 records, 0 to 2 may go on
    // and 3 is the end.
    if (u.record_number >= u.header.record_count) {
        fbfail(u, kEndOfFile);
        return;
    }
    // The read overwrites the buffer, so a record still pending there has to reach the file first.
    if (!flush_pending(u)) return;
    if (u.position_state == 1) {
        if (!seek(u, u.offset)) {
            fbfail(u, kReadError);
            return;
        }
        u.position_state = 2;
    }
    int32_t rc = u.sequential() ? read_sequential(u) : read_direct(u);
    if (rc != kOk) {
        fbfail(u, rc);
        return;
    }
    u.position_state = 0;
    // With no run in hand, the first get starts on the new record's own descriptor.
    u.run_letter = 'X';
    u.run_count = 0;
    u.record_number += 1;
    iret = u.status;
}

}  // namespace

// Sets the unit to just before the wanted record and leaves the reading, and the step of
// record_number, to read_next.
void fbreadd(const int32_t& iunit, const int32_t& irec, int32_t& iret) {
    FbUnit* u = open_unit(iunit, iret);
    if (!u) return;
    if (u->sequential()) {
        fbfail(*u, kBadOperation);
        return;
    }
    if (!flush_pending(*u)) return;
    if (irec == 0) {
        u->record_number = -1;  // the read then takes the user block
        u->offset = u->header.data_offset;
        if (!seek(*u, u->offset)) {
            fbfail(*u, kReadError);
            return;
        }
        u->position_state = 2;
    } else if (irec < 0 || irec > u->header.record_count) {
        fbfail(*u, kEndOfFile);
        return;
    } else if (u->record_number != irec - 1) {
        // Reached only when the record is not the next one in turn. With data offset 176 and
        // records of 40 bytes, record 3 starts at 176 + 128 + 80 = 384.
        int64_t at = static_cast<int64_t>(u->header.data_offset) + kFbUserBlockSize +
                     static_cast<int64_t>(irec - 1) * u->record_size;
        u->record_number = irec - 1;
        if (!seek(*u, at)) {
            fbfail(*u, kReadError);
            return;
        }
        u->offset = static_cast<int32_t>(at);
        u->position_state = 2;
    }
    read_next(*u, iret);
}

void fbread(const int32_t& iunit, int32_t& iret) {
    FbUnit* u = open_unit(iunit, iret);
    if (!u) return;
    read_next(*u, iret);
}

}  // namespace mvx
