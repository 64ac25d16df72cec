#include "ncpost/numfmt.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/decimal.hpp"
#include "support/osfuncs.hpp"

namespace mvx::ncpost {

NumberText::NumberText(std::string_view text) {
    const size_t k = std::min(text.size(), c.size());
    if (k > 0) std::memcpy(c.data(), text.data(), k);
}

std::string NumberText::str() const { return std::string(trimmed()); }

std::string_view NumberText::trimmed() const {
    return view().substr(0, static_cast<size_t>(fixed_trimmed_length(c.data(), size())));
}

namespace {

// Places of the printed number and the blank after them.
constexpr size_t kPrintWidth = kNumberWidth - 1;

// Where the printed number stands in its field: its first character and
// its point (-1 when it has none, or when it is not known yet).
struct Printed {
    size_t first = 0;
    int32_t point = -1;
};

// UNITS / 10^P and UNITS % 10^P.
template <uint64_t P>
void split_at(uint64_t units, uint64_t& whole, uint64_t& fraction) {
    whole = units / P;
    fraction = units % P;
}

// The whole part and the decimals of a count UNITS of 10^-D (D <= 10):
// each count of decimals divides by its own constant, which the compiler
// turns into a multiplication, where a division by a power taken from a
// table is one of the slowest instructions.
void split_units(uint64_t units, size_t d, uint64_t& whole, uint64_t& fraction) {
    switch (d) {
    case 0: split_at<1>(units, whole, fraction); return;
    case 1: split_at<10>(units, whole, fraction); return;
    case 2: split_at<100>(units, whole, fraction); return;
    case 3: split_at<1000>(units, whole, fraction); return;
    case 4: split_at<10000>(units, whole, fraction); return;
    case 5: split_at<100000>(units, whole, fraction); return;
    case 6: split_at<1000000>(units, whole, fraction); return;
    case 7: split_at<10000000>(units, whole, fraction); return;
    case 8: split_at<100000000>(units, whole, fraction); return;
    case 9: split_at<1000000000>(units, whole, fraction); return;
    default: split_at<10000000000>(units, whole, fraction); return;
    }
}

// The value read back from the printed decimal UNITS x 10^-D at FIRST..END
// of the field: the exact quotient where the count and the power are
// exact floats (the correctly rounded reading, as from_chars gives it),
// from_chars on the text otherwise.
float read_back(uint64_t units, size_t d, bool negative, const char* first, const char* end) {
    float back = 0.0f;
    if (!plat::exact_decimal_value(units, -static_cast<int64_t>(d), back)) {
        std::from_chars(first, end, back);
        return back;
    }
    return negative ? -back : back;
}

// "[-]I.F" of the count UNITS of 10^-D ending before the last place of T;
// false when it is wider than its places.
bool print_units(uint64_t units, size_t d, bool negative, NumberText& t, Printed& at) {
    char whole[24];
    uint64_t int_part = 0;
    uint64_t fraction = 0;
    split_units(units, d, int_part, fraction);
    const size_t int_len = static_cast<size_t>(std::to_chars(whole, whole + 24, int_part).ptr - whole);
    const size_t length = (negative ? 1 : 0) + int_len + 1 + d;
    if (length > kPrintWidth) return false;
    at = Printed{kPrintWidth - length, static_cast<int32_t>(kPrintWidth - d - 1)};
    char* out = t.c.data() + at.first;
    if (negative) *out++ = '-';
    for (size_t i = 0; i < int_len; ++i) out[i] = whole[i];
    out[int_len] = '.';
    // The decimals from the last, two at a time.
    char* digit = out + int_len + 1 + d;
    size_t left = d;
    for (; left >= 2; left -= 2, fraction /= 100) {
        const size_t pair = static_cast<size_t>(fraction % 100) * 2;
        *--digit = plat::kDigitPairs[pair + 1];
        *--digit = plat::kDigitPairs[pair];
    }
    if (left) *--digit = static_cast<char>('0' + fraction % 10);
    return true;
}

// "[-]I.F" of the decimal digits DIGITS x 10^-D (no leading zeros) ending
// before the last place of T; false when it is wider than its places.
// UNITS := the digits' count.
bool print_digits(std::string_view digits, size_t d, bool negative, NumberText& t, Printed& at, uint64_t& units) {
    const size_t places = std::max(digits.size(), d + 1);
    const size_t length = (negative ? 1 : 0) + places + 1;
    if (length > kPrintWidth) return false;
    at = Printed{kPrintWidth - length, static_cast<int32_t>(kPrintWidth - d - 1)};
    char* out = t.c.data() + at.first;
    if (negative) *out++ = '-';
    const size_t zeros = places - digits.size();
    const size_t int_len = places - d;
    units = 0;
    for (size_t i = 0; i < places; ++i) {
        const char ch = i < zeros ? '0' : digits[i - zeros];
        units = units * 10 + static_cast<uint64_t>(ch - '0');
        if (i == int_len) *out++ = '.';
        *out++ = ch;
    }
    if (int_len == places) *out = '.';
    return true;
}

// X in the C form "%#19.Nf" followed by a blank, or 19 asterisks when it
// does not fit, into T; BACK := the printed number read back as a real.
// The rounding is the system's one decimal rounding, and its result goes
// straight into T; only what no fast way reads back exactly goes through
// rtotext.
Printed print_field(float x, int32_t decimals, NumberText& t, float& back) {
    const auto long_form = [&] {
        fchar<kNumberWidth> printed;
        rtotext(x, decimals, printed, back);
        t.c.assign(printed.view());
        return Printed{std::min(t.view().find_first_not_of(' '), t.c.size()), -1};
    };
    if (!std::isfinite(x) || decimals > 10) return long_form();
    const size_t d = static_cast<size_t>(decimals);
    Printed at;
    uint64_t units = 0;
    bool negative = false;
    // Most reals of a few decimals round to a count of units without their
    // decimal expansion; the others bring their digits.
    if (plat::round_to_decimals_exactly(static_cast<double>(x), decimals, units, negative)) {
        if (!print_units(units, d, negative, t, at)) return long_form();  // asterisks
    } else {
        const plat::RoundedDecimal r = plat::round_to_decimals(static_cast<double>(x), decimals);
        negative = r.negative;
        if (!print_digits(r.digits, d, negative, t, at, units)) return long_form();
    }
    back = read_back(units, d, negative, t.c.data() + at.first, t.c.data() + kPrintWidth);
    return at;
}

}  // namespace

NumberText format_number(float& value, int32_t decimals, int32_t plus, int32_t scale, int32_t leading,
                         int32_t drop_point, int32_t comma) {
    const bool negative = value < 0.0f;
    const char* sign = negative ? " -" : (plus != 0 ? " +" : "  ");
    float back = 0.0f;
    const float scaled = std::fabs(value) * static_cast<float>(scale);
    NumberText t;
    Printed at = print_field(scaled, decimals < 0 ? -decimals : decimals, t, back);
    // A number too wide for its places is asterisks from the first place on.
    t.fits = t.c[0] != '*';
    // A number that reaches the sign text's columns moves right of them:
    // writing the sign over it would drop its leading digits.
    if (t.fits && at.first < kSignColumns) {
        t.c.insert_front(kSignColumns - at.first, ' ');
        if (at.point >= 0) at.point += static_cast<int32_t>(kSignColumns - at.first);
        at.first = kSignColumns;
    }
    t.c[0] = sign[0];
    t.c[1] = sign[1];
    // A number printed here (its point known) stands in one piece from
    // at.first to its end.
    const bool in_place = t.fits && at.point >= 0;

    const int32_t width = t.size();
    int32_t point = at.point;
    if (point < 0)
        for (int32_t i = 2; i < width; ++i)
            if (t.c[static_cast<size_t>(i)] == '.') {
                point = i;
                break;
            }
    if (point > 0) {
        // Leading digits: the places just left of the point, never the sign.
        for (int32_t i = point - 1; i >= 2 && i >= point - leading; --i)
            if (t.c[static_cast<size_t>(i)] == ' ') t.c[static_cast<size_t>(i)] = '0';
        if (decimals < 0) {
            int32_t i = fixed_trimmed_length(t.c.data(), width) - 1;
            while (i > point && t.c[static_cast<size_t>(i)] == '0') t.c[static_cast<size_t>(i--)] = ' ';
        }
    }
    // (A division by 1 changes nothing, and takes long.)
    const float written = negative ? -back : back;
    value = scale == 1 ? written : written / static_cast<float>(scale);
    // A number printed here ends on the last of its places, just before
    // the field's last blank, unless trailing zeros were blanked.
    int32_t last = in_place && decimals >= 0 ? width - 2 : fixed_trimmed_length(t.c.data(), width) - 1;
    if (drop_point != 0 && last >= 0 && t.c[static_cast<size_t>(last)] == '.') t.c[static_cast<size_t>(last--)] = ' ';
    if (comma != 0)
        for (char& c : t.c)
            if (c == '.') c = ',';
    if (in_place) {
        // The leading zeros joined the digits on their left; the trailing
        // zeros and a point dropped left blanks only after them.
        int32_t first = static_cast<int32_t>(at.first);
        if (point - leading < first) first = std::max(point - leading, static_cast<int32_t>(kSignColumns));
        t.body_first = static_cast<uint8_t>(first);
        t.body_end = static_cast<uint8_t>(last + 1);
    }
    return t;
}

NumberText format_number(float& value, const NumberFormat& f) {
    return format_number(value, f.decimals, f.plus, f.scale, f.leading, f.drop_point, f.comma);
}

NumberText format_coordinate(float& value) { return format_number(value, ppmach().coord); }

NumberText format_length(float value) { return format_number(value, ppmach().coord); }

std::string feed_name(int32_t feed) {
    if (!ppadd().has(80)) return {};
    const PpTec& tec = pptec();
    const int32_t feeds[3] = {tec.feed25, tec.feed24, tec.feed23};
    for (size_t k = 0; k < 3; ++k) {
        const std::string name = ppadd().feed_names[k].str();
        if (feed == feeds[k] && !name.empty() && name != "-1") return name;
    }
    return {};
}

NumberText format_feed(int32_t feed, bool names) {
    if (names)
        if (const std::string name = feed_name(feed); !name.empty()) return NumberText(name);
    float v = std::fabs(static_cast<float>(feed) * ppadd().feed_factor);
    return format_number(v, ppmach().feed);
}

NumberText format_integer_value(float value) { return format_number(value, ppadd().angle); }

NumberText format_block_value(int32_t number, int32_t mode) {
    // Written from the integer: a real holds whole numbers exactly only up
    // to 2^24, and a long program would carry numbers it never counted.
    // The places are those of the real forms (mode 1: no decimals, point
    // dropped; mode 2: tenths, point kept).
    const int64_t n = number;
    const uint64_t a = static_cast<uint64_t>(n < 0 ? -n : n);
    char digits[32];
    char* end = std::to_chars(digits, digits + 24, mode == 2 ? a / 10 : a).ptr;
    if (mode == 2) {
        *end++ = '.';
        *end++ = static_cast<char>('0' + a % 10);
    } else {
        *end++ = ' ';
    }
    const size_t size = static_cast<size_t>(end - digits);
    NumberText t;
    const size_t first = static_cast<size_t>(kNumberWidth - 1) - size;
    std::memcpy(t.c.data() + first, digits, size);
    if (n < 0) t.c[1] = '-';
    t.body_first = static_cast<uint8_t>(first);
    t.body_end = static_cast<uint8_t>(mode == 2 ? kNumberWidth - 1 : kNumberWidth - 2);
    return t;
}

void advance_block_number(int32_t& block) {
    const PpMach& m = ppmach();
    // A counter driven past the largest number wraps round, as the
    // machine's own arithmetic does, instead of being undefined.
    block = static_cast<int32_t>(static_cast<uint32_t>(block) + static_cast<uint32_t>(m.increment));
    if (m.block_split_mode == 2 && block > m.block_split_max) block = m.first_number;
}

std::string next_block_number_text() {
    const NumberText t = format_block_value(numbloc().block, 1);
    advance_block_number(numbloc().block);
    return without_blanks(t.view());
}

std::string without_blanks(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ' ') s.push_back(c);
    return s;
}

}  // namespace mvx::ncpost
