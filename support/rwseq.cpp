// Typed records: reading and writing sequential records by number.
#include "support/rwseq.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "support/fbfile.hpp"
#include "support/fbunit.hpp"
#include "support/status.hpp"

namespace mvx {

using namespace fbio;

namespace {

// kind_fits, read_value and encode_value each handle these letters. One added here alone would
// pass as a format and then be refused by kind_fits with kBadType.
constexpr std::string_view kFormatLetters = "LCIWRDS";
// A normalised run takes 5 characters, so twelve runs (60 characters) fit and a thirteenth would
// make 65.
constexpr size_t kMaxFormat = 64;

bool is_format_separator(char c) { return c == ' ' || c == ','; }

void report_current(int32_t code) {
    if (FbUnit* u = fbstate().fbcur) fbfail(*u, code);
}

// The length of the descriptor leading a body of `body` bytes held in
// `b`, or -1 when no NUL ends it.
int32_t stored_descriptor_length(const uint8_t* b, int32_t body) {
    // Bounded by the body as well as by the descriptor size, so a record without a NUL cannot lead
    // the scan into bytes left from an earlier, longer record.
    int32_t limit = std::min<int32_t>(body, kFbDescriptorSize);
    for (int32_t i = 0; i < limit; ++i)
        if (b[i] == 0) return i;
    return -1;
}

// Where a walk along the chain towards record `recno` may begin: the
// nearest record at or before it whose start the unit's client knows
// (`offset` its start), else record 1 at the data offset. A record number
// below 1 walks the whole chain from record 1.
int32_t walk_start(const FbUnit& u, int64_t recno, int64_t& offset) {
    if (u.known_offsets && recno >= 1 && !u.known_offsets->empty()) {
        // Entry n - 1 holds the start of record n. With 5 starts known, record 3 is reached at
        // once, while record 8 is walked to from record 5 in three steps.
        const size_t n = std::min<size_t>(u.known_offsets->size(), static_cast<size_t>(recno));
        offset = (*u.known_offsets)[n - 1];
        return static_cast<int32_t>(n);
    }
    offset = u.header.data_offset;
    return 1;
}

// Walks the chain to record `recno`. A record pending in the buffer is
// written out first, since the walk moves the unit.
int32_t seek_record(FbUnit& u, int32_t recno) {
    if (u.pending()) {
        int32_t rc = fbflush(u);
        if (rc != kOk) return rc;
    }
    int64_t offset = 0;
    const int32_t start = walk_start(u, recno, offset);
    if (!seek(u, offset) || !read_prefix(u, u.next_body_length, u.next_previous_length)) return kReadError;
    // In the walk the offset stands behind the 4-byte prefix, at the body, so adding the body
    // length lands on the next prefix. From a record at 100 with a body of 20: 104, then 124 for
    // the next prefix and 128 for its body.
    offset += 4;
    u.offset = static_cast<int32_t>(offset);
    u.record_number = start;
    // A body length of 0 or less ends the chain: it can neither be stepped
    // over nor be a record.
    while (u.record_number != recno && u.next_body_length > 0) {
        u.record_number += 1;
        offset += u.next_body_length;
        // The sum is kept in 64 bits and tested before it is narrowed to the unit's 32-bit offset.
        if (offset + 4 > kFbMaxOffset || !seek(u, offset) ||
            !read_prefix(u, u.next_body_length, u.next_previous_length))
            return kReadError;
        offset += 4;
        u.offset = static_cast<int32_t>(offset);
    }
    // A number beyond the last record ends here, and so does one below 1, which the counter,
    // starting at 1 or more, never equals.
    if (u.next_body_length <= 0) return kEndOfFile;
    // Back from the body to the prefix: read_body reads the prefix again, and a rewrite starts at
    // this offset.
    offset -= 4;
    u.offset = static_cast<int32_t>(offset);
    if (!seek(u, offset)) return kReadError;
    u.position_state = 2;
    // A larger body gets a larger buffer now, because read_body refuses a body above the capacity
    // instead of growing the buffer.
    if (u.capacity < u.next_body_length && !new_buffer(u, u.next_body_length + 4, u.next_body_length))
        return kNoMemory;
    u.record_size = u.next_body_length;
    u.cursor = 0;
    return kOk;
}

int32_t seek_end(FbUnit& u) {
    if (u.pending()) {
        int32_t rc = fbflush(u);
        if (rc != kOk) return rc;
    }
    int64_t offset = u.header.data_offset;
    u.offset = static_cast<int32_t>(offset);
    if (!seek(u, offset)) return kReadError;
    u.position_state = 2;
    // In a file without records the unit stays at the data offset with record number 0, so the
    // first append becomes record 1.
    if (u.header.record_count <= 0) {
        u.record_number = 0;
        u.next_previous_length = 0;
        u.next_body_length = 0;
        return kOk;
    }
    int16_t body = 0, previous = 0;
    int32_t walked = 0;
    // From the last record known before the end, when the client knows
    // where records start: the steps before it are the same every time.
    int64_t known = 0;
    const int32_t start = walk_start(u, u.header.record_count, known);
    if (start > 1) {
        offset = known;
        // walked counts the records already passed. With 3 records and the start of the third
        // known, it begins at 2 and the loop runs once.
        walked = start - 1;
        if (!seek(u, offset)) return kReadError;
    }
    while (walked < u.header.record_count) {
        if (!read_prefix(u, body, previous)) return kReadError;
        if (walked > 0) {
            u.body_length = body;
            u.previous_length = previous;
        }
        // The header counts more records than the chain holds; going on would step by a length
        // that is not one.
        if (body <= 0) return kEndOfFile;
        offset += 4 + body;
        if (offset > kFbMaxOffset || !seek(u, offset)) return kReadError;
        u.offset = static_cast<int32_t>(offset);
        ++walked;
        u.record_number = walked;
    }
    // The last record must end inside the file, or an append would leave
    // a hole in the chain.
    if (offset > u.stream->size()) return kReadError;
    u.record_number = u.header.record_count;
    // The last record's body length becomes the previous length of the record to be appended,
    // which keeps the chain's backward lengths right. In an empty file it is 0.
    u.next_previous_length = body;
    u.next_body_length = 0;
    u.position_state = 2;
    return kOk;
}

// Reads the prefix and body of the record the unit stands at into the
// buffer (large enough after seek_record).
int32_t read_body(FbUnit& u, int16_t& body) {
    int16_t previous = 0;
    if (!read_prefix(u, body, previous)) return kReadError;
    // The body length comes from the file, so it is checked against the capacity before it decides
    // how many bytes go into the buffer.
    if (body <= 0 || body > u.capacity) return kReadError;
    if (!read_exact(u, u.buffer.data(), body)) return kReadError;
    return kOk;
}

int32_t values_in(const std::string& descriptor) {
    int32_t total = 0;
    // Counts values, not runs: two integers and a real, in two runs, give 3.
    for_each_run(descriptor, [&](int32_t count, char) { total += count; });
    return total;
}

bool kind_fits(char letter, RwKind kind) {
    switch (letter) {
        case 'L':
        case 'I': return kind == RwKind::Int32;
        case 'W': return kind == RwKind::Int16;
        case 'R': return kind == RwKind::Real;
        case 'D': return kind == RwKind::Double;
        case 'C': return kind == RwKind::Char;
        case 'S': return kind == RwKind::Text || kind == RwKind::String;
        default: return false;
    }
}

// One value of the record into its variable, through the get family; a
// variable of the wrong type still takes the value off the record.
void read_value(FbUnit& u, char letter, const RwOut& v) {
    // Worked out once, since the value is taken off the record first and the mismatch is reported
    // only at the end. The values after it are thereby still read from their right places.
    const bool fits = kind_fits(letter, v.kind());
    switch (letter) {
        case 'L':
        case 'I': {
            int32_t x = 0;
            letter == 'L' ? fbgetl(x) : fbgeti(x);
            if (fits) *static_cast<int32_t*>(v.ptr()) = x;
            break;
        }
        case 'W': {
            int16_t x = 0;
            fbgetw(x);
            if (fits) *static_cast<int16_t*>(v.ptr()) = x;
            break;
        }
        case 'R': {
            float x = 0;
            fbgetr(x);
            if (fits) *static_cast<float*>(v.ptr()) = x;
            break;
        }
        case 'D': {
            double x = 0;
            fbgetd(x);
            if (fits) *static_cast<double*>(v.ptr()) = x;
            break;
        }
        case 'C': {
            char x = ' ';
            fbgetc(ftext(&x, 1));
            if (fits) *static_cast<char*>(v.ptr()) = x;
            break;
        }
        case 'S': {
            const uint8_t* chars = nullptr;
            int32_t n = 0;
            int32_t rc = take_s_value(u, chars, n);
            if (rc != kOk) {
                fbfail(u, rc);
                return;
            }
            if (!fits) break;
            if (v.kind() == RwKind::String) {
                static_cast<std::string*>(v.ptr())->assign(reinterpret_cast<const char*>(chars),
                                                           static_cast<size_t>(n));
                break;
            }
            // The variable's own size bounds the copy: a text that does
            // not fit with its NUL is cut.
            char* dst = static_cast<char*>(v.ptr());
            if (v.size() == 0) {
                fbfail(u, kOverflow);
                return;
            }
            // One byte is kept for the NUL. Ten characters into a variable of 8 bytes leave 7 and
            // the NUL, and the cut is reported as kOverflow; a std::string takes the whole text.
            size_t copied = std::min(static_cast<size_t>(n), v.size() - 1);
            std::memcpy(dst, chars, copied);
            dst[copied] = '\0';
            if (copied < static_cast<size_t>(n)) {
                fbfail(u, kOverflow);
                return;
            }
            break;
        }
        default: break;
    }
    if (!fits) fbfail(u, kBadType);
}

// One value in its record encoding, appended to `out`. 0 or a status code.
int32_t encode_value(char letter, const RwIn& v, bool other, std::vector<uint8_t>& out) {
    // This check must come before the switch, whose branches cast the untyped pointer by the
    // letter alone.
    if (!kind_fits(letter, v.kind())) return kBadType;
    uint8_t b[8];
    switch (letter) {
        // Only the lowest bit counts: 3 is stored as 1 and 2 as 0. Values follow one another
        // without padding, so an I, a C and an S of two characters take 4 + 1 + 3 bytes.
        case 'L': out.push_back((*static_cast<const int32_t*>(v.ptr()) & 1) ? 1 : 0); break;
        case 'C': out.push_back(static_cast<uint8_t>(*static_cast<const char*>(v.ptr()))); break;
        case 'W':
            store16(b, static_cast<uint16_t>(*static_cast<const int16_t*>(v.ptr())), other);
            out.insert(out.end(), b, b + 2);
            break;
        case 'I':
            store32(b, static_cast<uint32_t>(*static_cast<const int32_t*>(v.ptr())), other);
            out.insert(out.end(), b, b + 4);
            break;
        case 'R':
            store32(b, std::bit_cast<uint32_t>(*static_cast<const float*>(v.ptr())), other);
            out.insert(out.end(), b, b + 4);
            break;
        case 'D':
            store64(b, std::bit_cast<uint64_t>(*static_cast<const double*>(v.ptr())), other);
            out.insert(out.end(), b, b + 8);
            break;
        case 'S': {
            std::string_view t = v.text();
            // The count in front of the text is a single byte, which cannot hold more than 255.
            if (t.size() > 255) return kOverflow;
            out.push_back(static_cast<uint8_t>(s_value_count(t)));
            out.insert(out.end(), t.begin(), t.end());
            break;
        }
        default: return kSyntax;
    }
    return kOk;
}

// The normalised form of FORMAT, without reporting a failure.
int32_t normalise_runs(std::string_view format, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < format.size() && format[i] != '\0') {
        while (i < format.size() && is_format_separator(format[i])) ++i;
        if (i >= format.size() || format[i] == '\0') break;
        size_t end = i;
        while (end < format.size() && format[end] != '\0' && !is_format_separator(format[end])) ++end;
        std::string_view item = format.substr(i, end - i);
        i = end;
        int64_t count = 0;
        size_t k = 0;
        while (k < item.size() && item[k] >= '0' && item[k] <= '9') {
            // The cap keeps a long row of digits from overflowing. A capped count is still far
            // above 999, so it is refused below.
            count = std::min<int64_t>(count * 10 + (item[k] - '0'), 1000000);
            ++k;
        }
        // A missing count and a count of 0 both mean one value.
        if (count == 0) count = 1;
        // The first known letter anywhere in the item decides and other characters are passed
        // over, so "3xI" is three I. Lower-case letters are not known: "3i" gives kSyntax.
        size_t at = item.find_first_of(kFormatLetters);
        if (at == std::string_view::npos) return kSyntax;
        // A run's count has three digits.
        if (count > 999 || out.size() + 5 > kMaxFormat) return kOverflow;
        char run[5];
        write_run(run, static_cast<int32_t>(count), item[at]);
        out.append(run, 5);
    }
    return kOk;
}

}  // namespace

int32_t rwseq_normalise_format(std::string_view format, std::string& out) {
    // Set beforehand, so that an allocation failure, which skips the assignment in the try block,
    // is reported as kNoMemory.
    int32_t rc = kNoMemory;
    try {
        rc = normalise_runs(format, out);
    } catch (const std::bad_alloc&) {
        out.clear();
    }
    if (rc != kOk) report_current(rc);
    return rc;
}

int32_t rwseq_normalise_format(const char* format, char* out) {
    std::string s;
    int32_t rc = rwseq_normalise_format(std::string_view(format ? format : ""), s);
    // No size is passed, so the caller's buffer must hold the longest result, 60 characters and
    // the NUL. After a syntax or overflow failure it receives the runs found before the bad item.
    std::memcpy(out, s.c_str(), s.size() + 1);
    return rc;
}

void rwseq_seek_record(const int32_t& unit, const int32_t& recno, int32_t& status) {
    FbUnit* u = open_unit(unit, status);
    if (!u) return;
    int32_t rc = seek_record(*u, recno);
    if (rc != kOk) fbfail(*u, rc);
}

void rwseq_seek_end(const int32_t& unit, int32_t& status) {
    FbUnit* u = open_unit(unit, status);
    if (!u) return;
    if (!u->sequential()) {
        fbfail(*u, kBadOperation);
        return;
    }
    int32_t rc = seek_end(*u);
    if (rc != kOk) fbfail(*u, rc);
}

void rwseq_read(const int32_t& unit, const int32_t& recno, const char* format, int32_t& status,
                std::span<const RwOut> values) {
    FbUnit* u = open_unit(unit, status);
    if (!u) return;
    if (!u->sequential()) {
        fbfail(*u, kBadOperation);
        return;
    }
    status = kOk;
    try {
        int32_t rc = seek_record(*u, recno);
        int16_t body = 0;
        if (rc == kOk) rc = read_body(*u, body);
        if (rc != kOk) {
            fbfail(*u, rc);
            return;
        }
        // The body has been read, so the offset follows the stream past the 4-byte prefix and the
        // body to the next record.
        u->offset += 4 + body;
        int32_t dlen = stored_descriptor_length(u->buffer.data(), body);
        if (dlen < 0) {
            fbfail(*u, kReadError);
            return;
        }
        take_stored_descriptor(*u, body);
        u->run_cursor = 0;
        u->run_letter = 'X';
        u->run_count = 0;
        // The values begin after the descriptor and its NUL: a descriptor of 10 characters puts
        // the first value at byte 11 of the body.
        u->cursor = dlen + 1;
        u->record_size = body;
        u->position_state = 0;

        std::string wanted;
        rc = normalise_runs(std::string_view(format ? format : ""), wanted);
        if (rc != kOk) {
            fbfail(*u, rc);
            return;
        }
        // The format as given must be the stored descriptor character for
        // character: callers pass the normalised form.
        if (std::string_view(format ? format : "") != std::string_view(u->descriptor.data(), static_cast<size_t>(dlen))) {
            fbfail(*u, kSyntax);
            return;
        }
        // The loop below indexes the values without a check of its own, so the counts must agree
        // before it starts.
        if (values_in(wanted) != static_cast<int32_t>(values.size())) {
            fbfail(*u, kBadType);
            return;
        }
        size_t next = 0;
        for_each_run(wanted, [&](int32_t count, char letter) {
            // A failure reported by read_value does not end the loop; the remaining variables are
            // still filled.
            for (int32_t k = 0; k < count; ++k) read_value(*u, letter, values[next++]);
        });
        // Puts the cursor back at the first value and the descriptor walk at its first run, as
        // they were before the values were taken.
        u->cursor = dlen + 1;
        u->run_cursor = 0;
        u->run_letter = 'X';
        u->run_count = 0;
        u->position_state = 0;
        u->record_number = recno + 1;
    } catch (const std::bad_alloc&) {
        fbfail(*u, kNoMemory);
    }
}

void rwseq_write(const int32_t& unit, int32_t& recno, const char* format, int32_t& status,
                 std::span<const RwIn> values) {
    status = kOk;
    FbUnit* u = open_unit(unit, status);
    if (!u) return;
    if ((u->mode != 2 && u->mode != 3) || !u->sequential()) {
        fbfail(*u, kBadOperation);
        return;
    }
    try {
        std::string descriptor;
        int32_t rc = normalise_runs(std::string_view(format ? format : ""), descriptor);
        if (rc != kOk) {
            fbfail(*u, rc);
            return;
        }
        if (values_in(descriptor) != static_cast<int32_t>(values.size())) {
            fbfail(*u, kBadType);
            return;
        }
        // The values are encoded before the unit is moved, so a bad format, count or value ends
        // the call with no seek or write made for this record.
        std::vector<uint8_t> data;
        size_t next = 0;
        rc = for_each_run(descriptor, [&](int32_t count, char letter) -> int32_t {
            for (int32_t k = 0; k < count; ++k)
                if (int32_t e = encode_value(letter, values[next++], u->other_order(), data); e != kOk) return e;
            return kOk;
        });
        if (rc != kOk) {
            fbfail(*u, rc);
            return;
        }
        const int32_t dlen = static_cast<int32_t>(descriptor.size());
        // A record number of 1 or more replaces that record; 0 or less appends, and recno then
        // receives the new number.
        const bool rewrite = recno >= 1;
        if (rewrite) {
            rc = seek_record(*u, recno);
            int16_t body = 0;
            if (rc == kOk) rc = read_body(*u, body);
            if (rc != kOk) {
                fbfail(*u, rc);
                return;
            }
            int32_t stored = stored_descriptor_length(u->buffer.data(), body);
            // The new descriptor may name other letters but must be as long as the stored one, so
            // that the value area begins at the same byte and the body keeps its length.
            if (stored != dlen) {
                fbfail(*u, kBadType);
                return;
            }
            // What the body leaves after descriptor and NUL: a body of 30 with a descriptor of 10
            // has room for 19 bytes. With 16 bytes of new values, a 0 byte makes 17, and the old
            // bytes 17 and 18 complete the 19.
            const int32_t room = body - dlen - 1;
            if (static_cast<int32_t>(data.size()) > room) {
                fbfail(*u, kOverflow);
                return;
            }
            // The value area keeps its size: shorter values are followed
            // by a 0 byte and what the old values left behind.
            if (static_cast<int32_t>(data.size()) < room) {
                const uint8_t* old = u->buffer.data() + dlen + 1;
                data.push_back(0);
                data.insert(data.end(), old + data.size(), old + room);
            }
            // read_body left the stream behind the body, while the offset still marks the prefix
            // where the rewrite must start.
            if (!seek(*u, u->offset)) {
                fbfail(*u, kReadError);
                return;
            }
            u->position_state = 2;
        } else {
            // The limit applies to the whole body, so descriptor and NUL count as well. It is
            // tested before seek_end, so a record that is too long does not move the unit.
            if (dlen + 1 + static_cast<int64_t>(data.size()) > kFbMaxBody) {
                fbfail(*u, kOverflow);
                return;
            }
            rc = seek_end(*u);
            if (rc != kOk) {
                fbfail(*u, rc);
                return;
            }
        }
        // From here the buffer holds values only, the descriptor being kept in its own field. The
        // old bytes needed by a rewrite must already be in data, since the copy below overwrites
        // them.
        if (!grow_buffer(*u, static_cast<int32_t>(data.size()))) {
            fbfail(*u, kNoMemory);
            return;
        }
        u->descriptor.fill('\0');
        std::memcpy(u->descriptor.data(), descriptor.data(), descriptor.size());
        u->descriptor_length = dlen;
        u->run_cursor = 0;
        u->run_letter = 'X';
        u->run_count = 0;
        if (!data.empty()) std::memcpy(u->buffer.data(), data.data(), data.size());
        u->cursor = static_cast<int32_t>(data.size());
        u->record_size = static_cast<int32_t>(data.size());
        if (rewrite) {
            // The write-out counts the record again.
            u->header.record_count -= 1;
        } else {
            // seek_end left the number of the last record here, so after 3 records the new one is
            // 4.
            u->record_number += 1;
            recno = u->record_number;
        }
        u->flags |= kFbPending;
        rc = fbflush(*u);
        if (rc != kOk) {
            // Gives back the one taken off above, so that a failed rewrite does not make the
            // header lose a record.
            if (rewrite) u->header.record_count += 1;
            fbfail(*u, rc);
        }
    } catch (const std::bad_alloc&) {
        fbfail(*u, kNoMemory);
    }
}

void rwseq_record_size(const int32_t& unit, const int32_t& recno, int32_t& result) {
    // The default answer for the two early returns further down, which give no code of their own.
    result = kReadError;
    FbState& st = fbstate();
    // This unit becomes the current one even when the query fails; for an unknown number the
    // current unit is then null.
    st.fbcurunit = unit;
    FbUnit* u = fbunitptr(unit);
    st.fbcur = u;
    if (!u) {
        result = kNoUnit;
        return;
    }
    if (!u->is_open()) {
        result = kNotOpen;
        return;
    }
    // The query keeps the caller's status of the previous operation.
    int32_t rc = seek_record(*u, recno);
    if (rc != kOk) {
        result = rc;
        return;
    }
    // Kept because read_body moves the stream. The seek at the end returns to this prefix, so the
    // unit is left standing at record recno, not where it was before the query.
    const int32_t start = u->offset;
    int16_t body = 0;
    if (read_body(*u, body) != kOk) return;
    int32_t dlen = stored_descriptor_length(u->buffer.data(), body);
    if (dlen < 0) return;
    result = body - dlen - 4;
    if (seek(*u, start)) u->position_state = 2;
}

}  // namespace mvx
