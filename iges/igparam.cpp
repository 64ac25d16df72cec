#include "iges/igparam.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "iges/igfile.hpp"
#include "iges/ignumber.hpp"
#include "iges/igrun.hpp"
#include "platform/fortran.hpp"
#include "support/charfuns.hpp"
#include "support/errfuns.hpp"

namespace mvx {

namespace {

// The last parameter column of the current record: 72 in the Global
// section (its letter in either case), 64 in the others.
inline int32_t last_parameter_column(const IgesFile& st) {
    const char letter = st.line.c[72];
    return letter == 'G' || letter == 'g' ? 72 : 64;
}

[[noreturn]] void token_error(ctext routine, ctext message) {
    ig_show_error_column();
    fatalerr1(routine, message, igfile().record);
}

// The D-record fatal stop, with the record's 80 columns and 10 blanks.
[[noreturn]] void de_error(int32_t n) {
    std::string message = "Error reading D line % \"";
    message.append(ig_shown_record(igfile().line.view()));
    message.append(10, ' ');
    message.push_back('"');
    fatalerr1("lidsct", message, n);
}

// How a string parameter ends: as any other, or as one of the two Global
// parameters that declare the delimiters. The first of these declares the
// parameter delimiter, which follows its string and ends it; both also end
// at a default ',' after their string, as files written with the default
// delimiters around the declarations have them.
enum class Ending { plain, declares_delimiter, global_delimiter };

// prchtk with the length of the token scanned (0 for an empty parameter
// or an ended list).
int64_t next_token(char kind, ftext value, Ending ending = Ending::plain) {
    IgesFile& st = igfile();
    value.fill();
    st.state = 0;
    if (st.column > 0 && st.line.c[static_cast<size_t>(st.column - 1)] == st.record_delim) {
        st.state = 2;
        return 0;
    }
    char stops[3] = {st.record_delim, st.param_delim, 'H'};
    const std::string_view stop_set(stops, kind == 'A' ? 3 : 2);
    fchar<80> token;
    int64_t count = 0;
    ig_scan_to_delimiter(stop_set, token, count);
    if (count == 0) st.state = 1;
    if (kind != 'A') {
        value.assign(token.view().substr(0, static_cast<size_t>(std::min<int64_t>(count, 80))));
        return count;
    }
    if (st.state == 1) return 0;
    if (st.line.c[static_cast<size_t>(st.column - 1)] != 'H') {
        token_error("prchtk", "Missing 'H' delimiter, line %");
    }
    // The length: up to 20 digits, read in 64 bits.
    int64_t length = 0;
    {
        bool negative = false;
        bool ok = count <= 20;
        int32_t digits = 0;
        for (int32_t i = 0; ok && i < std::min<int64_t>(count, 80); ++i) {
            const char c = token.c[static_cast<size_t>(i)];
            if (i == 0 && (c == '+' || c == '-')) {
                negative = c == '-';
                continue;
            }
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            if (length > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) {
                ok = false;
                break;
            }
            length = length * 10 + (c - '0');
            ++digits;
        }
        if (!ok || digits == 0) token_error("prchtk", "Error reading string length, line %");
        if (negative) length = -length;
    }
    for (int64_t i = 1; i <= length; ++i) {
        ++st.column;
        ig_next_column();
        if (i <= value.len()) value[static_cast<int32_t>(i - 1)] = st.line.c[static_cast<size_t>(st.column - 1)];
    }
    if (ending == Ending::declares_delimiter && length >= 1 && value.len() >= 1 && value[0] != ' ') {
        st.param_delim = value[0];
        stops[1] = st.param_delim;
    }
    stops[2] = ',';
    fchar<80> rest;
    int64_t dropped = 0;
    ig_scan_to_delimiter(std::string_view(stops, ending == Ending::plain ? 2 : 3), rest, dropped);
    return count;
}

}  // namespace

namespace {

// The field in the 8 columns at P (with FIRST_BLANK, the 7 after the
// first): blanks, then an optional sign and digits up to its last column,
// or blanks alone (0). The 8 columns are looked at together, without a
// branch on each.
bool plain_field(const char* p, bool first_blank, int32_t& value) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native != std::endian::little) x = __builtin_bswap64(x);
    // Byte k is column k of the field.
    if (first_blank) x = (x & ~uint64_t{0xFF}) | 0x20;
    const uint64_t u = x ^ (0x20 * kOnes);
    const uint64_t nonblank = (((u & (0x7F * kOnes)) + 0x7F * kOnes) | u) & (0x80 * kOnes);
    if (nonblank == 0) {
        value = 0;
        return true;
    }
    int start = __builtin_ctzll(nonblank) / 8;
    const char c = static_cast<char>(x >> (8 * start));
    const bool negative = c == '-';
    if (c == '+' || c == '-') ++start;
    if (start == 8) return false;
    // The columns before the digits read as zeros; then every column a
    // digit, and the digits make the number.
    const uint64_t before = (uint64_t{1} << (8 * start)) - 1;
    x = (x & ~before) | (0x30 * kOnes & before);
    const uint64_t t = x - 0x30 * kOnes;
    if (((t | (t + 0x76 * kOnes)) & (0x80 * kOnes)) != 0) return false;
    const auto n = static_cast<int32_t>(eight_digit_value(t));
    value = negative ? -n : n;
    return true;
}

}  // namespace

bool ig_read_plain_de_record(std::string_view line, bool second, IgDirEntry& record, fchar<8>& label) {
    if (line.size() < 80) return false;
    const char* const l = line.data();
    std::array<int32_t, 10> v{};
    const int first = second ? 7 : 9;
    for (int i = 0; i < first; ++i)
        if (!plain_field(l + 8 * i, false, v[static_cast<size_t>(i)])) return false;
    if (second && !plain_field(l + 64, false, v[8])) return false;
    if (!plain_field(l + 72, true, v[9])) return false;
    if (second) {
        std::copy_n(v.begin(), 7, record.begin() + 10);
        record[18] = v[8];
        record[19] = v[9];
        label.text().assign(line.substr(56, 8));
    } else {
        std::copy_n(v.begin(), 10, record.begin());
    }
    return true;
}

void lidsct(const int32_t& n, IgDirEntry& record, ftext label) {
    IgesFile& st = igfile();
    if (n < 1 || n % 2 == 0) fatalerr1("lidsct", "Even record number %", n);
    if (n > st.count[kSectD]) fatalerr1("lidsct", "Record % > DE size", n);
    if (n != st.last_de) {
        static const fio::Format kFirst("(BZ,9I8,1X,I7)");
        static const fio::Format kSecond("(BN,7I8,A8,I8,1X,I7)");
        IgDirEntry f{};
        fchar<8> lab;
        readst(kSectD, n);
        if (!ig_read_plain_de_record(st.line.view(), false, f, lab) &&
            fio::read_internal(st.line.view(), kFirst, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8],
                               f[9]) != 0) {
            de_error(n);
        }
        readst(kSectD, int64_t{n} + 1);
        if (!ig_read_plain_de_record(st.line.view(), true, f, lab) &&
            fio::read_internal(st.line.view(), kSecond, f[10], f[11], f[12], f[13], f[14], f[15], f[16], lab,
                               f[18], f[19]) != 0) {
            de_error(n + 1);
        }
        f[17] = 0;
        st.de = f;
        st.de_label = lab;
        st.last_de = n;
    }
    record = st.de;
    label.assign(st.de_label.view());
}

void ig_read_de(const int32_t& n, IgDirEntry& record) {
    fchar<8> label;
    lidsct(n, record, label);
}

void ig_split_status(const IgDirEntry& record, std::array<int32_t, 4>& parts) {
    int32_t s = record[8];
    for (int32_t i = 3; i >= 0; --i) {
        parts[static_cast<size_t>(i)] = s % 100;
        s /= 100;
    }
}

bool ig_is_surface_type(const IgDirEntry& record) {
    switch (record[0]) {
    case 114: case 118: case 120: case 122: case 128: case 140: return true;
    default: return false;
    }
}

bool ig_is_curve_type(const IgDirEntry& record) {
    switch (record[0]) {
    case 100: case 102: case 104: case 106: case 110: case 112: case 126: case 130: case 142: return true;
    default: return false;
    }
}

bool ig_is_point_type(const IgDirEntry& record) { return record[0] == 116; }

void ig_next_column() {
    IgesFile& st = igfile();
    const int32_t limit = last_parameter_column(st);
    if (st.column > limit) {
        readst(0, int64_t{st.record} + 1);
        st.column = 1;
    }
}

void ig_skip_blanks() {
    IgesFile& st = igfile();
    while (st.line.c[static_cast<size_t>(st.column - 1)] == ' ') {
        ++st.column;
        ig_next_column();
    }
}

void ig_scan_to_delimiter(std::string_view stops, ftext token, int64_t& count) {
    IgesFile& st = igfile();
    token.fill();
    count = 0;
    for (;;) {
        ++st.column;
        ig_next_column();
        ig_skip_blanks();
        const char c = st.line.c[static_cast<size_t>(st.column - 1)];
        // Two or three stops: a plain loop, not a library search per character.
        for (const char stop : stops)
            if (c == stop) return;
        ++count;
        if (count <= token.len()) token[static_cast<int32_t>(count - 1)] = c;
    }
}

void prchtk(char kind, ftext value) { next_token(kind, value); }

void prchs(ftext value) { next_token('A', value); }

void ig_read_delimiter_param(ftext value, const bool& declares) {
    next_token('A', value, declares ? Ending::declares_delimiter : Ending::global_delimiter);
}

namespace {

// The next parameter read as a number: an empty parameter, or the end of
// the list, gives 0; a token that does not read whole is the routine's
// reading error. The scan is the tokenizer's: on to the next column and
// past blanks (and records), then to a delimiter, the blanks between
// left out. A token whose delimiter is in its first record, as nearly all
// are, is converted where it stands in the record (the conversion leaves
// blanks out as well); one that goes on in the next record is gathered by
// the tokenizer's scan.
// The commonest forms, read while the delimiter is looked for.
const char* scan_short(const char* p, const char* end, double& v) { return ig_scan_short_real(p, end, v); }
const char* scan_short(const char* p, const char* end, int32_t& v) { return ig_scan_short_integer(p, end, v); }

// A delimiter that a number's own characters cannot be mistaken for.
bool number_free(char c) { return !(c >= '0' && c <= '9') && c != '.' && c != '+' && c != '-'; }

template <class T>
T next_number(int (*read)(std::string_view, T&), ctext routine, ctext message) {
    IgesFile& st = igfile();
    st.state = 0;
    if (st.column > 0 && st.line.c[static_cast<size_t>(st.column - 1)] == st.record_delim) {
        st.state = 2;
        return T{};
    }
    // The blanks up to the end of the record are passed here; past it, the
    // next record is read and its blanks passed as the scan does.
    int32_t limit = last_parameter_column(st);
    ++st.column;
    while (st.column <= limit && st.line.c[static_cast<size_t>(st.column - 1)] == ' ') ++st.column;
    if (st.column > limit) {
        ig_next_column();
        ig_skip_blanks();
        limit = last_parameter_column(st);
    }
    const char* const line = st.line.c.data();
    const int32_t first = st.column;
    // A token of a common form that ends at a delimiter in this record is
    // read in the same pass; the value is the one the token reads to.
    if (first <= limit && number_free(st.record_delim) && number_free(st.param_delim)) {
        T v{};
        const char* const end = scan_short(line + first - 1, line + limit, v);
        if (end && end != line + limit && (*end == st.record_delim || *end == st.param_delim)) {
            st.column = static_cast<int32_t>(end - line) + 1;
            return v;
        }
    }
    int32_t last = first;  // the column of the delimiter
    while (last <= limit && line[last - 1] != st.record_delim && line[last - 1] != st.param_delim) ++last;
    std::string_view token;
    fchar<80> scanned;
    if (last <= limit) {
        token = std::string_view(line + first - 1, static_cast<size_t>(last - first));
        st.column = last;
    } else {
        const char stops[2] = {st.record_delim, st.param_delim};
        int64_t count = 0;
        st.column = first - 1;
        ig_scan_to_delimiter(std::string_view(stops, 2), scanned, count);
        if (count > kIgNumberWidth) token_error(routine, message);
        token = scanned.view().substr(0, static_cast<size_t>(count));
    }
    if (token.empty()) {
        st.state = 1;
        return T{};
    }
    T v{};
    if (read(token, v) != 0) token_error(routine, message);
    return v;
}

}  // namespace

int32_t prchi() {
    return next_number<int32_t>(ig_read_integer_token, "prchi", "Error reading integer constant in line %");
}

double prchr() { return next_number<double>(ig_read_real_token, "prchr", "Error reading real constant in line %"); }

float prchr_single() { return static_cast<float>(prchr()); }

namespace {

// The reals of the common short form that follow one another in the
// current record, each ended by a delimiter in it, read from the current
// column on: how many were stored through PUT (at most N). Each is read as
// prchr reads it, to the same value, column and state; the record and the
// delimiters cannot change within the run, so they are looked at once.
// The first token of any other kind (a blank, a longer or another form, a
// token that runs into the next record, the end of the list) is left where
// it stands for prchr.
template <class Put>
size_t read_short_reals_in_record(size_t n, Put put) {
    IgesFile& st = igfile();
    const char pd = st.param_delim, rd = st.record_delim;
    if (n == 0 || !number_free(pd) || !number_free(rd)) return 0;
    const char* const line = st.line.c.data();
    const char* const end = line + last_parameter_column(st);
    const char* p = line + st.column;  // the first column not consumed
    if (st.column > 0 && p[-1] == rd) return 0;
    size_t i = 0;
    while (i < n && p < end) {
        double v = 0;
        const char* const q = ig_scan_short_real(p, end, v);
        if (!q || q == end || (*q != pd && *q != rd)) break;
        put(i++, v);
        p = q + 1;
        if (*q == rd) break;
    }
    if (i > 0) {
        st.column = static_cast<int32_t>(p - line);
        st.state = 0;
    }
    return i;
}

// N reals stored through PUT as prchr reads them one after the other,
// ended by the end of the list: how many were read.
template <class Put>
size_t read_reals(size_t n, Put put) {
    size_t i = 0;
    while (i < n) {
        i += read_short_reals_in_record(n - i, [&](size_t k, double v) { put(i + k, v); });
        if (i == n) break;
        const double v = prchr();
        if (igfile().state == 2) return i;
        put(i++, v);
    }
    return n;
}

}  // namespace

size_t ig_read_reals(float* out, size_t n) {
    return read_reals(n, [out](size_t i, double v) { out[i] = static_cast<float>(v); });
}

size_t ig_read_real_triples(std::array<float, 3>* out, size_t n) {
    return read_reals(3 * n, [out](size_t i, double v) { out[i / 3][i % 3] = static_cast<float>(v); });
}

void ig_skip_integers(const int32_t& n) {
    for (int32_t i = 0; i < n; ++i) prchi();
}

void ig_skip_reals(const int32_t& n) {
    for (int32_t i = 0; i < n; ++i) prchr();
}

void ig_skip_strings(const int32_t& n) {
    fchar<80> s;
    for (int32_t i = 0; i < n; ++i) prchs(s);
}

void ig_show_error_column() {
    static const fio::Format kI2("(I2)");
    IgesFile& st = igfile();
    ig_print_line(ig_shown_record(st.line.view()));
    const int32_t c = st.column;
    std::string num;
    fio::write_internal(num, kI2, c);
    std::string caret;
    if (c <= 0) {
        caret = num;
    } else if (c == 1) {
        caret = "^" + num;
    } else if (c <= 75) {
        caret = std::string(static_cast<size_t>(c - 1), ' ') + "^" + num;
    } else {
        caret = std::string(static_cast<size_t>(c - 3), ' ') + num + "^";
    }
    ig_print_line(caret);
}

void ig_split_two_digit_fields(const int32_t& n, int32_t& a, int32_t& b, int32_t& c, int32_t& d) {
    int32_t s = n;
    d = s % 100;
    s /= 100;
    c = s % 100;
    s /= 100;
    b = s % 100;
    s /= 100;
    a = s % 100;
}

}  // namespace mvx
