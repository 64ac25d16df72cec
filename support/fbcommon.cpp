// The buffered record file layer: file header, table of units, closing
// (one unit, every unit, at exit) and the helpers of the other modules.
#include "support/fbcommon.hpp"
#include "support/nametext.hpp"

#include <algorithm>
#include <new>

namespace mvx {

using namespace fbio;

// ------------------------------------------------------------ header codec

std::array<uint8_t, kFbHeaderSize> fbheader_encode(const FbHeader& h, bool other_order) {
    std::array<uint8_t, kFbHeaderSize> b{};
    uint8_t* p = b.data();
    // Fields are stored one at a time at fixed offsets, so neither struct padding nor the host's
    // byte order reaches the file. The six words fill bytes 0 to 23, the text starts at 24, the
    // single bytes sit at 152 to 156 and the spare ones at 157 to 159. fbheader_decode reads the
    // same offsets, so the two must change together.
    store32(p + 0, h.signature, other_order);
    store32(p + 4, static_cast<uint32_t>(h.reserved_word), other_order);
    store32(p + 8, static_cast<uint32_t>(h.end_pointer), other_order);
    store32(p + 12, static_cast<uint32_t>(h.data_offset), other_order);
    store32(p + 16, static_cast<uint32_t>(h.record_count), other_order);
    store32(p + 20, static_cast<uint32_t>(h.reserved_zero), other_order);
    std::memcpy(p + 24, h.text.data(), kFbHeaderTextSize);
    p[152] = h.reserved_byte1;
    p[153] = h.reserved_byte2;
    p[154] = h.kind;
    p[155] = h.typed;
    p[156] = h.closed_at_exit;
    std::memcpy(p + 157, h.spare.data(), 3);
    return b;
}

// The signature decides the byte order: it is tried both ways, and the reading that matches is
// used for all the other words. On kNotRecordFile neither `h` nor `other_order` has been touched.
int32_t fbheader_decode(const uint8_t* p, FbHeader& h, bool& other_order) {
    if (load32(p, false) == kFbSignature)
        other_order = false;
    else if (load32(p, true) == kFbSignature)
        other_order = true;
    else
        return kNotRecordFile;
    h.signature = kFbSignature;
    h.reserved_word = static_cast<int32_t>(load32(p + 4, other_order));
    h.end_pointer = static_cast<int32_t>(load32(p + 8, other_order));
    h.data_offset = static_cast<int32_t>(load32(p + 12, other_order));
    h.record_count = static_cast<int32_t>(load32(p + 16, other_order));
    h.reserved_zero = static_cast<int32_t>(load32(p + 20, other_order));
    std::memcpy(h.text.data(), p + 24, kFbHeaderTextSize);
    h.reserved_byte1 = p[152];
    h.reserved_byte2 = p[153];
    h.kind = p[154];
    h.typed = p[155];
    h.closed_at_exit = p[156];
    std::memcpy(h.spare.data(), p + 157, 3);
    return kOk;
}

// ------------------------------------------------------------------ state

FbState& fbstate() {
    static FbState* state = new FbState();  // never destroyed: the close at exit uses it
    return *state;
}

// Drops all units without flushing pending records or rewriting headers, unlike fbcloseall.
// exit_registered is left as it is, so a block created later does not register the exit handler
// twice.
void reset_fbfile() {
    FbState& st = fbstate();
    for (FbBlock* b = st.blocks.get(); b; b = b->next.get())
        for (FbUnit& u : b->units) u.stream.reset();
    // Free the chain iteratively: a long chain must not recurse.
    while (st.blocks) st.blocks = std::move(st.blocks->next);
    // The blocks held the unit records, so a remaining fbcur would dangle.
    st.fbcurunit = 0;
    st.fbcur = nullptr;
}


namespace {

// The flag is cleared first so that a block created after this point registers the handler again.
void close_at_exit() {
    fbstate().exit_registered = false;
    fbcloseall();
}

// Looks up without creating. A block's base is the number just below its first unit, so base 0
// starts at unit 1.
FbBlock* find_block(int32_t base) {
    for (FbBlock* b = fbstate().blocks.get(); b; b = b->next.get())
        if (b->base == base) return b;
    return nullptr;
}

// Adds the block at the head of the chain. Existing blocks do not move, so FbUnit pointers stay
// valid until the chain is freed. The first block also registers the close at exit.
FbBlock* create_block(int32_t base) {
    FbState& st = fbstate();
    try {
        auto b = std::make_unique<FbBlock>();
        b->base = base;
        if (!st.exit_registered) {
            plat::at_exit(kExitRecordFiles, close_at_exit);
            st.exit_registered = true;
        }
        b->next = std::move(st.blocks);
        st.blocks = std::move(b);
        return st.blocks.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// With blocks of N units, units 1 to N give 0 and unit N + 1 gives N. The unit must be at least 1.
int32_t block_base(int32_t unit) { return ((unit - 1) / kFbBlockUnits) * kFbBlockUnits; }

}  // namespace

// Creates the missing block on demand, and only that one, so a high unit number does not fill in
// the blocks below it. Null means a unit below 1 or no memory.
FbUnit* fbunitptr(int32_t unit) {
    if (unit < 1) return nullptr;
    int32_t base = block_base(unit);
    FbBlock* b = find_block(base);
    if (!b) b = create_block(base);
    if (!b) return nullptr;
    return &b->units[static_cast<size_t>(unit - 1 - base)];
}

// Returns a number without reserving it: two calls with no open between them give the same unit.
// The chain is searched newest block first, so the result need not be the lowest free number.
int32_t fbfreeunit() {
    FbState& st = fbstate();
    if (!st.blocks && !create_block(0)) return kNoMemory;
    for (FbBlock* b = st.blocks.get(); b; b = b->next.get())
        for (int32_t slot = 0; slot < kFbBlockUnits; ++slot)
            if (!b->units[static_cast<size_t>(slot)].is_open()) return b->base + slot + 1;
    // Reached when each existing block is full. The 64-bit counter keeps the last addition from
    // overflowing.
    for (int64_t base = kFbBlockUnits; base <= INT32_MAX - kFbBlockUnits; base += kFbBlockUnits) {
        if (find_block(static_cast<int32_t>(base))) continue;
        if (!create_block(static_cast<int32_t>(base))) return kNoMemory;
        return static_cast<int32_t>(base) + 1;
    }
    return kNoMemory;
}

// The selection changes even on failure: fbcur becomes null and later puts and gets do nothing.
// The status address is kept in the unit and written by later failures, so the variable behind it
// must outlive them.
FbUnit* fbselect(int32_t unit, int32_t* status_address) {
    FbState& st = fbstate();
    st.fbcurunit = unit;
    FbUnit* u = fbunitptr(unit);
    st.fbcur = u;
    if (u) u->status_address = status_address;
    return u;
}

void fbfail(FbUnit& u, int32_t code) {
    u.status = code;
    if (u.status_address) *u.status_address = code;
}

void fbunit(int32_t& iunit, int32_t& iret) {
    int32_t n = fbfreeunit();
    if (n < 0) {
        iunit = 0;
        iret = kNoMemory;
        return;
    }
    iunit = n;
    iret = kOk;
}

// ----------------------------------------------------------------- closing

namespace {

// Order matters here: the pending record goes out first, since flushing may still need the stream
// and the buffer, then the header, then the stream is closed and the memory released.
int32_t close_record(FbUnit& u) {
    if (u.pending()) {
        int32_t rc = fbflush(u);
        if (rc != kOk) return rc;  // the unit stays open
    }
    int32_t rc = kOk;
    // A unit in mode 1 gets no new header, and a failing close is not reported for it either.
    if (u.mode != 1) {
        u.header.reserved_byte1 = 1;
        u.header.reserved_byte2 = 1;
        auto bytes = fbheader_encode(u.header, u.other_order());
        if (!seek(u, 0) || !write_exact(u, bytes.data(), kFbHeaderSize)) rc = kWriteError;
        // The descriptor of a typed direct file follows the header immediately, so the position
        // left by the header write is the right one.
        if (rc == kOk && !u.sequential() && u.typed() &&
            !write_exact(u, u.descriptor.data(), u.descriptor_length))
            rc = kWriteError;
    }
    // A header that did not reach the disk must not be reported as closed
    // cleanly: the file would keep a stale record count.
    if (!u.stream->close() && u.mode != 1) rc = kWriteError;
    // From here the unit is closed even if rc holds kWriteError; only a failed flush above leaves
    // it open.
    u.stream.reset();
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<uint8_t>().swap(u.buffer);
    std::vector<uint8_t>().swap(u.default_record);
    u.capacity = 0;
    u.cursor = 0;
    u.flags &= ~(kFbOpen | kFbPending);
    u.known_offsets = nullptr;
    return rc;
}

}  // namespace

// Uses find_block rather than fbunitptr, so closing a unit that was never used answers kNotOpen
// without allocating a block. A closed unit may remain current; the next put or get on it then
// fails with kNotOpen.
int32_t fbcloseunit(int32_t unit) {
    if (unit < 1) return kNoUnit;
    FbBlock* b = find_block(block_base(unit));
    if (!b) return kNotOpen;
    FbUnit& u = b->units[static_cast<size_t>(unit - 1 - b->base)];
    if (!u.is_open()) return kNotOpen;
    return close_record(u);
}

void fbclose(const int32_t& iunit, int32_t& iret) { iret = fbcloseunit(iunit); }

void fbcloseall() {
    FbState& st = fbstate();
    for (FbBlock* b = st.blocks.get(); b; b = b->next.get()) {
        for (FbUnit& u : b->units) {
            if (!u.is_open()) continue;
            // Must be set before close_record, which writes the header out.
            u.header.closed_at_exit = 1;
            close_record(u);
        }
    }
    for (FbBlock* b = st.blocks.get(); b; b = b->next.get())
        for (FbUnit& u : b->units) u.stream.reset();  // units whose pending record failed
    while (st.blocks) st.blocks = std::move(st.blocks->next);
    st.fbcur = nullptr;
    st.fbcurunit = 0;
}

void wfbcloseall() { fbcloseall(); }

void fbexit() { plat::exit_process(1); }

// ------------------------------------------------------------------ helpers

namespace fbio {

// Writes exactly five characters with no NUL: count 7 and letter R give "007R ". The count must
// lie in 0 to 999, as there are only three digits.
void write_run(char* out, int32_t count, char letter) {
    out[0] = static_cast<char>('0' + (count / 100) % 10);
    out[1] = static_cast<char>('0' + (count / 10) % 10);
    out[2] = static_cast<char>('0' + count % 10);
    out[3] = letter;
    out[4] = ' ';
}

// Reverse of write_run. A non-digit among the first three characters makes the count 0, while the
// letter is still taken from the fourth.
void read_run(const char* p, int32_t& count, char& letter) {
    count = 0;
    for (int i = 0; i < 3; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            count = 0;
            break;
        }
        count = count * 10 + (p[i] - '0');
    }
    letter = p[3];
}

int32_t trimmed_name_length(ctext text, bool high_blank) {
    return static_cast<int32_t>(nametext::trimmed_name_size(text.data(), static_cast<size_t>(text.len()), high_blank));
}

// Keeps the present contents and zeroes added bytes. The capacity is the usable limit and can be
// below the vector's real size, in which case no allocation is needed.
bool grow_buffer(FbUnit& u, int32_t size) {
    if (size <= u.capacity) return true;
    try {
        if (u.buffer.size() < static_cast<size_t>(size)) u.buffer.resize(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    u.capacity = size;
    return true;
}

// Discards the old contents, but only once the new block exists, so a failure leaves the unit's
// buffer intact.
bool new_buffer(FbUnit& u, int32_t size, int32_t capacity) {
    try {
        std::vector<uint8_t> fresh(static_cast<size_t>(size), 0);
        u.buffer.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    u.capacity = capacity;
    return true;
}

bool seek(FbUnit& u, int64_t offset) {
    if (offset < 0 || offset > kFbMaxOffset) return false;
    return u.stream && u.stream->seek(offset);
}

// A count of 0 succeeds without touching the stream, a negative one fails, and a short read counts
// as failure.
bool read_exact(FbUnit& u, void* buf, int32_t n) {
    if (n <= 0) return n == 0;
    return u.stream && u.stream->read(buf, static_cast<size_t>(n)) == static_cast<size_t>(n);
}

bool write_exact(FbUnit& u, const void* buf, int32_t n) {
    if (n <= 0) return n == 0;
    return u.stream && u.stream->write(buf, static_cast<size_t>(n)) == static_cast<size_t>(n);
}

// Both lengths are signed 16-bit values, so a damaged prefix can come out negative; callers have
// to check. Nothing is stored on a short read.
bool read_prefix(FbUnit& u, int16_t& body, int16_t& previous) {
    uint8_t p[4];
    if (!read_exact(u, p, 4)) return false;
    body = static_cast<int16_t>(load16(p, u.other_order()));
    previous = static_cast<int16_t>(load16(p + 2, u.other_order()));
    return true;
}

// The text must end in a NUL within the body and within kFbDescriptorSize; otherwise the unit's
// descriptor stays unchanged. The buffer must already hold `body` bytes.
bool take_stored_descriptor(FbUnit& u, int32_t body) {
    int32_t limit = std::min<int32_t>(body, kFbDescriptorSize);
    const uint8_t* b = u.buffer.data();
    for (int32_t i = 0; i < limit; ++i) {
        if (b[i] == 0) {
            std::memcpy(u.descriptor.data(), b, static_cast<size_t>(i));
            u.descriptor[static_cast<size_t>(i)] = '\0';
            u.descriptor_length = i;
            return true;
        }
    }
    return false;
}

// Walks forward from the header's end pointer, so complete records lying beyond it are found too.
// A record at 200 with a body of 50 puts the next prefix at 254; in a file of 300 bytes that one
// may have a body of at most 42.
int32_t find_chain_end(FbUnit& u, int64_t& last, int16_t& body, int16_t& previous) {
    int64_t p = u.header.end_pointer;
    int16_t b = 0, pv = 0;
    // The starting record must be sound, or the call fails. A bad or truncated record later on
    // merely ends the walk at the last good one.
    if (!seek(u, p) || !read_prefix(u, b, pv) || b <= 0) return kReadError;
    int64_t size = u.stream->size();
    if (p + 4 + b > size) return kReadError;
    for (;;) {
        int64_t q = p + 4 + b;
        if (q + 4 > size) break;
        int16_t b2 = 0, pv2 = 0;
        if (!seek(u, q) || !read_prefix(u, b2, pv2)) break;
        if (b2 <= 0 || q + 4 + b2 > size) break;
        p = q;
        b = b2;
        pv = pv2;
    }
    last = p;
    body = b;
    previous = pv;
    return kOk;
}

int32_t take_from_run(FbUnit& u, char letter, int32_t n, bool for_get) {
    if (u.run_count == 0) {
        if (u.run_cursor + 5 > u.descriptor_length) return kPastRecord;
        int32_t count = 0;
        char l = 'X';
        read_run(u.descriptor.data() + u.run_cursor, count, l);
        u.run_letter = l;
        u.run_count = count;
        u.run_cursor += 5;
    }
    if (u.run_letter != letter) return kBadType;
    if (u.run_count < n) return for_get ? kBadType : kOverflow;
    u.run_count -= n;
    return kOk;
}

// With no unit selected there is nowhere to record a failure, so the put or get is silently
// skipped.
FbUnit* current_for_value() {
    FbUnit* u = fbstate().fbcur;
    if (!u) return nullptr;
    if (!u->is_open()) {
        fbfail(*u, kNotOpen);
        return nullptr;
    }
    return u;
}

FbUnit* open_unit(int32_t iunit, int32_t& iret) {
    FbUnit* u = fbselect(iunit, &iret);
    // There is no unit record to carry the status here, so it is stored directly; below, fbfail
    // reaches `iret` through the address fbselect has just kept.
    if (!u) {
        iret = kNoUnit;
        return nullptr;
    }
    if (!u->is_open()) {
        fbfail(*u, kNotOpen);
        return nullptr;
    }
    return u;
}

bool flush_pending(FbUnit& u) {
    if (!u.pending()) return true;
    int32_t rc = fbflush(u);
    if (rc != kOk) {
        fbfail(u, rc);
        return false;
    }
    return true;
}

// Values are laid down in the file's byte order, so the result can be copied into a record as it
// is. "002W 001C " gives five bytes: 32767 twice, then '*'.
void encode_defaults(const std::string& descriptor, bool other, std::vector<uint8_t>& out) {
    out.clear();
    for_each_run(descriptor, [&](int32_t count, char letter) {
        for (int32_t k = 0; k < count; ++k) {
            uint8_t v[8];
            switch (letter) {
                case 'L': out.push_back(1); break;
                case 'C': out.push_back('*'); break;
                case 'W':
                    store16(v, 32767, other);
                    out.insert(out.end(), v, v + 2);
                    break;
                case 'I':
                    store32(v, 2147483647u, other);
                    out.insert(out.end(), v, v + 4);
                    break;
                case 'R':
                    // Bit pattern of the largest finite float; the one for D is the largest finite
                    // double.
                    store32(v, 0x7F7FFFFFu, other);
                    out.insert(out.end(), v, v + 4);
                    break;
                case 'D':
                    store64(v, 0x7FEFFFFFFFFFFFFFull, other);
                    out.insert(out.end(), v, v + 8);
                    break;
                default: break;
            }
        }
    });
}

}  // namespace fbio
}  // namespace mvx
