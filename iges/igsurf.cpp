#include "iges/igsurf.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

#include "iges/igfield.hpp"
#include "iges/igglobal.hpp"
#include "iges/igrun.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/errfuns.hpp"

namespace mvx {

namespace {

// ------------------------------------------------ files written whole

struct WholeFile {
    std::string fresh;
    std::string target;
};

// Never destroyed: the exit handlers that read it run after the
// destructors of function statics.
std::map<int32_t, WholeFile>& whole_files() {
    static auto* files = new std::map<int32_t, WholeFile>;
    return *files;
}

[[noreturn]] void file_failure(const std::string& what, const std::string& name) {
    ig_console_line(what + " \"" + name + "\"");
    stop_after_error();
}

// The file a unit writes, for the messages of a failed write.
std::string unit_file_name(int32_t unit) {
    auto it = whole_files().find(unit);
    if (it != whole_files().end()) return it->second.target;
    fio::UnitInquiry info;
    if (fio::inquire(unit, info) == 0) return info.name;
    return std::string();
}

// ------------------------------------------------------------ lines

// Numbers of a record: nullopt when one of them cannot be written in its
// field (asterisks) or is not a finite number.
std::optional<std::string> numbers(const fio::Format& fmt, std::span<const fio::Out> items) {
    for (const fio::Out& o : items) {
        for (size_t i = 0; i < o.count(); ++i) {
            if (o.kind() == fio::Kind::Real32 && !std::isfinite(o.real32(i))) return std::nullopt;
            if (o.kind() == fio::Kind::Real64 && !std::isfinite(o.real64(i))) return std::nullopt;
        }
    }
    std::string s;
    if (fio::write_internal_items(s, fmt, items) != 0) return std::nullopt;
    if (s.find('*') != std::string::npos) return std::nullopt;
    return s;
}

// The two layouts of an entity header, parsed once.
const fio::Format& header_format() {
    static const fio::Format format("(I5,I6,I4,F8.2)");
    return format;
}
const fio::Format& header_format_alt() {
    static const fio::Format format("(3I4,F10.2)");
    return format;
}

// The record being made: its fields, the blank before the comment, the
// comment (at most 30 characters) and the line end, in one buffer that
// goes to the unit as it stands.
constexpr size_t kMostFields = 9 * 26 + 1;
constexpr size_t kMostComment = 30;
constexpr size_t kCommentRoom = sizeof IgOutputState::comment;
static_assert(kCommentRoom >= kMostComment + 2);
char record_text[kMostFields + kCommentRoom];

// The header's line. The usual header, its real a plain zero and its
// integers within their fields, is written directly; any other goes
// through its layout's edits.
std::optional<std::string_view> header_line(int32_t n1, int32_t n2, int32_t kind, float r, const fio::Format& fmt) {
    if (std::bit_cast<uint32_t>(r) == 0) {
        const bool alt = &fmt == &header_format_alt();
        const int widths[3] = {alt ? 4 : 5, alt ? 4 : 6, 4};
        const int32_t values[3] = {n1, n2, kind};
        char* p = record_text;
        for (int i = 0; i < 3 && p; ++i) p = ig_put_integer_field(p, values[i], widths[i]);
        if (p) {
            // F8.2 or F10.2 of zero, and the marker.
            const std::string_view zero = alt ? "      0.00 * " : "    0.00 * ";
            std::memcpy(p, zero.data(), zero.size());
            p += zero.size();
            return std::string_view(record_text, static_cast<size_t>(p - record_text));
        }
    }
    const fio::Out items[] = {n1, n2, kind, r};
    auto s = numbers(fmt, items);
    if (!s || s->size() + 3 > kMostFields) return std::nullopt;
    std::memcpy(record_text, s->data(), s->size());
    std::memcpy(record_text + s->size(), " * ", 3);
    return std::string_view(record_text, s->size() + 3);
}

// The E22.14 fields of the reals written last, by the real's bits: the
// files repeat their values (weights, knots, coordinates of a grid), and
// a field kept is the field made again, character for character.
class RealFields {
public:
    char* put(char* p, float v) {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        Slot& s = slots_[(bits * 0x9E3779B1u) >> (32 - kBits)];
        if (s.used && s.bits == bits) {
            std::memcpy(p, s.text, 22);
            return p + 22;
        }
        char* const end = ig_put_exponent_field(p, static_cast<double>(v), 22, 14);
        if (end) {
            std::memcpy(s.text, p, 22);
            s.bits = bits;
            s.used = true;
        }
        return end;
    }

private:
    static constexpr int kBits = 10;
    struct Slot {
        uint32_t bits = 0;
        bool used = false;
        char text[22];
    };
    Slot slots_[size_t{1} << kBits];
};

// One for every record of reals, set up before the program starts.
RealFields real_fields;

// A record of 1 to 9 numbers, as the edits nI6, nE22.14 (reals) and
// nE26.18 (doubles) write it, and the blank before its comment, written
// straight into the record buffer. The writers of a fixed count give it
// that count, and the loop is laid out field by field.
template <class T, size_t N = std::dynamic_extent>
std::optional<std::string_view> record_line(char kind, std::span<const T, N> values) {
    if (values.empty() || values.size() > 9) return std::nullopt;
    char* p = record_text;
#pragma GCC unroll 9
    for (const T v : values) {
        if constexpr (std::is_same_v<T, int32_t>) {
            p = ig_put_integer_field(p, v, 6);
        } else {
            if constexpr (std::is_same_v<T, float>) {
                p = kind == 'R' ? real_fields.put(p, v) : ig_put_exponent_field(p, static_cast<double>(v), 26, 18);
            } else {
                p = kind == 'R' ? ig_put_exponent_field(p, static_cast<double>(v), 22, 14)
                                : ig_put_exponent_field(p, static_cast<double>(v), 26, 18);
            }
        }
        if (!p) return std::nullopt;
    }
    *p++ = ' ';
    return std::string_view(record_text, static_cast<size_t>(p - record_text));
}

// The line, made in the record buffer, goes to the record layer with the
// pending comment and its line end, as an "(A)" record.
[[gnu::always_inline]] inline int32_t write_line(int32_t unit, const std::optional<std::string_view>& line) {
    IgOutputState& o = igout();
    if (!line) {
        o.comment_size = 0;
        return 0;
    }
    // The comment's whole room is copied, the line end written over what
    // follows the comment.
    char* p = record_text + line->size();
    std::memcpy(p, o.comment, kCommentRoom);
    p += o.comment_size;
    o.comment_size = 0;
    *p++ = '\r';
    *p++ = '\n';
    return fio::write_text_line(unit, std::string_view(record_text, static_cast<size_t>(p - record_text))) == 0 ? 1 : 0;
}

}  // namespace

void ig_open_whole(const int32_t& unit, const std::string& target, int32_t& status) {
    status = 0;
    if (plat::is_directory(target)) {
        status = 2;
        return;
    }
    const std::string fresh = plat::fresh_name_beside(target);
    if (fresh.empty()) {
        status = 1;
        return;
    }
    fio::OpenSpec spec;
    spec.file = fresh;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Write;
    if (fio::open(unit, spec) != 0) {
        plat::remove_file(fresh);
        status = 1;
        return;
    }
    whole_files()[unit] = WholeFile{fresh, target};
}

bool ig_is_whole(const int32_t& unit) { return whole_files().count(unit) != 0; }

void ig_commit_whole(const int32_t& unit) {
    auto it = whole_files().find(unit);
    if (it == whole_files().end()) return;
    const WholeFile f = it->second;
    igout().counted = nullptr;
    igout().counts.erase(unit);
    int ios = fio::endfile(unit);
    if (ios == 0) ios = fio::flush(unit);
    const int closed = fio::close(unit);
    if (ios != 0 || closed != 0) file_failure("Error writing file", f.target);
    if (!plat::rename_file(f.fresh, f.target)) file_failure("Cannot replace file", f.target);
    whole_files().erase(unit);
}

int32_t sdwsep(const int32_t& unit, const int32_t& n1, const int32_t& n2, const int32_t& kind, const float& r) {
    return write_line(unit, header_line(n1, n2, kind, r, header_format()));
}

int32_t sdwsep_alt(const int32_t& unit, const int32_t& n1, const int32_t& n2, const int32_t& kind, const float& r) {
    return write_line(unit, header_line(n1, n2, kind, r, header_format_alt()));
}

int32_t sdwni(const int32_t& unit, std::span<const int32_t> values) {
    return write_line(unit, record_line('I', values));
}

int32_t sdwnr(const int32_t& unit, std::span<const float> values) {
    return write_line(unit, record_line('R', values));
}

int32_t sdwnd(const int32_t& unit, std::span<const double> values) {
    return write_line(unit, record_line('D', values));
}

void sdwcom(ctext text) {
    IgOutputState& o = igout();
    const std::string_view t = text.trimmed();
    if (t.empty()) {
        o.comment_size = 0;
        return;
    }
    // "(" text ")" cut to 30 characters.
    const size_t n = std::min(t.size(), kMostComment - 1);
    o.comment[0] = '(';
    std::memcpy(o.comment + 1, t.data(), n);
    o.comment_size = n + 1;
    if (o.comment_size < kMostComment) o.comment[o.comment_size++] = ')';
}

void ig_skip_comment_lines(const int32_t& unit) {
    static const fio::Format kA("(A)");
    for (;;) {
        std::string line;
        if (fio::read(unit, kA, line) != 0) return;
        if (line.empty() || line[0] != '#') {
            fio::backspace(unit);
            return;
        }
    }
}

namespace {

[[noreturn]] void read_failure(int32_t unit, ctext routine, ctext message, int32_t n) {
    static const fio::Format kA("(A)");
    fio::backspace(unit);
    std::string line;
    fio::read(unit, kA, line);
    ig_console_line("file \"" + unit_file_name(unit) + "\" line=[" + line + "]");
    fatalerr1(routine, message, n);
}

}  // namespace

void sdrsep(const int32_t& unit, int32_t& n1, int32_t& n2, int32_t& kind, float& r, int32_t& eof) {
    ig_skip_comment_lines(unit);
    const int ios = fio::read_list(unit, n1, n2, kind, r);
    eof = ios == fio::kEnd ? 1 : 0;
    if (ios != 0 && ios != fio::kEnd) read_failure(unit, "sdrsep", "Erreur de lecture", 0);
}

void sdrni(const int32_t& unit, std::span<int32_t> values) {
    ig_skip_comment_lines(unit);
    if (fio::read_list(unit, values) != 0)
        read_failure(unit, "sdrni", "erreur de lecture de % entiers", static_cast<int32_t>(values.size()));
}

void sdrnr(const int32_t& unit, std::span<float> values) {
    ig_skip_comment_lines(unit);
    if (fio::read_list(unit, values) != 0)
        read_failure(unit, "sdrnr", "erreur de lecture de % reels", static_cast<int32_t>(values.size()));
}

// ------------------------------------------------------------ writers

void reset_igout() {
    igout() = IgOutputState{};
    // Files still open this way are given up: their fresh names go.
    for (auto& [unit, f] : whole_files()) plat::remove_file(f.fresh);
    whole_files().clear();
}

void ig_start_output(const int32_t& unit) {
    IgOutputState& o = igout();
    o.unit = unit;
    o.main_unit = unit;
    o.saved_unit = 0;
    o.comment_size = 0;
    o.value_refused = false;
    o.counted = nullptr;
    o.counts.clear();
    if (unit != 0) o.counts[unit] = IgOutputState::Count{};
}

int64_t ig_record_counter() {
    auto it = igout().counts.find(igout().main_unit);
    return it == igout().counts.end() ? 0 : it->second.records;
}

int64_t ig_entity_start_mark() {
    auto it = igout().counts.find(igout().main_unit);
    return it == igout().counts.end() ? 0 : it->second.mark;
}

namespace {

// A value the file cannot hold: nothing of it is written, the rest of the
// entity is dropped and the entity is marked failed for its pass.
void refuse_value() {
    igout().comment_size = 0;
    igout().value_refused = true;
    ig_suspend_output(0);
}

[[gnu::always_inline]] inline void count_record(int32_t unit) {
    IgOutputState& o = igout();
    if (!o.counted || o.counted_unit != unit) {
        o.counted = &o.counts[unit];
        o.counted_unit = unit;
    }
    ++o.counted->records;
}

template <class Line>
void write_record(const Line& line, ctext routine, ctext message, int32_t n) {
    IgOutputState& o = igout();
    const int32_t unit = o.unit;
    if (unit == 0) return;
    if (!line) {
        refuse_value();
        return;
    }
    if (write_line(unit, line) != 1) {
        ig_console_line("Error writing file \"" + unit_file_name(unit) + "\"");
        fatalerr1(routine, message, n);
    }
    count_record(unit);
}

}  // namespace

void wrtsep(const int32_t& n1, const int32_t& n2, const int32_t& kind, const float& r) {
    if (igout().unit == 0) return;
    write_record(header_line(n1, n2, kind, r, header_format()), "wrtsep", "Error writing entity header", 0);
}

namespace {

template <size_t N>
void write_reals(std::span<const float, N> values) {
    if (igout().unit == 0) return;
    write_record(record_line('R', values), "igfilexs 1249 wrtnr", "Error writing % reals",
                 static_cast<int32_t>(values.size()));
}

template <size_t N>
void write_integers(std::span<const int32_t, N> values) {
    if (igout().unit == 0) return;
    write_record(record_line('I', values), "igfilexs 1327 wrtni", "Error writing % integers",
                 static_cast<int32_t>(values.size()));
}

}  // namespace

void wrtnr(std::span<const float> values) { write_reals(values); }

void wrtr1(const float& a) {
    const float v[] = {a};
    write_reals(std::span(v));
}
void wrtr2(const float& a, const float& b) {
    const float v[] = {a, b};
    write_reals(std::span(v));
}
void wrtr3(const float& a, const float& b, const float& c) {
    const float v[] = {a, b, c};
    write_reals(std::span(v));
}
void wrtr4(const float& a, const float& b, const float& c, const float& d) {
    const float v[] = {a, b, c, d};
    write_reals(std::span(v));
}

void wrtni(std::span<const int32_t> values) { write_integers(values); }

void wrti1(const int32_t& a) {
    const int32_t v[] = {a};
    write_integers(std::span(v));
}
void wrti2(const int32_t& a, const int32_t& b) {
    const int32_t v[] = {a, b};
    write_integers(std::span(v));
}

void wrtchn(ctext text) {
    IgOutputState& o = igout();
    if (o.unit == 0) return;
    if (fio::write_text_record(o.unit, " " + std::string(text.trimmed())) != 0) {
        ig_console_line("Error writing file \"" + unit_file_name(o.unit) + "\"");
        fatalerr1("wrtchn", "Error writing string \"" + std::string(text.trimmed()) + "\"", 0);
    }
    count_record(o.unit);
}

void ig_set_comment(ctext text) { sdwcom(text); }

void ig_mark_entity_start() {
    for (auto& [unit, c] : igout().counts) c.mark = c.records;
    igout().value_refused = false;
}

void ig_suspend_output(const int32_t& flag) {
    IgOutputState& o = igout();
    if (flag == 0) {
        if (o.unit != 0) {
            o.saved_unit = o.unit;
            o.unit = 0;
        }
    } else if (o.saved_unit != 0) {
        o.unit = o.saved_unit;
    }
}

void restop() {
    ig_suspend_output(1);
    for (auto& [unit, c] : igout().counts) {
        while (c.records > c.mark) {
            --c.records;
            const int ios = fio::backspace(unit);
            if (ios != 0) {
                const int32_t values[] = {ios, static_cast<int32_t>(c.records)};
                fatalerr("restop", "Error % in restop, oplnum=%", values);
            }
        }
    }
}

void ig_abandon_entity(ctext text) {
    ig_suspend_output(0);
    ig_mark_entity_start();
    ig_print_line(text);
}

void ig_write_unit_record() {
    float factor = 1.0f;
    ig_unit_factor(igglobal().unit_flag, factor);
    if (factor == 1.0f) return;
    wrtsep(2, 2, 100, 0.0f);
    wrtr1(factor);
}

}  // namespace mvx
