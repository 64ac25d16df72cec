// Opening a sequential record file.
#include "support/fbcommon.hpp"

namespace mvx {

using namespace fbio;

namespace fbio {

// Every field that an open sets, back to its state before the open.
void clear_unit_for_open(FbUnit& u, std::string name, int32_t mode) {
    u.name = std::move(name);
    u.mode = static_cast<uint8_t>(mode);
    u.stream.reset();
    u.header = FbHeader{};
    u.offset = 0;
    u.record_number = 0;
    u.position_state = 0;
    u.body_length = u.previous_length = 0;
    u.next_body_length = u.next_previous_length = 0;
    std::vector<uint8_t>().swap(u.buffer);
    u.cursor = 0;
    std::vector<uint8_t>().swap(u.default_record);
    u.descriptor.fill('\0');
    u.run_cursor = 0;
    u.capacity = 0;
    u.descriptor_length = 0;
    u.run_letter = 'X';
    u.run_count = 0;
    u.record_size = 0;
    u.flags = 0;
    u.known_offsets = nullptr;
}

int32_t read_header(FbUnit& u) {
    uint8_t bytes[kFbHeaderSize];
    if (!read_exact(u, bytes, kFbHeaderSize)) return kReadError;
    bool other = false;
    int32_t rc = fbheader_decode(bytes, u.header, other);
    if (rc != kOk) return rc;
    // Words no file of the layer can hold: later offsets and counts are
    // computed from them.
    const FbHeader& h = u.header;
    if (h.record_count < 0 || h.record_count > kFbMaxOffset - kFbHeaderSize || h.data_offset < kFbHeaderSize ||
        h.end_pointer < h.data_offset)
        return kNotRecordFile;
    if (other)
        u.flags |= kFbOtherOrder;
    else
        u.flags &= ~kFbOtherOrder;
    return kOk;
}

FbHeader new_header(bool sequential, int32_t data_offset, int32_t end_pointer) {
    FbHeader h;
    h.signature = kFbSignature;
    h.reserved_word = -1;
    h.end_pointer = end_pointer;
    h.data_offset = data_offset;
    h.record_count = 0;
    h.reserved_zero = 0;
    h.text.fill('\0');
    h.reserved_byte1 = 1;
    h.reserved_byte2 = 1;
    h.kind = sequential ? 1 : 0;
    h.typed = 1;
    h.closed_at_exit = 0;
    h.spare.fill(0);
    return h;
}

FbUnit* unit_for_open(int32_t& iunit, int32_t& iret) {
    if (iunit == 0) iunit = fbfreeunit();
    if (iunit <= 0) {
        iret = kNoUnit;
        return nullptr;
    }
    FbUnit* u = fbselect(iunit, &iret);
    if (!u) {
        iret = kNoUnit;
        return nullptr;
    }
    if (u->is_open()) {
        iret = kAlreadyOpen;
        return nullptr;
    }
    return u;
}

// Closes the stream and frees the buffers of an open that failed.
int32_t abandon_open(FbUnit& u, int32_t code) {
    u.stream.reset();
    std::vector<uint8_t>().swap(u.buffer);
    std::vector<uint8_t>().swap(u.default_record);
    u.capacity = 0;
    u.flags = 0;
    return code;
}

}  // namespace fbio

namespace {

int32_t open_read(FbUnit& u) {
    u.stream = plat::File::open(u.name, "rb");
    if (!u.stream) return kBadFileName;
    int32_t rc = read_header(u);
    if (rc != kOk) return abandon_open(u, rc);
    if (u.header.kind != 1) return abandon_open(u, kBadOperation);
    u.offset = u.header.data_offset;
    u.record_number = 0;
    if (!new_buffer(u, 128, 128)) return abandon_open(u, kNoMemory);
    u.cursor = 0;
    u.record_size = 0;
    // The first record's prefix tells the reader what follows; a file
    // without records has none and cannot be read.
    if (!seek(u, u.offset) || !read_prefix(u, u.next_body_length, u.next_previous_length) ||
        !seek(u, u.offset))
        return abandon_open(u, kReadError);
    u.previous_length = 0;
    u.body_length = u.next_previous_length;
    u.position_state = 0;
    return kOk;
}

int32_t open_create(FbUnit& u) {
    u.stream = plat::File::open(u.name, "w+b");
    if (!u.stream) return kBadFileName;
    u.header = new_header(true, kFbHeaderSize, kFbHeaderSize);
    u.flags &= ~kFbOtherOrder;
    auto bytes = fbheader_encode(u.header, false);
    if (!write_exact(u, bytes.data(), kFbHeaderSize)) return abandon_open(u, kWriteError);
    u.offset = kFbHeaderSize;
    u.record_number = 0;
    if (!new_buffer(u, 128, 128)) return abandon_open(u, kNoMemory);
    u.cursor = u.capacity;
    u.position_state = 1;
    return kOk;
}

// The last record of the chain at LAST, when its record ends exactly at
// SIZE (the file's, as its caller found it) and the end pointer does not
// lie after it: what the walk from the end pointer reaches in a file whose
// caller knows it. 0 or -25 (the walk is then made).
int32_t known_chain_end(FbUnit& u, int64_t last, int64_t size, int16_t& body, int16_t& previous) {
    if (last < u.header.end_pointer || !seek(u, last) || !read_prefix(u, body, previous) || body <= 0 ||
        last + 4 + body != size)
        return kReadError;
    return kOk;
}

int32_t open_update(FbUnit& u, int64_t known_last, int64_t known_size) {
    u.stream = plat::File::open(u.name, "r+b");
    if (!u.stream) return kBadFileName;
    int32_t rc = read_header(u);
    if (rc != kOk) return abandon_open(u, rc);
    if (u.header.kind != 1) return abandon_open(u, kBadOperation);
    u.offset = u.header.end_pointer;
    u.record_number = u.header.record_count;
    if (!new_buffer(u, 128, 128)) return abandon_open(u, kNoMemory);
    u.cursor = u.capacity;
    u.record_size = 0;
    if (u.header.record_count > 0) {
        // Appends go after the last record of the chain, which lies past
        // the end pointer when a record has been rewritten in place.
        int64_t last = known_last;
        int16_t body = 0, previous = 0;
        if (known_last < 0 || known_chain_end(u, known_last, known_size, body, previous) != kOk)
            rc = find_chain_end(u, last, body, previous);
        if (rc != kOk) return abandon_open(u, rc);
        u.body_length = body;
        u.previous_length = previous;
        u.next_previous_length = body;
        u.next_body_length = 0;
        u.offset = static_cast<int32_t>(last + body + 4);
    }
    if (!seek(u, u.offset)) return abandon_open(u, kReadError);
    u.position_state = 0;
    return kOk;
}

void open_sequential(int32_t& iunit, ctext name, int32_t mode, int64_t known_last, int64_t known_size,
                     int32_t& iret) {
    int32_t len = trimmed_name_length(name, false);
    if (len > kFbMaxName) {
        iret = kBadOperation;
        return;
    }
    FbUnit* u = unit_for_open(iunit, iret);
    if (!u) return;
    run_open(*u, name, len, mode, [mode, known_last, known_size](FbUnit& unit) -> int32_t {
        switch (mode) {
            case 1: return open_read(unit);
            case 2: return open_create(unit);
            case 3: return open_update(unit, known_last, known_size);
            default: return kBadOperation;
        }
    });
}

}  // namespace

void fbopens(int32_t& iunit, ctext name, const int32_t& mode, int32_t& iret) {
    open_sequential(iunit, name, mode, -1, -1, iret);
}

void fbopens_known_end(int32_t& iunit, ctext name, int64_t last, int64_t size, int32_t& iret) {
    open_sequential(iunit, name, 3, last < 0 ? -1 : last, size, iret);
}

}  // namespace mvx
