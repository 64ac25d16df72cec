/*
 * Provides small text helpers for searching, cutting, comparing and testing strings. The four Text
 * functions find a character with FindNthChar and cut with SubString, so they share its length
 * limit and its "none" results. Letter case and character classes are judged by ASCII ranges,
 * whatever the locale. Apart from the position kept by FindNoCase, no function holds state between
 * calls.
 */
#include "tpvars/strfns.hpp"

#include <cstring>

namespace mvx::tpvars {

namespace {

struct StrFnsState {
    size_t last_find = std::string_view::npos;
};

// A single instance serves all callers, without a lock, so the kept position is that of the latest
// search by anyone.
StrFnsState& state() {
    static StrFnsState s;
    return s;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<std::string> SubString(std::string_view text, int from, int to) {
    if (text.empty() || text.size() > kMaxSubStringText) return std::nullopt;
    const int len = static_cast<int>(text.size());
    if (from == -1) from = len;
    if (to == -1) to = len;
    if (from < 0 || from > len || to < 0 || to > len) return std::nullopt;
    // Done after -1 is resolved: on "abcd", positions -1 and 1 become 4 and 1, then 1 and 4,
    // giving "bcd".
    if (from > to) std::swap(from, to);
    // Position `len` is the end of the text: it adds nothing.
    int last = to < len ? to : len - 1;
    // Reached only when both positions equal the length, which gives an empty text and not none.
    if (from > last) return std::string();
    return std::string(text.substr(static_cast<size_t>(from), static_cast<size_t>(last - from + 1)));
}

int FindNthChar(std::string_view text, char c, int n) {
    int found = -1;
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != c) continue;
        found = static_cast<int>(i);
        if (n >= 1 && ++seen == n) return found;
    }
    // For n >= 1 found may hold an earlier match, so it must not be returned: in "a,b,c" the third
    // comma gives -1, while n = 0 gives 3.
    return n <= 0 ? found : -1;
}

std::optional<std::string> TextUpTo(std::string_view text, char c, int n) {
    int p = FindNthChar(text, c, n);
    if (p < 0) return std::nullopt;
    return SubString(text, 0, p);
}

std::optional<std::string> TextFrom(std::string_view text, char c, int n) {
    int p = FindNthChar(text, c, n);
    if (p < 0) return std::nullopt;
    return SubString(text, p, -1);
}

std::optional<std::string> TextBefore(std::string_view text, char c, int n) {
    int p = FindNthChar(text, c, n);
    // A match at position 0 gives none. Passing p - 1 = -1 on would make SubString take it as the
    // text's length.
    if (p <= 0) return std::nullopt;
    return SubString(text, 0, p - 1);
}

std::optional<std::string> TextAfter(std::string_view text, char c, int n) {
    int p = FindNthChar(text, c, n);
    if (p < 0) return std::nullopt;
    // With the match on the last character, p + 1 equals the length and the result is empty, not
    // none.
    return SubString(text, p + 1, -1);
}

void CopyBounded(char* buffer, const char* text, size_t size) {
    if (!buffer || size == 0) return;
    // The fill supplies the terminating NUL. It also comes before the copy, so text must not lie
    // inside buffer.
    std::memset(buffer, 0, size);
    if (!text) return;
    size_t n = strnlen(text, size - 1);
    std::memcpy(buffer, text, n);
}

std::string ReplaceAll(std::string_view text, std::string_view old_text, std::string_view new_text) {
    // An empty pattern would match without moving pos, and the loop would never end.
    if (old_text.empty()) return std::string(text);
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t hit = text.find(old_text, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(new_text);
        // Continues in the source text, so inserted text is not searched again: "aaa" with "aa"
        // replaced by "b" gives "ba".
        pos = hit + old_text.size();
    }
    out.append(text.substr(pos));
    return out;
}

char LastChar(std::string_view text) { return text.empty() ? '\0' : text.back(); }

char SetLastChar(std::string& text, char c) {
    if (text.empty()) return '\0';
    text.back() = c;
    return c;
}

std::string& UpperCase(std::string& text) {
    for (char& c : text) c = upper(c);
    return text;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes above 127 sort after ASCII on every platform.
        auto x = static_cast<unsigned char>(upper(a[i]));
        auto y = static_cast<unsigned char>(upper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

size_t FindNoCase(std::string_view text, std::string_view sought) {
    size_t found = std::string_view::npos;
    if (sought.size() <= text.size()) {
        // Adding on the left avoids an unsigned subtraction; an empty sought text is found at 0.
        for (size_t i = 0; i + sought.size() <= text.size(); ++i) {
            size_t k = 0;
            while (k < sought.size() && upper(text[i + k]) == upper(sought[k])) ++k;
            if (k == sought.size()) {
                found = i;
                break;
            }
        }
    }
    // A miss is kept too, overwriting the earlier position with npos.
    state().last_find = found;
    return found;
}

size_t LastFindNoCase() { return state().last_find; }

std::optional<std::string> ValueAfterSeparator(std::string_view text) {
    size_t p = text.find('=');
    // '=' wins even after a ':', so "a:b=c" gives "c".
    if (p == std::string_view::npos) p = text.find(':');
    if (p == std::string_view::npos) return std::nullopt;
    ++p;
    while (p < text.size() && is_space(text[p])) ++p;
    return std::string(text.substr(p));
}

// An empty text passes, as it does in IsAllHex; signs and blanks do not.
int IsAllDigits(std::string_view text) {
    for (char c : text)
        if (!is_digit(c)) return 0;
    return 1;
}

int IsAllHex(std::string_view text) {
    for (char c : text) {
        char u = upper(c);
        if (!is_digit(c) && !(u >= 'A' && u <= 'F')) return 0;
    }
    return 1;
}

void reset_strfns() { state() = StrFnsState{}; }

}  // namespace mvx::tpvars
