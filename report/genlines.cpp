#include "report/genlines.hpp"

#include "report/genoutput.hpp"
#include "report/genstate.hpp"

namespace mvx::report {

namespace {

// The next line of the source, its line feed kept, in pieces of at most
// kLineLimit - 2 characters; carriage returns never reach a value.
void read_template_line() {
    GeninfoState& g = gen();
    ++g.line_number;
    g.line.clear();
    const size_t limit = kLineLimit - 2;
    if (g.source_kind == kSourceFile) {
        while (g.line.size() < limit) {
            int c = g.template_file->getc();
            if (c < 0) break;
            g.line.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        g.source_position = g.template_file->tell();
    } else {
        const std::string& t = g.template_text;
        while (g.line.size() < limit && g.text_position < t.size()) {
            char c = t[g.text_position++];
            g.line.push_back(c);
            if (c == '\n') break;
        }
        g.source_position = static_cast<int64_t>(g.text_position);
    }
    std::erase(g.line, '\r');
}

bool template_at_end() {
    GeninfoState& g = gen();
    if (g.source_kind == kSourceFile) return !g.template_file || g.template_file->eof();
    return g.text_position >= g.template_text.size();
}

}  // namespace

void detect_html() {
    GeninfoState& g = gen();
    g.html_mode = false;
    g.cmt_use = true;
    g.template_file->seek(0);
}

// Text lines are copied as they stand until the commands and references
// are built.
void evaluate_lines(const std::string&) {
    GeninfoState& g = gen();
    while (!template_at_end()) {
        read_template_line();
        if (g.line.empty()) continue;
        g.result += g.line;
        if (g.depth == 0) {
            output_text(g.line);
            if (g.postscript_mode == 0) write_temp_piece(g.line);
            g.result.clear();
        }
    }
}

}  // namespace mvx::report
