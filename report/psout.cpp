/*
 * Writes a PostScript report token by token and runs the template commands that open, shape and
 * close it. eval_POSTSCRIPT creates a fresh file beside the target, copies the prologue and sets
 * the mode; ps_write_text turns report text into column moves, strings, rules and data items;
 * close_postscript finishes the file and renames it over the target. Tokens pass through ps_put,
 * which packs them into lines. Text and horizontal runs are held in ps_state() between calls, so
 * ps_close has to flush them before the file is closed.
 */
#include "report/psout.hpp"

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/decimal.hpp"
#include "report/gencond.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genkeywords.hpp"
#include "report/genoutput.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "report/hpgl.hpp"
#include "report/psdata.hpp"
#include "support/expand.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"
#include "tpvars/builtinvars.hpp"

namespace mvx::report {

namespace {

constexpr const char* kPrologueName = "mvxlib.ps";
// The report's line end.
constexpr const char* kLineEnd = "\r\n";

void out(const std::string& s) { console_text(s); }

// A failed write is remembered in write_failed, so callers may ignore the result: finish_file then
// refuses to put the report in place. Without an open file nothing is written and no failure is
// recorded.
bool write_raw(const std::string& bytes) {
    PsOutputState& s = ps_state();
    if (!s.file) return false;
    if (s.file->write(bytes)) return true;
    s.write_failed = true;
    return false;
}

// The text procedures: print mode 1 names the side by a letter.
void print_call(const std::string& text, char letter, const char* procedure) {
    PsOutputState& s = ps_state();
    if (!s.file) return;
    // In mode 1 the text a(b) becomes (a\(b\)) StringPrintL, otherwise (a\(b\)) LeftPrint. String
    // and procedure go to ps_put as one token, so it never breaks a line between or inside them.
    std::string token = "(" + ps_escape(text) + ") ";
    if (s.print_mode == 1) {
        token += "StringPrint";
        token.push_back(letter);
    } else {
        token += procedure;
    }
    ps_put(token);
    s.page_fresh = false;
}

// Reduction of a prologue line: no leading or trailing blanks, control
// characters or bytes of 128 and more, nothing from a '%' on.
bool insignificant(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= 32 || u >= 128;
}

std::string reduce_prologue_line(const std::string& line) {
    size_t b = 0;
    while (b < line.size() && insignificant(line[b])) ++b;
    // The search starts at the first kept character, so e cannot fall before b. Blanks are trimmed
    // after the cut: "  /x 1 def  % unit" gives "/x 1 def".
    size_t e = line.find('%', b);
    if (e == std::string::npos) e = line.size();
    while (e > b && insignificant(line[e - 1])) --e;
    return line.substr(b, e - b);
}

std::unique_ptr<plat::File> open_expanded(const std::string& name) {
    std::string path = name;
    const int32_t status = expfic_string(path, 4000);
    if (status != kOk && status != kUndefined) return nullptr;
    return plat::File::open(path, "rb");
}

void flush_text() {
    PsOutputState& s = ps_state();
    if (s.pending_text.empty()) return;
    ps_left_print(s.pending_text);
    s.pending_text.clear();
}

// ps_write_text has written the start column with the first character of the run, so only the
// length is left. A run of four from column 5 gives 5 GoTo and then 4 HSep.
void end_run() {
    PsOutputState& s = ps_state();
    if (s.run_length == 0) return;
    ps_hsep(s.run_length);
    s.run_length = 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The item whose reference starts at the begin mark `at`: its number
// (blanks and a sign allowed before the digits) and where its end mark
// stands; null when the text holds none.
PsDataItem* referenced_item(const std::string& text, size_t at, size_t& end_at) {
    PsOutputState& s = ps_state();
    // Starts after the begin mark, so both marks may be the same character.
    end_at = text.find(s.end, at + 1);
    if (end_at == std::string::npos) return nullptr;
    size_t p = at + 1;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || !is_digit(text[p])) return nullptr;
    // Reading stops once n reaches the 32-bit maximum, which keeps n * 10 far inside 64 bits.
    int64_t n = 0;
    while (p < text.size() && is_digit(text[p]) && n < std::numeric_limits<int32_t>::max()) n = n * 10 + (text[p++] - '0');
    if (negative) n = -n;
    return ps_find_item(static_cast<int32_t>(n));
}

void require_mode() {
    if (gen().postscript_mode == 0) geninfo_error(kSyntax, 59);
}

// PS_MODE of the run as a built-in integer; its setting puts the modes.
void set_mode_variable(int mode) {
    VariableValue v;
    v.type = tpvars::kTypeInt;
    v.count = -1;
    v.elements.resize(1);
    v.elements[0].i[0] = mode;
    SetUserVariable("PS_MODE", v, kClassSystemUnchecked);
    ps_set_mode(mode);
}

// The report closed and renamed over its path; false when any write, the
// close or the rename failed (the fresh file is then gone, the old report
// stays).
bool finish_file() {
    PsOutputState& s = ps_state();
    bool ok = !s.write_failed;
    if (s.file) {
        // close() stands first in the condition so that it runs even after a failed write.
        ok = s.file->close() && ok;
        s.file.reset();
    }
    if (s.fresh.empty()) return ok;
    if (ok) ok = plat::rename_file(s.fresh, s.path);
    if (!ok) plat::remove_file(s.fresh);
    s.fresh.clear();
    s.write_failed = false;
    return ok;
}

}  // namespace

PsOutputState& ps_state() {
    static PsOutputState state;
    return state;
}

void reset_psout() {
    // Has to come before the assignment, which would forget the fresh file's name and leave that
    // file on disk.
    discard_postscript();
    ps_state() = PsOutputState{};
    reset_hpgl();
}

// -------------------------------------------------------------- writer

bool ps_write_bytes(const std::string& bytes) { return write_raw(bytes); }

// Returns the token with its separator and counts both into the line length. With limit 10 and a
// token of 3 characters, a length of 6 becomes 10 and the token follows a blank; a length of 7
// would become 11, so a new line starts with length 3. A token longer than the limit gets a line
// of its own.
std::string ps_join_token(int& line_length, int limit, const std::string& token) {
    const int n = static_cast<int>(token.size());
    line_length += n + 1;
    if (line_length > limit) {
        line_length = n;
        return kLineEnd + token;
    }
    return " " + token;
}

bool ps_put(const std::string& token) {
    PsOutputState& s = ps_state();
    if (!s.file) return false;
    return write_raw(ps_join_token(s.line_length, s.line_limit, token));
}

// Puts a backslash before the characters that could end, nest or escape in a PostScript string;
// other bytes pass unchanged, line ends included.
std::string ps_escape(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

std::string ps_real(double x) { return plat::format_fixed(x, 6, true); }

void ps_portrait(int columns) {
    // This token is still packed under the old limit; after it the column count also limits the
    // lines of the file.
    ps_put(std::to_string(columns) + " Portrait");
    ps_state().line_limit = columns;
}

void ps_landscape(int columns) {
    ps_put(std::to_string(columns) + " Landscape");
    ps_state().line_limit = columns;
}

void ps_change_font(const std::string& name, int size) { ps_put(name + " " + std::to_string(size) + " ChangeFont"); }

void ps_new_page() {
    ps_put("NewPage");
    // Tells ps_close that nothing has been drawn since, so that it adds no second page. Printing,
    // rules and plot frames clear the mark; GoTo and NewLine leave it.
    ps_state().page_fresh = true;
}

void ps_new_line() { ps_put("NewLine"); }
void ps_goto(int column) { ps_put(std::to_string(column) + " GoTo"); }
void ps_backspace() { ps_put("BackSpace"); }
void ps_goto_line(int line) { ps_put(std::to_string(line) + " GoToLine"); }

void ps_vsep() {
    ps_put("VSep");
    ps_state().page_fresh = false;
}

void ps_hsep(int length) {
    ps_put(std::to_string(length) + " HSep");
    ps_state().page_fresh = false;
}

void ps_set_gfg_gray(float level) { ps_put(ps_real(level) + " SetGFgGray"); }
void ps_set_gbg_gray(float level) { ps_put(ps_real(level) + " SetGBgGray"); }
void ps_set_tfg_gray(float level) { ps_put(ps_real(level) + " SetTFgGray"); }
void ps_set_tbg_gray(float level) { ps_put(ps_real(level) + " SetTBgGray"); }

void ps_left_print(const std::string& text) {
    // Empty text writes nothing here, while the right and centred forms still write a call with an
    // empty string.
    if (!text.empty()) print_call(text, 'L', "LeftPrint");
}
void ps_right_print(const std::string& text) { print_call(text, 'R', "RightPrint"); }
void ps_center_print(const std::string& text) { print_call(text, 'C', "CenterPrint"); }

void ps_ng_begin(int width, int height) {
    ps_put(std::to_string(width) + " " + std::to_string(height) + " NGBegin");
    ps_state().page_fresh = false;
}

void ps_ng_end() {
    ps_put("NGEnd");
    ps_state().page_fresh = false;
}

void ps_page_foot_begin(bool exists) {
    // Leaves the body of PageFoot open: tokens put before ps_page_foot_end become part of that
    // procedure.
    ps_put(std::string("/PageFootExist ") + (exists ? "true" : "false") + " def /PageFoot {");
}

void ps_page_foot_end() { ps_put("} def"); }

// The two copies change together: postscript_mode decides whether commands such as NEWPAGE are
// accepted, print_mode which text procedures print_call names.
void ps_set_mode(int mode) {
    gen().postscript_mode = mode;
    ps_state().print_mode = mode;
}

void ps_set_horizontal_char(char c) { ps_state().horizontal = c; }
void ps_set_vertical_char(char c) { ps_state().vertical = c; }
void ps_set_begin_char(char c) { ps_state().begin = c; }
void ps_set_end_char(char c) { ps_state().end = c; }

// ------------------------------------------------------------ prologue

void ps_copy_prologue() {
    PsOutputState& s = ps_state();
    std::unique_ptr<plat::File> prologue = open_expanded(kPrologueName);
    // The bare name is tried first, so a local copy takes the place of the one under MVXHOME. When
    // neither opens, the report goes on without a prologue.
    if (!prologue) prologue = open_expanded(std::string("$MVXHOME/gendoc/") + kPrologueName);
    s.line_length = 0;
    if (!prologue) return;
    std::string line;
    bool at_end = false;
    while (!at_end) {
        line.clear();
        // Lines of up to 511 characters; a longer one comes in pieces.
        int c = 0;
        while (line.size() < 511 && (c = prologue->getc()) >= 0) {
            line.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        // c is negative only when the file has ended, not when a piece is full. A last line
        // without a line end is still reduced and written below.
        at_end = c < 0;
        const std::string reduced = reduce_prologue_line(line);
        if (reduced.size() > 1) ps_put(reduced);
    }
    // A report that draws nothing after the prologue is then closed without a NewPage.
    s.page_fresh = true;
    prologue->close();
}

// ---------------------------------------------------------- conversion

void ps_fix_separators(std::string& text) {
    const PsOutputState& s = ps_state();
    const char v = s.vertical;
    const char h = s.horizontal;
    if (text.size() <= 1) return;
    // A vertical character that touches a horizontal rule becomes part of it: with '|' and '-',
    // "|---|" turns into "-----", one run of 5. In "|-5|" both bars stay, since the '-' belongs to
    // the number. The scan changes the text in place, so "-||" becomes "---". Neighbours in
    // another piece are not seen.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != v) continue;
        if (i + 1 < text.size() && text[i + 1] == h &&
            (i + 2 == text.size() || text[i + 2] == h || text[i + 2] == v))
            text[i] = h;
        else if (i > 0 && text[i - 1] == h)
            text[i] = h;
    }
}

// Keeps s.column at the column of the current character, counted from 1. Plain characters gather
// in pending_text, horizontal ones in run_length; each kind flushes the other before it starts, so
// at most one is filled and the output keeps the order of the text. What is left at the end of a
// piece waits for the next call or for ps_close.
void ps_write_text(const std::string& piece) {
    PsOutputState& s = ps_state();
    if (piece.empty()) return;
    std::string text = piece;
    ps_fix_separators(text);
    const char h = s.horizontal;
    const char v = s.vertical;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A '-' right before a digit is a sign, not a rule: "---5" gives a run of 2 and the text
        // "-5".
        const bool minus_number = c == '-' && h == '-' && i + 1 < text.size() && is_digit(text[i + 1]);
        if (c == '\n') {
            end_run();
            flush_text();
            ps_new_line();
            // A piece of several lines starts each of them at column 1.
            s.column = 1;
            ++i;
            continue;
        }
        if (c == h && !minus_number) {
            flush_text();
            // The start has to be written now, while s.column is still that of the run's first
            // character.
            if (s.run_length == 0) ps_goto(s.column);
            ++s.run_length;
        } else if (c == v) {
            end_run();
            flush_text();
            ps_goto(s.column);
            ps_vsep();
        } else if (c == s.begin) {
            end_run();
            flush_text();
            size_t end_at = 0;
            // The item takes the place of its whole reference. For one of 6 characters at column
            // 5, length is 5, the item gets start 5 and end 11, and writing goes on at column 11.
            if (PsDataItem* item = referenced_item(text, i, end_at)) {
                const int length = static_cast<int>(end_at - i);
                item->print(s.column, s.column + length + 1);
                s.column += length + 1;
                i = end_at + 1;
                continue;
            }
            // Without a matching item the begin mark is ordinary text, and so is what follows it.
            s.pending_text.push_back(c);
        } else {
            end_run();
            s.pending_text.push_back(c);
        }
        ++s.column;
        ++i;
    }
}

// Flushes what is held, ends a page that has been drawn on and frees the items. The file itself
// stays open until finish_file.
int ps_close() {
    PsOutputState& s = ps_state();
    if (!s.file) return -1;
    end_run();
    flush_text();
    s.column = 1;
    if (!s.page_fresh) ps_new_page();
    if (s.line_length != 0) write_raw(kLineEnd);
    s.line_length = 0;
    ps_reset_items(0);
    return 0;
}

void close_postscript() {
    PsOutputState& s = ps_state();
    GeninfoState& g = gen();
    if (s.file) {
        if (g.debug_mode != 0)
            out(sformat("Closing Postscript file %s (mode %d)\n", s.path.c_str(), g.postscript_mode));
        ps_close();
        if (!finish_file()) {
            // The path is saved for the message before it is cleared, and the mode goes to 0
            // before the error is raised, so a failed report still counts as closed.
            g.extra_text = s.path;
            s.path.clear();
            ps_set_mode(0);
            geninfo_error(kWriteError, 69);
        }
    }
    s.path.clear();
    // Also reached without an open report; ENDPS then just sets the mode to 0.
    set_mode_variable(0);
}

// Drops the report without raising an error: held text is thrown away, the fresh file is removed,
// and an older report at the path stays as it was.
void discard_postscript() {
    PsOutputState& s = ps_state();
    if (s.file) {
        s.file->close();
        s.file.reset();
    }
    if (!s.fresh.empty()) plat::remove_file(s.fresh);
    s.fresh.clear();
    s.write_failed = false;
    s.pending_text.clear();
    s.run_length = 0;
    s.column = 1;
    s.line_length = 0;
    s.path.clear();
    ps_reset_items(0);
    if (gen().postscript_mode != 0) ps_set_mode(0);
}

// ------------------------------------------------------------ commands

void eval_postscript_command(int keyword, const std::string& line, size_t arg) {
    switch (keyword) {
        case kPostScript: eval_POSTSCRIPT(line, arg); break;
        case kPsData: eval_PSDATA(line, arg); break;
        case kNewPage: eval_NEWPAGE(); break;
        case kPortrait: eval_PORTRAIT(line, arg, false); break;
        case kLandscape: eval_PORTRAIT(line, arg, true); break;
        case kGotoLine: eval_GOTOLINE(line, arg); break;
        case kPageFoot: eval_PAGEFOOT(line, arg); break;
        case kEndPs: eval_ENDPS(); break;
        case kBmpToJpeg:
        case kJpeg: eval_JPEG(line, arg); break;
        default: break;
    }
}

// Reads one number that ends at a blank, a line end or '=', so "12=LSTRING" gives 12. Without a
// word it returns false and leaves out_value alone, so callers can preset a default.
bool ps_int_parameter(const std::string& line, size_t arg, int32_t& out_value) {
    size_t p = arg;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    size_t e = p;
    while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != '\n' && line[e] != '\r' &&
           line[e] != '=')
        ++e;
    if (e == p) return false;
    std::string word = line.substr(p, e - p);
    if (word[0] == '&' || word[0] == '$') word = expand_text(word);
    // Fractions round down: 2.9 gives 2 and -2.5 gives -3.
    const double x = std::floor(leading_real(word));
    // The negated comparisons also catch a NaN, which takes the lower bound; casting it or an
    // out-of-range value to int32_t would be undefined.
    if (!(x >= std::numeric_limits<int32_t>::min())) out_value = std::numeric_limits<int32_t>::min();
    else if (!(x <= std::numeric_limits<int32_t>::max())) out_value = std::numeric_limits<int32_t>::max();
    else out_value = static_cast<int32_t>(x);
    return true;
}

void eval_POSTSCRIPT(const std::string& line, size_t arg) {
    GeninfoState& g = gen();
    PsOutputState& s = ps_state();
    if (skip_command(7)) return;
    const size_t equal = line.find('=', arg);
    // A path names a file to create: only a template line may give one, not
    // a value evaluated as text, which may come from a file or the
    // environment; none when the process has turned such commands off.
    if (equal != std::string::npos && !g.outside_commands) {
        g.extra_text = "POSTSCRIPT is turned off in this process";
        geninfo_error(kBadOperation, 39);
    }
    if (equal != std::string::npos && g.evaluated_text) {
        g.extra_text = "POSTSCRIPT is not allowed in an evaluated text";
        geninfo_error(kBadOperation, 39);
    }
    // The checks above come first, so a command refused by them leaves the current report open.
    // From here on it is closed, even if the new one then fails.
    if (s.file) close_postscript();
    int32_t mode = 0;
    ps_int_parameter(line, arg, mode);
    if (mode < 0 || mode > 2) geninfo_error(kSyntax, 60);
    std::string path = "geninfo.ps";
    if (equal != std::string::npos) {
        size_t p = equal + 1;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        std::string given = expand_text(line.substr(p));
        while (!given.empty() && (given.back() == '\n' || given.back() == '\r')) given.pop_back();
        // The escaped characters are themselves again in a file name.
        restore_markers(given);
        const int32_t status = expfic_string(given, 4000);
        // kUndefined counts as a failure here, unlike in open_expanded, since this path names a
        // file to create.
        if (status != kOk) {
            g.extra_text = given;
            geninfo_error(kCreateFailed, 69);
        }
        path = given;
    }
    std::string fresh;
    // The report grows in the fresh file and reaches its path only in finish_file. The state is
    // filled in after this has succeeded, so a failure leaves no half-open report.
    std::unique_ptr<plat::File> file = plat::create_fresh_beside(path, fresh);
    if (!file) {
        g.extra_text = path;
        geninfo_error(kCreateFailed, 69);
    }
    s.file = std::move(file);
    s.fresh = fresh;
    s.path = path;
    s.write_failed = false;
    s.pending_text.clear();
    s.run_length = 0;
    s.column = 1;
    // Portrait and the other procedure names are not PostScript operators, so the prologue has to
    // come before their first use. s.file must already be set, as ps_put writes nothing without
    // it.
    ps_copy_prologue();
    set_mode_variable(mode);
    ps_reset_items(kPsItemRoom);
    ps_portrait(80);
    if (g.debug_mode != 0) out(sformat("Evaluation POSTSCRIPT : mode set to %d, PSfile = %s\n", mode, path.c_str()));
}

void eval_ENDPS() {
    if (skip_command(7)) return;
    close_postscript();
}

void eval_NEWPAGE() {
    if (skip_command(7)) return;
    require_mode();
    ps_new_page();
    if (gen().debug_mode > 1) out("PostScript NewPage inserted\n");
}

void eval_PORTRAIT(const std::string& line, size_t arg, bool landscape) {
    if (skip_command(7)) return;
    require_mode();
    int32_t columns = 0;
    // An absent number is refused like one that is not positive.
    if (!ps_int_parameter(line, arg, columns) || columns <= 0) geninfo_error(kNoUnit, 66);
    if (landscape)
        ps_landscape(columns);
    else
        ps_portrait(columns);
    if (gen().debug_mode != 0)
        out(sformat(landscape ? "Evaluation LANDSCAPE : %d colonnes\n" : "Evaluation PORTRAIT : %d colonnes\n", columns));
}

void eval_GOTOLINE(const std::string& line, size_t arg) {
    if (skip_command(7)) return;
    require_mode();
    int32_t n = 0;
    if (!ps_int_parameter(line, arg, n) || n <= 0) geninfo_error(kNoUnit, 67);
    ps_goto_line(n);
    if (gen().debug_mode != 0) out(sformat("Evaluation GOTOLINE : column %d\n", n));
}

void eval_PAGEFOOT(const std::string& line, size_t arg) {
    if (skip_command(7)) return;
    require_mode();
    int32_t flag = 0;
    if (!ps_int_parameter(line, arg, flag)) geninfo_error(kNoUnit, 68);
    // Only 0 has an effect: it writes PageFootExist as false and an empty PageFoot procedure.
    if (flag != 0) return;
    ps_page_foot_begin(false);
    ps_page_foot_end();
}

void eval_JPEG(const std::string& line, size_t arg) {
    if (skip_command(7)) return;
    // The argument is read and has no further use.
    size_t p = arg;
    while (p < line.size() && (line[p] == ' ' || line[p] == '"' || line[p] == '\'')) ++p;
    const size_t e = line.find_first_of("=\n", p);
    (void)line.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

}  // namespace mvx::report
