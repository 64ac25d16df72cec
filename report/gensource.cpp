// The template source: its lines and characters read from the file or the
// text of the run, the escapes turned into their markers, comments cut
// off, and the HTML of a template page taken out.
#include "report/gensource.hpp"

#include <cctype>
#include <cstring>

#include "report/genexpand.hpp"
#include "report/genkeywords.hpp"
#include "report/genoutput.hpp"
#include "report/genstate.hpp"
#include "support/mvxerr.hpp"

namespace mvx::report {

namespace {

void out(const std::string& s) { console_text(s); }

// Each of the three escapes becomes its marker.
void replace_escapes(std::string& line) {
    // A backslash before another character stays, and the scan goes on with that next character:
    // in "\\&" the first backslash is kept and the second forms the marker with '&'. A backslash
    // that ends the text also stays.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != '\\') continue;
        char mark;
        switch (line[i + 1]) {
            case '&': mark = kMarkAmpersand; break;
            case '$': mark = kMarkDollar; break;
            case '#': mark = kMarkHash; break;
            default: continue;
        }
        line[i] = mark;
        line.erase(i + 1, 1);
    }
}

// Only the characters of `s` are lowered, so `word` must be given in lower case.
bool starts_with_nocase(const std::string& s, size_t at, const char* word) {
    size_t n = std::strlen(word);
    if (at + n > s.size()) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(s[at + k])) != word[k]) return false;
    return true;
}

}  // namespace

// ------------------------------------------------------------- reading

int read_template_line(int32_t limit) {
    GeninfoState& g = gen();
    // Counts calls, not line feeds: each piece of an overlong line, and a read at the end of the
    // source, adds one.
    ++g.line_number;
    g.line.clear();
    // The default limit of 4000 gives pieces of at most 3998 characters, which leaves room for the
    // line feed put back below. A limit of 2 or less reads nothing.
    const size_t max = limit > 2 ? static_cast<size_t>(limit) - 2 : 0;
    if (g.source_kind == kSourceFile) {
        if (g.template_file) {
            while (g.line.size() < max) {
                int c = g.template_file->getc();
                if (c < 0) break;
                g.line.push_back(static_cast<char>(c));
                if (c == '\n') break;
            }
            g.source_position = g.template_file->tell();
        }
    } else {
        const std::string& t = g.template_text;
        while (g.line.size() < max && g.text_position < t.size()) {
            char c = t[g.text_position++];
            g.line.push_back(c);
            if (c == '\n') break;
        }
        g.source_position = static_cast<int64_t>(g.text_position);
    }
    // Must come before the comment search: an escaped comment character is a marker by then, so
    // with '#' the line "a \# b # c" is cut only at the second '#'.
    replace_escapes(g.line);
    int cut = 0;
    if (g.cmt_use) {
        size_t p = g.line.find(g.cmt_char);
        if (p != std::string::npos) {
            g.line.erase(p);
            cut = 1;
        }
    }
    std::erase(g.line, '\r');
    // The cut took the line feed with it. It is put back only when text remains before the
    // comment; a line that starts with the comment comes back empty, and the returned 1 tells it
    // from the end of the source.
    if (!g.line.empty() && cut && g.line.back() != '\n' && static_cast<int32_t>(g.line.size()) < limit)
        g.line.push_back('\n');
    if (!g.line.empty() && g.html_mode) strip_html(g.line);
    return cut;
}

bool template_at_end() {
    GeninfoState& g = gen();
    if (g.source_kind == kSourceFile) return !g.template_file || g.template_file->eof();
    return g.text_position >= g.template_text.size();
}

int template_seek(int64_t position) {
    GeninfoState& g = gen();
    if (g.source_kind == kSourceFile) return g.template_file && g.template_file->seek(position) ? 0 : -1;
    // A negative position becomes the start. One past the end is stored all the same, and the
    // reads then find nothing.
    g.text_position = position < 0 ? 0 : static_cast<size_t>(position);
    return g.text_position > g.template_text.size() ? 1 : 0;
}

bool read_template_char(char& c) {
    GeninfoState& g = gen();
    if (g.source_kind == kSourceFile) {
        int b = g.template_file ? g.template_file->getc() : -1;
        // Here `c` keeps its old value, while the end of a text source sets it to '\0'.
        if (b < 0) return false;
        c = static_cast<char>(b);
        return true;
    }
    if (g.text_position >= g.template_text.size()) {
        c = '\0';
        // The position moves even on a failed read, so it can exceed the text size; the end tests
        // compare with >= for that reason.
        ++g.text_position;
        return false;
    }
    c = g.template_text[g.text_position++];
    return true;
}

// ---------------------------------------------------------------- HTML

void detect_html() {
    // Needs an open template file. It is read piece by piece until the tag turns up, or to its
    // end.
    GeninfoState& g = gen();
    bool found = false;
    std::string line;
    for (int c; !found && (c = g.template_file->getc()) >= 0;) {
        line.push_back(static_cast<char>(c));
        if (c == '\n' || line.size() >= static_cast<size_t>(kLineLimit) - 1) {
            string_to_lower(line);
            found = line.find("<html>") != std::string::npos;
            line.clear();
        }
    }
    // A last line without a line feed never reached the test in the loop.
    if (!found && !line.empty()) {
        string_to_lower(line);
        found = line.find("<html>") != std::string::npos;
    }
    g.html_mode = found;
    // '#' is ordinary in HTML, in colours and anchors for instance, so comments are not cut there.
    g.cmt_use = !found;
    if (found && g.debug_mode != 0) out("HTML detected in the input file\n\n");
    // The evaluation must start at the first line, without the end state that a full scan leaves.
    g.template_file->seek(0);
    g.template_file->clear_error();
}

void strip_html(std::string& line) {
    GeninfoState& g = gen();
    if (g.debug_mode > 1) out(sformat("\nhtml : %s", line.c_str()));
    static const struct {
        const char* name;
        char c;
    } kEntities[] = {{"amp", '&'}, {"quot", '"'}, {"lt", '<'}, {"gt", '>'}};
    size_t p = 0;
    while ((p = line.find('&', p)) != std::string::npos) {
        size_t semi = line.find(';', p + 1);
        // With no semicolon ahead, no later entity can be complete either.
        if (semi == std::string::npos) break;
        bool decoded = false;
        for (const auto& e : kEntities) {
            if (starts_with_nocase(line, p + 1, e.name)) {
                line.replace(p, semi - p + 1, 1, e.c);
                // Steps over the decoded character so that it is not decoded twice: "&amp;lt;"
                // becomes "&lt;" and stays so.
                ++p;
                decoded = true;
                break;
            }
        }
        if (!decoded) p = semi + 1;
    }
    if (g.debug_mode > 1) out(sformat("strip_html : %s", line.c_str()));
    // Runs on the decoded text, so '<' and '"' that came from entities count in its tag and quote
    // tests.
    check_html(line);
}

void check_html(std::string& line) {
    GeninfoState& g = gen();
    // The tags are removed from a copy; a line without a command keeps its tags and leading
    // blanks.
    std::string copy;
    size_t i = 0;
    while (i < line.size() && is_blank_or_tab(line[i])) ++i;
    bool quoted = false;
    while (i < line.size()) {
        char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '<' && !quoted) {
            size_t close = line.find('>', i + 1);
            size_t next_open = line.find('<', i + 1);
            // A '<' opens a tag only if its '>' comes before the next '<': "a < b <br>" becomes "a
            // < b ". The jump past '>' also skips quotes inside the tag, so they do not change
            // `quoted`.
            if (close != std::string::npos && (next_open == std::string::npos || next_open > close)) {
                i = close + 1;
                continue;
            }
        }
        copy.push_back(c);
        ++i;
    }
    size_t at;
    const bool found = find_command(copy, at) >= 0;
    if (found) line = copy;
    if (g.debug_mode > 1)
        out(sformat("check_html : geninfo command %s in html code", found ? "found" : "not found"));
}

}  // namespace mvx::report
