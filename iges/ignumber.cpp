#include "iges/ignumber.hpp"

#include <charconv>
#include <limits>
#include <string>
#include <vector>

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

int ig_read_real_token(std::string_view token, double& value) {
    if (token.size() > static_cast<size_t>(kIgNumberWidth)) return fio::kBadReal;
    // The token without its blanks, its exponent letter made 'e', for
    // from_chars: the nearest double to the decimal value, as the edit
    // gives. A form the edit reads otherwise (no digit before the
    // exponent, an exponent of a sign alone or of Q, any other character)
    // and a value from_chars does not give (out of range) go to the edit.
    char text[kIgNumberWidth + 1];
    size_t n = 0;
    const char* p = token.data();
    const char* const end = p + token.size();
    const auto next = [&] {
        while (p != end && *p == ' ') ++p;
        return p != end;
    };
    bool plain = true;
    // from_chars takes a minus but no plus.
    if (next() && (*p == '+' || *p == '-'))
        if (*p++ == '-') text[n++] = '-';
    int digits = 0;
    bool point = false;
    while (next()) {
        if (is_digit(*p)) {
            ++digits;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
        text[n++] = *p++;
    }
    if (next()) {
        if (digits > 0 && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
            text[n++] = 'e';
            ++p;
            if (next() && (*p == '+' || *p == '-')) text[n++] = *p++;
            int exponent_digits = 0;
            while (next() && is_digit(*p)) {
                text[n++] = *p++;
                ++exponent_digits;
            }
            plain = exponent_digits > 0 && p == end;
        } else {
            plain = false;
        }
    }
    if (plain && digits > 0) {
        double v = 0;
        const auto r = std::from_chars(text, text + n, v);
        if (r.ec == std::errc() && r.ptr == text + n) {
            value = v;
            return 0;
        }
    }
    return fio::read_internal(token, number_format('F', token.size()), value);
}

}  // namespace mvx
