// Expansion of $ variable and ? path-list references in texts and file
// names. The engine works on std::string and keeps no state between calls;
// the buffer forms copy in and out around it.
#include "support/expand.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "support/environ.hpp"
#include "support/mvxerr.hpp"
#include "support/nametext.hpp"
#include "support/profile.hpp"
#include "support/status.hpp"

namespace mvx {

namespace {

using nametext::cut_name_blanks;

// A bare name ends at one of these characters (for ? names the own '?'
// takes the place of '$').
bool ends_bare_name(char c, char kind) {
    switch (c) {
        case '/': case '\\': case ' ': case '.': case ',': case ';':
        case '{': case '(': case ')': case '}':
            return true;
        default:
            return c == kind;
    }
}

// " expchaine(<text>) : <what>", the text followed by "..." when it is
// longer than 80 characters (the way the messages have always shown it).
std::string quote_message(const std::string& text, const char* what) {
    std::string m = " expchaine(";
    m += text;
    if (text.size() > 80) m += "...";
    m += ") : ";
    m += what;
    return m;
}

enum class RefKind { Variable, Path };

struct Engine {
    bool undefined_seen = false;

    // Expands `text` (already cut of trailing blanks) into `out`, which may
    // take at most `room` characters. Returns kOk, or the status that stops
    // the expansion (kSyntax, kOverflow, kNoMemory); undefined names only
    // set undefined_seen.
    int32_t run(const std::string& text, size_t room, std::string& out, int depth) {
        out.clear();
        size_t i = 0;
        const size_t n = text.size();
        while (i < n) {
            char c = text[i];
            if (c != '$' && c != '?') {
                if (out.size() >= room) return kOverflow;
                out.push_back(c);
                ++i;
                continue;
            }
            if (i + 1 < n && text[i + 1] == c) {
                if (out.size() >= room) {
                    if (c == '$' && !high_chars_are_blanks()) {
                        // This message has always shown the text with "..."
                        // whatever its length (curvetrack's only beyond 80).
                        report_error(" expchaine(" + text + "...) : buffer too small !");
                    } else {
                        report_error(quote_message(text, "buffer too small !"));
                    }
                    return kOverflow;
                }
                out.push_back(c);
                i += 2;
                continue;
            }
            RefKind kind = c == '$' ? RefKind::Variable : RefKind::Path;
            int32_t st;
            try {
                st = reference(text, i, room, out, depth, kind);
            } catch (const std::bad_alloc&) {
                report_trace(quote_message(
                    text, kind == RefKind::Variable ? "no more memeory !" : "no more memory !"));
                return kNoMemory;
            }
            if (st != kOk) return st;
        }
        return kOk;
    }

    // One reference starting at text[i] ('$' or '?'); advances i past it.
    int32_t reference(const std::string& text, size_t& i, size_t room, std::string& out, int depth,
                      RefKind kind) {
        const char mark = text[i];
        const size_t n = text.size();
        size_t j = i + 1;
        std::string name;
        size_t next;
        if (j < n && (text[j] == '(' || text[j] == '{')) {
            char close = text[j] == '(' ? ')' : '}';
            size_t k = text.find(close, j + 1);
            if (k == std::string::npos) {
                report_trace(quote_message(text, "syntax error !"));
                return kSyntax;
            }
            name = text.substr(j + 1, k - j - 1);
            next = k + 1;
        } else {
            size_t k = j;
            while (k < n && !ends_bare_name(text[k], mark)) ++k;
            name = text.substr(j, k - j);
            next = k;
        }

        std::string value;
        const char* found = kind == RefKind::Variable ? Wgetenv(name.c_str()) : Wgetpath(name.c_str());
        if (found) {
            value = found;
            trace_value(name, value, kind);
        } else {
            report_error(kind == RefKind::Variable ? "Undefined variable : '$" + name + "'"
                                                   : "Undefined path : '?" + name + "'");
            undefined_seen = true;
            value = substitute(name);
        }

        if (value.size() > room - out.size()) {
            if (kind == RefKind::Variable)
                report_trace(quote_message(text, "buffer is too small !"));
            else
                report_error(quote_message(text, "buffer too small !"));
            return kOverflow;
        }
        size_t start = out.size();
        out += value;
        if (value.find_first_of("$?") != std::string::npos) {
            if (depth + 1 >= kMaxExpansionDepth) {
                report_error(quote_message(text, "too many nested references !"));
                return kSyntax;
            }
            std::string inner_text = out.substr(start);
            cut_name_blanks(inner_text);
            std::string inner;
            int32_t st = run(inner_text, room - start, inner, depth + 1);
            if (st != kOk) {
                if (st == kOverflow && kind == RefKind::Path)
                    report_error(quote_message(text, "buffer too small !"));
                return st;
            }
            cut_name_blanks(inner);
            out.resize(start);
            out += inner;
        }
        i = next;
        return kOk;
    }

    static void trace_value(const std::string& name, const std::string& value, RefKind kind) {
        std::string line = "  - " + name + " = '" + value + (value.size() > 80 ? "...' " : "' ");
        std::string origin;
        if (kind == RefKind::Variable)
            getenvorigin(origin, name.c_str(), value.c_str());
        else
            getpathorigin(origin, name.c_str(), value.c_str());
        report_trace(line + origin);
    }

    // MVXNULL with its first '$' replaced by the name, else
    // "Undefined_<name>".
    static std::string substitute(const std::string& name) {
        const char* null_value = Wgetenv("MVXNULL");
        if (!null_value) return "Undefined_" + name;
        std::string s = null_value;
        size_t d = s.find('$');
        if (d != std::string::npos) s.replace(d, 1, name);
        return s;
    }
};

// Expands `text` as if it were held in a buffer of `len` characters.
int32_t expand_in(std::string& text, int32_t len, bool file_name) {
    try {
        cut_name_blanks(text);
        if (len <= 0) return text.empty() ? kOk : kOverflow;
        Engine engine;
        std::string out;
        int32_t st = engine.run(text, static_cast<size_t>(len) - 1, out, 0);
        if (st != kOk) return st;
        cut_name_blanks(out);
        text = file_name ? normalise_file_name(out) : out;
        return engine.undefined_seen ? kUndefined : kOk;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

void expand_buffer(char* buffer, int32_t& status, int32_t len, bool file_name) {
    status = kOk;
    if (!buffer || len <= 0) return;
    std::string text(buffer, static_cast<size_t>(len));
    int32_t st = expand_in(text, len, file_name);
    if (st == kOk || st == kUndefined) {
        std::memcpy(buffer, text.data(), text.size());
        std::memset(buffer + text.size(), ' ', static_cast<size_t>(len) - text.size());
    }
    status = st;
}

// The NUL-terminated forms: the text is expanded and the buffer receives the
// result, NUL-terminated, when it went through.
int32_t expand_cstr(char* buffer, int32_t len, bool file_name) {
    if (!buffer || len <= 0) return kOk;
    size_t n = strnlen(buffer, static_cast<size_t>(len));
    std::string text(buffer, n);
    int32_t st = expand_in(text, len, file_name);
    if (st == kOk || st == kUndefined) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
    } else {
        // The text stays; only its trailing blanks go.
        size_t t = nametext::trimmed_name_size(buffer, n, high_chars_are_blanks());
        if (t < static_cast<size_t>(len)) buffer[t] = '\0';
    }
    return st;
}

void copy_then_expand(ctext src, ftext dst, int32_t& status, bool file_name) {
    status = kOk;
    int32_t n = src.trimmed_length();
    if (n > dst.len()) {
        status = kOverflow;
        return;
    }
    try {
        std::string text(src.data(), static_cast<size_t>(n));
        dst.assign(text);
        int32_t st = expand_in(text, dst.len(), file_name);
        if (st == kOk || st == kUndefined) dst.assign(text);
        status = st;
    } catch (const std::bad_alloc&) {
        status = kNoMemory;
    }
}

}  // namespace

std::string normalise_file_name(const std::string& text) {
    const std::string folded = nametext::fold_separators(text);
    std::string out;
    out.reserve(folded.size());
    const size_t n = folded.size();
    for (size_t i = 0; i < n;) {
        const char c = folded[i++];
        out.push_back(c);
        // A "." standing between two separators is dropped with them.
        if (c == '/')
            while (i + 1 < n && folded[i] == '.' && folded[i + 1] == '/') i += 2;
    }
    return out;
}

int32_t expchaine_string(std::string& text, int32_t len) { return expand_in(text, len, false); }
int32_t expfic_string(std::string& text, int32_t len) { return expand_in(text, len, true); }

void expchaine(char* buffer, int32_t& status, int32_t len) { expand_buffer(buffer, status, len, false); }

void expfic(char* buffer, int32_t& status, int32_t len) { expand_buffer(buffer, status, len, true); }

int32_t expchaine_str(char* buffer, int32_t len) { return expand_cstr(buffer, len, false); }

int32_t expfic_str(char* buffer, int32_t size) {
    if (!buffer || size <= 0) return kTooLong;
    size_t n = strnlen(buffer, static_cast<size_t>(size));
    if (n + 1 >= static_cast<size_t>(size)) return kTooLong;
    return expand_cstr(buffer, size, true);
}

void wexpfic(ctext src, ftext dst, int32_t& status) { copy_then_expand(src, dst, status, true); }

void wexpchaine(ctext src, ftext dst, int32_t& status) { copy_then_expand(src, dst, status, false); }

}  // namespace mvx
