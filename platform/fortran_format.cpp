// Format texts and the formatted transfer engine: parsing a format once into
// a list of descriptors, editing each item into its field (output) or out
// of it (input), record breaks, tabs and format reversion.
#include "platform/decimal.hpp"
#include "platform/fortran_impl.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace mvx::fio {

// ------------------------------------------------------------ items

int32_t Out::int32(size_t i) const { return p_ ? static_cast<const int32_t*>(p_)[i] : v_.i32; }
int16_t Out::int16(size_t i) const { return p_ ? static_cast<const int16_t*>(p_)[i] : v_.i16; }
float Out::real32(size_t i) const { return p_ ? static_cast<const float*>(p_)[i] : v_.f32; }
double Out::real64(size_t i) const { return p_ ? static_cast<const double*>(p_)[i] : v_.f64; }
bool Out::logical(size_t i) const { return p_ ? static_cast<const bool*>(p_)[i] : v_.b; }

namespace detail {

void store_text(const In& item, size_t element, std::string_view value) {
    if (item.is_string()) {
        static_cast<std::string*>(item.target())->assign(value.data(), value.size());
        return;
    }
    size_t len = item.text_len();
    char* dst = static_cast<char*>(item.target()) + element * len;
    size_t n = value.size() < len ? value.size() : len;
    if (n) std::memmove(dst, value.data(), n);
    if (len > n) std::memset(dst + n, ' ', len - n);
}

int store_integer(const In& item, size_t element, int64_t value) {
    if (item.kind() == Kind::Int16) {
        if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
            return kIntegerOverflow;
        static_cast<int16_t*>(item.target())[element] = static_cast<int16_t>(value);
        return kOk;
    }
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return kIntegerOverflow;
    static_cast<int32_t*>(item.target())[element] = static_cast<int32_t>(value);
    return kOk;
}

void store_real(const In& item, size_t element, double value64, float value32) {
    if (item.kind() == Kind::Real32)
        static_cast<float*>(item.target())[element] = value32;
    else
        static_cast<double*>(item.target())[element] = value64;
}

void store_logical(const In& item, size_t element, bool value) {
    static_cast<bool*>(item.target())[element] = value;
}

bool decimal_to_binary(const DecimalText& t, double* value64, float* value32) {
    size_t nz = t.digits.find_first_not_of('0');
    double zero = t.negative ? -0.0 : 0.0;
    if (nz == std::string::npos) {
        *value64 = zero;
        *value32 = static_cast<float>(zero);
        return true;
    }
    std::string digits = t.digits.substr(nz);
    int64_t magnitude = t.exponent + static_cast<int64_t>(digits.size());  // value < 10^magnitude
    if (magnitude > 400) return false;
    if (magnitude < -400) {
        *value64 = zero;
        *value32 = static_cast<float>(zero);
        return true;
    }
    std::string text = digits + "e" + std::to_string(t.exponent);
    const char* b = text.data();
    const char* e = b + text.size();
    double d = 0;
    float f = 0;
    auto rd = std::from_chars(b, e, d);
    auto rf = std::from_chars(b, e, f);
    if (rd.ec == std::errc::result_out_of_range) {
        if (magnitude > 0) return false;
        d = 0;
    }
    if (rf.ec == std::errc::result_out_of_range) {
        // Too large for a float is an overflow only for a float item; the
        // double may still hold it, so keep a float infinity as a marker.
        f = magnitude > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    if (t.negative) {
        d = -d;
        f = -f;
    }
    *value64 = d;
    *value32 = f;
    return true;
}

}  // namespace detail

// ----------------------------------------------------------- parsing

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// No record needs a field, a repeat, a move or a scale beyond this; a
// larger count makes the format bad, so that a stray text such as
// "(999999999/)" or "(G0.999999999)" cannot ask for a billion records or a
// field of gigabytes.
constexpr int64_t kMaxCount = 32767;
// One pass through a format, its repeats multiplied out, takes at most this
// many steps and characters: nested groups ("(32767(32767/))") would
// otherwise ask for as much work as one huge count.
constexpr int64_t kMaxPass = int64_t{1} << 20;

// a x b, held at kMaxPass + 1 once it goes beyond kMaxPass.
int64_t capped_product(int64_t a, int64_t b) {
    if (a > kMaxPass || b > kMaxPass || a * b > kMaxPass) return kMaxPass + 1;
    return a * b;
}

class Parser {
public:
    Parser(std::string_view s, Format::Program& p) : s_(s), p_(p) {}

    // 0 or the offset of the fault + 1.
    int run() {
        skip_blanks();
        if (!eat('(')) return fault();
        last_top_group_ = std::string::npos;
        if (!items(1)) return fault();
        if (!eat(')')) return fault();
        p_.reversion = last_top_group_ == std::string::npos ? 0 : last_top_group_;
        // Only the part that reversion repeats can take the items left over
        // after the first pass; without a data descriptor there, each new
        // record would take none and the transfer would never end.
        for (size_t k = p_.reversion; k < p_.nodes.size(); ++k)
            if (is_data(p_.nodes[k].op)) p_.has_data = true;
        return 0;
    }
    size_t where() const { return i_; }

private:
    int fault() { return static_cast<int>(i_) + 1; }
    bool at_end() const { return i_ >= s_.size(); }
    void skip_blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    char peek() {
        skip_blanks();
        return at_end() ? '\0' : upper(s_[i_]);
    }
    bool eat(char c) {
        if (peek() != c) return false;
        ++i_;
        return true;
    }
    // Digits, blanks between them ignored. -1 when none, -2 beyond
    // kMaxCount.
    int32_t number() {
        if (!is_digit(peek())) return -1;
        int64_t v = 0;
        while (is_digit(peek())) {
            v = v * 10 + (s_[i_] - '0');
            if (v > kMaxCount) return -2;
            ++i_;
        }
        return static_cast<int32_t>(v);
    }

    bool items(int depth) {
        for (;;) {
            char c = peek();
            if (c == '\0') return false;
            if (c == ')') return true;
            if (c == ',') {
                ++i_;
                continue;
            }
            if (!item(depth)) return false;
        }
    }

    // The steps and characters a node takes each time it is reached.
    static int64_t extent(const FormatNode& n) {
        int64_t repeat = n.repeat > 0 ? n.repeat : 1;
        switch (n.op) {
        case Op::Literal:
            return capped_product(repeat, std::max<int64_t>(1, static_cast<int64_t>(n.text.size())));
        case Op::X:
        case Op::TR:
            return std::max<int64_t>(1, n.n);
        case Op::Slash:
            return repeat;
        default:
            return is_data(n.op) ? capped_product(repeat, std::max<int64_t>(1, n.w)) : 1;
        }
    }

    // False when the pass grows beyond kMaxPass.
    bool add(FormatNode n) {
        pass_ = std::min(kMaxPass + 1, pass_ + capped_product(multiplier_, extent(n)));
        p_.nodes.push_back(std::move(n));
        return pass_ <= kMaxPass;
    }

    bool literal(char quote, int32_t repeat) {
        ++i_;  // the opening quote
        std::string text;
        for (;;) {
            if (at_end()) return false;
            char c = s_[i_++];
            if (c == quote) {
                if (i_ < s_.size() && s_[i_] == quote) {
                    text.push_back(quote);
                    ++i_;
                    continue;
                }
                break;
            }
            text.push_back(c);
        }
        FormatNode n;
        n.op = Op::Literal;
        n.repeat = repeat;
        n.text = std::move(text);
        return add(std::move(n));
    }

    bool item(int depth) {
        // An optional count: a repeat count, the n of nX and nH, the k of kP.
        bool negative = false;
        bool signed_count = false;
        char c = peek();
        if (c == '+' || c == '-') {
            negative = c == '-';
            signed_count = true;
            ++i_;
        }
        int32_t count = number();
        if (count == -2) return false;
        if (signed_count && count < 0) return false;
        c = peek();
        if (signed_count && c != 'P') return false;
        int32_t repeat = count < 0 ? 1 : count;
        if (count == 0 && c != 'P') return false;

        FormatNode n;
        switch (c) {
        case '(': {
            ++i_;
            size_t begin = p_.nodes.size();
            n.op = Op::GroupBegin;
            n.repeat = repeat;
            if (!add(n)) return false;
            int64_t outer = multiplier_;
            multiplier_ = capped_product(outer, repeat);
            if (!items(depth + 1)) return false;
            if (!eat(')')) return false;
            FormatNode end;
            end.op = Op::GroupEnd;
            bool fits = add(end);  // reached once per repeat of the group
            multiplier_ = outer;
            if (!fits) return false;
            if (depth == 1) last_top_group_ = begin;
            return true;
        }
        case '\'':
        case '"':
            return literal(s_[i_], repeat);
        case 'P':
            if (count < 0) return false;
            ++i_;
            n.op = Op::P;
            n.n = negative ? -count : count;
            return add(n);
        case 'X':
            ++i_;
            n.op = Op::X;
            n.n = count < 0 ? 1 : count;
            return add(n);
        case 'H': {
            if (count <= 0) return false;
            ++i_;  // exactly `count` characters follow, blanks included
            if (s_.size() - i_ < static_cast<size_t>(count)) return false;
            n.op = Op::Literal;
            n.text = std::string(s_.substr(i_, static_cast<size_t>(count)));
            i_ += static_cast<size_t>(count);
            return add(std::move(n));
        }
        case '/':
            ++i_;
            n.op = Op::Slash;
            n.repeat = repeat;
            return add(n);
        case ':':
            ++i_;
            n.op = Op::Colon;
            return add(n);
        case '$':
        case '\\':
            ++i_;
            n.op = Op::Dollar;
            return add(n);
        case 'T': {
            ++i_;
            char t = peek();
            n.op = Op::T;
            if (t == 'L' || t == 'R') {
                ++i_;
                n.op = t == 'L' ? Op::TL : Op::TR;
            }
            int32_t v = number();
            if (v < 1) return false;
            n.n = v;
            return add(n);
        }
        case 'B': {
            ++i_;
            char b = peek();
            if (b != 'N' && b != 'Z') return false;
            ++i_;
            n.op = b == 'N' ? Op::BN : Op::BZ;
            return add(n);
        }
        case 'S': {
            ++i_;
            char b = peek();
            n.op = Op::S;
            if (b == 'P' || b == 'S') {
                ++i_;
                n.op = b == 'P' ? Op::SP : Op::SS;
            }
            return add(n);
        }
        case 'I':
        case 'F':
        case 'E':
        case 'D':
        case 'G':
        case 'A':
        case 'L':
            return data(c, repeat);
        default:
            return false;
        }
    }

    bool data(char c, int32_t repeat) {
        ++i_;
        FormatNode n;
        n.repeat = repeat;
        n.op = c == 'I' ? Op::I : c == 'F' ? Op::F : c == 'E' ? Op::E : c == 'D' ? Op::D
             : c == 'G' ? Op::G : c == 'A' ? Op::A : Op::L;
        n.w = number();
        if (n.w == -2) return false;
        bool needs_d = n.op == Op::F || n.op == Op::E || n.op == Op::D || n.op == Op::G;
        if (n.w >= 0 && (n.op == Op::I || needs_d)) {
            if (eat('.')) {
                n.d = number();
                if (n.d < 0) return false;
            } else if (needs_d) {
                return false;
            }
        }
        if (n.w >= 0 && (n.op == Op::E || n.op == Op::D || n.op == Op::G) && peek() == 'E') {
            // Ew.dEe, unless the E starts the next descriptor (Ew.d without
            // a comma before it: E10.3E12.4).
            size_t save = i_;
            ++i_;
            int32_t e = number();
            if (e > 0 && peek() != '.') {
                n.e = e;
            } else {
                i_ = save;
            }
        }
        if (n.op == Op::A && n.w == 0) return false;
        return add(n);
    }

    std::string_view s_;
    Format::Program& p_;
    size_t i_ = 0;
    size_t last_top_group_ = std::string::npos;
    int64_t multiplier_ = 1;  // the repeats of the groups around the parse
    int64_t pass_ = 0;        // steps and characters of one pass so far
};

}  // namespace

Format::Format(std::string_view text) : text_(text) {
    auto p = std::make_shared<Program>();
    Parser parser(text_, *p);
    int rc = parser.run();
    if (rc != 0) {
        error_ = kBadFormat;
        error_offset_ = rc - 1;
    }
    program_ = std::move(p);
}

Format::~Format() = default;
Format::Format(const Format&) = default;
Format& Format::operator=(const Format&) = default;

// ------------------------------------------------------ output fields

namespace {

std::string stars(int w) { return std::string(static_cast<size_t>(w > 0 ? w : 1), '*'); }

// Right-justifies s in w characters; '*'s when it does not fit; w == 0
// means the minimal width.
std::string fit(const std::string& s, int w) {
    if (w == 0) return s;
    if (static_cast<int>(s.size()) > w) return stars(w);
    return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

std::string sign_of(bool negative, bool plus) { return negative ? "-" : plus ? "+" : ""; }

std::string edit_nonfinite(double x, int w, bool plus) {
    if (std::isnan(x)) return fit("NaN", w);
    std::string sign = sign_of(std::signbit(x), plus);
    std::string s = sign + "Infinity";
    if (w == 0 || static_cast<int>(s.size()) <= w) return fit(s, w);
    return fit(sign + "Inf", w);
}

std::string edit_int(int64_t v, int w, int m, bool plus) {
    uint64_t a = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    // Iw.0 writes a zero as blanks only, a plus of SP included.
    if (m == 0 && v == 0) return std::string(static_cast<size_t>(w > 0 ? w : 1), ' ');
    std::string digits = std::to_string(a);
    if (m > 0 && static_cast<int>(digits.size()) < m) digits.insert(0, static_cast<size_t>(m) - digits.size(), '0');
    return fit(sign_of(v < 0, plus) + digits, w);
}

std::string edit_fixed(double x, int w, int d, int k, bool plus) {
    if (!std::isfinite(x)) return edit_nonfinite(x, w, plus);
    if (d < 0) d = 0;
    // digits x 10^-(d+k) = x, so scaled by 10^k they are the value with d
    // decimals. A scale below -d makes d+k negative: the exact value is then
    // rounded to tens, hundreds...; multiplying by 10^k first would round
    // in binary and break the ties (5550 with -3PF8.1 must give 5.6).
    plat::RoundedDecimal r = plat::round_to_decimals(x, d + k);
    std::string s = std::move(r.digits);
    if (s.size() <= static_cast<size_t>(d)) s.insert(0, static_cast<size_t>(d) + 1 - s.size(), '0');
    size_t int_len = s.size() - static_cast<size_t>(d);
    std::string int_part = s.substr(0, int_len);
    std::string frac = s.substr(int_len);
    std::string sign = sign_of(r.negative, plus);
    std::string full = sign + int_part + "." + frac;
    if (w == 0 || static_cast<int>(full.size()) <= w) return fit(full, w);
    // Fortran leaves out the leading zero when the field has no room for it.
    if (int_part == "0" && d > 0) {
        std::string shorter = sign + "." + frac;
        if (static_cast<int>(shorter.size()) <= w) return fit(shorter, w);
    }
    return stars(w);
}

}  // namespace

// The fast forms of F and I editing: the field written into `out` (w
// characters), without the temporary strings of the general editors above,
// for the usual fields only; false, with nothing written, for the others.
bool detail::edit_fixed_fast(char* out, double x, int w, int d, bool plus) {
    if (w <= 0 || w > kFastFieldWidth || d < 0) return false;
    uint64_t units = 0;
    bool negative = false;
    if (!plat::round_to_decimals_exactly(x, d, units, negative)) return false;
    char digits[24];
    const size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, units).ptr - digits);
    const size_t decimals = static_cast<size_t>(d);
    // The digits with zeros before them up to one integer digit.
    const size_t len = std::max(n, decimals + 1);
    const size_t int_len = len - decimals;
    const bool sign = negative || plus;
    const size_t width = static_cast<size_t>(w);
    size_t full = (sign ? 1 : 0) + int_len + 1 + decimals;
    bool lead = true;
    if (full > width) {
        // Fortran leaves out the leading zero when the field has no room for it.
        if (!(decimals > 0 && n <= decimals && full - 1 <= width)) {
            std::memset(out, '*', width);
            return true;
        }
        lead = false;
        --full;
    }
    char* p = out;
    std::memset(p, ' ', width - full);
    p += width - full;
    if (sign) *p++ = negative ? '-' : '+';
    // Digit i of the zero-padded digits: a zero before the digits proper.
    const size_t zeros = len - n;
    auto digit = [&](size_t i) { return i < zeros ? '0' : digits[i - zeros]; };
    for (size_t i = lead ? 0 : 1; i < int_len; ++i) *p++ = digit(i);
    *p++ = '.';
    for (size_t i = int_len; i < len; ++i) *p++ = digit(i);
    return true;
}

bool detail::edit_int_fast(char* out, int64_t v, int w, bool plus) {
    if (w <= 0 || w > kFastFieldWidth) return false;
    const uint64_t a = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    char digits[24];
    const size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, a).ptr - digits);
    const bool sign = v < 0 || plus;
    const size_t width = static_cast<size_t>(w);
    const size_t full = n + (sign ? 1 : 0);
    if (full > width) {
        std::memset(out, '*', width);
        return true;
    }
    char* p = out;
    std::memset(p, ' ', width - full);
    p += width - full;
    if (sign) *p++ = v < 0 ? '-' : '+';
    std::memcpy(p, digits, n);
    return true;
}

std::string detail::edit_fixed_general(double x, int w, int d, bool plus) { return edit_fixed(x, w, d, 0, plus); }

std::string detail::edit_int_general(int64_t v, int w, bool plus) { return edit_int(v, w, -1, plus); }

namespace {

// Writes the field into `out` (its old text dropped, its room kept), so a
// record of many such fields reuses one buffer.
void edit_exp_into(std::string& out, double x, int w, int d, int e, int k, char letter, bool plus) {
    if (!std::isfinite(x)) {
        out = edit_nonfinite(x, w, plus);
        return;
    }
    const auto starred = [&] { out.assign(static_cast<size_t>(w > 0 ? w : 1), '*'); };
    if (d < 0) d = 0;
    int sig;
    if (k <= 0) {
        if (k <= -d) return starred();
        sig = d + k;
    } else {
        if (k >= d + 2) return starred();
        sig = d + 1;
    }
    std::string digits;
    int expo = 0;
    bool negative = std::signbit(x);
    if (x == 0.0) {
        digits.assign(static_cast<size_t>(sig), '0');
    } else {
        int e10 = 0;
        plat::RoundedDecimal r = plat::round_to_significant(x, sig, &e10);
        digits = std::move(r.digits);
        expo = e10 + 1 - k;
    }
    // The exponent part: letter, sign and at least two digits, or with
    // three digits the sign alone; Ee gives exactly e digits.
    int aexp = expo < 0 ? -expo : expo;
    char esign = expo < 0 ? '-' : '+';
    char ed[12];
    const size_t ed_len = static_cast<size_t>(std::to_chars(ed, ed + sizeof ed, aexp).ptr - ed);
    std::string ex;
    if (e > 0) {
        if (ed_len > static_cast<size_t>(e)) return starred();
        ex += letter;
        ex += esign;
        ex.append(static_cast<size_t>(e) - ed_len, '0');
    } else if (aexp <= 99) {
        ex += letter;
        ex += esign;
        if (aexp < 10) ex += '0';
    } else if (aexp <= 999) {
        ex += esign;
    } else {
        return starred();
    }
    ex.append(ed, ed_len);
    // Sign, optional zero before the point (left out when the field has no
    // room for it), the digits with the point, the exponent.
    const bool has_sign = negative || plus;
    const size_t lead_len = k <= 0 ? 1 : 0;
    const size_t body_len = 1 + digits.size() + (k <= 0 ? static_cast<size_t>(-k) : 0);
    const size_t full = (has_sign ? 1 : 0) + lead_len + body_len + ex.size();
    size_t len = full;
    if (w != 0 && static_cast<int>(full) > w) {
        if (lead_len == 0 || static_cast<int>(full) - 1 > w) return starred();
        len = full - 1;
    }
    out.clear();
    const size_t pad = w > 0 ? static_cast<size_t>(w) - len : 0;
    out.reserve(pad + len);
    out.append(pad, ' ');
    if (has_sign) out.push_back(negative ? '-' : '+');
    if (k <= 0) {
        if (len == full) out.push_back('0');
        out.push_back('.');
        out.append(static_cast<size_t>(-k), '0');
        out += digits;
    } else {
        out.append(digits, 0, static_cast<size_t>(k));
        out.push_back('.');
        out.append(digits, static_cast<size_t>(k), std::string::npos);
    }
    out += ex;
}

std::string edit_exp(double x, int w, int d, int e, int k, char letter, bool plus) {
    std::string out;
    edit_exp_into(out, x, w, d, e, k, letter, plus);
    return out;
}

std::string edit_general(double x, int w, int d, int e, int k, bool plus) {
    if (!std::isfinite(x)) return edit_nonfinite(x, w, plus);
    int n = e > 0 ? e + 2 : 4;  // the blanks that stand for the exponent
    int fw = w == 0 ? 0 : w - n;
    std::string tail = w == 0 ? std::string() : std::string(static_cast<size_t>(n), ' ');
    if (d > 0) {
        int s = -2;
        if (x == 0.0) {
            s = 1;
        } else {
            int e10 = 0;
            plat::round_to_significant(x, d, &e10);
            if (e10 >= -1 && e10 <= d - 1) s = e10 + 1;
        }
        if (s != -2 && (w == 0 || fw > 0)) {
            std::string f = edit_fixed(x, fw, d - s, 0, plus);
            if (f[0] == '*') return stars(w);
            return f + tail;
        }
    }
    return edit_exp(x, w, d, e, k, 'E', plus);
}

std::string edit_logical(bool v, int w) {
    if (w < 1) w = 2;
    return std::string(static_cast<size_t>(w) - 1, ' ') + (v ? 'T' : 'F');
}

std::string edit_text(std::string_view t, int w) {
    if (w < 0) return std::string(t);
    if (static_cast<size_t>(w) > t.size()) return std::string(static_cast<size_t>(w) - t.size(), ' ') + std::string(t);
    return std::string(t.substr(0, static_cast<size_t>(w)));
}

// Widths of descriptors written without one.
int default_int_width(Kind k) { return k == Kind::Int16 ? 7 : 12; }
int int_width(const FormatNode& n, Kind k) { return n.w < 0 ? default_int_width(k) : n.w; }
void default_real_width(Kind k, Op op, int& w, int& d, int& e) {
    bool wide = k == Kind::Real64 || op == Op::D;
    w = wide ? 25 : 15;
    d = wide ? 16 : 7;
    e = wide ? 3 : 2;
}

bool is_integer(Kind k) { return k == Kind::Int32 || k == Kind::Int16; }
bool is_real(Kind k) { return k == Kind::Real32 || k == Kind::Real64; }

// The tab descriptors and the scale factor mean the same on input and on
// output: they move the position in the record (T counts from 1) or set
// the scale. True when `n` was one of them.
bool tab_or_scale(const FormatNode& n, size_t& pos, int& scale) {
    switch (n.op) {
    case Op::X:
    case Op::TR:
        pos += static_cast<size_t>(n.n);
        return true;
    case Op::TL:
        pos = static_cast<size_t>(n.n) > pos ? 0 : pos - static_cast<size_t>(n.n);
        return true;
    case Op::T:
        pos = static_cast<size_t>(n.n) - 1;
        return true;
    case Op::P:
        scale = n.n;
        return true;
    default:
        return false;
    }
}

template <class Item>
struct Cursor {
    std::span<const Item> items;
    size_t i = 0;
    size_t j = 0;
    bool more() {
        while (i < items.size() && j >= items[i].count()) {
            ++i;
            j = 0;
        }
        return i < items.size();
    }
};

// Walks the descriptors of a format for a handler, with repeat counts,
// groups, record breaks and reversion. Returns at the end of the format
// when no item remains, or at the first data descriptor without an item.
template <class H>
int run_program(const Format::Program& p, H& h) {
    struct Frame {
        size_t begin;
        int32_t left;
    };
    std::vector<Frame> stack;
    size_t pc = 0;
    for (;;) {
        if (pc == p.nodes.size()) {
            if (!h.more()) return kOk;
            if (!p.has_data) return kBadFormat;  // items that no descriptor would take
            if (int r = h.next_record()) return r;
            pc = p.reversion;
            stack.clear();
            continue;
        }
        const FormatNode& n = p.nodes[pc];
        switch (n.op) {
        case Op::GroupBegin:
            stack.push_back(Frame{pc + 1, n.repeat});
            ++pc;
            break;
        case Op::GroupEnd:
            if (--stack.back().left > 0) {
                pc = stack.back().begin;
            } else {
                stack.pop_back();
                ++pc;
            }
            break;
        case Op::Colon:
            if (!h.more()) return kOk;
            ++pc;
            break;
        case Op::Slash:
            for (int32_t r = 0; r < n.repeat; ++r)
                if (int rc = h.next_record()) return rc;
            ++pc;
            break;
        default:
            if (is_data(n.op)) {
                for (int32_t r = 0; r < n.repeat; ++r) {
                    if (!h.more()) return kOk;
                    if (int rc = h.data(n)) return rc;
                }
            } else {
                h.control(n);
            }
            ++pc;
            break;
        }
    }
}

// ------------------------------------------------------------ output

// The record an output engine builds: a buffer of this thread kept from
// transfer to transfer (one per nesting depth, should a transfer ever run
// inside another), so that writing a record allocates nothing once the
// buffer has its room; a record larger than kKeptRoom does not keep it.
class RecordBuffer {
public:
    RecordBuffer() : rec_(depth_ < kKept ? kept_[depth_] : own_) {
        ++depth_;
        rec_.clear();
    }
    ~RecordBuffer() {
        --depth_;
        if (rec_.capacity() > kKeptRoom) std::string().swap(rec_);
    }
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;
    std::string& text() { return rec_; }

private:
    static constexpr int kKept = 4;
    static constexpr size_t kKeptRoom = size_t{1} << 16;
    static thread_local std::string kept_[kKept];
    static thread_local int depth_;
    std::string own_;
    std::string& rec_;
};
thread_local std::string RecordBuffer::kept_[RecordBuffer::kKept];
thread_local int RecordBuffer::depth_ = 0;

class OutputEngine {
public:
    OutputEngine(std::span<const Out> items, detail::RecordSink& sink) : sink_(sink), rec_(buffer_.text()) {
        cur_.items = items;
    }

    bool more() { return cur_.more(); }

    int next_record() {
        int r = sink_.put(rec_, true);
        rec_.clear();
        pos_ = 0;
        return r;
    }

    int finish() { return sink_.put(rec_, !dollar_); }

    void control(const FormatNode& n) {
        if (tab_or_scale(n, pos_, scale_)) return;
        switch (n.op) {
        case Op::Literal:
            for (int32_t r = 0; r < n.repeat; ++r) place(n.text);
            break;
        case Op::S:
        case Op::SS:
            plus_ = false;
            break;
        case Op::SP:
            plus_ = true;
            break;
        case Op::Dollar:
            dollar_ = true;
            break;
        default:
            break;
        }
    }

    int data(const FormatNode& n) {
        const Out& it = cur_.items[cur_.i];
        size_t j = cur_.j++;
        Kind k = it.kind();
        std::string field;
        switch (n.op) {
        case Op::I:
            if (!is_integer(k)) return kItemMismatch;
            if (n.d < 0) {
                const int w = int_width(n, k);
                char fast[detail::kFastFieldWidth];
                if (detail::edit_int_fast(fast, k == Kind::Int16 ? it.int16(j) : it.int32(j), w, plus_)) {
                    place(std::string_view(fast, static_cast<size_t>(w)));
                    return kOk;
                }
            }
            field = integer(n, it, j, n.d);
            break;
        case Op::F:
        case Op::E:
        case Op::D:
        case Op::G: {
            if (n.op == Op::G && !is_real(k)) {
                if (is_integer(k))
                    field = integer(n, it, j, -1);  // Gw.d takes no minimum digits for an integer
                else if (k == Kind::Logical)
                    field = edit_logical(it.logical(j), n.w);
                else if (k == Kind::Text)
                    field = edit_text(it.text(j), n.w);
                else
                    return kItemMismatch;
                break;
            }
            if (!is_real(k)) return kItemMismatch;
            double x = k == Kind::Real32 ? static_cast<double>(it.real32(j)) : it.real64(j);
            int w = n.w, d = n.d, e = n.e;
            if (w < 0) {
                default_real_width(k, n.op, w, d, e);
                if (n.op == Op::F) e = -1;
            }
            char fast[detail::kFastFieldWidth];
            if (n.op == Op::F && scale_ == 0 && detail::edit_fixed_fast(fast, x, w, d, plus_)) {
                place(std::string_view(fast, static_cast<size_t>(w)));
                return kOk;
            }
            if (n.op == Op::F)
                field = edit_fixed(x, w, d, scale_, plus_);
            else if (n.op == Op::G)
                field = edit_general(x, w, d, e, scale_, plus_);
            else {
                edit_exp_into(field_, x, w, d, e, scale_, n.op == Op::D ? 'D' : 'E', plus_);
                place(field_);
                return kOk;
            }
            break;
        }
        case Op::A:
            if (k != Kind::Text) return kItemMismatch;
            field = edit_text(it.text(j), n.w);
            break;
        case Op::L:
            if (k != Kind::Logical) return kItemMismatch;
            field = edit_logical(it.logical(j), n.w);
            break;
        default:
            return kBadFormat;
        }
        place(field);
        return kOk;
    }

private:
    std::string integer(const FormatNode& n, const Out& it, size_t j, int min_digits) const {
        Kind k = it.kind();
        return edit_int(k == Kind::Int16 ? it.int16(j) : it.int32(j), int_width(n, k), min_digits, plus_);
    }

    void place(std::string_view s) {
        if (rec_.size() < pos_) rec_.resize(pos_, ' ');
        size_t over = std::min(s.size(), rec_.size() - pos_);
        rec_.replace(pos_, over, s);
        pos_ += s.size();
    }

    Cursor<Out> cur_;
    detail::RecordSink& sink_;
    RecordBuffer buffer_;
    std::string& rec_;
    std::string field_;  // the E and D fields, written in place
    size_t pos_ = 0;
    bool plus_ = false;
    int scale_ = 0;
    bool dollar_ = false;
};

// ------------------------------------------------------------- input

// An input field: the characters of the record it covers, then the blanks
// that stand for its part beyond the end of the record. The blanks are
// only counted, so a wide field over a short record costs no more than
// the record.
struct Field {
    std::string_view text;
    size_t pad = 0;
};

// An integer field: blanks ignored (BN) or zeros (BZ) after the first
// character that is not a blank; an all-blank field is 0.
int read_int_field(const Field& f, bool bz, int64_t& out) {
    constexpr int64_t kCap = int64_t{1} << 40;
    bool started = false;
    bool negative = false;
    bool overflow = false;
    int64_t v = 0;
    for (char c : f.text) {
        if (c == ' ') {
            if (!started || !bz) continue;
            c = '0';
        }
        if (!started && (c == '+' || c == '-')) {
            negative = c == '-';
            started = true;
            continue;
        }
        if (!is_digit(c)) return kBadInteger;
        started = true;
        v = v * 10 + (c - '0');
        if (v > kCap) overflow = true, v = kCap;
    }
    // Blanks past the record read as zeros under BZ, like the others.
    if (started && bz)
        for (size_t k = 0; k < f.pad && v != 0 && !overflow; ++k) {
            v *= 10;
            if (v > kCap) overflow = true, v = kCap;
        }
    if (overflow) return kIntegerOverflow;
    out = negative ? -v : v;
    return kOk;
}

// A real field: [sign] digits [. digits] [exponent], where the exponent is
// E, D or Q with an optional sign, or a sign alone; with no point, the
// last d digits are decimals; with no exponent, the scale factor divides.
int read_real_field(const Field& f, int d, int k, bool bz, double& v64, float& v32) {
    detail::DecimalText t;
    enum { Lead, Mantissa, ExpStart, ExpDigits } state = Lead;
    bool point = false;
    int64_t frac = 0;
    bool have_exp = false;
    bool exp_negative = false;
    int64_t expv = 0;
    bool any_exp_digit = false;
    for (char c : f.text) {
        if (c == ' ') {
            if (state == Lead || !bz) continue;
            c = '0';
        }
        char u = upper(c);
        switch (state) {
        case Lead:
            if (c == '+' || c == '-') {
                t.negative = c == '-';
                state = Mantissa;
                continue;
            }
            state = Mantissa;
            [[fallthrough]];
        case Mantissa:
            if (is_digit(c)) {
                t.digits.push_back(c);
                if (point) ++frac;
            } else if (c == '.' && !point) {
                point = true;
            } else if (u == 'E' || u == 'D' || u == 'Q') {
                have_exp = true;
                state = ExpStart;
            } else if (c == '+' || c == '-') {
                have_exp = true;
                exp_negative = c == '-';
                state = ExpDigits;
            } else {
                return kBadReal;
            }
            break;
        case ExpStart:
            if (c == '+' || c == '-') {
                exp_negative = c == '-';
                state = ExpDigits;
                break;
            }
            state = ExpDigits;
            [[fallthrough]];
        case ExpDigits:
            if (!is_digit(c)) return kBadReal;
            any_exp_digit = true;
            if (expv < 100000) expv = expv * 10 + (c - '0');
            break;
        }
    }
    // Blanks past the record read as zeros under BZ, like the others: in
    // the mantissa, digits after a point change nothing and digits before
    // one multiply by ten; in the exponent, each is one more digit.
    int64_t pad_scale = 0;
    if (bz && f.pad > 0 && state != Lead) {
        if (state == Mantissa) {
            if (!point) pad_scale = static_cast<int64_t>(f.pad);
        } else {
            any_exp_digit = true;
            for (size_t n = 0; n < f.pad && expv != 0 && expv < 100000; ++n) expv *= 10;
        }
    }
    if (have_exp && !any_exp_digit) return kBadReal;
    if (!point) frac = d > 0 ? d : 0;
    t.exponent = (exp_negative ? -expv : expv) - frac + pad_scale;
    if (!have_exp) t.exponent -= k;
    if (!detail::decimal_to_binary(t, &v64, &v32)) return kBadReal;
    return kOk;
}

int read_logical_field(std::string_view f, bool& out) {
    // The blanks past the record change nothing here.
    size_t i = f.find_first_not_of(' ');
    if (i == std::string_view::npos) {
        out = false;
        return kOk;
    }
    if (f[i] == '.') ++i;
    char u = i < f.size() ? upper(f[i]) : '\0';
    if (u == 'T') {
        out = true;
        return kOk;
    }
    if (u == 'F') {
        out = false;
        return kOk;
    }
    return kBadLogical;
}

class InputEngine {
public:
    InputEngine(std::span<const In> items, detail::RecordSource& source) : source_(source) { cur_.items = items; }

    bool more() { return cur_.more(); }

    int next_record() {
        pos_ = 0;
        return source_.get_view(rec_, buf_);
    }

    void control(const FormatNode& n) {
        if (tab_or_scale(n, pos_, scale_)) return;
        switch (n.op) {
        case Op::Literal:
            pos_ += n.text.size() * static_cast<size_t>(n.repeat);
            break;
        case Op::BN:
            bz_ = false;
            break;
        case Op::BZ:
            bz_ = true;
            break;
        default:
            break;
        }
    }

    int data(const FormatNode& n) {
        const In& it = cur_.items[cur_.i];
        size_t j = cur_.j++;
        Kind k = it.kind();
        switch (n.op) {
        case Op::I:
            if (!is_integer(k)) return kItemMismatch;
            return integer(n, it, j);
        case Op::F:
        case Op::E:
        case Op::D:
        case Op::G: {
            if (n.op == Op::G && !is_real(k)) {
                if (is_integer(k)) return integer(n, it, j);
                if (k == Kind::Logical) return logical(n, it, j);
                if (k == Kind::Text) return text(n, it, j);
                return kItemMismatch;
            }
            if (!is_real(k)) return kItemMismatch;
            int w = n.w, d = n.d, e = n.e;
            if (w < 0) default_real_width(k, n.op, w, d, e);
            double v64 = 0;
            float v32 = 0;
            if (int r = read_real_field(field(w), d, scale_, bz_, v64, v32)) return r;
            if (k == Kind::Real32 && std::isinf(v32) && !std::isinf(v64)) return kBadReal;
            detail::store_real(it, j, v64, v32);
            return kOk;
        }
        case Op::A:
            if (k != Kind::Text) return kItemMismatch;
            return text(n, it, j);
        case Op::L:
            if (k != Kind::Logical) return kItemMismatch;
            return logical(n, it, j);
        default:
            return kBadFormat;
        }
    }

private:
    // The next w characters of the record, blanks beyond its end.
    Field field(size_t w) {
        Field f;
        if (pos_ < rec_.size()) f.text = rec_.substr(pos_, w);
        f.pad = w - f.text.size();
        pos_ += w;
        return f;
    }

    int integer(const FormatNode& n, const In& it, size_t j) {
        int64_t v = 0;
        if (int r = read_int_field(field(static_cast<size_t>(int_width(n, it.kind()))), bz_, v)) return r;
        return detail::store_integer(it, j, v);
    }

    int logical(const FormatNode& n, const In& it, size_t j) {
        bool v = false;
        if (int r = read_logical_field(field(static_cast<size_t>(n.w < 1 ? 2 : n.w)).text, v)) return r;
        detail::store_logical(it, j, v);
        return kOk;
    }

    int text(const FormatNode& n, const In& it, size_t j) {
        if (it.is_string()) {
            if (n.w < 0) {
                std::string rest = pos_ < rec_.size() ? std::string(rec_.substr(pos_)) : std::string();
                pos_ = std::max(pos_, rec_.size());
                detail::store_text(it, j, rest);
            } else {
                Field f = field(static_cast<size_t>(n.w));
                std::string value(f.text);
                value.append(f.pad, ' ');
                detail::store_text(it, j, value);
            }
            return kOk;
        }
        size_t len = it.text_len();
        size_t w = n.w < 0 ? len : static_cast<size_t>(n.w);
        Field f = field(w);
        // A field wider than the text gives its rightmost characters; the
        // text pads what the record lacks with blanks.
        size_t drop = w > len ? w - len : 0;
        std::string_view kept = drop < f.text.size() ? f.text.substr(drop) : std::string_view();
        detail::store_text(it, j, kept);
        return kOk;
    }

    Cursor<In> cur_;
    detail::RecordSource& source_;
    std::string_view rec_;  // the current record, in buf_ or in the source
    std::string buf_;
    size_t pos_ = 0;
    bool bz_ = false;
    int scale_ = 0;
};

}  // namespace

namespace detail {

int format_output(const Format& fmt, std::span<const Out> items, RecordSink& sink) {
    if (!fmt.ok() || !fmt.program()) return kBadFormat;
    OutputEngine engine(items, sink);
    int r = run_program(*fmt.program(), engine);
    if (r != kOk) return r;
    return engine.finish();
}

int format_input(const Format& fmt, std::span<const In> items, RecordSource& source) {
    if (!fmt.ok() || !fmt.program()) return kBadFormat;
    InputEngine engine(items, source);
    if (int r = engine.next_record()) return r;
    return run_program(*fmt.program(), engine);
}

}  // namespace detail
}  // namespace mvx::fio
