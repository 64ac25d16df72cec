/*
 * Turns names and argument text into typed values. GetVariable asks the variable table, then the
 * zone's names, then the layer behind g_layer, and splits off a trailing .FIELD only when the
 * whole name gave nothing. The line readers take a position and return the one where they stopped,
 * so that calls can be chained along a command line. They type plain literals themselves, take '$'
 * names from the environment and have '&' references evaluated. Except for g_layer, the run state
 * used here comes from gen().
 */
#include "report/genlookup.hpp"

#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genrefs.hpp"
#include "report/genvars.hpp"
#include "report/wzvars.hpp"
#include "support/environ.hpp"
#include "support/expand.hpp"
#include "support/status.hpp"
#include "tpvars/getmvxvr.hpp"

namespace mvx::report {

using namespace tpvars;

namespace {

const ToolpathLayer kToolpathLayer = {GetToolpathVariable, GetToolpathMachDir};
// Only the pointer is kept, so an installed layer must outlive its use. It is never null, because
// set_toolpath_layer puts the default in place of a null.
const ToolpathLayer* g_layer = &kToolpathLayer;

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Longer texts are cut to this length without an error.
constexpr size_t kValueLimit = 255;

// Step 2 and 3 of the lookup: the table, then the reserved names of the
// zone, then the tool-path layer.
void lookup_once(const std::string& name, LookupScope scope, int32_t tool, VariableValue& out) {
    // Each source is asked only while the type is still none, so a table variable hides a zone
    // name of the same spelling.
    GetUserVariable(name, tool, out);
    if (out.type != kTypeNone || scope == LookupScope::kTableOnly) return;
    Get_JZvariable(name, tool, out);
    // A count of -1 means that the name is known but has no value now; the layer must not be asked
    // then, or it could answer for another source's name.
    if (out.type == kTypeNone && out.count != -1) g_layer->variable(name, gen().zone_text, tool, out);
}

// Says where a named field lies inside a ValueElement: the array it is in and the index there.
struct Field {
    const char* name;
    int32_t type;  // of the selected value
    char member;   // 'r', 'i' or 't' (the text)
    int index;
};

// The value's type picks the list, so a field name only counts for the types that have it. The
// comparison is exact, case included, and `f` is not touched when the result is false.
bool find_field(int32_t type, const std::string& field, Field& f) {
    static const Field kCoord[] = {{"X", kTypeDist, 'r', 0}, {"Y", kTypeDist, 'r', 1}, {"Z", kTypeDist, 'r', 2}};
    static const Field kStep[] = {{"H", kTypeDist, 'r', 0}, {"L", kTypeDist, 'r', 1}, {"S", kTypeDist, 'r', 2}};
    static const Field kVector[] = {
        {"DX", kTypeDist, 'r', 0}, {"DY", kTypeDist, 'r', 1}, {"DZ", kTypeDist, 'r', 2}};
    // The box is held as minimum and maximum per axis, in pairs. The Ppercage case of EvalKeyWord
    // relies on the same order in r[0] to r[5].
    static const Field kPpercage[] = {{"XMIN", kTypeDist, 'r', 0}, {"XMAX", kTypeDist, 'r', 1},
                                      {"YMIN", kTypeDist, 'r', 2}, {"YMAX", kTypeDist, 'r', 3},
                                      {"ZMIN", kTypeDist, 'r', 4}, {"ZMAX", kTypeDist, 'r', 5},
                                      {"TYPE", kTypeInt, 'i', 0}};
    static const Field kSurface[] = {{"NAME", kTypeChar, 't', 0},  {"ALLOW", kTypeDist, 'r', 0},
                                     {"TYPE", kTypeInt, 'i', 0},   {"STATUS", kTypeInt, 'i', 1},
                                     {"FORMAT", kTypeInt, 'i', 2}, {"COLOUR", kTypeInt, 'i', 3}};
    static const Field kTwoInt[] = {{"I", kTypeInt, 'i', 0}, {"J", kTypeInt, 'i', 1}};
    auto in = [&](const auto& list) {
        for (const Field& e : list)
            if (field == e.name) {
                f = e;
                return true;
            }
        return false;
    };
    switch (type) {
        case kTypeCoord: return in(kCoord);
        case kTypeStep: return in(kStep);
        case kTypeVector: return in(kVector);
        case kTypePpercage: return in(kPpercage);
        case kTypeSurface: return in(kSurface);
        case kTypeTwoInt: return in(kTwoInt);
        default: return false;
    }
}

// Narrows every element to one field, moved to index 0 of its array, and keeps the count. For a
// coordinate variable of three points, field "Y" gives three distances, each with r[0] taken from
// the old r[1]. A field the type does not have leaves the value as it was.
void select_field(VariableValue& value, const std::string& field) {
    Field f;
    if (!find_field(value.type, field, f)) return;
    VariableValue selected;
    selected.type = f.type;
    selected.count = value.count;
    selected.elements.resize(value.elements.size());
    for (size_t k = 0; k < value.elements.size(); ++k) {
        const ValueElement& from = value.elements[k];
        ValueElement& to = selected.elements[k];
        if (f.member == 'r')
            to.r[0] = from.r[static_cast<size_t>(f.index)];
        else if (f.member == 'i')
            to.i[0] = from.i[static_cast<size_t>(f.index)];
        else
            to.text = from.text;
    }
    value = std::move(selected);
}

// Typing of a literal: int while only digits and '-', real once a '.' is
// met in a number, else char.
int32_t literal_type(const std::string& text, bool numeric_allowed) {
    // A text that still holds a marker has to be evaluated first, so it is char even if the rest
    // is digits.
    if (text.find_first_of("$&") != std::string::npos || !numeric_allowed) return kTypeChar;
    int32_t type = kTypeInt;
    // The first character other than a digit or '-' decides and ends the scan: "12" is int, "12.5"
    // is real at the '.', and "12a" is char.
    for (char c : text) {
        if (type != kTypeInt) break;
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') continue;
        type = c == '.' ? kTypeReal : kTypeChar;
    }
    return type;
}

VariableValue typed_literal(const std::string& text, int32_t type) {
    if (type == kTypeInt) return int_value(leading_int(text));
    if (type == kTypeReal) return real_value(static_cast<float>(leading_real(text)));
    return char_value(text);
}

// The environment's value of the name after the text's first '$' (the
// text from the '$' on when it is undefined), expanded.
std::string environment_text(const std::string& text) {
    // The text must contain a '$'. What stands before it is dropped: "ab$DIR" looks up DIR.
    const size_t dollar = text.find('$');
    const std::string name = text.substr(dollar + 1);
    const char* value = Wgetenv(name.c_str());
    std::string chosen = value ? std::string(value) : text.substr(dollar);
    // The cut comes before the expansion, which has a limit of its own, so the result may differ
    // in length from the text cut here.
    if (chosen.size() > kValueLimit) chosen.resize(kValueLimit);
    expfic_string(chosen, static_cast<int32_t>(kValueLimit) + 1);
    return chosen;
}

}  // namespace

void set_toolpath_layer(const ToolpathLayer* layer) { g_layer = layer ? layer : &kToolpathLayer; }

const ToolpathLayer& toolpath_layer() { return *g_layer; }

// On return, a type other than none guarantees at least one element and a count that is not 0, so
// callers may read elements[0] after testing the type.
void GetVariable(const std::string& name, int32_t tool, VariableValue& out, LookupScope scope) {
    out = VariableValue{};
    lookup_once(name, scope, tool, out);
    // The last dot separates the field, so "A.B.X" is tried whole first and then as field X of
    // "A.B".
    const size_t dot = name.rfind('.');
    // A name known to be without a value (count -1) is not split, and neither is a name looked up
    // in the table alone.
    if (out.type == kTypeNone && dot != std::string::npos && out.count != -1 && scope == LookupScope::kEverywhere) {
        free_value(out);
        out = VariableValue{};
        lookup_once(name.substr(0, dot), scope, tool, out);
        select_field(out, name.substr(dot + 1));
    }
    // Brings the sources' answers to one form: without elements there is no type, and -1 is the
    // one count that is kept, since callers tell it from an unknown name.
    if (out.elements.empty()) {
        out.type = kTypeNone;
        if (out.count != -1) out.count = 0;
    } else if (out.count == 0) {
        out.type = kTypeNone;
        out.elements.clear();
    }
}

size_t Get_A_Value(const std::string& line, size_t position, VariableValue& out) {
    out = VariableValue{};
    size_t p = position;
    while (p < line.size() && is_space(line[p])) ++p;
    std::string text;
    bool quoted = false;
    if (p < line.size() && line[p] == '"') {
        quoted = true;
        const size_t close = line.find('"', p + 1);
        // Without a closing quote the argument runs to the end of the line.
        const size_t end = close == std::string::npos ? line.size() : close;
        text = line.substr(p + 1, end - p - 1);
        p = close == std::string::npos ? end : close + 1;
    } else {
        // Stopping at '=' lets NAME=5 be read in two calls; the returned position is that of the
        // '=', which the caller has to pass itself.
        const size_t start = p;
        while (p < line.size() && !is_space(line[p]) && line[p] != '=') ++p;
        text = line.substr(start, p - start);
    }
    if (text.size() > kValueLimit) text.resize(kValueLimit);
    // An empty pair of quotes is caught here as well as a missing argument.
    if (text.empty()) geninfo_error(kSyntax, 21);
    // Quotes force text: 12 becomes an int, "12" a char value.
    const int32_t type = literal_type(text, !quoted);
    if (type != kTypeChar) {
        out = typed_literal(text, type);
    } else if (text.find('$') != std::string::npos) {
        out = typed_literal(environment_text(text), kTypeChar);
    } else if (text.find('&') != std::string::npos) {
        const std::string value = expand_text(text);
        // A reference that evaluates to nothing leaves type none, which get_int_parameter reports
        // as a syntax error.
        if (!value.empty()) out = typed_literal(value, kTypeChar);
    } else {
        out = typed_literal(text, kTypeChar);
    }
    return p;
}

// Differs from Get_A_Value in two ways: an unquoted value without references runs to the end of
// the line, so it may contain spaces and '=', and a quoted number is still typed as a number.
size_t parse_case_values(const std::string& line, size_t position, VariableValue& out) {
    out = VariableValue{};
    size_t p = position;
    while (p < line.size() && is_space(line[p])) ++p;
    // The search covers the rest of the line, not just the value, and the whole rest decides which
    // branch is taken.
    const bool has_reference = line.find_first_of("$&", p) != std::string::npos;
    const bool quoted = p < line.size() && line[p] == '"';
    auto take_text = [&](size_t& at) {
        std::string text;
        if (quoted) {
            const size_t close = line.find('"', at + 1);
            const size_t end = close == std::string::npos ? line.size() : close;
            text = line.substr(at + 1, end - at - 1);
            at = close == std::string::npos ? end : close + 1;
        } else {
            size_t end = line.size();
            // The line feed ends the line and must not become part of the value compared.
            if (end > at && line[end - 1] == '\n') --end;
            text = line.substr(at, end - at);
            at = line.size();
        }
        if (text.size() > kValueLimit) text.resize(kValueLimit);
        return text;
    };
    if (!has_reference) {
        const std::string text = take_text(p);
        if (text.empty()) geninfo_error(kSyntax, 21);
        out = typed_literal(text, literal_type(text, true));
        return p;
    }
    if (quoted) {
        // References inside quotes are not evaluated here; the text is kept as char with its
        // markers.
        out = typed_literal(take_text(p), kTypeChar);
        return p;
    }
    const size_t dollar = line.find('$', p);
    if (dollar != std::string::npos) {
        size_t end = dollar + 1;
        while (end < line.size() && !is_space(line[end])) ++end;
        out = typed_literal(environment_text(line.substr(dollar, end - dollar)), kTypeChar);
        return end;
    }
    std::string name;
    int32_t tool = gen().current_tool;
    int32_t index = 0;
    // With no format asked for, GetKeyWord reads the name and the parentheses and leaves the run's
    // unit letter alone.
    p = GetKeyWord(line, p, &name, nullptr, nullptr, &tool, index);
    GetVariable(name.substr(name.find('&') + 1), tool, out);
    // The index counts from 1. At 0 or beyond the last element, all elements are kept.
    if (index >= 1 && static_cast<size_t>(index) <= out.elements.size()) {
        // Copied out first, because assign replaces the storage the element lives in.
        ValueElement kept = out.elements[static_cast<size_t>(index) - 1];
        out.elements.assign(1, std::move(kept));
        out.count = 1;
    }
    return p;
}

size_t get_int_parameter(const std::string& line, size_t position, int32_t& out) {
    VariableValue v;
    const size_t p = Get_A_Value(line, position, v);
    // A value fetched by name can itself be a reference, so one more evaluation is made; an empty
    // result keeps the earlier text.
    if (v.type == kTypeChar && v.elements[0].text.find_first_of("$&") != std::string::npos) {
        const std::string again = expand_text(v.elements[0].text);
        if (!again.empty()) v.elements[0].text = again;
    }
    if (v.type == kTypeReal) {
        // Rounds toward minus infinity: 2.7 gives 2 and -2.5 gives -3.
        const double f = std::floor(static_cast<double>(v.elements[0].r[0]));
        // Written as a negated range test so that NaN fails it too; the cast below is undefined
        // outside the range.
        if (!(f >= -2147483648.0 && f <= 2147483647.0)) geninfo_error(kSyntax, 21);
        out = static_cast<int32_t>(f);
    } else if (v.type == kTypeInt) {
        out = v.elements[0].i[0];
    } else if (v.type == kTypeChar) {
        out = leading_int(v.elements[0].text);
    } else {
        geninfo_error(kSyntax, 21);
    }
    return p;
}

}  // namespace mvx::report
