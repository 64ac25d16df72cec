// The get family: values out of the current unit's record buffer.
#include "support/fbcommon.hpp"

namespace mvx {

using namespace fbio;

namespace {

// Checks a get of `n` values of `letter` and gives the end of the bytes
// that may be read. Every get is bounded by the bytes the record really
// holds, so that a damaged descriptor never reads outside the record.
int32_t prepare_get(FbUnit& u, char letter, int32_t n, int64_t& bound) {
    // Record 0 of a direct file is the user block. No run describes it, so letters go unchecked
    // and only its 128 bytes bound the get.
    if (!u.sequential() && u.record_number == 0) {
        bound = kFbUserBlockSize;
    } else if (!u.typed()) {
        bound = u.record_size;
    } else {
        int32_t rc = take_from_run(u, letter, n, true);
        if (rc != kOk) return rc;
        // In a sequential file this counts the whole body, descriptor included, which suits a
        // cursor measured from the start of the buffer.
        bound = u.record_size;
    }
    bound = std::min<int64_t>(bound, u.capacity);
    return kOk;
}

template <class Load>
void get_values(char letter, int32_t n, int64_t bytes, Load&& load) {
    auto check = [&](FbUnit& u) {
        int64_t bound = 0;
        int32_t rc = prepare_get(u, letter, n, bound);
        // Three D values at cursor 100 end at 124 and pass a bound of 128; four would end at 132
        // and give kPastRecord. The sum is made in 64 bits, so a large count cannot wrap.
        if (rc == kOk && u.cursor + bytes > bound) rc = kPastRecord;
        return rc;
    };
    transfer_values(n, bytes, check, load);
}

// `width` is the size in the record, not that of T: an L takes one byte there but fills an
// int32_t.
template <class T, class Dec>
void get_array(char letter, int32_t n, T* values, int32_t width, Dec dec) {
    get_values(letter, n, static_cast<int64_t>(n) * width, [&](const uint8_t* p, bool other) {
        for (int32_t i = 0; i < n; ++i) values[i] = dec(p + static_cast<size_t>(i) * width, other);
    });
}

// Any byte other than 0 reads as 1.
int32_t dec_l(const uint8_t* p, bool) { return *p ? 1 : 0; }
int16_t dec_w(const uint8_t* p, bool o) { return static_cast<int16_t>(load16(p, o)); }
int32_t dec_i(const uint8_t* p, bool o) { return static_cast<int32_t>(load32(p, o)); }
// The byte order is settled on the integer, and only then are the bits taken as a float.
float dec_r(const uint8_t* p, bool o) { return std::bit_cast<float>(load32(p, o)); }
double dec_d(const uint8_t* p, bool o) { return std::bit_cast<double>(load64(p, o)); }

}  // namespace

namespace fbio {

// `chars` points into the unit's buffer, so it must be used before the buffer is refilled or
// replaced. The cursor moves only on success.
int32_t take_s_value(FbUnit& u, const uint8_t*& chars, int32_t& n) {
    int64_t bound = 0;
    int32_t rc = prepare_get(u, 'S', 1, bound);
    if (rc != kOk) return rc;
    // The length byte must itself lie inside the bound before it is read. With cursor 10 and bound
    // 20, a length of 9 just fits and 10 is refused.
    if (u.cursor + 1 > bound) return kPastRecord;
    int32_t len = u.buffer[static_cast<size_t>(u.cursor)];
    // The characters must lie inside the record as well as the length byte.
    if (u.cursor + 1 + len > bound) return kPastRecord;
    chars = u.buffer.data() + u.cursor + 1;
    n = len;
    u.cursor += 1 + len;
    return kOk;
}

}  // namespace fbio

void fbgetl(int32_t& value) { get_array('L', 1, &value, 1, dec_l); }
void fbgetr(float& value) { get_array('R', 1, &value, 4, dec_r); }
void fbgetd(double& value) { get_array('D', 1, &value, 8, dec_d); }
void fbgeti(int32_t& value) { get_array('I', 1, &value, 4, dec_i); }
void fbgetw(int16_t& value) { get_array('W', 1, &value, 2, dec_w); }

void fbgetc(ftext text) {
    get_values('C', 1, 1, [&](const uint8_t* p, bool) {
        // Only the first character is set; the rest of the text keeps what it held.
        if (text.len() > 0) text[0] = static_cast<char>(*p);
    });
}

void fbgetlv(const int32_t& n, int32_t* values) { get_array('L', n, values, 1, dec_l); }
void fbgetrv(const int32_t& n, float* values) { get_array('R', n, values, 4, dec_r); }
void fbgetdv(const int32_t& n, double* values) { get_array('D', n, values, 8, dec_d); }
void fbgetiv(const int32_t& n, int32_t* values) { get_array('I', n, values, 4, dec_i); }
void fbgetwarr(const int32_t& n, int16_t* values) { get_array('W', n, values, 2, dec_w); }

// Takes exactly as many C values as the text is long, with no length byte and no blank padding,
// unlike an S value.
void fbgetcv(ftext text) {
    get_values('C', text.len(), text.len(), [&](const uint8_t* p, bool) {
        std::memcpy(text.data(), p, static_cast<size_t>(text.len()));
    });
}

// Does not go through get_values, because the size of an S value is known only once its length
// byte has been read.
void fbgets(ftext text) {
    FbUnit* u = current_for_value();
    if (!u) return;
    const uint8_t* chars = nullptr;
    int32_t n = 0;
    int32_t rc = take_s_value(*u, chars, n);
    if (rc != kOk) {
        fbfail(*u, rc);
        return;
    }
    // A 5-character value in a text of 8 gets three blanks. Of a 12-character value the first 8
    // are copied and kOverflow is reported, with the cursor already past all 12.
    int32_t copied = std::min(n, text.len());
    if (copied) std::memcpy(text.data(), chars, static_cast<size_t>(copied));
    if (text.len() > copied) std::memset(text.data() + copied, ' ', static_cast<size_t>(text.len() - copied));
    if (n > copied) fbfail(*u, kOverflow);
}

}  // namespace mvx
