/*
 * Turns one command line into one stored variable. target_name cuts the line at the '=', the
 * command builds a VariableValue from what follows, and store_user files it under the user class.
 * The source can be literal text, an expression, a reference split up by source_reference, or the
 * clock. Two commands leave that path: SET writes to the environment when its name carries a '$',
 * and UNSET deletes instead of storing. The state behind gen() supplies the current tool for
 * references and the debug level that turns on the trace lines.
 */
#include "report/gencmds.hpp"

#include <cctype>
#include <cstring>

#include "platform/decimal.hpp"
#include "platform/os.hpp"
#include "report/gencalc.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genlookup.hpp"
#include "report/genoutput.hpp"
#include "report/genrefs.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "support/environ.hpp"
#include "support/mvxerr.hpp"
#include "support/setpar.hpp"
#include "support/status.hpp"
#include "workzone/crenom.hpp"

namespace mvx::report {

using namespace tpvars;

namespace {

void out(const std::string& s) { console_text(s); }

// The cast keeps bytes above 127 from reaching isspace as negative numbers, for which its
// behaviour is undefined.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

size_t skip_space(const std::string& line, size_t p) {
    while (p < line.size() && is_space(line[p])) ++p;
    return p;
}

// The line from `p` to its end, without its line feed.
std::string rest_of_line(const std::string& line, size_t p) {
    // substr throws for a position past the end, so such a position, npos included, is answered
    // here with an empty text.
    if (p >= line.size()) return "";
    std::string rest = line.substr(p);
    if (!rest.empty() && rest.back() == '\n') rest.pop_back();
    return rest;
}

void store_user(const std::string& name, const VariableValue& v) { SetUserVariable(name, v, kClassUser); }

// The reference after the '=': its name without the marker, its tool
// path and index, its format and separator.
struct SourceRef {
    std::string name;  // with its marker
    std::string format, separator;
    int32_t tool = 1;
    // 0 stands for no index; STRTAB narrows its source to one element only for values above 0.
    int32_t index = 0;
    std::string variable() const {
        // Everything up to and including the first marker goes: "&LIST" gives "LIST". A name
        // without a marker is returned whole.
        const size_t marker = name.find_first_of("&$");
        return marker == std::string::npos ? name : name.substr(marker + 1);
    }
};

SourceRef source_reference(const std::string& line, size_t after, bool with_format) {
    SourceRef r;
    // The current tool is the starting value, which GetKeyWord can replace through the pointer.
    // Without with_format the call gets null pointers, and format and separator stay empty.
    r.tool = gen().current_tool;
    GetKeyWord(line, after, &r.name, with_format ? &r.format : nullptr, with_format ? &r.separator : nullptr,
               &r.tool, r.index);
    return r;
}

// STRTIME turns position k into month k + 1 and compares exactly three letters, so the order and
// the length of the entries both matter.
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// Copies the name character by character, so the line itself keeps its case. For " $my dir = x"
// without keep_dollar the result is "MYDIR", `dollar` is true and `after` is the blank behind the
// '='. Without a '=' the whole rest of the line becomes the name, and its line feed drops out as
// white space.
std::string target_name(const std::string& line, size_t position, bool keep_dollar, bool* dollar, size_t& after) {
    const size_t eq = line.find('=', position);
    const size_t end = eq == std::string::npos ? line.size() : eq;
    after = eq == std::string::npos ? std::string::npos : eq + 1;
    if (dollar) *dollar = false;
    std::string name;
    for (size_t p = position; p < end; ++p) {
        const char c = line[p];
        if (is_space(c) || c == '&') continue;
        if (c == '$' && !keep_dollar) {
            if (dollar) *dollar = true;
            continue;
        }
        name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return name;
}

// ------------------------------------------------------------ SET

void eval_SET(const std::string& line, size_t position, bool evaluate) {
    GeninfoState& g = gen();
    bool to_environment = false;
    size_t after;
    const std::string name = target_name(line, position, false, &to_environment, after);
    std::string text;
    LiteralTyping typing;
    int dropped = 0;
    if (after != std::string::npos) {
        size_t p = skip_space(line, after);
        if (p < line.size() && line[p] == '"') {
            // An opening quote forces a character value, so "12" in quotes is stored as text and
            // not as an integer.
            typing.not_numeric();
            ++dropped;
            ++p;
        }
        bool slash = false;
        for (; p < line.size() && line[p] != '\n'; ++p) {
            const char c = line[p];
            // Each '/' flips the flag, and quotes met while it is set are ordinary characters. In
            // a/"b"/c the first slash sets it, both quotes are kept, and the second slash clears
            // it again.
            if (c == '/') slash = !slash;
            if (c == '"' && !slash) {
                ++dropped;
                continue;
            }
            // The second argument tells the typing whether this is the first character kept, so it
            // has to be called before push_back.
            typing.see(c, text.empty());
            text.push_back(c);
        }
    } else {
        typing.not_numeric();
    }
    // Exactly one dropped quote means there was no pair, and it is put back at the end of the
    // text: 5" loses its quote in the loop and gets it back here.
    if (dropped == 1) text.push_back('"');
    // An empty text has no digits to convert, so it is stored as an empty character value.
    if (text.empty()) typing.not_numeric();
    VariableValue v;
    // The integer test comes first and wins if both flags are set. References are expanded only in
    // the character case, so a text typed as a number is never evaluated, even by SETEVAL.
    if (typing.numeric) {
        v = int_value(leading_int(text));
    } else if (typing.real) {
        v = real_value(static_cast<float>(leading_real(text)));
    } else {
        if (evaluate) {
            const std::string evaluated = expand_text(text);
            // An empty expansion leaves the text as written, so SETEVAL does not blank a value
            // that expands to nothing.
            if (!evaluated.empty()) text = evaluated;
        }
        v = char_value(text);
    }
    if (to_environment) {
        // The environment table is loaded on first use; a set before that
        // would be lost.
        if (Wputenv(name.c_str(), text.c_str()) == -1 && plat::env_get("MVXHOME")) {
            loadenviron();
            Wputenv(name.c_str(), text.c_str());
        }
    } else {
        store_user(name, v);
    }
    if (g.debug_mode != 0) {
        if (evaluate)
            out(sformat("Evaluation SETEVAL : '%s' = '%s'\n", name.c_str(), text.c_str()));
        else
            out(sformat("Evaluation SET (%s) : '%s' = '%s'\n", value_type_name(v.type), name.c_str(), text.c_str()));
    }
}

void eval_SETOPER(const std::string& line, size_t position) {
    GeninfoState& g = gen();
    size_t after;
    // '$' is kept in the name here, so unlike SET this command has no way into the environment.
    const std::string name = target_name(line, position, true, nullptr, after);
    std::string text;
    if (after != std::string::npos) {
        const size_t p = skip_space(line, after);
        if (p < line.size() && line[p] == '"') {
            // Text after the closing quote is ignored. For a line part ' "1+2" x' p is 1 and close
            // is 5, so 5 - 1 - 1 = 3 characters are taken: 1+2. Without a closing quote the text
            // runs to the end of the line.
            const size_t close = line.find('"', p + 1);
            text = line.substr(p + 1, (close == std::string::npos ? line.size() : close) - p - 1);
        } else {
            text = rest_of_line(line, p);
        }
    }
    // References are expanded before the search for operators, because a variable's value may
    // itself contain one.
    if (text.find_first_of("$&") != std::string::npos) {
        const std::string evaluated = expand_text(text);
        if (!evaluated.empty()) text = evaluated;
    }
    double value = 0.0;
    // A plain number skips the calculator. A leading minus counts as an operator, so -5 goes
    // through calc_evaluate, which handles it as unary minus.
    if (text.find_first_of("+-/*()") == std::string::npos) {
        value = leading_real(text);
    } else if (calc_evaluate(text.c_str(), value) != nullptr) {
        geninfo_error(kSyntax, 19);
    }
    // The calculator works in double, but the variable holds a float. Whole numbers above 2^24 can
    // change: 16777217 is stored as 16777216. The trace prints the stored value.
    const VariableValue v = real_value(static_cast<float>(value));
    store_user(name, v);
    if (g.debug_mode != 0)
        out(sformat("Evaluation SETOPER : '%s' = '%s' (%s)\n", name.c_str(),
                    plat::format_fixed(v.elements[0].r[0], 6).c_str(), text.c_str()));
}

void eval_UNSET(const std::string& line, size_t position) {
    size_t after;
    // Without a '=' all words to the end of the line run together, so "A B" deletes the variable
    // AB.
    const std::string name = target_name(line, position, true, nullptr, after);
    if (DeleteUserVariable(name, 1) == 0) geninfo_error(kSyntax, 46);
    if (gen().debug_mode >= 2) out(sformat("Evaluation UNSET : %s\n", name.c_str()));
}

void eval_MERGE(const std::string& line, size_t position) {
    size_t after;
    const std::string name = target_name(line, position, false, nullptr, after);
    const SourceRef source = source_reference(line, after == std::string::npos ? line.size() : after, false);
    VariableValue target, from;
    // Target and source are both looked up under the tool of the source reference, not under two
    // separate tools.
    GetVariable(name, source.tool, target);
    GetVariable(source.variable(), source.tool, from);
    if (from.type == kTypeNone) geninfo_error(kSyntax, 51);
    VariableValue result;
    if (target.type == kTypeNone) {
        result = from;
    } else {
        // The source is converted to the type of the target, never the reverse, so elements
        // already in the target keep their type. The type is compared again after a successful
        // conversion.
        if (from.type != target.type && (!convert_value(from, target.type) || from.type != target.type))
            geninfo_error(kBadType, 50);
        result = target;
        if (result.count == -1) result.count = 1;
        // `from` and `result` are separate objects, so the ranges cannot overlap when a variable
        // is merged into itself. Two target elements and three source elements give five, with the
        // source behind the target.
        result.elements.insert(result.elements.end(), from.elements.begin(), from.elements.end());
        result.count = static_cast<int32_t>(result.elements.size());
    }
    store_user(name, result);
    if (gen().debug_mode != 0)
        out(sformat("Evaluation MERGE : source => '%s' (%d %s), resultat => '%s' (%d %s)\n", source.name.c_str(),
                    from.count, value_type_name(from.type), name.c_str(), result.count,
                    value_type_name(result.type)));
}

void eval_COUNT(const std::string& line, size_t position) {
    size_t after;
    const std::string name = target_name(line, position, true, nullptr, after);
    if (after == std::string::npos) geninfo_error(kSyntax, 24);
    const SourceRef source = source_reference(line, after, false);
    VariableValue v;
    GetVariable(source.variable(), source.tool, v);
    // The number comes from the elements present and not from the count field. An index on the
    // reference is not applied.
    const VariableValue n = int_value(static_cast<int32_t>(v.elements.size()));
    store_user(name, n);
    if (gen().debug_mode != 0)
        out(sformat("Evaluation COUNT : Liste [%s] -> %s = %d\n", source.name.c_str(), name.c_str(),
                    n.elements[0].i[0]));
}

void eval_STRTAB(const std::string& line, size_t position) {
    GeninfoState& g = gen();
    std::string separators = " ";
    size_t p = position;
    const size_t open = line.find('[', position);
    if (open != std::string::npos) {
        separators.clear();
        size_t q = open + 1;
        for (; q < line.size() && line[q] != ']'; ++q) {
            if (line[q] == '\\' && q + 1 < line.size()) {
                const char e = line[q + 1];
                // Either escape adds both line feed and carriage return, so lines split the same
                // way whichever ending the text uses. A backslash before a letter other than n, r
                // or t stays in the set as a separator itself.
                if (e == 'n' || e == 'r') {
                    separators += "\n\r";
                    ++q;
                    continue;
                }
                if (e == 't') {
                    separators += '\t';
                    ++q;
                    continue;
                }
            }
            separators.push_back(line[q]);
        }
        // The target name starts behind the ']'. Without one, p is the end of the line, no '=' is
        // found and error 24 follows.
        p = q < line.size() ? q + 1 : q;
    }
    size_t after;
    const std::string name = target_name(line, p, true, nullptr, after);
    if (after == std::string::npos) geninfo_error(kSyntax, 24);
    const SourceRef source = source_reference(line, after, true);
    VariableValue v;
    if (!source.name.empty() && source.name[0] == '$') {
        const char* value = Wgetenv(source.variable().c_str());
        if (!value) {
            // The name is placed in the shared state before the error is raised.
            g.extra_text = source.name;
            geninfo_error(kUndefined, 39);
        }
        v = char_value(value);
    } else {
        GetVariable(source.variable(), source.tool, v);
        if (v.elements.empty() || v.count == 0) geninfo_error(kBadType, 25);
        // Other types are first turned into text with the format and separator of the reference,
        // since the splitting below reads only the text of an element.
        if (v.type != kTypeChar)
            v = char_value(EvalKeyWord(source.name, source.format, source.separator, source.tool, source.index, 4001));
    }
    if (v.elements.size() == 1 && v.elements[0].text.find_first_of("$&") != std::string::npos) {
        const std::string evaluated = expand_text(v.elements[0].text);
        if (!evaluated.empty()) v.elements[0].text = evaluated;
    }
    size_t first = 0, last = v.elements.size();
    if (source.index > 0) {
        // An index past the end takes the last element: index 5 of 3 gives first 2 and last 3. The
        // test for an empty list above keeps the subtraction from wrapping below zero.
        first = std::min(static_cast<size_t>(source.index), v.elements.size()) - 1;
        last = first + 1;
    }
    VariableValue words;
    words.type = kTypeChar;
    for (size_t k = first; k < last; ++k) {
        const std::string& text = v.elements[k].text;
        size_t w = 0;
        // Runs of separators count as one, so no empty words arise. With ',' the text "a,,b" gives
        // "a" from 0 to 1, then the search moves on to 3 and gives "b". With an empty set, as from
        // [], the whole text is one word.
        while ((w = text.find_first_not_of(separators, w)) != std::string::npos) {
            const size_t end = std::min(text.find_first_of(separators, w), text.size());
            words.elements.emplace_back().text = text.substr(w, end - w);
            if (g.debug_mode >= 2)
                out(sformat("STRTAB %s[%d] = '%s'\n", name.c_str(), static_cast<int>(words.elements.size()),
                            words.elements.back().text.c_str()));
            w = end;
        }
    }
    // A text without words still stores one empty element, so the result has a count of at least
    // 1.
    if (words.elements.empty()) words.elements.emplace_back();
    words.count = static_cast<int32_t>(words.elements.size());
    store_user(name, words);
    if (g.debug_mode != 0)
        out(sformat("Evaluation STRTAB : %s [%s] -> %s (%d valeurs)\n", name.c_str(), separators.c_str(),
                    source.name.c_str(), words.count));
}

void eval_STRTIME(const std::string& line, size_t position) {
    size_t after;
    const std::string name = target_name(line, position, false, nullptr, after);
    // "Thu Jan 04 09:05:03 2024"
    const std::string now = date_time_text();
    // Stays 0 if the text holds none of the names. compare throws on a text shorter than four
    // characters, while number() below answers 0 for a position past the end.
    int32_t month = 0;
    for (int m = 0; m < 12; ++m)
        if (now.compare(4, 3, kMonthNames[m]) == 0) month = m + 1;
    auto number = [&](size_t at) { return at < now.size() ? leading_int(now.substr(at)) : 0; };
    // The numbers are fixed columns of the text above, reordered from the year down to the second.
    // The sample gives 2024, 1, 4, 9, 5, 3.
    const int32_t fields[6] = {number(20), month, number(8), number(11), number(14), number(17)};
    VariableValue v;
    v.type = kTypeInt;
    v.count = 6;
    v.elements.resize(6);
    for (size_t k = 0; k < 6; ++k) v.elements[k].i[0] = fields[k];
    store_user(name, v);
    if (gen().debug_mode != 0)
        out(sformat("Evaluation STRTIME : %d %d %d - %dh %dm %ds\n", fields[2], fields[1], fields[0], fields[3],
                    fields[4], fields[5]));
}

void eval_STRTPNUM(const std::string& line, size_t position) {
    size_t after;
    const std::string name = target_name(line, position, true, nullptr, after);
    if (after == std::string::npos) geninfo_error(kSyntax, 75);
    VariableValue v;
    // `end` is where the value stopped; the last branch below uses it to scan the rest of the
    // line.
    const size_t end = Get_A_Value(line, after, v);
    std::string text;
    bool numbered = false;  // the text of a tool-path number
    if (v.type == kTypeReal) {
        text = plat::format_fixed(v.elements[0].r[0], 6);
    } else if (v.type == kTypeInt) {
        text = toolnumstr(v.elements[0].i[0]);
        numbered = true;
    } else if (v.type == kTypeChar && v.elements[0].text.find('.') != std::string::npos) {
        text = v.elements[0].text;
    } else if (v.type == kTypeChar) {
        text = toolnumstr(leading_int(v.elements[0].text));
        numbered = true;
    } else {
        // With no usable value, the digits and dots left on the line are gathered, other
        // characters skipped, up to 255.
        for (size_t p = end; p < line.size() && text.size() < 255; ++p)
            if (std::isdigit(static_cast<unsigned char>(line[p])) || line[p] == '.') text.push_back(line[p]);
    }
    // The sub number of a tool path keeps its zeros: 10.10 is not 10.1.
    if (!numbered && text.find('.') != std::string::npos)
        while (text.size() > 1 && text.back() == '0') text.pop_back();
    store_user(name, char_value(text));
    if (gen().debug_mode != 0) out(sformat("Evaluation STRTPNUM : %s, result in %s\n", text.c_str(), name.c_str()));
}

}  // namespace mvx::report
