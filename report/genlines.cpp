#include "report/genlines.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "report/gencmds.hpp"
#include "report/gencond.hpp"
#include "report/generror.hpp"
#include "report/genexec.hpp"
#include "report/genexpand.hpp"
#include "report/genkeywords.hpp"
#include "report/genoutput.hpp"
#include "report/genrefs.hpp"
#include "report/genrun.hpp"
#include "report/gensource.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "report/psout.hpp"
#include "support/expand.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"

namespace mvx::report {

namespace {

// The work of nested evaluations, in units of about one character
// copied: a nested evaluation costs kWorkPerEvaluation and twice the
// length of its line, each reference evaluated inside it and each command
// it runs kWorkPerStep, each character its result keeps one. A line may
// do kExpansionWorkPerLine, and kWorkPerCharacterWritten more for each
// character it writes.
constexpr int64_t kWorkPerLine = kExpansionWorkPerLine;
constexpr int64_t kWorkPerCharacterWritten = 1024;
constexpr int64_t kWorkPerEvaluation = 512;
constexpr int64_t kWorkPerStep = 512;

void out(const std::string& s) { console_text(s); }

void append_piece(const std::string& piece, int32_t& added) { added += append_result_piece(piece); }

void debug_keyword_state(const char* what, int32_t from, int32_t to, int32_t level) {
    out(sformat("Evaluation %s : %s -> %s (level %d)\n", what, from == 0 ? "VRAI" : "FAUX", to == 0 ? "VRAI" : "FAUX",
                level));
}

// Commands that act on the system outside the run act only on lines of a
// template: a value evaluated as text may come from a file or from the
// environment. None acts when the process has turned them off.
void template_lines_only(int index) {
    GeninfoState& g = gen();
    if (!g.outside_commands) {
        g.extra_text = std::string(keyword_name(index)) + " is turned off in this process";
        geninfo_error(kBadOperation, 39);
    }
    if (!g.evaluated_text) return;
    g.extra_text = std::string(keyword_name(index)) + " is not allowed in an evaluated text";
    geninfo_error(kBadOperation, 39);
}

}  // namespace

int32_t eval_command(int index, size_t at) {
    GeninfoState& g = gen();
    if (index < 0 || index >= kKeywordCount) geninfo_error(kSyntax, 11);
    // The first argument: after the keyword and the blanks and tabs that
    // follow it.
    const std::string line = g.line;
    size_t arg = at + std::strlen(keyword_name(index));
    while (arg < line.size() && is_blank_or_tab(line[arg])) ++arg;
    int32_t added = 0;
    switch (index) {
        case kElse: {
            if (skip_command(6)) break;
            const size_t level = static_cast<size_t>(g.if_level);
            if (g.else_seen[level]) geninfo_error(kSyntax, 17);
            g.else_seen[level] = true;
            const int32_t old = g.if_state[level];
            g.if_state[level] = old == 0 ? 1 : old == 1 ? 0 : -1;
            if (g.debug_mode != 0) debug_keyword_state("ELSE", old, g.if_state[level], g.if_level);
            break;
        }
        case kEndIf:
            if (skip_command(6)) break;
            if (g.if_level == 0) geninfo_error(kSyntax, 10);
            --g.if_level;
            if (g.debug_mode != 0) out(sformat("Evaluation ENDIF : level %d -> %d\n", g.if_level + 1, g.if_level));
            break;
        case kEndFile:
            if (skip_command(7)) break;
            if (!g.file_output) geninfo_error(kSyntax, 20);
            close_file_output(true);
            break;
        case kPostScript:
        case kPsData:
        case kNewPage:
        case kPortrait:
        case kLandscape:
        case kGotoLine:
        case kPageFoot:
        case kEndPs:
        case kBmpToJpeg:
        case kJpeg:
            eval_postscript_command(index, std::string(g.line), at + std::strlen(keyword_name(index)));
            break;
        case kSet:
        case kSetEval: {
            if (skip_command(7)) break;
            size_t after;
            bool dollar = false;
            target_name(line, arg, false, &dollar, after);
            if (dollar) template_lines_only(index);
            eval_SET(line, arg, index == kSetEval);
            break;
        }
        case kIf:
            if (!skip_command(6)) eval_IF(line, arg);
            break;
        case kDo:
            if (!skip_command(5)) eval_DO(line, arg);
            break;
        case kEndDo:
            if (!skip_command(5)) eval_ENDDO();
            break;
        case kSwitch:
            if (!skip_command(3)) eval_SWITCH(line, arg);
            break;
        case kCase: eval_CASE(line, arg); break;
        case kNoCase: eval_NOCASE(); break;
        case kEndSwitch: eval_ENDSWITCH(); break;
        case kSetOper:
            if (!skip_command(7)) eval_SETOPER(line, arg);
            break;
        case kUnset:
            if (!skip_command(7)) eval_UNSET(line, arg);
            break;
        case kMerge:
            if (!skip_command(7)) eval_MERGE(line, arg);
            break;
        case kCount:
            if (!skip_command(7)) eval_COUNT(line, arg);
            break;
        case kStrTab:
            if (!skip_command(7)) eval_STRTAB(line, arg);
            break;
        case kStrTime:
            if (!skip_command(7)) eval_STRTIME(line, arg);
            break;
        case kStrTpNum:
            if (!skip_command(7)) eval_STRTPNUM(line, arg);
            break;
        case kInclude:
            if (!skip_command(7)) added = eval_INCLUDE(line, arg);
            break;
        case kFile:
            if (skip_command(7)) break;
            template_lines_only(index);
            eval_FILE(line, arg);
            break;
        case kExecute:
            if (skip_command(7)) break;
            template_lines_only(index);
            eval_EXECUTE(line, arg);
            break;
        default:
            break;
    }
    // The bytes that reached the temporary file were counted as written.
    return added;
}

// ---------------------------------------------------------- text lines

int32_t append_result_piece(const std::string& piece) {
    GeninfoState& g = gen();
    if (piece.empty()) return 0;
    const int32_t n = static_cast<int32_t>(piece.size());
    // A nested result keeps the characters its caller can use; what comes
    // after them can no longer reach a result.
    size_t kept = piece.size();
    if (g.result_limit != std::string::npos) {
        const size_t room = g.result.size() < g.result_limit ? g.result_limit - g.result.size() : 0;
        if (kept > room) {
            kept = room;
            g.result_settled = true;
        }
    }
    if (static_cast<int64_t>(g.result.size() + kept) >= g.result_capacity) grow_result_buffer(n);
    g.result.append(piece, 0, kept);
    if (g.depth != 0) {
        count_expansion_work(static_cast<int64_t>(kept));
        return static_cast<int32_t>(kept);
    }
    allow_expansion_work(static_cast<int64_t>(piece.size()) * kWorkPerCharacterWritten);
    std::string emitted = piece;
    restore_escaped_chars(emitted);
    output_text(emitted);
    if (g.postscript_mode == 0) write_temp_piece(emitted);
    return n;
}

int32_t evaluate_line() {
    GeninfoState& g = gen();
    size_t at = 0;
    const int index = find_command(g.line, at);
    if (index >= 0) {
        if (g.depth != 0) count_expansion_work(kWorkPerStep);
        const int32_t added = eval_command(index, at);
        return added;
    }
    if (skip_command(7)) return 0;
    if (g.line_end_changed) {
        std::string type;
        if (file_type_text(type)) g.dos_line_ends = type == "DOS";
        g.line_end_changed = false;
    }
    // The line may change under a nested evaluation: walk a copy.
    const std::string line = g.line;
    int32_t added = 0;
    size_t p = 0;
    // A nested result that holds the characters its caller can use is
    // settled: the rest of the line is not evaluated. The line's end still
    // matters in one case. A reference whose tool-path parenthesis is never
    // closed takes the line feed ending the line with it; when that line
    // feed was appended by the evaluation, the line feed a value leaves at
    // the end of the result is taken off in its place. So in a line that
    // may end that way, a value is made one character longer than the room
    // left, to tell whether the result goes on after it; and a result that
    // ends with a line feed there is not settled until one more character
    // comes.
    const bool limited = g.result_limit != std::string::npos;
    size_t open_to_the_end = std::string::npos - 1;  // not looked for yet
    auto parenthesis_left_open = [&](size_t at) {
        if (!g.line_feed_appended) return false;
        if (open_to_the_end == std::string::npos - 1) {
            const size_t open = line.rfind('(');
            const size_t close = line.rfind(')');
            open_to_the_end =
                open != std::string::npos && (close == std::string::npos || close < open) ? open : std::string::npos;
        }
        return open_to_the_end != std::string::npos && open_to_the_end >= at;
    };
    auto settled_at = [&](size_t at) {
        if (!limited || g.result.size() < g.result_limit) return false;
        if (!g.result_settled && !g.result.empty() && g.result.back() == '\n' && parenthesis_left_open(at))
            return false;
        g.result_settled = true;
        return true;
    };
    while (p < line.size() && !settled_at(p)) {
        size_t next = line.find_first_of("$&\n", p);
        if (next == std::string::npos || line[next] == '\n') {
            size_t end = next == std::string::npos ? line.size() : next + 1;
            append_piece(line.substr(p, end - p), added);
            break;
        }
        append_piece(line.substr(p, next - p), added);
        if (settled_at(next)) break;
        if (g.depth != 0) count_expansion_work(kWorkPerStep);
        std::string name, format, separator;
        int32_t tool = g.current_tool, index = 0;
        const size_t end = GetKeyWord(line, next, &name, &format, &separator, &tool, index);
        // What the value may add: up to the limit, and one character more
        // where the line may end with it.
        size_t wanted = kWhole;
        if (limited) {
            wanted = g.result.size() < g.result_limit ? g.result_limit - g.result.size() : 0;
            if (wanted == 0 || parenthesis_left_open(next)) ++wanted;
        }
        std::string value;
        if (line[next] == '$') {
            expand_environment_reference(name, value, kLineLimit, wanted);
            if (g.debug_mode != 0) out(sformat("Eval Env[%s] = '%s'\n", name.c_str(), value.c_str()));
        } else {
            value = EvalKeyWord(name, format, separator, tool, index, kLineLimit, wanted);
        }
        append_piece(value, added);
        if (end < line.size() && line[end] == '\n') {
            append_piece("\n", added);
            break;
        }
        p = end;
    }
    return added;
}

void write_output_line(const std::string& text, plat::File& file) {
    GeninfoState& g = gen();
    std::string copy = text;
    restore_markers(copy);
    // A lost line of the FILE output is a failure like any other write.
    if (!file.write(copy)) {
        g.extra_text = g.file_output_name;
        geninfo_error(kWriteError, 18);
    }
}

void evaluate_lines() {
    GeninfoState& g = gen();
    while (!template_at_end()) {
        read_template_line(kLineLimit);
        // Each line of the template may do the work of its own nested
        // evaluations; a line of an included template adds to what the
        // including line may do.
        if (g.depth == 0)
            start_expansion_count();
        else
            allow_expansion_work(kWorkPerLine);
        if (g.line.empty()) continue;
        if (g.debug_mode != 0) out(sformat("\nLecture : %s", g.line.c_str()));
        const size_t start = g.result.size();
        evaluate_line();
        std::string part = g.result.substr(start);
        if (g.debug_mode != 0 && !part.empty()) out(sformat("Resultat : [%s]\n", part.c_str()));
        if (!part.empty() && g.file_output) {
            if (part.find('\n') != std::string::npos) add_crlf(part);
            write_output_line(part, *g.file_output);
            if (g.debug_mode > 1) out(sformat("FILE : write [%d] %s\n", static_cast<int>(part.size()), part.c_str()));
        }
        if (g.depth == 0) g.result.clear();
    }
}

// --------------------------------------------------- nested evaluation

void start_expansion_count() {
    GeninfoState& g = gen();
    g.expansion_work = 0;
    g.expansion_allowance = kWorkPerLine;
}

void allow_expansion_work(int64_t units) {
    GeninfoState& g = gen();
    g.expansion_allowance += units;
}

void count_expansion_work(int64_t units) {
    GeninfoState& g = gen();
    g.expansion_work += units;
    if (g.expansion_work > g.expansion_allowance) expansion_too_large();
}

void expansion_too_large() {
    GeninfoState& g = gen();
    g.extra_text = "Expansion too large";
    geninfo_error(kTooLong, 39);
}

DepthRaised::DepthRaised() {
    GeninfoState& g = gen();
    if (g.depth >= kDeepestNesting) expansion_too_large();
    ++g.depth;
}
DepthRaised::~DepthRaised() { --gen().depth; }

void expand_environment_reference(const std::string& reference, std::string& out_text, int32_t size, size_t wanted) {
    GeninfoState& g = gen();
    out_text.clear();
    if (reference.empty()) return;
    std::string text = reference.substr(0, static_cast<size_t>(size));
    const int32_t status = expfic_string(text, kLineLimit);
    if (status != kOk && status != kBadFileName) {
        g.extra_text = reference;
        geninfo_error(status, 39);
    }
    out_text = expand_text(text, wanted);
    if (static_cast<int32_t>(out_text.size()) > size) out_text.resize(static_cast<size_t>(size));
}

std::string expand_text(const std::string& text) {
    return expand_text(text, kWhole);
}

std::string expand_text(const std::string& text, size_t wanted) {
    GeninfoState& g = gen();
    if (g.depth >= get_expand_level()) return text;
    std::string result;
    DepthRaised nested;
    evaluate_string(text, result, kLineLimit - 1, wanted);
    return result;
}

namespace {

// What a nested evaluation sets aside: the line and the result being
// built, and the two flags it changes. Put back however the evaluation
// ends, an error included, so that the run, and the runs after it, go on
// from the state they had.
class EvaluationSetAside {
public:
    EvaluationSetAside()
        : g_(gen()),
          result_(std::move(g_.result)),
          capacity_(g_.result_capacity),
          limit_(g_.result_limit),
          settled_(g_.result_settled),
          line_feed_appended_(g_.line_feed_appended),
          line_(std::move(g_.line)),
          escape_restore_(g_.escape_restore),
          evaluated_text_(g_.evaluated_text) {}
    ~EvaluationSetAside() {
        g_.result = std::move(result_);
        g_.result_capacity = capacity_;
        g_.result_limit = limit_;
        g_.result_settled = settled_;
        g_.line_feed_appended = line_feed_appended_;
        g_.line = std::move(line_);
        g_.escape_restore = escape_restore_;
        g_.evaluated_text = evaluated_text_;
    }
    EvaluationSetAside(const EvaluationSetAside&) = delete;
    EvaluationSetAside& operator=(const EvaluationSetAside&) = delete;

private:
    GeninfoState& g_;
    std::string result_;
    int32_t capacity_;
    size_t limit_;
    bool settled_;
    bool line_feed_appended_;
    std::string line_;
    bool escape_restore_;
    bool evaluated_text_;
};

}  // namespace

void evaluate_string(const std::string& text, std::string& out_text, int32_t size, size_t wanted) {
    GeninfoState& g = gen();
    std::string result;
    {
        EvaluationSetAside set_aside;
        g.result.clear();
        g.result_capacity = size;
        // The result is needed up to its cut, or only as far as the caller
        // can use it when that comes before the ">>>".
        const size_t cut = static_cast<size_t>(std::max(size, 0));
        g.result_limit = cut > 3 && wanted <= cut - 3 ? wanted : cut;
        g.result_settled = false;
        const size_t feed = text.find('\n');
        const bool appended = feed == std::string::npos;
        g.line_feed_appended = appended;
        if (appended) {
            g.line = text.substr(0, static_cast<size_t>(size));
            g.line.push_back('\n');
        } else {
            g.line = text.substr(0, feed + 1);
        }
        count_expansion_work(kWorkPerEvaluation + 2 * static_cast<int64_t>(g.line.size()));
        if (g.debug_mode != 0) out(sformat("Expand : %s", g.line.c_str()));
        g.escape_restore = false;
        g.evaluated_text = true;
        evaluate_line();
        result = std::move(g.result);
        // A settled result has more text after it: the line feed to take
        // off, if any, is not among its characters.
        if (appended && !g.result_settled && !result.empty() && result.back() == '\n') result.pop_back();
    }
    if (static_cast<int32_t>(result.size()) >= size)
        result = result.substr(0, static_cast<size_t>(size > 3 ? size - 3 : 0)) + ">>>";
    out_text = std::move(result);
    if (g.debug_mode > 1) out(sformat("End expand : %s\n", out_text.c_str()));
}

void grow_result_buffer(int32_t n) {
    GeninfoState& g = gen();
    const int32_t old = g.result_capacity;
    const int32_t grown = old + std::max(n, 2000);
    try {
        g.result.reserve(static_cast<size_t>(grown) + 1);
    } catch (const std::bad_alloc&) {
        geninfo_error(kNoMemory, 42);
    }
    g.result_capacity = grown;
    if (g.debug_mode > 1) out(sformat("\nAgrandir buffer : %d octets -> %d octets\n", old, grown));
}

}  // namespace mvx::report
