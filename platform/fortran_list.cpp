// Free-form (list-directed) records: values written in their natural form
// after one blank each, and values read back separated by blanks, commas or
// line ends, with repeats, nulls and the '/' that ends a read.
#include "platform/decimal.hpp"
#include "platform/fortran_impl.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace mvx::fio {
namespace detail {

std::string list_real(double x, int significant) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
    int e10 = 0;
    plat::RoundedDecimal r = plat::round_to_significant(x, significant, &e10);
    std::string out = r.negative ? "-" : "";
    bool zero = r.digits == "0";
    std::string d = zero ? std::string(static_cast<size_t>(significant), '0') : r.digits;
    // Fixed form for 0.1 <= |x| < 10^significant, judged on the rounded value.
    if (!zero && e10 >= -1 && e10 <= significant - 1) {
        if (e10 >= 0) {
            out += d.substr(0, static_cast<size_t>(e10) + 1);
            out += '.';
            out += d.substr(static_cast<size_t>(e10) + 1);
        } else {
            out += "0.";
            out += d;
        }
        return out;
    }
    int expo = zero ? 0 : e10;
    int aexp = expo < 0 ? -expo : expo;
    out += d.substr(0, 1);
    out += '.';
    out += d.substr(1);
    out += 'E';
    out += expo < 0 ? '-' : '+';
    if (aexp < 10) out += '0';
    out += std::to_string(aexp);
    return out;
}

int list_output(std::span<const Out> items, RecordSink& sink) {
    std::string rec;
    bool after_text = false;
    for (const Out& it : items) {
        for (size_t j = 0; j < it.count(); ++j) {
            Kind k = it.kind();
            if (k == Kind::Text) {
                // Texts one after the other are not separated.
                if (!after_text) rec += ' ';
                rec += it.text(j);
                after_text = true;
                continue;
            }
            rec += ' ';
            after_text = false;
            switch (k) {
            case Kind::Int32:
                rec += std::to_string(it.int32(j));
                break;
            case Kind::Int16:
                rec += std::to_string(it.int16(j));
                break;
            case Kind::Real32:
                rec += list_real(static_cast<double>(it.real32(j)), 7);
                break;
            case Kind::Real64:
                rec += list_real(it.real64(j), 16);
                break;
            case Kind::Logical:
                rec += it.logical(j) ? 'T' : 'F';
                break;
            default:
                return kItemMismatch;
            }
        }
    }
    if (rec.empty()) rec.push_back(' ');
    return sink.put(rec, true);
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct Token {
    enum Type { Value, Null, Slash } type = Value;
    std::string text;
    bool quoted = false;
    int64_t repeat = 1;
};

class ListReader {
public:
    explicit ListReader(RecordSource& source) : source_(source) {}

    int start() { return fetch(); }

    int next(Token& t) {
        t = Token();
        // Blanks and line ends before a value; a comma after a value that
        // ended at a blank or a line end belongs to the same separator.
        for (;;) {
            while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
            if (pos_ >= rec_.size()) {
                if (int r = fetch()) return r;
                continue;
            }
            if (rec_[pos_] == ',' && open_separator_) {
                ++pos_;
                open_separator_ = false;
                continue;
            }
            break;
        }
        open_separator_ = false;
        char c = rec_[pos_];
        if (c == '/') {
            t.type = Token::Slash;
            return kOk;
        }
        if (c == ',') {  // nothing between two separators
            ++pos_;
            t.type = Token::Null;
            return kOk;
        }
        // r*value or r*
        size_t j = pos_;
        while (j < rec_.size() && is_digit(rec_[j])) ++j;
        if (j > pos_ && j < rec_.size() && rec_[j] == '*') {
            int64_t r = 0;
            for (size_t k = pos_; k < j; ++k) {
                r = r * 10 + (rec_[k] - '0');
                if (r > 1000000000) return kBadListInput;
            }
            if (r == 0) return kBadListInput;
            t.repeat = r;
            pos_ = j + 1;
            if (pos_ >= rec_.size() || is_blank(rec_[pos_]) || rec_[pos_] == ',' || rec_[pos_] == '/') {
                t.type = Token::Null;
                separator();
                return kOk;
            }
            c = rec_[pos_];
        }
        if (c == '\'' || c == '"') {
            t.quoted = true;
            ++pos_;
            for (;;) {
                if (pos_ >= rec_.size()) {
                    // A quoted text goes on in the next record.
                    int r = fetch();
                    if (r) return r == kEnd ? kBadListInput : r;
                    continue;
                }
                char q = rec_[pos_++];
                if (q == c) {
                    if (pos_ < rec_.size() && rec_[pos_] == c) {
                        t.text.push_back(c);
                        ++pos_;
                        continue;
                    }
                    break;
                }
                t.text.push_back(q);
            }
        } else {
            size_t b = pos_;
            while (pos_ < rec_.size() && !is_blank(rec_[pos_]) && rec_[pos_] != ',' && rec_[pos_] != '/') ++pos_;
            t.text = rec_.substr(b, pos_ - b);
        }
        separator();
        return kOk;
    }

private:
    // After a value: the blanks that follow it in this record and one
    // comma. Without the comma the separator stays open: a comma that
    // comes after further blanks or line ends still belongs to it.
    void separator() {
        while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
        if (pos_ < rec_.size() && rec_[pos_] == ',') {
            ++pos_;
            open_separator_ = false;
        } else {
            open_separator_ = true;
        }
    }

    int fetch() {
        pos_ = 0;
        return source_.get(rec_);
    }

    RecordSource& source_;
    std::string rec_;
    size_t pos_ = 0;
    bool open_separator_ = false;
};

int parse_integer(const Token& t, int64_t& out) {
    if (t.quoted) return kBadInteger;
    const std::string& s = t.text;
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size()) return kBadInteger;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return kBadInteger;
        v = v * 10 + (s[i] - '0');
        if (v > (int64_t{1} << 40)) return kIntegerOverflow;
    }
    out = negative ? -v : v;
    return kOk;
}

int parse_real(const Token& t, double& v64, float& v32) {
    if (t.quoted) return kBadReal;
    const std::string& s = t.text;
    DecimalText d;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
    bool point = false;
    int64_t frac = 0;
    size_t mantissa_digits = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (is_digit(c)) {
            d.digits.push_back(c);
            ++mantissa_digits;
            if (point) ++frac;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (mantissa_digits == 0) return kBadReal;
    int64_t expv = 0;
    if (i < s.size()) {
        char u = upper(s[i]);
        if (u == 'E' || u == 'D' || u == 'Q') ++i;
        else if (s[i] != '+' && s[i] != '-') return kBadReal;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        if (i >= s.size()) return kBadReal;
        for (; i < s.size(); ++i) {
            if (!is_digit(s[i])) return kBadReal;
            if (expv < 100000) expv = expv * 10 + (s[i] - '0');
        }
        if (negative) expv = -expv;
    }
    d.exponent = expv - frac;
    if (!decimal_to_binary(d, &v64, &v32)) return kBadReal;
    return kOk;
}

int parse_logical(const Token& t, bool& out) {
    if (t.quoted) return kBadLogical;
    size_t i = 0;
    if (i < t.text.size() && t.text[i] == '.') ++i;
    char u = i < t.text.size() ? upper(t.text[i]) : '\0';
    if (u == 'T') out = true;
    else if (u == 'F') out = false;
    else return kBadLogical;
    return kOk;
}

int store(const Token& t, const In& it, size_t j) {
    switch (it.kind()) {
    case Kind::Int32:
    case Kind::Int16: {
        int64_t v = 0;
        if (int r = parse_integer(t, v)) return r;
        return store_integer(it, j, v);
    }
    case Kind::Real32:
    case Kind::Real64: {
        double v64 = 0;
        float v32 = 0;
        if (int r = parse_real(t, v64, v32)) return r;
        if (it.kind() == Kind::Real32 && std::isinf(v32)) return kBadReal;
        store_real(it, j, v64, v32);
        return kOk;
    }
    case Kind::Logical: {
        bool v = false;
        if (int r = parse_logical(t, v)) return r;
        store_logical(it, j, v);
        return kOk;
    }
    case Kind::Text:
        store_text(it, j, t.text);
        return kOk;
    default:
        return kItemMismatch;
    }
}

// ------------------------------------------- the plain-number fast path

// Most free-form records the system reads are lines of plain numbers (a
// point file has a million of them). Such a line is read here straight
// from the text; the general reader above takes every other line, and
// this path gives up, before storing anything, at the first thing it does
// not know, so the results are the general reader's on every line.
//
// Taken: items that are all INTEGER, INTEGER*2, REAL or DOUBLE PRECISION
// (arrays included, at most kPlainRoom values in all), each value one
// token of the record, tokens apart by blanks (' ', tab) with at most one
// comma among them; the record may begin with blanks and whatever follows
// the last value is not looked at, as the general reader leaves it.
//   integer item: [+|-] digits, within the item's range;
//   real item:    [+|-] mantissa [(e|E) [+|-] digits], the mantissa digits
//                 with at most one point and at least one digit ("12",
//                 "1.", ".5"), whose value converts to a finite normal
//                 number or is an exact zero. Digits M with the decimal
//                 exponent k are converted by one operation, M x 10^k or
//                 M / 10^-k, where M and 10^|k| are exact in the item's
//                 type (the usual few decimals); others by from_chars.
// Left to the general reader: fewer values than items, null values (",,",
// a leading comma), '/', r* repeats, quotes, logicals, D and Q exponents,
// an exponent of a sign alone, texts, values out of range, underflow to a
// subnormal or to zero, and any other character in a token.
constexpr size_t kPlainRoom = 32;

union PlainValue {
    int32_t i32;
    int16_t i16;
    float f32;
    double f64;
};

// Where a token ends: the end of the record, a blank, a comma or a '/'.
bool ends_token(const char* p, const char* end) {
    return p == end || is_blank(*p) || *p == ',' || *p == '/';
}

// An integer token from p: the position after it, or null when the token
// is not a plain integer within the item's range.
const char* plain_integer(const char* p, const char* end, Kind kind, PlainValue& out) {
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* first = p;
    int64_t v = 0;
    for (; p != end && is_digit(*p); ++p) {
        v = v * 10 + (*p - '0');
        if (v > (int64_t{1} << 40)) return nullptr;
    }
    if (p == first || !ends_token(p, end)) return nullptr;
    if (negative) v = -v;
    if (kind == Kind::Int16) {
        if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) return nullptr;
        out.i16 = static_cast<int16_t>(v);
    } else {
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return nullptr;
        out.i32 = static_cast<int32_t>(v);
    }
    return p;
}

// A finite normal value, or a zero that the digits say is exact: what the
// general reader's conversion gives for the same decimal value (both are
// correctly rounded from it, straight to the item's precision).
template <class R>
bool plain_real_value(const char* b, const char* e, bool zero_digits, R& out) {
    R v{};
    const auto r = std::from_chars(b, e, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != e) return false;
    if (v == 0 ? !zero_digits : zero_digits || !std::isnormal(v)) return false;
    out = v;
    return true;
}

// M x 10^k with its sign, for M and 10^|k| that R holds exactly.
template <class R>
bool short_real(uint64_t m, int64_t k, bool negative, R& out) {
    R v{};
    if (!plat::exact_decimal_value(m, k, v)) return false;
    out = negative ? -v : v;
    return true;
}

// The first character at or after p that is not a blank, or end. The
// fields of a point line are mostly blanks: eight characters are looked
// at a time, and a tab among them is passed one by one.
const char* past_blanks(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kEightSpaces = 0x2020202020202020ull;
        while (end - p >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if (const uint64_t other = word ^ kEightSpaces) {
                p += std::countr_zero(other) / 8;
                if (*p != '\t') return p;
                ++p;
            } else {
                p += 8;
            }
        }
    }
    while (p != end && is_blank(*p)) ++p;
    return p;
}

// Most digits that an unsigned 64-bit count holds whatever they are.
constexpr size_t kCountedDigits = 19;

// A real token from p (not at the end): the position after it, or null
// when the token is not a plain real or its value needs the general
// reader. The digits before and after the point are counted in two runs
// of their own; more than kCountedDigits of them leave the count to
// from_chars, while a zero is known from the digits whatever their number.
const char* plain_real(const char* p, const char* end, Kind kind, PlainValue& out) {
    const char* const token = p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* const number = negative ? token : p;  // from_chars takes no plus
    uint64_t m = 0;  // the digits' value, when there are at most kCountedDigits
    unsigned any = 0;  // a digit other than 0
    const char* const whole = p;
    for (; p != end && is_digit(*p); ++p) {
        const unsigned d = static_cast<unsigned>(*p - '0');
        m = m * 10 + d;
        any |= d;
    }
    size_t digits = static_cast<size_t>(p - whole);
    size_t frac = 0;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        for (; p != end && is_digit(*p); ++p) {
            const unsigned d = static_cast<unsigned>(*p - '0');
            m = m * 10 + d;
            any |= d;
        }
        frac = static_cast<size_t>(p - fraction);
        digits += frac;
    }
    if (digits == 0) return nullptr;
    int64_t expv = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exp_negative = false;
        if (p != end && (*p == '+' || *p == '-')) exp_negative = *p++ == '-';
        const char* first = p;
        for (; p != end && is_digit(*p); ++p)
            if (expv < 100000) expv = expv * 10 + (*p - '0');
        if (p == first) return nullptr;
        if (exp_negative) expv = -expv;
    }
    if (!ends_token(p, end)) return nullptr;
    if (any == 0) {
        // Every digit a zero: a zero of the sign, whatever the exponent.
        if (kind == Kind::Real32)
            out.f32 = negative ? -0.0f : 0.0f;
        else
            out.f64 = negative ? -0.0 : 0.0;
        return p;
    }
    if (digits <= kCountedDigits) {
        const int64_t k = expv - static_cast<int64_t>(frac);
        if (kind == Kind::Real32 ? short_real(m, k, negative, out.f32) : short_real(m, k, negative, out.f64))
            return p;
    }
    const bool ok = kind == Kind::Real32 ? plain_real_value(number, p, false, out.f32)
                                         : plain_real_value(number, p, false, out.f64);
    return ok ? p : nullptr;
}

}  // namespace

bool plain_list_input(std::string_view rec, std::span<const In> items, int& status) {
    PlainValue values[kPlainRoom];
    const char* p = rec.data();
    const char* const end = p + rec.size();
    size_t k = 0;
    for (const In& it : items) {
        const Kind kind = it.kind();
        bool integer = false;
        switch (kind) {
        case Kind::Int32:
        case Kind::Int16:
            integer = true;
            break;
        case Kind::Real32:
        case Kind::Real64:
            break;
        default:
            return false;
        }
        if (it.count() > kPlainRoom - k) return false;
        for (size_t j = 0; j < it.count(); ++j) {
            // Before a value but the first, the separator: blanks with at
            // most one comma among them (what follows the last value is
            // not looked at).
            p = past_blanks(p, end);
            if (k > 0 && p != end && *p == ',') p = past_blanks(p + 1, end);
            if (ends_token(p, end)) return false;  // the end, a null value or a '/'
            p = integer ? plain_integer(p, end, kind, values[k]) : plain_real(p, end, kind, values[k]);
            if (!p) return false;
            ++k;
        }
    }
    if (k == 0) return false;
    k = 0;
    for (const In& it : items) {
        for (size_t j = 0; j < it.count(); ++j, ++k) {
            switch (it.kind()) {
            case Kind::Int32:
                static_cast<int32_t*>(it.target())[j] = values[k].i32;
                break;
            case Kind::Int16:
                static_cast<int16_t*>(it.target())[j] = values[k].i16;
                break;
            case Kind::Real32:
                static_cast<float*>(it.target())[j] = values[k].f32;
                break;
            default:
                static_cast<double*>(it.target())[j] = values[k].f64;
                break;
            }
        }
    }
    status = kOk;
    return true;
}

int list_input(std::span<const In> items, RecordSource& source) {
    ListReader reader(source);
    if (int r = reader.start()) return r;
    Token pending;
    int64_t left = 0;
    for (const In& it : items) {
        for (size_t j = 0; j < it.count(); ++j) {
            if (left == 0) {
                if (int r = reader.next(pending)) return r;
                if (pending.type == Token::Slash) return kOk;
                left = pending.repeat;
            }
            --left;
            if (pending.type == Token::Null) continue;
            if (int r = store(pending, it, j)) return r;
        }
    }
    return kOk;
}

}  // namespace detail
}  // namespace mvx::fio
