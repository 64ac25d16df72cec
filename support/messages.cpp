#include "support/messages.hpp"
#include "support/profile.hpp"

#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os.hpp"
#include "support/mvxerr.hpp"
#include "support/nametext.hpp"

namespace mvx {

namespace {

// ------------------------------------------------------------ layout
//
// Table pool: int16 section count (in 4 bytes), the string pool's handle,
// then one section pool handle per section.
// Section pool: 32-byte name field, int16 entry count (in 4 bytes), then
// one int32 string-pool offset per entry (the text of its current version).
// String pool: file names and entry versions; a version is a 12-byte
// header (origin, previous, line, flags, zero) followed by its text.
// Handles and numbers sit at offsets that need not suit their alignment,
// so every field goes in and out with memcpy.

constexpr int32_t kTableStep = 128;
constexpr int32_t kStringStep = 1024;
constexpr int32_t kSectionStep = 80;
constexpr int32_t kFormatStep = 512;

constexpr int32_t kTabCount = 0;
constexpr int32_t kTabStrings = 8;  // handles on 8-byte boundaries, so leak checkers see them
constexpr int32_t kTabSections = 16;
constexpr int32_t kHandle = static_cast<int32_t>(sizeof(DynPool*));

constexpr int32_t kSecName = 0;
constexpr int32_t kSecNameField = 32;
constexpr int32_t kSecCount = 32;
constexpr int32_t kSecEntries = 36;

constexpr int32_t kVersionHeader = 12;
constexpr int kMaxName = 31;
constexpr int kMaxLevels = 8;   // level 0 and seven nested conditions
constexpr size_t kPiece = 254;  // a longer line is read as several
// Beyond this a resolved value is cut: a chain of '+' references could
// otherwise grow without bound.
constexpr size_t kResolvedLimit = 4095;
constexpr size_t kUnresolvedLimit = 16 * kResolvedLimit;

template <class T>
T get(const DynPool* p, int32_t off) {
    T v;
    std::memcpy(&v, p->data + off, sizeof v);
    return v;
}

template <class T>
void put(DynPool* p, int32_t off, T v) {
    std::memcpy(p->data + off, &v, sizeof v);
}

int section_count(MsgTable t) { return get<int16_t>(t, kTabCount); }
DynPool* strings(MsgTable t) { return get<DynPool*>(t, kTabStrings); }
DynPool* section(MsgTable t, int i) { return get<DynPool*>(t, kTabSections + kHandle * i); }
bool valid_section(MsgTable t, int i) { return t && i >= 0 && i < section_count(t); }
int entry_count(DynPool* s) { return get<int16_t>(s, kSecCount); }
int32_t slot(DynPool* s, int j) { return get<int32_t>(s, kSecEntries + 4 * j); }
void set_slot(DynPool* s, int j, int32_t off) { put<int32_t>(s, kSecEntries + 4 * j, off); }

// A version's text offset is plausible when its header fits in the pool.
bool valid_version(DynPool* sp, int32_t off) { return off >= kVersionHeader && off < sp->used; }

EntryHeader read_header(DynPool* sp, int32_t text) {
    EntryHeader h;
    h.origin = get<int32_t>(sp, text - 12);
    h.previous = get<int32_t>(sp, text - 8);
    h.line = get<int16_t>(sp, text - 4);
    h.flags = get<uint8_t>(sp, text - 2);
    h.zero = get<uint8_t>(sp, text - 1);
    return h;
}

void write_header(DynPool* sp, int32_t text, const EntryHeader& h) {
    put<int32_t>(sp, text - 12, h.origin);
    put<int32_t>(sp, text - 8, h.previous);
    put<int16_t>(sp, text - 4, h.line);
    put<uint8_t>(sp, text - 2, h.flags);
    put<uint8_t>(sp, text - 1, 0);
}

const char* text_at(DynPool* sp, int32_t off) { return sp->data + off; }

// A name stored in the string pool, "" when the offset names nothing.
std::string name_at(DynPool* sp, int32_t off) {
    if (off < 0 || off >= sp->used) return std::string();
    const char* p = sp->data + off;
    return std::string(p, strnlen(p, static_cast<size_t>(sp->used - off)));
}

int16_t line16(int line) {
    if (line > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (line < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(line);
}

// ------------------------------------------------------------ state

const char* process_lookup(const char* name);

struct MessagesState {
    bool by_program = true;
    std::string resolved;  // the last resolved value of getvalue
    DynPool* formats = nullptr;
    bool formats_tried = false;
    int16_t column = 0;
    MsgTable txt = nullptr;  // the message table of getmessage
    ConditionLookup lookup = process_lookup;
    std::string condition_value;  // the last answer of process_lookup
};

MessagesState& state() {
    static MessagesState s;
    return s;
}

// A loader whose caller names no lookup reads the variables of conditions
// from the process environment.
const char* process_lookup(const char* name) {
    auto v = plat::env_get(name);
    if (!v) return nullptr;
    state().condition_value = std::move(*v);
    return state().condition_value.c_str();
}

// ------------------------------------------------------------ texts

bool is_space(unsigned char c) { return c >= 1 && c <= 32; }

// A word ends at a character of code 32 or below, or 128 and above.
bool ends_word(unsigned char c) { return c <= 32 || c >= 128; }

std::string_view trim_spaces(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && is_space(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && is_space(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The key: the part before the first '=' (the whole text when there is
// none), trimmed.
std::string_view key_of(std::string_view text) {
    size_t eq = text.find('=');
    return trim_spaces(eq == std::string_view::npos ? text : text.substr(0, eq));
}

// The value after the first '=', leading blanks skipped.
const char* value_of(const char* text) {
    const char* eq = std::strchr(text, '=');
    const char* v = eq ? eq + 1 : text;
    while (is_space(static_cast<unsigned char>(*v))) ++v;
    return v;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "(" 8 hexadecimal digits ")" at `at`: the offset it names.
bool parse_reference(std::string_view s, size_t at, int32_t* offset) {
    if (at + 10 > s.size() || s[at] != '(' || s[at + 9] != ')') return false;
    uint32_t v = 0;
    for (size_t k = at + 1; k < at + 9; ++k) {
        if (!is_hex(s[k])) return false;
        char c = s[k];
        v = v * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    *offset = static_cast<int32_t>(v);
    return true;
}

// Whether "+(ref)" in the text of version `who` is a reference that the
// table made: one to the version that `who` replaced, stored before it.
bool honoured_reference(DynPool* sp, int32_t who, int32_t ref) {
    return valid_version(sp, who) && read_header(sp, who).previous == ref && valid_version(sp, ref) && ref < who;
}

// A written entry: each reference after a single '+' reduced to the '+'.
// A text that only looks like a reference is written as it stands, so that
// it reads back the same.
std::string reduce_references(DynPool* sp, int32_t version) {
    std::string_view text = text_at(sp, version);
    std::string out;
    for (size_t k = 0; k < text.size();) {
        if (text[k] == '+' && k + 1 < text.size() && text[k + 1] == '+') {
            out += "++";
            k += 2;
        } else if (text[k] == '+') {
            int32_t ref;
            out.push_back('+');
            k += parse_reference(text, k + 1, &ref) && honoured_reference(sp, version, ref) ? 11 : 1;
        } else {
            out.push_back(text[k++]);
        }
    }
    return out;
}

// ------------------------------------------------------------ versions

// Stores a version in the string pool; the offset of its text, or -1.
int32_t new_version(MsgTable t, std::string_view given, int32_t origin, int line, int32_t previous) {
    DynPool* sp = strings(t);
    // The text may lie in the string pool itself, which may move below.
    std::string text(given);
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() - 64)) return -1;
    int32_t off = dynalloc(sp, kVersionHeader + static_cast<int32_t>(text.size()) + 1);
    if (off < 0) return -1;
    int32_t at = off + kVersionHeader;
    uint8_t flags = state().by_program ? kEntryByProgram : 0;
    write_header(sp, at, EntryHeader{origin, previous, line16(line), flags, 0});
    std::memcpy(sp->data + at, text.data(), text.size());
    sp->data[at + static_cast<int32_t>(text.size())] = '\0';
    return at;
}

int append_slot(DynPool* s, int32_t text_off) {
    int n = entry_count(s);
    if (n >= std::numeric_limits<int16_t>::max()) return -1;
    if (dynalloc(s, 4) < 0) return -1;
    set_slot(s, n, text_off);
    put<int16_t>(s, kSecCount, static_cast<int16_t>(n + 1));
    return 0;
}

// First entry with an '=' and exactly that key, deleted ones included.
int find_key(MsgTable t, DynPool* s, std::string_view key) {
    DynPool* sp = strings(t);
    int n = entry_count(s);
    for (int j = 0; j < n; ++j) {
        const char* text = text_at(sp, slot(s, j));
        if (!std::strchr(text, '=')) continue;
        if (key_of(text) == key) return j;
    }
    return -1;
}

// The header in front of a text of the table, found from an address within
// the first 256 characters of the text by scanning back to the nearest zero
// byte (the header's last byte). The scan stays inside the string pool.
bool find_entry_header(MsgTable t, const char* address, int32_t* text_off) {
    if (!t || !address) return false;
    DynPool* sp = strings(t);
    const char* begin = sp->data;
    const char* end = sp->data + sp->used;
    if (address < begin || address >= end) return false;
    const char* q = address - 1;
    for (int n = 0; n < 256 && q >= begin; ++n, --q) {
        if (*q == '\0') {
            int32_t off = static_cast<int32_t>(q + 1 - begin);
            if (off < kVersionHeader) return false;
            *text_off = off;
            return true;
        }
    }
    return false;
}

std::string origin_text(MsgTable t, int32_t text_off) {
    DynPool* sp = strings(t);
    EntryHeader h = read_header(sp, text_off);
    if (h.origin == -1) return "set by program";
    return sformat("from '%s' line %d", name_at(sp, h.origin).c_str(), static_cast<int>(h.line));
}

// ------------------------------------------------------------ lookup

// Resolves the '+' references of the value of the version at `entry_off`.
// A reference is honoured only when it names the version its own text
// replaced, which is the only kind the table makes.
const char* resolve_value(MsgTable t, int32_t entry_off, const char* value) {
    MessagesState& st = state();
    DynPool* sp = strings(t);
    std::string entry_text = text_at(sp, entry_off);
    std::string buf = value;
    std::vector<int32_t> owner(buf.size(), entry_off);
    bool null_plus = (program_profile() == Program::igesin || program_profile() == Program::curvetrack);
    size_t pos = 0;
    auto replace = [&](size_t at, size_t count, const std::string& with, int32_t who) {
        buf.replace(at, count, with);
        owner.erase(owner.begin() + static_cast<std::ptrdiff_t>(at),
                    owner.begin() + static_cast<std::ptrdiff_t>(at + count));
        owner.insert(owner.begin() + static_cast<std::ptrdiff_t>(at), with.size(), who);
        // What lies past the resolved part is still to be read; only a
        // runaway text is cut here.
        if (buf.size() > kUnresolvedLimit) {
            buf.resize(kUnresolvedLimit);
            owner.resize(kUnresolvedLimit);
        }
    };
    while (pos < buf.size() && pos < kResolvedLimit) {
        if (buf[pos] != '+') {
            ++pos;
            continue;
        }
        if (pos + 1 < buf.size() && buf[pos + 1] == '+') {
            replace(pos, 2, "+", owner[pos]);
            ++pos;
            continue;
        }
        report_trace("   - " + entry_text + " " + origin_text(t, entry_off));
        int32_t ref = -1;
        bool syntax = parse_reference(buf, pos + 1, &ref);
        int32_t who = owner[pos];
        if (syntax && honoured_reference(sp, who, ref)) {
            const char* reftext = text_at(sp, ref);
            report_trace(sformat("   %08X -> %s ", static_cast<unsigned>(ref), reftext) + origin_text(t, ref));
            replace(pos, 11, value_of(reftext), ref);  // scanning resumes at the inserted text
        } else if (syntax) {
            report_trace(sformat("ref=[%s]\n", buf.substr(pos + 1, 10).c_str()));
            replace(pos, 1, "$(MVXNULL)", who);
            pos += 10;
        } else if (null_plus) {
            replace(pos, 1, "$(MVXNULL)", who);
            pos += 10;
        } else {
            ++pos;
        }
        report_trace(buf);
    }
    if (buf.size() > kResolvedLimit) buf.resize(kResolvedLimit);
    st.resolved = std::move(buf);
    return st.resolved.c_str();
}

// ------------------------------------------------------------ loading

enum class LoadError { open, unknown_keyword, too_many, invalid, stray_else, stray_endif, skip_eof, eof, failed };

void load_fatal(LoadError e, const std::string& file, int line, const std::string& text) {
    const char* f = file.c_str();
    const char* x = text.c_str();
    if (program_profile() == Program::curvetrack) {
        switch (e) {
        case LoadError::open:
            return report_fatal(sformat("load_messages: Error opening file '%s', currently used ?", f));
        case LoadError::unknown_keyword:
            return report_fatal(sformat("load_messages: file '%s', line %d: Unknown keyword : '/%s'\n", f, line, x));
        case LoadError::too_many:
            return report_fatal(sformat("load_messages: file '%s' line %d, too many nested conditions: %s\n", f, line, x));
        case LoadError::invalid:
            return report_fatal(sformat("load_messages: file '%s' line %d, invalid condition: %s\n", f, line, x));
        case LoadError::stray_else:
            return report_fatal(sformat("load_messages: file '%s', line %d: '/else' without '/if'\n", f, line));
        case LoadError::stray_endif:
            return report_fatal(sformat("load_messages: file '%s', line %d: '/endif' without '/if'\n", f, line));
        case LoadError::skip_eof:
            return report_fatal(sformat("load_messages: file '%s', line %d '/if' without '/endif'\n", f, line));
        case LoadError::eof:
            return report_fatal(sformat("load_messages: file '%s': '/if' without '/endif' at end of file.\n", f));
        case LoadError::failed:
            return report_fatal(sformat("fatal error loading file %s\n", f));
        }
        return;
    }
    std::string m;
    switch (e) {
    case LoadError::open: m = "Error opening file - currently used?"; break;
    case LoadError::unknown_keyword: m = "Unknown keyword : '/" + text + "'"; break;
    case LoadError::too_many: m = "too many nested conditions: " + text; break;
    case LoadError::invalid: m = "invalid condition: " + text; break;
    case LoadError::stray_else: m = "'/else' without '/if'"; break;
    case LoadError::stray_endif: m = "'/endif' without '/if'"; break;
    case LoadError::skip_eof: m = "'/if' without '/endif'"; break;
    case LoadError::eof: m = "'/if' without '/endif' at end of file."; break;
    case LoadError::failed: m = "Error loading file."; break;
    }
    report_fatal(sformat("load_messages: file '%s', line %d : %s", f, line, m.c_str()));
}

// The lines of a file in pieces of at most 254 characters, as the system
// has always read them; a CR before the LF is part of the line end.
class PieceReader {
public:
    explicit PieceReader(std::string content) : s_(std::move(content)) {}
    bool next(std::string& piece) {
        piece.clear();
        if (k_ >= s_.size()) return false;
        while (piece.size() < kPiece && k_ < s_.size()) {
            char c = s_[k_++];
            if (c == '\r' && k_ < s_.size() && s_[k_] == '\n') continue;
            if (c == '\n') break;
            piece.push_back(c);
        }
        // A text never holds a zero byte: the header search relies on it.
        size_t z = piece.find('\0');
        if (z != std::string::npos) piece.resize(z);
        return true;
    }

private:
    std::string s_;
    size_t k_ = 0;
};

bool read_whole(plat::File& f, std::string& out) {
    char buf[65536];
    for (;;) {
        size_t n = f.read(buf, sizeof buf);
        out.append(buf, n);
        if (n < sizeof buf) return !f.error();
    }
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

struct Loader {
    Loader(MsgTable table, bool is_fresh, std::string name) : t(table), fresh(is_fresh), file(std::move(name)) {}
    MsgTable t;
    bool fresh;
    std::string file;
    int32_t origin = -1;
    int line = 0;
    int level = 0;
    bool on[kMaxLevels] = {true};
    ConditionLookup lookup = nullptr;  // the variables of /if conditions
    int section = -1;
    bool failed = false;
    // A fatal error found on the way, reported once the table is given back.
    std::optional<LoadError> error;
    int error_line = 0;
    std::string error_text;

    void fatal(LoadError e, int at, const std::string& text = std::string()) {
        error = e;
        error_line = at;
        error_text = text;
        failed = true;
    }

    // An /if line (the text after "if"); `whole` is the line for messages.
    void condition(std::string_view rest, const std::string& whole) {
        if (level + 1 >= kMaxLevels) return fatal(LoadError::too_many, line, whole);
        ++level;
        size_t b = 0;
        while (b < rest.size() && is_space(static_cast<unsigned char>(rest[b]))) ++b;
        std::string c(rest.substr(b));
        while (!c.empty() && (is_space(static_cast<unsigned char>(c.back())) || c.back() == ')' || c.back() == '}'))
            c.pop_back();
        if (!c.empty() && (c[0] == '{' || c[0] == '(')) c.erase(0, 1);
        size_t e = 0;
        while (e < c.size() && !ends_word(static_cast<unsigned char>(c[e]))) ++e;
        std::string name = c.substr(0, e);
        size_t r = e;
        while (r < c.size() && is_space(static_cast<unsigned char>(c[r]))) ++r;
        std::string tail = c.substr(r);
        const char* found = name.empty() ? nullptr : lookup(name.c_str());
        std::optional<std::string> value;
        if (found) value = std::string(found);
        if (tail.empty()) {
            on[level] = value.has_value();
            return;
        }
        size_t oe = 0;
        while (oe < tail.size() && !is_space(static_cast<unsigned char>(tail[oe])) && tail[oe] != '\0') ++oe;
        std::string op = tail.substr(0, oe);
        size_t vb = oe;
        while (vb < tail.size() && is_space(static_cast<unsigned char>(tail[vb]))) ++vb;
        std::string operand = tail.substr(vb);
        if (!value) {
            on[level] = false;
            report_error(sformat("load_messages: file '%s' line %d, unknown variable : %s\n", file.c_str(), line,
                                 whole.c_str()));
            return;
        }
        if (op == "==")
            on[level] = *value == operand;
        else if (op == "!=")
            on[level] = *value != operand;
        else
            fatal(LoadError::invalid, line, whole);
    }

    // A line read while the current level is off.
    void skipped(const std::string& piece, int* depth) {
        size_t b = 0;
        while (b < piece.size() && nametext::is_value_blank(piece[b])) ++b;
        std::string_view s = std::string_view(piece).substr(b);
        if (starts_with(s, "/if")) {
            ++*depth;
        } else if (starts_with(s, "/else")) {
            if (*depth == 0) on[level] = true;
        } else if (starts_with(s, "/endif")) {
            if (*depth == 0)
                --level;
            else
                --*depth;
        }
    }

    void interpret(std::string& piece) {
        while (!piece.empty() && nametext::is_value_blank(piece.back())) piece.pop_back();
        size_t p = 0;
        while (p < piece.size() && nametext::is_value_blank(piece[p])) ++p;
        if (p == piece.size()) return;
        for (size_t k = p; k < piece.size(); ++k) {
            if (piece[k] != '#') continue;
            if (k + 1 < piece.size() && piece[k + 1] == '#') {
                piece.erase(k, 1);  // "##" stands for one '#'
            } else {
                piece.resize(k);
                break;
            }
        }
        if (piece.size() <= p) return;
        std::string text = piece.substr(p);
        if (text[0] == '/' && !(text.size() > 1 && text[1] == '/')) {
            std::string_view d = std::string_view(text).substr(1);
            if (starts_with(d, "if")) {
                condition(d.substr(2), text);
            } else if (starts_with(d, "else")) {
                if (level == 0) return fatal(LoadError::stray_else, line);
                on[level] = !on[level];
            } else if (starts_with(d, "endif")) {
                if (level == 0) return fatal(LoadError::stray_endif, line);
                --level;
            } else {
                fatal(LoadError::unknown_keyword, line, std::string(d));
            }
            return;
        }
        if (text[0] == '[') {
            size_t close = text.find(']');
            std::string name = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            if (name.size() > static_cast<size_t>(kMaxName)) name.resize(kMaxName);
            section = fresh ? addsection(t, name.c_str()) : findaddsection(t, name.c_str());
            if (section < 0) failed = true;
            return;
        }
        if (section < 0) return;
        int r = fresh ? addentry(t, section, piece.c_str(), origin, line)
                      : set_parameter(t, section, text.c_str(), origin, line);
        if (r < 0) failed = true;
    }

    void run(PieceReader& reader) {
        std::string piece;
        int depth = 0;  // nested levels inside a skipped stretch
        while (!failed && reader.next(piece)) {
            ++line;
            if (!on[level]) {
                skipped(piece, &depth);
                continue;
            }
            interpret(piece);
        }
        if (failed) return;
        if (!on[level])
            fatal(LoadError::skip_eof, line);
        else if (level > 0)
            fatal(LoadError::eof, -1);
    }
};

void trim_table(MsgTable t) {
    int n = section_count(t);
    for (int i = 0; i < n; ++i) dyntrim(section(t, i));
    dyntrim(strings(t));
    dyntrim(t);
}

// ------------------------------------------------------------ storing

// The version of an entry that storeparameters writes to `file`, or -1.
int32_t version_for_file(DynPool* sp, int32_t current, const std::string& file) {
    EntryHeader h = read_header(sp, current);
    if (h.origin == -1) return (h.flags & kEntryByProgram) && !(h.flags & kEntryDeleted) ? current : -1;
    for (int32_t v = current; valid_version(sp, v);) {
        EntryHeader vh = read_header(sp, v);
        if (vh.origin != -1 && !(vh.flags & kEntryDeleted) && name_at(sp, vh.origin) == file) return v;
        if (vh.previous >= v) break;  // the chain only goes back
        v = vh.previous;
    }
    return -1;
}

// A text as the line that the loader reads back as that text: each '#'
// doubled, since a single one starts a comment, and an empty comment after
// trailing blanks, which the loader would otherwise drop. False when no
// line gives the text back: a line end inside it, a line longer than the
// loader reads in one piece, an entry the loader would take for a section
// header or a directive, a section name that a ']' would cut.
bool stored_line(std::string_view text, bool section_name, std::string& line) {
    line.clear();
    if (text.find('\n') != std::string_view::npos) return false;
    if (section_name) {
        if (text.find(']') != std::string_view::npos) return false;
        line.push_back('[');
    } else {
        size_t b = 0;
        while (b < text.size() && nametext::is_value_blank(text[b])) ++b;
        std::string_view lead = text.substr(b);
        if (!lead.empty() && (lead[0] == '[' || (lead[0] == '/' && !(lead.size() > 1 && lead[1] == '/')))) return false;
    }
    for (char c : text) {
        line.push_back(c);
        if (c == '#') line.push_back('#');
    }
    if (section_name)
        line.push_back(']');
    else if (!text.empty() && nametext::is_value_blank(text.back()))
        line.push_back('#');
    return line.size() <= kPiece;
}

int write_table(MsgTable t, const char* filename, bool parameters_only) {
    if (!t || !filename) return -1;
    std::string file = filename;
    int32_t name_off = dynstrdup(strings(t), filename);
    if (name_off < 0) {
        report_fatal(sformat("Store messages : error saving file name '%s'", filename));
        return -1;
    }
    DynPool* sp = strings(t);
    std::string content;
    std::vector<std::pair<int32_t, int>> written;  // version, line
    int line = 0;
    bool readable = true;  // every line reads back as what was stored
    std::string text;
    int n = section_count(t);
    for (int i = 0; i < n && readable; ++i) {
        DynPool* s = section(t, i);
        bool header = false;
        auto section_header = [&] {
            if (header) return;
            readable = readable && stored_line(text_at(s, kSecName), true, text);
            content += text;
            content += "\r\n";
            ++line;
            header = true;
        };
        if (!parameters_only) section_header();
        int m = entry_count(s);
        for (int j = 0; j < m && readable; ++j) {
            int32_t current = slot(s, j);
            int32_t v;
            if (parameters_only)
                v = version_for_file(sp, current, file);
            else
                v = (read_header(sp, current).flags & kEntryDeleted) ? -1 : current;
            if (v < 0) continue;
            section_header();
            readable = readable && stored_line(reduce_references(sp, v), false, text);
            content += text;
            content += "\r\n";
            written.emplace_back(v, ++line);
        }
    }
    // A table that would not read back the same is not stored at all: the
    // target keeps what it held.
    if (!readable) {
        report_error(sformat("Store messages : error writing file '%s'", filename));
        return -1;
    }
    // A new file of a name no one else uses, beside the target so that the
    // rename that puts it in place replaces the target in one step.
    std::string temp;
    std::unique_ptr<plat::File> out = plat::create_fresh_beside(file, temp);
    if (!out) {
        report_fatal(sformat("Store messages : error opening file '%s'", temp.c_str()));
        return -1;
    }
    bool ok = out->write(content);
    ok = out->close() && ok;
    if (!ok || !plat::rename_file(temp, file)) {
        plat::remove_file(temp);
        report_error(sformat("Store messages : error writing file '%s'", filename));
        return -1;
    }
    // The versions written now come from the stored file.
    for (auto [v, at] : written) {
        EntryHeader h = read_header(sp, v);
        h.origin = name_off;
        h.line = line16(at);
        write_header(sp, v, h);
    }
    return 0;
}

// ------------------------------------------------------------ formats
//
// Format pool: the text table's handle, int16 format count, int16 column
// count, then per format the string-pool offsets of its name and of one
// value per column (offsets in the text table's string pool).

constexpr int32_t kFmtHandle = 0;
constexpr int32_t kFmtCount = 8;
constexpr int32_t kFmtColumns = 10;
constexpr int32_t kFmtRows = 12;
constexpr int kFormatColumns = 2;

void drop_formats() {
    MessagesState& st = state();
    dynfree(st.formats);
    st.formats = nullptr;
    st.formats_tried = false;
}

DynPool* buildformats(MsgTable txt, int columns) {
    int i = findsection(txt, "formats");
    if (i < 0) return nullptr;
    DynPool* f = dynnew(kFormatStep);
    if (!f) return nullptr;
    if (dynalloc(f, kHandle) < 0 || dynalloc(f, 4) < 0) {
        dynfree(f);
        return nullptr;
    }
    put<DynPool*>(f, kFmtHandle, txt);
    put<int16_t>(f, kFmtCount, 0);
    put<int16_t>(f, kFmtColumns, static_cast<int16_t>(columns));
    DynPool* s = section(txt, i);
    int n = entry_count(s);
    int16_t count = 0;
    for (int j = 0; j < n; ++j) {
        std::string text = getentry(txt, i, j);  // a copy: the pool grows below
        std::vector<std::string> words;
        for (size_t k = 0; k < text.size();) {
            while (k < text.size() && ends_word(static_cast<unsigned char>(text[k]))) ++k;
            size_t b = k;
            while (k < text.size() && !ends_word(static_cast<unsigned char>(text[k]))) ++k;
            if (k > b) words.push_back(text.substr(b, k - b));
        }
        if (words.empty()) continue;
        std::vector<int32_t> row;
        row.push_back(dynstrdup(strings(txt), words[0].c_str()));
        int32_t last = -1;
        for (int c = 0; c < columns; ++c) {
            if (static_cast<size_t>(c) + 1 < words.size())
                last = dynstrdup(strings(txt), words[static_cast<size_t>(c) + 1].c_str());
            else if (last < 0)
                last = dynstrdup(strings(txt), "");
            row.push_back(last);
        }
        bool bad = false;
        for (int32_t o : row) bad = bad || o < 0;
        int32_t at = bad ? -1 : dynalloc(f, 4 * static_cast<int32_t>(row.size()));
        if (at < 0) break;
        for (size_t c = 0; c < row.size(); ++c) put<int32_t>(f, at + 4 * static_cast<int32_t>(c), row[c]);
        put<int16_t>(f, kFmtCount, ++count);
    }
    dyntrim(strings(txt));
    return f;
}

DynPool* current_formats() {
    MessagesState& st = state();
    if (st.formats && get<DynPool*>(st.formats, kFmtHandle) != st.txt) drop_formats();
    if (!st.formats && !st.formats_tried && st.txt) {
        st.formats_tried = true;
        st.formats = buildformats(st.txt, kFormatColumns);
    }
    return st.formats;
}

// The value of a named format in the current column, or nullptr.
const char* format_value(DynPool* f, std::string_view name) {
    MessagesState& st = state();
    int count = get<int16_t>(f, kFmtCount);
    int columns = get<int16_t>(f, kFmtColumns);
    if (st.column < 0 || st.column >= columns) return nullptr;
    DynPool* sp = strings(st.txt);
    int32_t row = 4 * (1 + columns);
    for (int k = 0; k < count; ++k) {
        int32_t at = kFmtRows + k * row;
        if (name == text_at(sp, get<int32_t>(f, at))) return text_at(sp, get<int32_t>(f, at + 4 * (1 + st.column)));
    }
    return nullptr;
}

std::string expandformat(DynPool* f, const char* msg) {
    std::string out;
    std::string_view s(msg);
    for (size_t k = 0; k < s.size();) {
        if (s[k] != '$') {
            out.push_back(s[k++]);
            continue;
        }
        if (k + 1 < s.size() && s[k + 1] == '$') {
            out.push_back('$');
            k += 2;
            continue;
        }
        ++k;
        for (int d = 0; d < 3 && k < s.size() && s[k] >= '0' && s[k] <= '9'; ++d) ++k;
        size_t e = s.find('$', k);
        std::string_view name = s.substr(k, e == std::string_view::npos ? std::string_view::npos : e - k);
        const char* v = format_value(f, name);
        out += v ? v : "?";
        k = e == std::string_view::npos ? s.size() : e + 1;
    }
    return out;
}

}  // namespace

// ------------------------------------------------------------ tables

MsgTable newtable() {
    MsgTable t = dynnew(kTableStep);
    if (!t) return nullptr;
    DynPool* sp = nullptr;
    if (dynalloc(t, kTabStrings) != kTabCount || dynalloc(t, kHandle) != kTabStrings || !(sp = dynnew(kStringStep))) {
        dynfree(t);
        return nullptr;
    }
    put<int16_t>(t, kTabCount, 0);
    put<DynPool*>(t, kTabStrings, sp);
    return t;
}

int findsection(MsgTable table, const char* name) {
    if (!table || !name) return -1;
    int n = section_count(table);
    for (int i = 0; i < n; ++i)
        if (std::strcmp(text_at(section(table, i), kSecName), name) == 0) return i;
    return -1;
}

const char* sectionname(MsgTable table, int i) {
    if (!valid_section(table, i)) return nullptr;
    return text_at(section(table, i), kSecName);
}

int addsection(MsgTable table, const char* name) {
    if (!table || !name) return -1;
    int n = section_count(table);
    if (n >= std::numeric_limits<int16_t>::max()) return -1;
    DynPool* s = dynnew(kSectionStep);
    if (!s) return -1;
    if (dynalloc(s, kSecNameField) != kSecName || dynalloc(s, 4) != kSecCount) {
        dynfree(s);
        return -1;
    }
    std::memset(s->data, 0, kSecNameField);
    std::memcpy(s->data, name, strnlen(name, kMaxName));
    put<int16_t>(s, kSecCount, 0);
    int32_t at = dynalloc(table, kHandle);
    if (at < 0) {
        dynfree(s);
        return -1;
    }
    put<DynPool*>(table, at, s);
    put<int16_t>(table, kTabCount, static_cast<int16_t>(n + 1));
    return n;
}

int findaddsection(MsgTable table, const char* name) {
    if (!table || !name) return -1;
    std::string cut(name, strnlen(name, kMaxName));
    int i = findsection(table, cut.c_str());
    return i >= 0 ? i : addsection(table, cut.c_str());
}

int newsection(MsgTable table, const char* name) { return addsection(table, name); }

const char* getentry(MsgTable table, int i, int j) {
    if (!valid_section(table, i)) return nullptr;
    DynPool* s = section(table, i);
    if (j < 0 || j >= entry_count(s)) return nullptr;
    DynPool* sp = strings(table);
    int32_t off = slot(s, j);
    if (read_header(sp, off).flags & kEntryDeleted) return "";
    return text_at(sp, off);
}

int addentry(MsgTable table, int i, const char* text, int32_t origin, int line) {
    if (!valid_section(table, i) || !text) return -1;
    int32_t off = new_version(table, text, origin, line, -1);
    if (off < 0) return -1;
    return append_slot(section(table, i), off);
}

int set_parameter(MsgTable table, int i, const char* text, int32_t origin, int line) {
    if (!valid_section(table, i) || !text) return -1;
    DynPool* s = section(table, i);
    const char* eq = std::strchr(text, '=');
    if (!eq) {
        if (origin == -1)
            report_error(sformat("set_parameter : The program is trying to modify a non-parameter message: [%s] %s\n",
                                 text_at(s, kSecName), text));
        else
            report_error(sformat("load_messages: file '%s', trying to modify a non-parameter message: [%s] %s\n",
                                 name_at(strings(table), origin).c_str(), text_at(s, kSecName), text));
        return -1;
    }
    int j = find_key(table, s, key_of(text));
    if (j < 0) return addentry(table, i, text, origin, line);
    int32_t old = slot(s, j);
    // Each single '+' of the new value stands for the value it replaces.
    size_t value_at = static_cast<size_t>(eq - text) + 1;
    std::string stored(text, value_at);
    std::string_view rest(text + value_at);
    std::string ref = sformat("+(%08X)", static_cast<unsigned>(old));
    for (size_t k = 0; k < rest.size(); ++k) {
        if (rest[k] == '+' && k + 1 < rest.size() && rest[k + 1] == '+') {
            stored += "++";
            ++k;
        } else if (rest[k] == '+') {
            stored += ref;
        } else {
            stored.push_back(rest[k]);
        }
    }
    int32_t off = new_version(table, stored, origin, line, old);
    if (off < 0) return -1;
    set_slot(section(table, i), j, off);
    return 0;
}

int setentry(MsgTable table, int i, const char* text) { return set_parameter(table, i, text, -1, 0); }

int setentryat(MsgTable table, int i, int j, const char* text) {
    if (!valid_section(table, i) || !text || j < 0) return -1;
    DynPool* s = section(table, i);
    int n = entry_count(s);
    if (j < n) {
        int32_t off = new_version(table, text, -1, 0, slot(s, j));
        if (off < 0) return -1;
        set_slot(section(table, i), j, off);
        return 0;
    }
    for (; n < j; ++n)
        if (addentry(table, i, "undefined message", -1, 0) < 0) return -1;
    return addentry(table, i, text, -1, 0);
}

int deleteentry(MsgTable table, int i, const char* key) {
    if (!valid_section(table, i)) return -1;
    if (!key) return -2;
    DynPool* s = section(table, i);
    int j = find_key(table, s, key_of(key));
    if (j < 0) return -2;
    DynPool* sp = strings(table);
    for (int32_t v = slot(s, j); valid_version(sp, v);) {
        EntryHeader h = read_header(sp, v);
        h.flags |= kEntryDeleted;
        write_header(sp, v, h);
        if (h.previous >= v) break;
        v = h.previous;
    }
    return 0;
}

const char* getvalueh(MsgTable table, int i, const char* key, EntryHeader* header) {
    if (!valid_section(table, i) || !key) return nullptr;
    DynPool* s = section(table, i);
    DynPool* sp = strings(table);
    int n = entry_count(s);
    std::string_view want(key);
    for (int j = 0; j < n; ++j) {
        int32_t off = slot(s, j);
        EntryHeader h = read_header(sp, off);
        if (header) *header = h;
        if (h.flags & kEntryDeleted) continue;
        const char* text = text_at(sp, off);
        if (!std::strchr(text, '=') || key_of(text) != want) continue;
        const char* value = value_of(text);
        if (!std::strchr(value, '+')) return value;
        return resolve_value(table, off, value);
    }
    return nullptr;
}

const char* getvalue(MsgTable table, int i, const char* key) { return getvalueh(table, i, key, nullptr); }

int entryorigin(std::string& out, MsgTable table, const char* entrytext) {
    out.clear();
    int32_t off;
    if (!find_entry_header(table, entrytext, &off)) return -1;
    out = origin_text(table, off);
    return 0;
}

bool holds_reference(MsgTable table, const char* entrytext) {
    int32_t off;
    if (!find_entry_header(table, entrytext, &off)) return false;
    DynPool* sp = strings(table);
    std::string_view s = text_at(sp, off);
    for (size_t k = 0; k < s.size(); ++k) {
        if (s[k] != '+') continue;
        if (k + 1 < s.size() && s[k + 1] == '+') {
            ++k;
            continue;
        }
        int32_t ref;
        if (parse_reference(s, k + 1, &ref) && honoured_reference(sp, off, ref)) return true;
    }
    return false;
}

int setbyprogram(int on) {
    int old = state().by_program ? 1 : 0;
    state().by_program = on != 0;
    return old;
}

MsgTable load_messages(MsgTable table, const char* filename, ConditionLookup lookup) {
    if (!filename) return table;
    auto f = plat::File::open(filename, "rb");
    if (!f) {
        if (plat::exists(filename)) load_fatal(LoadError::open, filename, 0, std::string());
        return table;
    }
    std::string content;
    bool read_ok = read_whole(*f, content);
    f->close();
    bool fresh = table == nullptr;
    MsgTable t = fresh ? newtable() : table;
    if (!t) return nullptr;
    Loader loader(t, fresh, filename);
    loader.lookup = lookup ? lookup : state().lookup;
    loader.origin = dynstrdup(strings(t), filename);
    if (loader.origin < 0 || !read_ok) {
        loader.failed = true;
    } else {
        PieceReader reader(std::move(content));
        loader.run(reader);
    }
    if (loader.failed) {
        // The name may have been a text of the table.
        std::string file = loader.file;
        freetable(t);
        if (loader.error) load_fatal(*loader.error, file, loader.error_line, loader.error_text);
        load_fatal(LoadError::failed, file, 0, std::string());
        return nullptr;
    }
    trim_table(t);
    return t;
}

int storeparameters(MsgTable table, const char* filename) { return write_table(table, filename, true); }

int storemessages(MsgTable table, const char* filename) { return write_table(table, filename, false); }

int freetable(MsgTable table) {
    if (!table) return 0;
    MessagesState& st = state();
    if (st.formats && get<DynPool*>(st.formats, kFmtHandle) == table) drop_formats();
    if (st.txt == table) {
        st.txt = nullptr;
        drop_formats();
    }
    int n = section_count(table);
    for (int i = 0; i < n; ++i) dynfree(section(table, i));
    dynfree(strings(table));
    dynfree(table);
    return 0;
}

void unescapenl(char* text) {
    if (!text) return;
    char* w = text;
    for (const char* r = text; *r;) {
        if (r[0] == '\\' && r[1] == 'n') {
            *w++ = '\n';
            r += 2;
        } else {
            *w++ = *r++;
        }
    }
    *w = '\0';
}

void unescapetable(MsgTable table) {
    if (!table) return;
    DynPool* sp = strings(table);
    int n = section_count(table);
    for (int i = 0; i < n; ++i) {
        DynPool* s = section(table, i);
        int m = entry_count(s);
        for (int j = 0; j < m; ++j) unescapenl(sp->data + slot(s, j));
    }
}

int16_t keywordcode(const KeywordEntry* table, const char* word) {
    if (!table) return 0;
    const KeywordEntry* k = table;
    for (; k->name; ++k)
        if (word && std::strcmp(k->name, word) == 0) return k->code;
    return k->code;
}

// ------------------------------------------------------------ messages

int setmsgcolumn(int column) {
    MessagesState& st = state();
    st.column = static_cast<int16_t>(column);
    DynPool* f = st.formats;
    if (!f || column < 0 || column >= get<int16_t>(f, kFmtColumns)) return -1;
    return 0;
}

int getmsgcolumn() { return state().column; }

int getmessage(std::string& out, int i, int j) {
    DynPool* f = current_formats();
    const char* msg = getentry(state().txt, i, j);
    if (!msg) {
        out = "message not found\n";
        return -1;
    }
    out = f ? expandformat(f, msg) : std::string(msg);
    return 0;
}

void set_message_table(MsgTable txt) {
    MessagesState& st = state();
    if (txt != st.txt) drop_formats();
    st.txt = txt;
}

ConditionLookup set_condition_lookup(ConditionLookup lookup) {
    ConditionLookup old = state().lookup;
    state().lookup = lookup ? lookup : process_lookup;
    return old;
}


void reset_messages() {
    MessagesState& st = state();
    dynfree(st.formats);
    st = MessagesState{};
}

}  // namespace mvx
