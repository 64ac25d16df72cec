/*
 * Decides which template lines take effect, by keeping a stack of open levels for IF, DO and
 * SWITCH in the state behind gen(). The opening commands push a level, CASE and NOCASE change the
 * top one, and skip_command reads the tops to tell a caller whether to pass over a line. Blocks
 * opened inside a skipped block of their own kind are pushed too, without being evaluated, so that
 * closing commands stay paired. A loop repeats by moving the template source back to the place
 * saved by DO. IF and CASE share one element comparison, after bringing both sides to a common
 * type.
 */
#include "report/gencond.hpp"

#include <cctype>
#include <cstring>

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genlookup.hpp"
#include "report/genoutput.hpp"
#include "report/genrefs.hpp"
#include "report/gensource.hpp"
#include "report/genvars.hpp"
#include "report/wzlists.hpp"
#include "report/wzvars.hpp"
#include "support/environ.hpp"
#include "support/expand.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"

namespace mvx::report {

using namespace tpvars;

namespace {

// IF requires if_level + 1 to stay below its limit, so 49 is the highest level it can open, while
// DO and SWITCH each accept 50 open levels.
constexpr int32_t kIfLevels = 50;
constexpr size_t kDoLevels = 50;
constexpr size_t kSwitchLevels = 50;

void out(const std::string& s) { console_text(s); }

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

const char* truth(bool holds) { return holds ? "VRAI" : "FAUX"; }

// One element of a value: element k (1-based; the last when there are
// fewer), the first without an index.
VariableValue one_element(const VariableValue& v, int32_t index) {
    VariableValue e;
    // An empty value comes back without the type of v, so callers have to check the type before
    // they read an element.
    if (v.elements.empty()) return e;
    size_t k = 0;
    if (index >= 1) k = std::min(static_cast<size_t>(index), v.elements.size()) - 1;
    e.type = v.type;
    // The count is set to 1 whatever v held; match_case_values compares counts and relies on it.
    e.count = 1;
    e.elements.assign(1, v.elements[k]);
    return e;
}

// The test functions answer 0 when the relation holds.
bool passes(int answer) { return answer == 0; }

// Whether the elements pass the test; -1 for types that do not compare.
int compare_elements(int32_t type, const ValueElement& a, const ValueElement& b, int op) {
    auto reals = [&](int n) {
        for (int k = 0; k < n; ++k)
            if (!passes(test_real_values(op, a.r[static_cast<size_t>(k)], b.r[static_cast<size_t>(k)]))) return 0;
        return 1;
    };
    // A value of several parts passes only if each part passes the operator by itself. With != the
    // vectors (1,2,3) and (1,5,6) give 0, because the first parts are equal.
    switch (type) {
        case kTypeInt: return passes(test_int_values(op, a.i[0], b.i[0]));
        case kTypeDist:
        case kTypeReal: return passes(test_real_values(op, a.r[0], b.r[0]));
        case kTypeChar: return passes(test_string_values(op, a.text, b.text));
        case kTypeCoord:
        case kTypeStep:
        case kTypeVector: return reals(3);
        case kTypePpercage: return passes(test_int_values(op, a.i[0], b.i[0])) && reals(6);
        case kTypeSurface:
            return passes(test_int_values(op, a.i[0], b.i[0])) &&
                   passes(test_string_values(op, a.text, b.text)) &&
                   passes(test_real_values(op, a.r[0], b.r[0])) && passes(test_int_values(op, a.i[1], b.i[1])) &&
                   passes(test_int_values(op, a.i[2], b.i[2])) && passes(test_int_values(op, a.i[3], b.i[3]));
        case kTypeTwoInt:
            return passes(test_int_values(op, a.i[0], b.i[0])) && passes(test_int_values(op, a.i[1], b.i[1]));
        // -1 is kept apart from 0 so that IF can raise an error instead of taking the condition as
        // false. match_case_values treats both as no match.
        default: return -1;
    }
}

// An operand of IF: a '&' reference looked up, a '$' reference expanded.
VariableValue if_operand(const std::string& line, size_t& p) {
    GeninfoState& g = gen();
    std::string name;
    int32_t tool = g.current_tool, index = 0;
    // p moves past the reference, so the caller goes on with the operator from there.
    p = GetKeyWord(line, p, &name, nullptr, nullptr, &tool, index);
    VariableValue v;
    // '&' is tested first, so a name that holds both markers is looked up as a variable.
    if (name.find('&') != std::string::npos) {
        GetVariable(name.substr(name.find('&') + 1), tool, v);
    } else if (name.find('$') != std::string::npos) {
        std::string text = name;
        const int32_t status = expfic_string(text, 4001);
        if (g.debug_mode >= 2)
            out(sformat("Variable d'environnement '%s' [%d]--> '%s'\n", name.c_str(), status, text.c_str()));
        // The expanded text is accepted even with the status kBadFileName, since an operand of IF
        // need not be a file name. On another status v keeps its initial state.
        if (status == kOk || status == kBadFileName) v = char_value(text);
    } else {
        geninfo_error(kSyntax, 9);
    }
    return one_element(v, index);
}

// The literal right operand of IF, read to the end of the line.
VariableValue if_literal(const std::string& line, size_t p, bool as_text) {
    std::string kept;
    int quote = 0;  // 1 inside the quoted part, 2 after it
    LiteralTyping typing;
    for (; p < line.size() && line[p] != '\n'; ++p) {
        const char c = line[p];
        if (c == '"') {
            // Any quote after the first leads to state 2, and the rest of the line is then
            // dropped.
            quote = quote == 0 ? 1 : 2;
            typing.not_numeric();
            continue;
        }
        typing.see(c, kept.empty());
        // Blanks count only inside quotes: ab cd is kept as "abcd", while "ab cd" in quotes keeps
        // its blank.
        if (quote == 2 || (is_space(c) && quote != 1)) continue;
        kept.push_back(c);
    }
    // as_text is set when the left side is text, so a left "007" is compared with the literal 7 as
    // characters, and the two differ.
    if (as_text || (!typing.numeric && !typing.real)) return char_value(kept);
    if (typing.numeric) return int_value(leading_int(kept));
    return real_value(static_cast<float>(leading_real(kept)));
}

bool is_real_kind(int32_t t) { return t == kTypeDist || t == kTypeReal; }

// The operand types brought together for the comparison.
void unify(VariableValue& a, VariableValue& b) {
    // Nothing can be converted without an element; the type check in eval_IF decides what happens
    // then.
    if (a.elements.empty() || b.elements.empty()) return;
    auto to_real = [](VariableValue& v) {
        if (v.type == kTypeInt)
            v.elements[0].r[0] = static_cast<float>(v.elements[0].i[0]);
        else if (v.type == kTypeChar)
            v.elements[0].r[0] = static_cast<float>(leading_real(v.elements[0].text));
        v.type = kTypeReal;
    };
    // Real wins over integer and integer over text. Two real kinds need only a common type, as
    // both are compared through r[0]. An integer 5 against the text "5 mm" turns the text into the
    // integer 5, and the two are equal.
    if (is_real_kind(a.type) && is_real_kind(b.type)) {
        a.type = b.type = kTypeReal;
    } else if (is_real_kind(a.type) && (b.type == kTypeInt || b.type == kTypeChar)) {
        a.type = kTypeReal;
        to_real(b);
    } else if (is_real_kind(b.type) && (a.type == kTypeInt || a.type == kTypeChar)) {
        b.type = kTypeReal;
        to_real(a);
    } else if (a.type == kTypeInt && b.type == kTypeChar) {
        b.elements[0].i[0] = leading_int(b.elements[0].text);
        b.type = kTypeInt;
    } else if (b.type == kTypeInt && a.type == kTypeChar) {
        a.elements[0].i[0] = leading_int(a.elements[0].text);
        a.type = kTypeInt;
    }
}

int operator_index(const std::string& op) {
    // The position in this table is the operator code handed to the test functions, so the order
    // is fixed. Code 0 is equality, which eval_CASE passes as a plain number. A single "=" is not
    // listed and gives -1.
    static const char* const kOperators[] = {"==", "!=", ">", "<", ">=", "=>", "<=", "=<"};
    for (int k = 0; k < 8; ++k)
        if (op == kOperators[k]) return k;
    return -1;
}

void set_int(const char* name, int32_t n) { SetUserVariable(name, int_value(n), kClassSystemUnchecked); }

// OUTIL_COURANT or BATCH_COURANT from element `index` of the list as the
// table holds it now.
void follow_list(const std::string& list, int32_t index) {
    const char* target = list == "WZ_TPLIST" ? "OUTIL_COURANT" : list == "WZ_BALIST" ? "BATCH_COURANT" : nullptr;
    if (!target) return;
    VariableValue v;
    // The list is read again instead of using the copy kept in the DO level.
    GetUserVariable(list, gen().current_tool, v);
    // The index counts from 0 here. One past the end leaves the variable as it was.
    if (index >= 0 && static_cast<size_t>(index) < v.elements.size()) set_int(target, v.elements[static_cast<size_t>(index)].i[0]);
}

void set_loop_variable(const GeninfoState::DoLevel& d) {
    // The level counts from 0 and one_element from 1, hence the + 1; passing 0 or 1 would both
    // give the first element.
    VariableValue e = one_element(d.value, d.index + 1);
    SetUserVariable(d.variable, e, kClassSystem);
}

}  // namespace

int skip_command(int mask) {
    // Mask bit 1 asks about IF, 2 about DO and 4 about SWITCH. Only the innermost level of each is
    // read, which is enough because a level opened under a skipped one of the same kind is marked
    // as skipped itself.
    const GeninfoState& g = gen();
    if ((mask & 1) && g.if_state[static_cast<size_t>(g.if_level)] != 0) return 1;
    if ((mask & 2) && !g.do_levels.empty() && g.do_levels.back().count == -1) return 1;
    if ((mask & 4) && !g.switch_levels.empty()) {
        const int state = g.switch_levels.back().state;
        // State 1 waits for a matching CASE, 2 runs a body, and 3 has finished or is skipped as a
        // whole.
        if (state == 1 || state == 3) return 1;
    }
    return 0;
}

// ------------------------------------------------------------------- IF

void eval_IF(const std::string& line, size_t position) {
    GeninfoState& g = gen();
    if (g.if_level + 1 >= kIfLevels) geninfo_error(kTooLong, 8);
    ++g.if_level;
    const size_t level = static_cast<size_t>(g.if_level);
    // Entry 0 is the base below the first IF and has to exist already, because the parent state is
    // read from level - 1.
    g.if_state.resize(level + 1);
    g.else_seen.resize(level + 1);
    g.else_seen[level] = false;
    if (g.if_state[level - 1] != 0) {
        // -1 marks an IF inside skipped text, apart from 1 for a condition that was false. The
        // condition is not evaluated, so an undefined variable there raises no error.
        g.if_state[level] = -1;
        return;
    }
    g.if_state[level] = 0;
    size_t p = position;
    std::string name;
    int32_t tool = g.current_tool, index = 0;
    // This reading only finds out whether anything follows the first operand. p stays where it
    // was, because if_operand reads the same reference again.
    const size_t after = GetKeyWord(line, p, &name, nullptr, nullptr, &tool, index);
    size_t q = after;
    while (q < line.size() && is_space(line[q])) ++q;
    bool holds;
    // With nothing behind the name, IF asks whether the variable or the environment entry exists,
    // whatever its value is.
    if (q >= line.size()) {
        if (name.find('&') != std::string::npos)
            holds = variable_exists(name.substr(name.find('&') + 1), tool);
        else if (name.find('$') != std::string::npos)
            holds = Wgetenv(name.substr(name.find('$') + 1).c_str()) != nullptr;
        else
            geninfo_error(kSyntax, 9);
    } else {
        VariableValue left = if_operand(line, p);
        while (p < line.size() && is_space(line[p])) ++p;
        // At most two operator characters are taken: ">=5" gives ">=" with code 4, and ">5" gives
        // ">" with code 2. The test for '\0' is needed because strchr also finds the terminator of
        // its own string.
        std::string op;
        while (op.size() < 2 && p < line.size() && std::strchr("!=><", line[p]) && line[p] != '\0') op.push_back(line[p++]);
        const int index_op = operator_index(op);
        if (index_op < 0) geninfo_error(kSyntax, 4);
        while (p < line.size() && is_space(line[p])) ++p;
        // A marker anywhere in the rest of the line makes the right side a reference; otherwise it
        // is read as a literal.
        VariableValue right = line.find_first_of("$&", p) != std::string::npos
                                  ? if_operand(line, p)
                                  : if_literal(line, p, left.type == kTypeChar);
        unify(left, right);
        // Types that unify could not bring together stop here, before elements[0] is read on
        // either side.
        if (left.type != right.type || left.type == kTypeNone || right.type == kTypeNone) {
            out(sformat("\n\t(IF) %s != %s\n", value_type_name(left.type), value_type_name(right.type)));
            geninfo_error(kSyntax, 4);
        }
        const int answer = compare_elements(left.type, left.elements[0], right.elements[0], index_op);
        if (answer < 0) geninfo_error(kSyntax, 4);
        holds = answer == 1;
    }
    // The sense is inverted: 0 means that the body runs.
    g.if_state[level] = holds ? 0 : 1;
    if (g.debug_mode != 0) out(sformat("Evaluation IF --> %s (level %d)\n", truth(holds), g.if_level));
}

bool variable_exists(const std::string& name, int32_t tool) {
    VariableValue v;
    // The sources are asked in a fixed order: user variables, the two lists, reserved records,
    // then the variables of the tool path. The first that knows the name settles the answer.
    GetUserVariable(name, tool, v);
    if (v.type != kTypeNone) return true;
    if (name == "WZ_TPLIST" || name == "WZ_BALIST") {
        if (name == "WZ_TPLIST")
            load_toolpath_list(v);
        else
            load_batch_list(v);
        // The list counts as existing only if loading it gave at least one element.
        return !v.elements.empty();
    }
    char source;
    int32_t key;
    // A key from source 'B' is looked up under the current batch, the others under the tool.
    if (reserved_record_key(name, source, key))
        return reserved_record_exists(source, key, source == 'B' ? gen().current_batch : tool);
    toolpath_layer().variable(name, gen().zone_text, tool, v);
    return v.type != kTypeNone && v.count != 0;
}

// ------------------------------------------------------------------- DO

void eval_DO(const std::string& line, size_t position) {
    GeninfoState& g = gen();
    if (g.do_levels.size() >= kDoLevels) geninfo_error(kTooLong, 5);
    GeninfoState::DoLevel d;
    // Position and line number are taken now, as ENDDO returns to both for each further pass.
    d.position = g.source_position;
    d.line_number = g.line_number;
    d.saved_tool = g.current_tool;
    // Inside a loop that does not run, the level is pushed unread, and its own ENDDO takes it off
    // again.
    if (!g.do_levels.empty() && g.do_levels.back().count == -1) {
        g.do_levels.push_back(std::move(d));
        return;
    }
    std::string name;
    int32_t tool = g.current_tool, index = 0;
    size_t p = GetKeyWord(line, position, &name, nullptr, nullptr, &tool, index);
    // Without a '&' find gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    d.variable = name.substr(std::min(name.find('&') + 1, name.size()));
    d.list = "WZ_TPLIST";
    // The search starts behind the loop variable, so the letters IN within its name are not taken
    // for the keyword. Without IN the loop runs over WZ_TPLIST.
    const size_t in = line.find("IN", p);
    if (in != std::string::npos) {
        std::string list;
        GetKeyWord(line, in + 2, &list, nullptr, nullptr, &tool, index);
        d.list = list.substr(std::min(list.find('&') + 1, list.size()));
    }
    VariableValue v;
    GetVariable(d.list, tool, v);
    if (v.type == kTypeNone) {
        if (g.debug_mode != 0)
            out(sformat("\nEvaluation DO : params -> Keyword = '%s'\tListname = '%s' => no values\n",
                        d.variable.c_str(), d.list.c_str()));
        // The names are cleared so that ENDDO does not try to delete a loop variable that was
        // never set. count is not assigned on this path; -1 is what marks a loop without passes.
        d.variable.clear();
        d.list.clear();
        g.do_levels.push_back(std::move(d));
        return;
    }
    d.count = static_cast<int32_t>(v.elements.size());
    // The level keeps its own copy of the values, so changing the list variable in the body alters
    // neither the number of passes nor the values handed out.
    d.value = std::move(v);
    set_loop_variable(d);
    follow_list(d.list, 0);
    if (g.debug_mode != 0)
        out(sformat("Evaluation DO : %s (%s) [Liste %s -> %d valeur(s)]\n", d.variable.c_str(),
                    value_type_name(d.value.type), d.list.c_str(), d.count));
    g.do_levels.push_back(std::move(d));
}

void eval_ENDDO() {
    GeninfoState& g = gen();
    if (g.do_levels.empty()) geninfo_error(kSyntax, 7);
    // The level is taken off first and pushed back only for another pass, so a finished loop can
    // just return.
    GeninfoState::DoLevel d = std::move(g.do_levels.back());
    g.do_levels.pop_back();
    ++d.index;
    // DO has already set up element 0. With three elements the index reaches 1 and 2 for further
    // passes and 3 ends the loop, after three runs of the body.
    if (d.count == -1 || d.index >= d.count) {
        if (!d.variable.empty() && DeleteUserVariable(d.variable, 0) == 0) geninfo_error(kSyntax, 49);
        // The tool in force before the loop is put back, whichever list was used, but not for a
        // loop that never ran or when the saved tool was 0.
        if (d.count != -1 && d.saved_tool != 0) set_int("OUTIL_COURANT", d.saved_tool);
        if (g.debug_mode != 0) out(sformat("Evaluation ENDDO : Fin de boucle (indice %d)\n", d.index));
        return;
    }
    // The source goes back to the saved place together with the line number, and the next element
    // is set up before the body is read again.
    template_seek(d.position);
    g.line_number = d.line_number;
    follow_list(d.list, d.index);
    if (d.value.type == kTypeNone) geninfo_error(kReadError, 6);
    set_loop_variable(d);
    if (g.debug_mode != 0)
        out(sformat("Evaluation ENDDO : Valeur suivante (%d) de %s --> %s\n", d.index, d.list.c_str(),
                    d.variable.c_str()));
    g.do_levels.push_back(std::move(d));
}

// --------------------------------------------------------------- SWITCH

void eval_SWITCH(const std::string& line, size_t position) {
    GeninfoState& g = gen();
    if (g.switch_levels.size() >= kSwitchLevels) geninfo_error(kTooLong, 52);
    // Inside a SWITCH that is waiting or finished, the new one starts in state 3 without reading
    // its variable, so none of its branches can run.
    if (!g.switch_levels.empty() && (g.switch_levels.back().state == 1 || g.switch_levels.back().state == 3)) {
        g.switch_levels.push_back({3, {}});
        return;
    }
    std::string name;
    int32_t tool = g.current_tool, index = 0;
    GetKeyWord(line, position, &name, nullptr, nullptr, &tool, index);
    VariableValue v;
    // The first character, the marker, is cut off; a name of one character or less is looked up as
    // an empty name.
    GetVariable(name.size() > 1 ? name.substr(1) : "", tool, v);
    const int level = static_cast<int>(g.switch_levels.size());
    if (v.type == kTypeNone) {
        // Without a value the level starts in state 3, and as NOCASE leaves 3 unchanged, even the
        // default branch is skipped.
        g.switch_levels.push_back({3, {}});
        if (g.debug_mode != 0)
            out(sformat("\nEvaluation SWITCH [%d] : Keyword = '%s' => no values\n", level, name.c_str()));
        return;
    }
    g.switch_levels.push_back({1, one_element(v, index)});
    if (g.debug_mode != 0)
        out(sformat("\nEvaluation SWITCH [%d] : Keyword = '%s' (%s)\n", level, name.c_str(), value_type_name(v.type)));
}

void eval_CASE(const std::string& line, size_t position) {
    GeninfoState& g = gen();
    // The mask leaves out SWITCH on purpose: states 1 and 3 count as skipped, but CASE has to see
    // them to do its work.
    if (skip_command(3)) return;
    if (g.switch_levels.empty() || g.switch_levels.back().state == 0) geninfo_error(kSyntax, 53);
    GeninfoState::SwitchLevel& s = g.switch_levels.back();
    // Reaching the next CASE ends a body that was running, so there is no falling through into the
    // next branch. After that only state 1 still compares.
    if (s.state == 2) s.state = 3;
    if (s.state != 1) return;
    VariableValue v;
    parse_case_values(line, position, v);
    if (v.type == kTypeChar && !v.elements.empty() && v.elements[0].text.find_first_of("$&") != std::string::npos)
        v.elements[0].text = expand_text(v.elements[0].text);
    // The result of the conversion is not tested here; if the types still differ,
    // match_case_values answers 0.
    if (v.type != s.value.type) convert_value(v, s.value.type);
    // The CASE may have changed the levels in an evaluation.
    GeninfoState::SwitchLevel& level = g.switch_levels.back();
    if (match_case_values(v, level.value, 0)) level.state = 2;
}

void eval_NOCASE() {
    GeninfoState& g = gen();
    if (skip_command(3)) return;
    if (g.switch_levels.empty() || g.switch_levels.back().state == 0) geninfo_error(kSyntax, 53);
    int& state = g.switch_levels.back().state;
    // NOCASE opens its body only from state 1, when no CASE before it has matched. From 2 or 3 it
    // closes the rest, and a CASE that follows NOCASE cannot open again.
    state = state == 2 || state == 3 ? 3 : 2;
}

void eval_ENDSWITCH() {
    GeninfoState& g = gen();
    // Under a skipped IF or DO nothing is popped, so this pairs up only if the SWITCH was not
    // pushed there either.
    if (skip_command(3)) return;
    if (g.switch_levels.empty() || g.switch_levels.back().state == 0) geninfo_error(kSyntax, 54);
    g.switch_levels.pop_back();
}

int match_case_values(const VariableValue& a, const VariableValue& b, int op) {
    // Type, count and number of elements must agree before anything is compared. SWITCH holds one
    // element with count 1, so a CASE value with two elements does not match. Two empty values of
    // the same type and count do match.
    if (a.type != b.type || a.count != b.count || a.elements.size() != b.elements.size()) return 0;
    for (size_t k = 0; k < a.elements.size(); ++k)
        if (compare_elements(a.type, a.elements[k], b.elements[k], op) != 1) return 0;
    return 1;
}

}  // namespace mvx::report
