#include "report/genexec.hpp"

#include <cctype>
#include <limits>
#include <memory>
#include <vector>

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genlookup.hpp"
#include "report/genoutput.hpp"
#include "report/genrefs.hpp"
#include "report/genrun.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "support/expand.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"

namespace mvx::report {

using namespace tpvars;

namespace {

void out(const std::string& s) { console_text(s); }

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The name after the '=' of INCLUDE or FILE: one opening double quote
// skipped, up to the next one or the end of the line.
std::string file_name_argument(const std::string& line, size_t position, int no_name_message) {
    const size_t eq = line.find('=', position);
    if (eq == std::string::npos) geninfo_error(kSyntax, no_name_message);
    size_t p = eq + 1;
    while (p < line.size() && is_space(line[p])) ++p;
    if (p < line.size() && line[p] == '"') ++p;
    size_t end = line.find('"', p);
    if (end == std::string::npos) {
        end = line.size();
        if (end > p && line[end - 1] == '\n') --end;
    }
    return line.substr(p, end - p);
}

bool holds_reference(const std::string& text) { return text.find_first_of("$&") != std::string::npos; }

// ------------------------------------------------ shell words of EXECUTE
//
// A command is the template's shell text with the values of its
// references put in. Each value must reach the command as one word of
// text, never as shell syntax, so it is quoted for the context it lands in
// as the shell reads the command: outside quotes, inside double quotes or
// inside single quotes, and that inside every command substitution around
// it ("`...`" or "$(...)", which open a fresh unquoted context whatever
// quotes surround them). The shell reads the text of a backquoted
// substitution once more after taking one backslash away before '`', '$'
// and '\' (and '"' inside double quotes); a value in n backquoted
// substitutions is escaped n times so that it comes out of that reading
// whole.

enum class ShellQuote { kOutside, kDouble, kSingle };

// Where a value lands.
struct ShellContext {
    ShellQuote quote = ShellQuote::kOutside;
    int backquotes = 0;
};

// A character of the template's text, or the place of the value of
// reference `value` (then -1 is no reference).
struct CommandItem {
    char c = '\0';
    int value = -1;
};
using CommandItems = std::vector<CommandItem>;

bool is_char(const CommandItems& items, size_t p, char c) {
    return p < items.size() && items[p].value < 0 && items[p].c == c;
}

size_t scan_shell_frame(const CommandItems& items, size_t p, int backquotes, bool in_parenthesis,
                        std::vector<ShellContext>& contexts);

// The text of a backquoted substitution that starts at `p` (after its
// opening '`'), read as the shell reads it, then scanned as a command of
// its own; the position after its closing '`'.
size_t scan_backquoted(const CommandItems& items, size_t p, int backquotes, bool in_double,
                       std::vector<ShellContext>& contexts) {
    CommandItems inner;
    while (p < items.size()) {
        const CommandItem& item = items[p];
        if (item.value < 0 && item.c == '`') {
            ++p;
            break;
        }
        if (item.value < 0 && item.c == '\\' &&
            (is_char(items, p + 1, '`') || is_char(items, p + 1, '$') || is_char(items, p + 1, '\\') ||
             (in_double && is_char(items, p + 1, '"')))) {
            inner.push_back(items[p + 1]);
            p += 2;
            continue;
        }
        inner.push_back(item);
        ++p;
    }
    scan_shell_frame(inner, 0, backquotes + 1, false, contexts);
    return p;
}

// The reserved words "case" and "esac" seen by a scan: inside a case
// command the ')' after a pattern, and any '(' before one, close and open
// nothing. "case" counts wherever it stands as a bare word, "esac" only
// where a command starts, so that the scan takes a "$(...)" for longer
// rather than for shorter than the shell does.
struct CaseWords {
    std::string word;  // the word being read
    bool bare = true;  // nothing quoted, escaped or substituted in it
    bool command_start = true;
    int open = 0;  // case commands without their esac yet

    void add(char c, bool plain) {
        word.push_back(c);
        bare = bare && plain;
    }
    void end_word() {
        if (!word.empty()) {
            if (bare && word == "case")
                ++open;
            else if (bare && word == "esac" && command_start && open > 0)
                --open;
            command_start = false;
        }
        word.clear();
        bare = true;
    }
};

// Scans a command, or the inside of a "$(...)" when `in_parenthesis`,
// from `p` in a fresh unquoted context, noting the context of every value;
// the position after the ')' that closes it, or the end.
size_t scan_shell_frame(const CommandItems& items, size_t p, int backquotes, bool in_parenthesis,
                        std::vector<ShellContext>& contexts) {
    ShellQuote quote = ShellQuote::kOutside;
    int parentheses = 0;
    CaseWords words;
    while (p < items.size()) {
        const CommandItem& item = items[p];
        if (item.value >= 0) {
            contexts[static_cast<size_t>(item.value)] = {quote, backquotes};
            words.add('x', false);
            ++p;
            continue;
        }
        const char c = item.c;
        if (quote == ShellQuote::kSingle) {
            if (c == '\'') quote = ShellQuote::kOutside;
            words.add(c, false);
            ++p;
            continue;
        }
        // A backslash takes the next character as it is (no value ever
        // follows one: "\&" and "\$" are the template's escapes).
        if (c == '\\') {
            words.add(c, false);
            p += 2;
            continue;
        }
        if (c == '`') {
            words.add(c, false);
            p = scan_backquoted(items, p + 1, backquotes, quote == ShellQuote::kDouble, contexts);
            continue;
        }
        if (c == '$' && is_char(items, p + 1, '(')) {
            words.add(c, false);
            p = scan_shell_frame(items, p + 2, backquotes, true, contexts);
            continue;
        }
        ++p;
        if (quote == ShellQuote::kDouble) {
            if (c == '"') quote = ShellQuote::kOutside;
            words.add(c, false);
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c == '"' ? ShellQuote::kDouble : ShellQuote::kSingle;
            words.add(c, false);
        } else if (c == ' ' || c == '\t') {
            words.end_word();
        } else if (c == '\n' || c == ';' || c == '&' || c == '|' || c == '(' || c == ')') {
            words.end_word();
            words.command_start = true;
            if (in_parenthesis && words.open == 0 && c == '(') ++parentheses;
            if (in_parenthesis && words.open == 0 && c == ')') {
                if (parentheses == 0) return p;
                --parentheses;
            }
        } else if (c == '<' || c == '>') {
            words.end_word();
        } else {
            words.add(c, c != '$');
        }
    }
    return p;
}

// Single-quoted: ' is written '\''.
std::string single_quoted_body(const std::string& value) {
    std::string q;
    for (char c : value) {
        if (c == '\'')
            q += "'\\''";
        else
            q.push_back(c);
    }
    return q;
}

std::string double_quoted_body(const std::string& value) {
    std::string q;
    for (char c : value) {
        if (c == '$' || c == '`' || c == '"' || c == '\\') q.push_back('\\');
        q.push_back(c);
    }
    return q;
}

// What one reading of a backquoted text takes away, put back.
std::string backquote_escaped(const std::string& text) {
    std::string q;
    for (char c : text) {
        if (c == '`' || c == '$' || c == '\\') q.push_back('\\');
        q.push_back(c);
    }
    return q;
}

std::string quoted_for(const std::string& value, const ShellContext& context) {
    std::string q;
    switch (context.quote) {
        case ShellQuote::kOutside: q = "'" + single_quoted_body(value) + "'"; break;
        case ShellQuote::kDouble: q = double_quoted_body(value); break;
        case ShellQuote::kSingle: q = single_quoted_body(value); break;
    }
    for (int k = 0; k < context.backquotes; ++k) q = backquote_escaped(q);
    return q;
}

}  // namespace

// ---------------------------------------------------------------- INCLUDE

std::string evaluate_include_file(const std::string& path) {
    GeninfoState& g = gen();
    // What the including template is in the middle of, and the settings
    // the included one runs under; all of it comes back however the
    // included template ends, an error included: the comment switch, the
    // console echo and the evaluated-text flag live on into the runs after.
    struct Saved {
        int source_kind;
        std::unique_ptr<plat::File> template_file;
        std::string template_text;
        size_t text_position;
        int64_t source_position;
        std::string result, line;
        int32_t result_capacity, line_number;
        size_t result_limit;
        bool result_settled, line_feed_appended;
        std::unique_ptr<plat::File> file_output;
        std::string file_output_name, file_output_fresh;
        bool html_mode, cmt_use, evaluated_text;
        char cmt_char;
        int32_t silent_mode;
    } saved{g.source_kind,
            std::move(g.template_file),
            std::move(g.template_text),
            g.text_position,
            g.source_position,
            std::move(g.result),
            g.line,  // kept: the error of a template that cannot be read shows this line
            g.result_capacity,
            g.line_number,
            g.result_limit,
            g.result_settled,
            g.line_feed_appended,
            std::move(g.file_output),
            std::move(g.file_output_name),
            std::move(g.file_output_fresh),
            g.html_mode,
            g.cmt_use,
            g.evaluated_text,
            g.cmt_char,
            g.silent_mode};
    // Gives the included template's comment switch as it ended.
    auto restore = [&]() -> bool {
        const bool comments = g.cmt_use;
        g.source_kind = saved.source_kind;
        g.template_file = std::move(saved.template_file);
        g.template_text = std::move(saved.template_text);
        g.text_position = saved.text_position;
        g.source_position = saved.source_position;
        g.result = std::move(saved.result);
        g.line = std::move(saved.line);
        g.result_capacity = saved.result_capacity;
        g.line_number = saved.line_number;
        g.result_limit = saved.result_limit;
        g.result_settled = saved.result_settled;
        g.line_feed_appended = saved.line_feed_appended;
        g.file_output = std::move(saved.file_output);
        g.file_output_name = std::move(saved.file_output_name);
        g.file_output_fresh = std::move(saved.file_output_fresh);
        g.html_mode = saved.html_mode;
        g.cmt_char = saved.cmt_char;
        g.silent_mode = saved.silent_mode;
        g.evaluated_text = saved.evaluated_text;
        g.cmt_use = saved.cmt_use;
        --g.depth;
        return comments;
    };
    // CMT_USE shows the includer's switch again (an int 0 or 1 under a name
    // the table holds: the store cannot fail).
    auto show_comment_switch = [&](bool comments) {
        if (comments != saved.cmt_use)
            SetUserVariable("CMT_USE", int_value(saved.cmt_use ? 1 : 0), kClassSystemUnchecked);
    };
    g.source_kind = kSourceFile;
    g.text_position = 0;
    g.source_position = 0;
    g.cmt_char = '#';
    if (!g.cmt_use) SetUserVariable("CMT_USE", int_value(1), kClassSystemUnchecked);
    g.cmt_use = true;
    g.html_mode = false;
    g.silent_mode = 1;
    g.evaluated_text = false;
    // The included text is kept whole; its including line takes what it
    // can use of it.
    g.result_limit = std::string::npos;
    g.result_settled = false;
    g.line_feed_appended = false;
    ++g.depth;
    std::string result;
    try {
        result = evaluate_template(path.c_str());
        // Its FILE output belongs to it and ends with it.
        close_file_output(true);
    } catch (...) {
        // The run ends: the included template's FILE output goes, the
        // includer's is ended by the run's clean-up.
        close_file_output(false);
        if (g.template_file) g.template_file->close();
        show_comment_switch(restore());
        throw;
    }
    const bool html = g.html_mode;
    const bool comments = restore();
    if (g.debug_mode >= 2) {
        if (html != saved.html_mode)
            out(sformat("\n(Evaluation of file %s) HTML Detection : %d <- %d\n", path.c_str(), saved.html_mode, html));
        if (comments != saved.cmt_use)
            out(sformat("\n(Evaluation of file %s) Strip Comments : %d <- %d\n", path.c_str(), saved.cmt_use,
                        comments));
    }
    show_comment_switch(comments);
    return result;
}

int32_t eval_INCLUDE(const std::string& line, size_t position) {
    GeninfoState& g = gen();
    std::string name = file_name_argument(line, position, 27);
    if (holds_reference(name)) {
        if (g.debug_mode >= 2) out(sformat("INCLUDE (expand) : '%s'\n", name.c_str()));
        name = expand_text(name);
        if (name.empty()) geninfo_error(kTooLong, 23);
    }
    // A name goes to the system: the escaped characters are themselves
    // again, and "\$" leaves its '$' to the file-name expansion.
    restore_markers(name);
    expfic_string(name, std::numeric_limits<int32_t>::max());
    if (g.depth >= get_expand_level()) geninfo_error(kTooLong, 29);
    if (g.depth >= kDeepestNesting) expansion_too_large();
    std::string result = evaluate_include_file(name);
    // Its text joins the result of the line; at the top level it goes to
    // the console and the temporary file once, here.
    const int32_t added = append_result_piece(result);
    if (g.debug_mode != 0) out(sformat("Evaluation INCLUDE '%s' : %d characters\n", name.c_str(), added));
    return added;
}

// ------------------------------------------------------------------- FILE

void eval_FILE(const std::string& line, size_t position) {
    GeninfoState& g = gen();
    std::string name = file_name_argument(line, position, 26);
    if (holds_reference(name)) {
        if (g.debug_mode >= 2) out(sformat("FILE (expand) : '%s'\n", name.c_str()));
        if (g.depth >= get_expand_level()) geninfo_error(kTooLong, 23);
        // A path is used whole: a cut one would name another file.
        std::string evaluated;
        {
            DepthRaised nested;
            evaluate_string(name, evaluated, std::numeric_limits<int32_t>::max());
        }
        name = evaluated;
    }
    // A name goes to the system: the escaped characters are themselves
    // again, and "\$" leaves its '$' to the file-name expansion.
    restore_markers(name);
    expfic_string(name, std::numeric_limits<int32_t>::max());
    close_file_output(true);
    std::string fresh;
    auto file = plat::create_fresh_beside(name, fresh);
    if (!file) {
        g.extra_text = name;
        geninfo_error(kCreateFailed, 18);
    }
    g.file_output = std::move(file);
    g.file_output_name = name;
    g.file_output_fresh = fresh;
    if (g.debug_mode != 0) out(sformat("Evaluation FILE : '%s'\n", name.c_str()));
}

// ---------------------------------------------------------------- EXECUTE

std::string expand_command(const std::string& command) {
    GeninfoState& g = gen();
    const std::string& line = command;
    // The template's text and the places of the values, each reference
    // evaluated once, left to right.
    CommandItems items;
    std::vector<std::string> values;
    auto literal = [&](std::string text) {
        restore_markers(text);
        for (char c : text) items.push_back({c, -1});
    };
    size_t p = 0;
    while (p < line.size()) {
        const size_t at = line.find_first_of("&$", p);
        if (at == std::string::npos) {
            literal(line.substr(p));
            break;
        }
        literal(line.substr(p, at - p));
        p = at;
        const char c = line[p];
        std::string name, format, separator;
        int32_t tool = g.current_tool, index = 0;
        const size_t end = GetKeyWord(line, p, &name, &format, &separator, &tool, index);
        std::string value;
        bool inserts = true;
        if (c == '$') {
            expand_environment_reference(name, value, kLineLimit);
        } else {
            const std::string variable = name.substr(1);
            VariableValue v;
            GetVariable(variable, tool, v);
            if (v.type != kTypeNone)
                value = EvalKeyWord(name, format, separator, tool, index, kLineLimit);
            else if (v.count != -1 && variable != "WZ_TPLIST" && variable != "WZ_BALIST")
                inserts = false;  // echoed back as written: "2>&1", "&&"
        }
        if (inserts) {
            restore_markers(value);
            items.push_back({'\0', static_cast<int>(values.size())});
            values.push_back(std::move(value));
        } else {
            literal(line.substr(p, end - p));
        }
        p = end > p ? end : p + 1;
    }
    std::vector<ShellContext> contexts(values.size());
    scan_shell_frame(items, 0, 0, false, contexts);
    std::string result;
    for (const CommandItem& item : items) {
        if (item.value < 0)
            result.push_back(item.c);
        else
            result += quoted_for(values[static_cast<size_t>(item.value)], contexts[static_cast<size_t>(item.value)]);
    }
    return result;
}

void eval_EXECUTE(const std::string& line, size_t position) {
    GeninfoState& g = gen();
    std::string rest = position < line.size() ? line.substr(position) : "";
    if (!rest.empty() && rest.back() == '\n') rest.pop_back();
    std::string target = "RET_CODE";
    const size_t eq = rest.find('=');
    if (eq != std::string::npos) {
        target.clear();
        for (size_t k = 0; k < eq; ++k)
            if (!is_space(rest[k]) && rest[k] != '&')
                target.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(rest[k]))));
        rest.erase(0, eq + 1);
    }
    if (rest.find_first_not_of(" \t") == std::string::npos) geninfo_error(kSyntax, 56);
    // The redirection is the template's own, not one a value brings.
    const bool redirected = rest.find('>') != std::string::npos;
    std::string command = rest;
    if (command.find('&') != std::string::npos) {
        const std::string evaluated = expand_command(command);
        if (!evaluated.empty()) command = evaluated;
    } else {
        restore_markers(command);
    }
    const int code = plat::run_command(redirected ? command : command + " > /dev/null");
    if (g.debug_mode != 0)
        out(sformat("Evaluation EXECUTE : commande '%s' -> code de retour %d\n", command.c_str(), code));
    SetUserVariable(target, int_value(code), kClassUser);
}

}  // namespace mvx::report
