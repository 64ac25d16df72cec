// Writing records out and starting records for writing.
#include "support/fbcommon.hpp"

namespace mvx {

using namespace fbio;

// Starts records in a unit's buffer and writes them out later: fbwrite and fbwrited choose the
// place and mark the record pending, and fbflush puts it in the file and advances the offset and
// header counters. Sequential records carry a 4-byte prefix with their own and the preceding body
// length, which links them into a chain. Direct records have a fixed size and follow a user block
// that counts as record 0. Both kinds share one buffer per unit, so a pending record has to be
// flushed before the next is started.
int32_t fbflush(FbUnit& u) {
    // Cleared before anything can fail, so a record refused below is no longer marked pending.
    u.flags &= ~kFbPending;
    if (u.position_state == 0) {
        if (!seek(u, u.offset)) return kWriteError;
        u.position_state = 2;
    }
    const bool other = u.other_order();
    if (u.sequential()) {
        const int32_t data = u.cursor;
        if (u.typed() && u.run_count != 0) {
            // Five more characters and the closing NUL must fit: the NUL may land at index
            // kFbDescriptorSize - 1 at the latest.
            if (u.descriptor_length + 5 > kFbDescriptorSize - 1) return kSyntax;  // the record is dropped
            write_run(u.descriptor.data() + u.run_cursor, u.run_count, u.run_letter);
            u.run_cursor += 5;
            u.descriptor_length += 5;
            u.descriptor[static_cast<size_t>(u.descriptor_length)] = '\0';
            u.run_letter = 'X';
            u.run_count = 0;
        }
        // The descriptor counts with its NUL. One run (5 characters) and 8 data bytes give a body
        // of 5 + 1 + 8 = 14, and the record takes 18 bytes with its prefix.
        const int64_t body = data + (u.typed() ? u.descriptor_length + 1 : 0);
        if (body > kFbMaxBody) return kPastRecord;
        if (u.offset + 4 + body > kFbMaxOffset) return kWriteError;
        uint8_t prefix[4];
        store16(prefix, static_cast<uint16_t>(body), other);
        store16(prefix + 2, static_cast<uint16_t>(u.next_previous_length), other);
        if (!write_exact(u, prefix, 4)) return kWriteError;
        if (u.typed() && !write_exact(u, u.descriptor.data(), u.descriptor_length + 1)) return kWriteError;
        if (!write_exact(u, u.buffer.data(), data)) return kWriteError;
        // Lengths, offset and count move only after all three writes succeed, so a failed record
        // is not counted.
        u.previous_length = u.next_previous_length;
        u.body_length = static_cast<int16_t>(body);
        u.next_previous_length = static_cast<int16_t>(body);
        u.next_body_length = 0;
        // In a sequential file this is the start of the last record; the direct branch keeps the
        // end of the records here instead.
        u.header.end_pointer = u.offset;
        u.offset += static_cast<int32_t>(4 + body);
        u.header.record_count += 1;
    } else {
        const int32_t n = u.record_number == 0 ? kFbUserBlockSize : u.record_size;
        if (u.offset + static_cast<int64_t>(n) > kFbMaxOffset) return kWriteError;
        // A record after the last moves the end of the records, which a
        // damaged header may already put where no record can follow.
        const bool appended = u.record_number == u.header.record_count + 1;
        if (appended && u.header.end_pointer + static_cast<int64_t>(u.record_size) > kFbMaxOffset) return kWriteError;
        if (!write_exact(u, u.buffer.data(), n)) return kWriteError;
        u.offset += n;
        // Rewriting an existing record or the user block leaves the header counters alone.
        if (appended) {
            u.header.record_count += 1;
            u.header.end_pointer += u.record_size;
        }
    }
    u.position_state = 1;
    return kOk;
}

namespace {

// The unit named by a record entry, made current: open, and writable when
// `for_write`. None when a failure has been reported.
FbUnit* record_unit(int32_t iunit, int32_t& iret, bool for_write) {
    FbUnit* u = open_unit(iunit, iret);
    if (!u) return nullptr;
    if (for_write && u->mode != 2 && u->mode != 3) {
        fbfail(*u, kBadOperation);
        return nullptr;
    }
    return u;
}

// Bytes beyond the default record become zero. The buffer must be at least as long as the default
// record.
void load_default(FbUnit& u) {
    std::fill(u.buffer.begin(), u.buffer.end(), 0);
    std::memcpy(u.buffer.data(), u.default_record.data(), u.default_record.size());
}

// Nothing reaches the file here. The descriptor and its length are not reset, so fbwrite clears
// them itself for a sequential record.
void start_record(FbUnit& u) {
    u.flags |= kFbPending;
    u.cursor = 0;
    u.run_cursor = 0;
    u.run_letter = 'X';
    u.run_count = 0;
}

}  // namespace

void fbwrited(const int32_t& iunit, const int32_t& irec, int32_t& iret) {
    FbUnit* u = record_unit(iunit, iret, true);
    if (!u) return;
    if (u->sequential()) {
        fbfail(*u, kBadOperation);
        return;
    }
    // Must precede load_default, which overwrites the buffer holding any pending record.
    if (!flush_pending(*u)) return;
    load_default(*u);
    // Offset of record 1; record k starts at base + (k - 1) * record_size.
    const int64_t base = static_cast<int64_t>(u->header.data_offset) + kFbUserBlockSize;
    const int32_t count = u->header.record_count;
    if (irec == 0) {
        u->record_number = 0;
        u->offset = u->header.data_offset;
        if (!seek(*u, u->offset)) {
            fbfail(*u, kWriteError);
            return;
        }
        u->position_state = 2;
    } else if (irec < 0) {
        fbfail(*u, kEndOfFile);
        return;
    } else {
        // The record must end inside the 32-bit offsets of the file; this
        // is checked before any gap record is written.
        if (base + static_cast<int64_t>(irec) * u->record_size > kFbMaxOffset) {
            fbfail(*u, kWriteError);
            return;
        }
        // With 3 records and irec 6, records 4 and 5 are written now from the defaults, and 6 is
        // left pending.
        if (irec > static_cast<int64_t>(count) + 1) {
            if (u->record_number != count) {
                u->record_number = count;
                u->offset = static_cast<int32_t>(base + static_cast<int64_t>(count) * u->record_size);
                if (!seek(*u, u->offset)) {
                    fbfail(*u, kWriteError);
                    return;
                }
                u->position_state = 2;
            }
            // The records between hold the default values.
            while (u->header.record_count < irec - 1) {
                u->record_number += 1;
                int32_t rc = fbflush(*u);
                if (rc != kOk) {
                    fbfail(*u, rc);
                    return;
                }
            }
            u->record_number += 1;
        } else {
            // When the unit already stands after record irec - 1, its offset is the right one and
            // no seek is needed.
            if (u->record_number != irec - 1) {
                u->record_number = irec - 1;
                u->offset = static_cast<int32_t>(base + static_cast<int64_t>(irec - 1) * u->record_size);
                if (!seek(*u, u->offset)) {
                    fbfail(*u, kWriteError);
                    return;
                }
                u->position_state = 2;
            }
            u->record_number += 1;
        }
    }
    start_record(*u);
    iret = u->status;
}

void fbwrite(const int32_t& iunit, int32_t& iret) {
    FbUnit* u = record_unit(iunit, iret, true);
    if (!u) return;
    if (!flush_pending(*u)) return;
    if (u->sequential()) {
        // A new record always goes after the last record of the chain,
        // wherever reads or a rewrite in place have left the unit.
        if (u->header.record_count <= 0) {
            u->offset = u->header.data_offset;
            u->next_previous_length = 0;
        } else {
            int64_t last = 0;
            int16_t body = 0, previous = 0;
            int32_t rc = find_chain_end(*u, last, body, previous);
            if (rc != kOk) {
                fbfail(*u, rc);
                return;
            }
            u->next_previous_length = body;
            // Skips the last record's prefix and body: one at offset 100 with a body of 14 puts
            // the new record at 118.
            u->offset = static_cast<int32_t>(last + body + 4);
        }
        u->next_body_length = 0;
        if (!seek(*u, u->offset)) {
            fbfail(*u, kReadError);
            return;
        }
        u->position_state = 2;
        // A negative count is taken as an empty file, so numbering starts at 1.
        u->record_number = std::max(u->header.record_count, 0) + 1;
        u->descriptor_length = 0;
        u->descriptor.fill('\0');
    } else {
        // A direct record simply follows the current one, at the offset the unit already holds; it
        // may overwrite an existing record.
        u->record_number += 1;
        load_default(*u);
    }
    start_record(*u);
    iret = u->status;
}

}  // namespace mvx
