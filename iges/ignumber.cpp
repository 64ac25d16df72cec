#include "iges/ignumber.hpp"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/decimal.hpp"
#include "platform/fortran.hpp"

namespace mvx {

namespace {

// The edit of a numeric token of w characters (0 to the widest, 0 read as
// 1): the field is exactly the token, so nothing but its own characters is
// read.
const fio::Format& number_format(char kind, size_t w) {
    static const auto make = [](char k) {
        std::vector<fio::Format> v;
        v.reserve(kIgNumberWidth + 1);
        for (int64_t i = 0; i <= kIgNumberWidth; ++i)
            v.emplace_back(k == 'I' ? "(BN,I" + std::to_string(std::max<int64_t>(i, 1)) + ")"
                                    : "(BN,F" + std::to_string(std::max<int64_t>(i, 1)) + ".0)");
        return v;
    };
    static const std::vector<fio::Format> ints = make('I');
    static const std::vector<fio::Format> reals = make('F');
    return (kind == 'I' ? ints : reals)[w];
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int ig_read_integer_token(std::string_view token, int32_t& value) {
    if (token.size() > static_cast<size_t>(kIgNumberWidth)) return fio::kBadInteger;
    // Blanks are ignored, as the edit ignores them; ten digits at most, so
    // that the sum cannot overflow before the range is checked.
    const char* p = token.data();
    const char* const end = p + token.size();
    while (p != end && *p == ' ') ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t v = 0;
    int digits = 0;
    bool plain = true;
    for (; p != end; ++p) {
        if (*p == ' ') continue;
        if (!is_digit(*p) || ++digits > 10) {
            plain = false;
            break;
        }
        v = v * 10 + (*p - '0');
    }
    if (negative) v = -v;
    if (plain && digits > 0 && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        value = static_cast<int32_t>(v);
        return 0;
    }
    return fio::read_internal(token, number_format('I', token.size()), value);
}

namespace {

using plat::kExactPowersOfTen;

}  // namespace

namespace {

// How many of the 8 characters at P (all readable) are digits before the
// first that is not one (8: all are), and in VALUE the number those
// digits make. Eight characters at once: no branch on each character.
inline int eight_digits(const char* p, uint64_t& value) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native != std::endian::little) x = __builtin_bswap64(x);
    // Byte k is the k-th character. A byte below '0' borrows from the
    // bytes after it, never from those before: the first non-digit is
    // found exactly, whatever follows it.
    const uint64_t t = x - 0x3030303030303030ull;
    const uint64_t bad = (t | (t + 0x7676767676767676ull)) & 0x8080808080808080ull;
    const int n = bad == 0 ? 8 : __builtin_ctzll(bad) / 8;
    if (n == 0) {
        value = 0;
        return 0;
    }
    // The N digits moved to the top bytes (zeros before them), then
    // combined in pairs, fours and eights.
    value = eight_digit_value(t << (8 * (8 - n)));
    return n;
}

// The short form when its digits lie within eight characters that can be
// read before END: fewer than 8 before the point and fewer than 8 after
// it. Nullptr when it does not (the character loop then reads it).
const char* scan_short_real_eight(const char* p, const char* end, bool negative, double& value) {
    if (end - p < 8) return nullptr;
    uint64_t whole = 0;
    const int n = eight_digits(p, whole);
    if (n == 8) return nullptr;
    const char* q = p + n;
    if (*q != '.') {
        if (n == 0) return nullptr;
        const double v = static_cast<double>(whole);
        value = negative ? -v : v;
        return q;
    }
    ++q;
    if (end - q < 8) return nullptr;
    uint64_t fraction = 0;
    const int decimals = eight_digits(q, fraction);
    if (decimals == 8 || n + decimals == 0) return nullptr;
    // Decimals that are all zeros leave the whole number, which is the
    // quotient exactly: no division for it. The mantissa, below 10^15,
    // converts as a signed number, in one instruction.
    double v = static_cast<double>(static_cast<int64_t>(whole));
    if (fraction != 0) {
        const uint64_t mantissa = whole * static_cast<uint64_t>(kExactPowersOfTen[decimals]) + fraction;
        v = static_cast<double>(static_cast<int64_t>(mantissa)) / kExactPowersOfTen[decimals];
    }
    value = negative ? -v : v;
    return q + decimals;
}

}  // namespace

// The digits make a whole number below 10^15, exact in a double, and one
// quotient by an exact power of ten gives the nearest double.
const char* ig_scan_short_real(const char* p, const char* end, double& value) {
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (const char* q = scan_short_real_eight(p, end, negative, value)) return q;
    uint64_t mantissa = 0;
    const char* q = p;
    for (; q != end && is_digit(*q); ++q) mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
    ptrdiff_t digits = q - p;
    ptrdiff_t decimals = 0;
    if (q != end && *q == '.') {
        const char* const first = ++q;
        for (; q != end && is_digit(*q); ++q) mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
        decimals = q - first;
        digits += decimals;
    }
    if (digits == 0 || digits > 15) return nullptr;
    const double v = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
    value = negative ? -v : v;
    return q;
}

const char* ig_scan_short_integer(const char* p, const char* end, int32_t& value) {
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int32_t v = 0;
    const char* q = p;
    // A tenth digit ends the form before it could overflow.
    for (; q != end && is_digit(*q); ++q) {
        if (q - p == 9) return nullptr;
        v = v * 10 + (*q - '0');
    }
    if (q == p) return nullptr;
    value = negative ? -v : v;
    return q;
}

int ig_read_real_token(std::string_view token, double& value) {
    if (token.size() > static_cast<size_t>(kIgNumberWidth)) return fio::kBadReal;
    // The plain form, blanks left out: [sign] digits [. digits], then an
    // exponent of E or D with an optional sign. Its digits make a whole
    // mantissa and a power of ten; when the mantissa is below 2^53 and the
    // power within 10^22, both are exact doubles and one product or
    // quotient gives the nearest double to the decimal value, as the edit
    // does. Other plain values go through from_chars (the same nearest
    // double) on the token rewritten with 'e'; a form the edit reads
    // otherwise (no digit before the exponent, an exponent of a sign
    // alone or of Q, any other character) and a value from_chars does not
    // give (out of range) go to the edit itself.
    char text[kIgNumberWidth + 1];
    size_t n = 0;
    const char* p = token.data();
    const char* const end = p + token.size();
    const auto next = [&] {
        while (p != end && *p == ' ') ++p;
        return p != end;
    };
    bool plain = true;
    bool negative = false;
    // from_chars takes a minus but no plus.
    if (next() && (*p == '+' || *p == '-')) {
        negative = *p++ == '-';
        if (negative) text[n++] = '-';
    }
    constexpr uint64_t kExactMantissa = uint64_t{1} << 53;
    uint64_t mantissa = 0;
    bool exact = true;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    while (next()) {
        if (is_digit(*p)) {
            ++digits;
            if (mantissa > (kExactMantissa - 9) / 10) exact = false;
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            if (point) ++decimals;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
        text[n++] = *p++;
    }
    int exponent = 0;
    if (next()) {
        if (digits > 0 && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
            text[n++] = 'e';
            ++p;
            bool exponent_negative = false;
            if (next() && (*p == '+' || *p == '-')) {
                exponent_negative = *p == '-';
                text[n++] = *p++;
            }
            int exponent_digits = 0;
            while (next() && is_digit(*p)) {
                if (exponent < 10000) exponent = exponent * 10 + (*p - '0');
                text[n++] = *p++;
                ++exponent_digits;
            }
            if (exponent_negative) exponent = -exponent;
            plain = exponent_digits > 0 && p == end;
        } else {
            plain = false;
        }
    }
    if (!plain || digits == 0) return fio::read_internal(token, number_format('F', token.size()), value);
    const int power = exponent - decimals;
    double v = 0;
    if (exact && plat::exact_decimal_value(mantissa, power, v)) {
        value = negative ? -v : v;
        return 0;
    }
    const auto r = std::from_chars(text, text + n, v);
    if (r.ec == std::errc() && r.ptr == text + n) {
        value = v;
        return 0;
    }
    return fio::read_internal(token, number_format('F', token.size()), value);
}

}  // namespace mvx
