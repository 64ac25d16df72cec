// The put family: values into the current unit's record buffer.
#include "support/fbcommon.hpp"

namespace mvx {

using namespace fbio;

namespace {

// Checks that `n` values of `letter` taking `bytes` bytes may go into the
// record, and does the run bookkeeping. 0 or a status code; on failure
// nothing has changed but the run taken from a direct file's descriptor.
int32_t prepare_put(FbUnit& u, char letter, int32_t n, int64_t bytes) {
    const bool free_fill = u.sequential() || u.record_number == 0;
    if (!free_fill) {
        if (u.typed()) {
            int32_t rc = take_from_run(u, letter, n, false);
            if (rc != kOk) return rc;
        }
        if (u.cursor + bytes > u.record_size || u.cursor + bytes > u.capacity) return kPastRecord;
        return kOk;
    }
    // Free filling.
    if (!u.sequential()) {
        // Record 0 of a direct file is its 128-byte user block.
        if (u.cursor + bytes > kFbUserBlockSize) return kPastRecord;
    }
    const bool typed_seq = u.sequential() && u.typed();
    int64_t descriptor_after = u.descriptor_length;
    bool closes_run = false;
    if (typed_seq) {
        if (u.run_letter == letter) {
            // The count of a run has three digits.
            if (u.run_count + static_cast<int64_t>(n) > 999) return kSyntax;
        } else {
            if (u.run_letter != 'X') {
                if (u.descriptor_length + 5 > kFbDescriptorSize - 1) return kSyntax;
                descriptor_after += 5;
                closes_run = true;
            }
            if (n > 999) return kSyntax;
        }
        descriptor_after += 5;  // the run in hand, closed at write-out
    }
    if (u.sequential()) {
        // The body length is a 16-bit number.
        int64_t body = u.cursor + bytes + (typed_seq ? descriptor_after + 1 : 0);
        if (body > kFbMaxBody) return kPastRecord;
    }
    if (u.cursor + bytes > u.capacity) {
        int64_t want = std::max<int64_t>(u.capacity + bytes, u.cursor + bytes);
        if (!grow_buffer(u, static_cast<int32_t>(want))) return kNoMemory;
    }
    if (typed_seq) {
        if (u.run_letter == letter) {
            u.run_count += n;
        } else {
            if (closes_run) {
                write_run(u.descriptor.data() + u.run_cursor, u.run_count, u.run_letter);
                u.run_cursor += 5;
                u.descriptor_length += 5;
                u.descriptor[static_cast<size_t>(u.descriptor_length)] = '\0';
            }
            u.run_letter = letter;
            u.run_count = n;
        }
    }
    return kOk;
}

// The common steps of every put: the current unit, the checks, then the
// values stored by `store` at the cursor.
template <class Store>
void put_values(char letter, int32_t n, int64_t bytes, Store&& store) {
    transfer_values(n, bytes, [&](FbUnit& u) { return prepare_put(u, letter, n, bytes); }, store);
}

template <class T, class Enc>
void put_array(char letter, int32_t n, const T* values, int32_t width, Enc enc) {
    put_values(letter, n, static_cast<int64_t>(n) * width, [&](uint8_t* p, bool other) {
        for (int32_t i = 0; i < n; ++i) enc(p + static_cast<size_t>(i) * width, values[i], other);
    });
}

void enc_l(uint8_t* p, int32_t v, bool) { *p = (v & 1) ? 1 : 0; }
void enc_w(uint8_t* p, int16_t v, bool o) { store16(p, static_cast<uint16_t>(v), o); }
void enc_i(uint8_t* p, int32_t v, bool o) { store32(p, static_cast<uint32_t>(v), o); }
void enc_r(uint8_t* p, float v, bool o) { store32(p, std::bit_cast<uint32_t>(v), o); }
void enc_d(uint8_t* p, double v, bool o) { store64(p, std::bit_cast<uint64_t>(v), o); }

}  // namespace

void fbputl(const int32_t& value) { put_array('L', 1, &value, 1, enc_l); }
void fbputr(const float& value) { put_array('R', 1, &value, 4, enc_r); }
void fbputd(const double& value) { put_array('D', 1, &value, 8, enc_d); }
void fbputi(const int32_t& value) { put_array('I', 1, &value, 4, enc_i); }
void fbputw(const int16_t& value) { put_array('W', 1, &value, 2, enc_w); }

void fbputc(ctext text) {
    char c = text.len() > 0 ? text[0] : ' ';
    put_values('C', 1, 1, [c](uint8_t* p, bool) { *p = static_cast<uint8_t>(c); });
}

void fbputlv(const int32_t& n, const int32_t* values) { put_array('L', n, values, 1, enc_l); }
void fbputrv(const int32_t& n, const float* values) { put_array('R', n, values, 4, enc_r); }
void fbputdv(const int32_t& n, const double* values) { put_array('D', n, values, 8, enc_d); }
void fbputiv(const int32_t& n, const int32_t* values) { put_array('I', n, values, 4, enc_i); }
void fbputwarr(const int32_t& n, const int16_t* values) { put_array('W', n, values, 2, enc_w); }

void fbputcv(ctext text) {
    put_values('C', text.len(), text.len(), [&](uint8_t* p, bool) {
        std::memcpy(p, text.data(), static_cast<size_t>(text.len()));
    });
}

void fbputs(ctext text) {
    if (text.len() > 255) {
        if (FbUnit* u = current_for_value()) fbfail(*u, kOverflow);
        return;
    }
    int32_t n = text.len();
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
    put_values('S', 1, 1 + n, [&](uint8_t* p, bool) {
        p[0] = static_cast<uint8_t>(n);
        if (n) std::memcpy(p + 1, text.data(), static_cast<size_t>(n));
    });
}

}  // namespace mvx
