/*
 * Reads a reference out of a template line and makes the text that replaces it. GetKeyWord splits
 * the reference into name, tool path, index, format and separator; EvalKeyWord looks the name up
 * with GetVariable and lays its elements out under that format. Between the two calls the unit
 * letter of the format travels in gen().unit_letter, so a distance has to be evaluated before the
 * next format is parsed. The helpers above them parse the parentheses and the slashes, and format
 * integers, reals, lengths and texts. Lengths are converted from the default unit to the display
 * unit on the way.
 */
#include "report/genrefs.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/decimal.hpp"
#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genlookup.hpp"
#include "report/genoutput.hpp"
#include "report/genvars.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"

namespace mvx::report {

using namespace tpvars;

namespace {

void out(const std::string& s) { console_text(s); }

// The working limit of one element's text, and of a width or a number of
// decimals taken from a format.
constexpr int32_t kElementLimit = 3999;
// The longest name accepted inside parentheses; a longer one is an error, not a cut.
constexpr size_t kNameLimit = 254;
constexpr size_t kDigitLimit = 20;

bool is_space_not_feed(char c) { return c != '\n' && std::isspace(static_cast<unsigned char>(c)); }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool is_real_type(int32_t t) { return t == kTypeDist || t == kTypeReal || t == kTypeDegrees; }

// '.' and '_' are not delimiters, so NAME.FIELD is read as one name and split later by
// GetVariable. strchr also matches the terminating zero, so a zero character ends a name too.
bool ends_name(char c) {
    static const char kDelimiters[] = " /,;:'`\n?!*-+=[]{}\"~@#^$&|\\<>\t\r()%";
    return std::strchr(kDelimiters, c) != nullptr;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// ------------------------------------------------------------- parsing

// A variable named after an '&' inside the parentheses, up to ',' or ')'
// (passed): white space dropped, upper case.
std::string parenthesis_variable(const std::string& line, size_t& p) {
    std::string name;
    while (p < line.size() && line[p] != ',' && line[p] != ')') {
        const char c = line[p++];
        if (is_space(c)) continue;
        if (name.size() == kNameLimit) geninfo_error(kOverflow, 12);
        name.push_back(upper(c));
    }
    // Because the delimiter is passed, the caller has to look at line[p - 1] to learn whether a
    // comma or a parenthesis ended the name.
    if (p < line.size()) ++p;
    return name;
}

// The number a variable gives for a tool path or an index; `otherwise`
// for a value of another kind. Beyond 32 bits it is an error, never a
// wrapped number.
int32_t number_from_variable(const std::string& name, int32_t otherwise) {
    VariableValue v;
    GetVariable(name, gen().current_tool, v);
    if (v.elements.empty()) return otherwise;
    const ValueElement& e = v.elements[0];
    if (is_real_type(v.type)) {
        // Rounds to the nearest integer, halves upward: 2.5 gives 3 and -2.5 gives -2.
        // get_int_parameter floors instead.
        const double f = std::floor(static_cast<double>(e.r[0]) + 0.5);
        // The negated test also rejects NaN before the cast.
        if (!(f >= -2147483648.0 && f <= 2147483647.0)) geninfo_error(kOverflow, 12);
        return static_cast<int32_t>(f);
    }
    if (v.type == kTypeInt) return e.i[0];
    if (v.type == kTypeChar) return leading_int(e.text);
    return otherwise;
}

// Digits up to one of the `enders` (white space ignored); the ender is
// passed. At most 20 digits and a number a 32-bit integer holds.
int32_t parenthesis_digits(const std::string& line, size_t& p, const char* enders, char& ender) {
    std::string digits;
    ender = '\0';
    while (p < line.size()) {
        const char c = line[p];
        if (std::strchr(enders, c)) {
            ender = c;
            ++p;
            break;
        }
        ++p;
        if (is_space(c)) continue;
        // Signs are refused here, so a number written in the parentheses cannot be negative. No
        // digits at all give 0.
        if (!std::isdigit(static_cast<unsigned char>(c))) geninfo_error(kSyntax, 13);
        if (digits.size() == kDigitLimit) geninfo_error(kOverflow, 12);
        digits.push_back(c);
    }
    // Summed in 64 bits and checked after each digit, so the sum cannot overflow before the test;
    // the 20 digits allowed leave room for leading zeros.
    int64_t n = 0;
    for (char c : digits) {
        n = n * 10 + (c - '0');
        if (n > 2147483647) geninfo_error(kOverflow, 12);
    }
    return static_cast<int32_t>(n);
}

// Reads an optional "(tool,index)" at `p`. "(3,2)" gives tool 3 and index 2, "(,2)" the current
// tool and index 2, "(3)" tool 3 and no index. Either part may be a variable marked with '&'.
// Without a '(' at `p` nothing is consumed.
void parse_tool_and_index(const std::string& line, size_t& p, int32_t& tool, int32_t& index) {
    const int32_t current = gen().current_tool;
    tool = current;
    // Indexes count from 1; 0 stands for no index, which EvalKeyWord takes as all elements.
    index = 0;
    if (p >= line.size() || line[p] != '(') return;
    ++p;
    while (p < line.size() && is_space(line[p])) ++p;
    char ender = ')';
    if (p < line.size() && line[p] == '&') {
        ++p;
        const size_t before = p;
        const std::string name = parenthesis_variable(line, p);
        // parenthesis_variable leaves `p` after the delimiter, so the character before it tells
        // whether an index follows.
        ender = p > before && line[p - 1] == ',' ? ',' : ')';
        tool = number_from_variable(name, current);
    } else if (p < line.size() && line[p] == ',') {
        ender = ',';
        ++p;
    } else {
        tool = parenthesis_digits(line, p, ",)", ender);
    }
    // 0 stands for the current tool path, whether written or given by a variable.
    if (tool == 0) tool = current;
    if (ender != ',') return;
    while (p < line.size() && (is_space(line[p]) || line[p] == ',')) ++p;
    const size_t close = line.find(')', p);
    const size_t amp = line.find('&', p);
    // An '&' after the closing parenthesis belongs to a later reference on the line and must not
    // be taken as this index.
    if (amp != std::string::npos && (close == std::string::npos || amp < close)) {
        p = amp + 1;
        const std::string name = parenthesis_variable(line, p);
        index = number_from_variable(name, 0);
    } else {
        index = parenthesis_digits(line, p, ")", ender);
    }
}

// The format between slashes, from the opening '/'; false when the line
// ends before the closing one.
bool parse_format(const std::string& line, size_t& p, std::string& format, std::string& separator,
                  bool& has_separator) {
    GeninfoState& g = gen();
    ++p;
    // Within a name that follows '$' or '&', 'm' and '"' are ordinary characters and not units.
    // White space ends the name and is itself dropped from the format.
    bool in_reference = false;
    while (p < line.size()) {
        const char c = line[p++];
        if (c == '/') return true;
        if (is_space(c)) {
            in_reference = false;
        } else if (c == '$' || c == '&') {
            in_reference = true;
            format.push_back(c);
        } else if ((c == 'm' || c == '"') && !in_reference) {
            // The unit is kept in the run state and not in the format: "/8.3m/" gives the format
            // "8.3" and the unit letter 'm'. Only the lower-case letter counts.
            g.unit_letter = c;
        } else if (c == '[') {
            // Noted apart from the separator text, so that "[]" can ask for an empty separator
            // while a format without brackets gets the default one.
            has_separator = true;
            for (;;) {
                if (p >= line.size()) return false;
                char s = line[p++];
                if (s == ']') break;
                if (s == '\\' && p < line.size()) {
                    s = line[p++];
                    if (s == ']') continue;
                    separator.push_back(s == 'n' ? '\n' : s == 't' ? '\t' : s);
                } else {
                    separator.push_back(s);
                }
            }
        } else {
            format.push_back(upper(c));
        }
    }
    return false;
}

// Six decimals with the zeros at their end removed: 3.0 gives "3.".
std::string short_real(double x) {
    // The decimal point stays on purpose for a whole number, so widths_of still sees a point. 8.3
    // gives "8.3", which is then read as W 8 and D 3.
    std::string t = plat::format_fixed(x, 6);
    while (!t.empty() && t.back() == '0') t.pop_back();
    return t;
}

// A format written as a variable's reference: its value's first element.
std::string format_from_variable(const std::string& format) {
    // The format must hold a marker. An unknown variable or one of a structured type falls back to
    // "*", the free format.
    const size_t marker = format.find_first_of("$&");
    VariableValue v;
    GetVariable(format.substr(marker + 1), gen().current_tool, v);
    if (v.elements.empty()) return "*";
    const ValueElement& e = v.elements[0];
    if (v.type == kTypeInt) return std::to_string(e.i[0]);
    if (is_real_type(v.type)) return short_real(e.r[0]);
    if (v.type == kTypeChar) return e.text;
    return "*";
}

// ---------------------------------------------------------- formatting

// Right-justified in `width` characters, or left-justified in -width.
std::string pad(std::string text, int64_t width) {
    // A text longer than the field is returned whole: the width is a minimum, never a cut.
    const bool left = width < 0;
    const size_t w = static_cast<size_t>(std::min<int64_t>(left ? -width : width, kElementLimit));
    if (text.size() >= w) return text;
    return left ? text + std::string(w - text.size(), ' ') : std::string(w - text.size(), ' ') + text;
}

std::string fixed(double x, int32_t decimals) { return plat::format_fixed(x, decimals, decimals > 0); }

// A decimal integer conversion: flags, width and precision.
struct IntSpec {
    bool left = false, plus = false, zero = false;
    int32_t width = 0;
    int32_t precision = -1;
};

std::string format_int(int32_t v, const IntSpec& s) {
    // Widened before the sign is changed, because the lowest 32-bit integer has no positive
    // counterpart.
    const int64_t m = v < 0 ? -static_cast<int64_t>(v) : v;
    // As in printf, the value 0 with precision 0 has no digits.
    std::string digits = s.precision == 0 && m == 0 ? "" : std::to_string(m);
    if (s.precision > 0 && digits.size() < static_cast<size_t>(s.precision))
        digits.insert(0, static_cast<size_t>(s.precision) - digits.size(), '0');
    const std::string sign = v < 0 ? "-" : s.plus ? "+" : "";
    const size_t w = static_cast<size_t>(std::min(s.width, kElementLimit));
    // Zero filling gives way to left justification and to a precision, and the zeros go between
    // sign and digits. With width 5, 42 becomes "00042".
    if (s.zero && !s.left && s.precision < 0 && sign.size() + digits.size() < w)
        digits.insert(0, w - sign.size() - digits.size(), '0');
    return pad(sign + digits, s.left ? -static_cast<int64_t>(w) : static_cast<int64_t>(w));
}

// The numbers of a format: W at its start, D after its first '.'.
struct Widths {
    int32_t w = 0, d = 0;
    bool dot = false;
};

// Bounding both ways keeps the later negations and the sum W + D + 1 well inside 32 bits.
int32_t bounded(int32_t n) { return std::clamp(n, -kElementLimit, kElementLimit); }

// "8.3" gives W 8 and D 3, "-20" gives W -20 without a point. "8.0" and "8" both have D 0 but
// differ in `dot`, which makes the real formatters floor the value. "*" leaves everything at zero.
Widths widths_of(const std::string& format) {
    Widths x;
    if (format == "*") return x;
    x.w = bounded(leading_int(format));
    const size_t dot = format.find('.');
    x.dot = dot != std::string::npos;
    if (x.dot) x.d = bounded(leading_int(format.substr(dot + 1)));
    return x;
}

// The format text as flags, width and precision of an integer conversion,
// when it is one: '-', '+', '0' and '#' flags, digits, one '.' and digits.
bool int_spec_of(const std::string& format, IntSpec& s) {
    // Any number of flags in any order; '#' is accepted and has no effect.
    size_t p = 0;
    for (; p < format.size() && std::strchr("-+0#", format[p]); ++p) {
        if (format[p] == '-') s.left = true;
        if (format[p] == '+') s.plus = true;
        if (format[p] == '0') s.zero = true;
    }
    auto number = [&](int32_t& n) {
        int64_t v = 0;
        bool any = false;
        while (p < format.size() && std::isdigit(static_cast<unsigned char>(format[p]))) {
            // Clamped at each digit, so a long run of digits cannot overflow.
            v = std::min<int64_t>(v * 10 + (format[p++] - '0'), kElementLimit);
            any = true;
        }
        n = static_cast<int32_t>(v);
        return any;
    };
    number(s.width);
    if (p < format.size() && format[p] == '.') {
        ++p;
        s.precision = 0;
        number(s.precision);
    }
    // Anything left over means that the format is not an integer conversion; `s` may be partly
    // filled then and must not be used.
    return p == format.size();
}

// An integer under a format: the format as the conversion for a value of
// 0 or more, else width W and at least D digits.
std::string int_text(int32_t v, const std::string& format) {
    if (format == "*") return std::to_string(v);
    IntSpec s;
    // Only values of 0 or more get the flags. Under "05", 7 becomes "00007" while -7 goes through
    // the widths below and becomes "   -7".
    if (v >= 0 && int_spec_of(format, s)) return format_int(v, s);
    const Widths x = widths_of(format);
    IntSpec plain;
    plain.left = x.w < 0;
    plain.width = x.w < 0 ? -x.w : x.w;
    // D is the least number of digits for an integer: 5 under "6.3" gives "   005".
    if (x.d > 0) plain.precision = x.d;
    return format_int(v, plain);
}

// W counts the places before the point, so the whole field is W + D + 1 wide: "5.2" makes 8
// characters. `x` is a copy, changed here to make room for a sign.
std::string real_text(double v, Widths x) {
    // A point with zero decimals asks for the integer part: 2.7 under "5.0" becomes 2.
    if (x.dot && x.d == 0) v = std::floor(v);
    if (v < 0) {
        const double f = std::fabs(std::floor(v));
        // True when the integer digits alone fill W, or W is not positive, so that the sign has no
        // place. -123.4 under "3.2" then loses one decimal and is written "-123.4", the 6
        // characters of the field.
        if (x.w <= 0 || f >= std::pow(10.0, x.w - 1)) {
            if (x.d > 0) {
                // When the last decimal goes, the point goes too. Adding 2 to W keeps the field as
                // wide as it was: "3.1" has 5 characters, and so has W 5 without decimals.
                if (--x.d == 0) x.w += 2;
            } else if (x.w > 0) {
                --x.w;
            }
        }
    }
    if (x.d > 0) return pad(fixed(v, x.d), static_cast<int64_t>(x.w) + x.d + 1);
    return pad(fixed(v, 0), x.w);
}

// One length of a coordinate-like value.
std::string length_text(double v, const Widths& x, bool width_for_sign) {
    // Floors as real_text does, but gives up no decimal for a sign, so a negative length can be
    // longer than its field.
    if (x.dot && x.d == 0) v = std::floor(v);
    if (x.d > 0) return pad(fixed(v, x.d), static_cast<int64_t>(x.w) + x.d + 1);
    int32_t w = x.w;
    if (width_for_sign && v < 0 && w > 0) --w;
    return pad(fixed(v, 0), w);
}

char first_char_of(const char* name, char otherwise) {
    VariableValue v;
    // Asks the variable table alone, so a zone name or tool-path variable of this spelling has no
    // say in the units.
    GetUserVariable(name, gen().current_tool, v);
    if (v.type != kTypeChar || v.elements.empty() || v.elements[0].text.empty()) return otherwise;
    return v.elements[0].text[0];
}

// Converts only between 'm' and '"'; equal or other letters leave the value alone. The factor is a
// parameter because the callers use two different precisions of it.
double to_unit(double v, char held, char target, double factor) {
    if (held == 'm' && target == '"') return v / factor;
    if (held == '"' && target == 'm') return v * factor;
    return v;
}

// A text laid out in chunks of D characters over a field of W (or its
// own length).
std::string paragraph(const std::string& text, int32_t w, int32_t d, const std::string& separator, bool last) {
    // `d` must be above 0, or the loop would not advance. "one two three" with W 0 and D 5 gives
    // "one  ", "two  " and "three", joined by the separator: a chunk that would end inside a word
    // is shortened to the word's start and filled with blanks.
    std::string o;
    const size_t t = w > 0 ? static_cast<size_t>(w) : text.size();
    const size_t dd = static_cast<size_t>(d);
    // Every append is tested first, so the text stops between whole pieces at the element limit
    // instead of being cut inside one.
    auto fits = [&](size_t n) { return o.size() + n <= static_cast<size_t>(kElementLimit); };
    size_t pos = 0;
    bool exhausted = false;
    while (pos < t) {
        size_t n = std::min(t - pos, dd);
        if (text.size() > pos + n) {
            size_t cut = pos + n;
            while (cut > pos && is_alnum(text[cut - 1]) && is_alnum(text[cut])) --cut;
            // A word longer than the chunk has no start to go back to; `n` then stays at D and the
            // word is split.
            if (cut > pos) n = cut - pos;
        } else {
            n = text.size() > pos ? text.size() - pos : 0;
            if (n == 0) break;
        }
        if (!fits(dd > n ? dd : n)) return o;
        o += text.substr(pos, n);
        if (dd > n) o.append(dd - n, ' ');
        pos += n;
        exhausted = pos >= text.size();
        // The last chunk of the last element has no separator after it; in the other elements each
        // chunk has one, which also parts the elements.
        if ((pos < t && !exhausted) || !last) {
            if (!fits(separator.size())) return o;
            o += separator;
        }
    }
    // When the text is used up, the last element is filled with blank chunks until the output is
    // at least W long; the separators count in that length.
    if (last && (exhausted || text.empty())) {
        while (o.size() < t) {
            if (!fits(separator.size() + dd)) return o;
            o += separator;
            o.append(dd, ' ');
        }
    }
    return o;
}

// The characters of a text that make the first `need` characters of its
// field: a width W cuts the text there; a paragraph of chunks of D
// characters decides each chunk's end from the character after it, and
// writes at least D characters for the D it takes, so the first `need`
// characters it writes come from the first need + D of the text (and
// never more than W + 1 of them).
size_t text_needed(size_t need, int32_t w, int32_t d) {
    const size_t width = static_cast<size_t>(w);
    if (d > 0) {
        // npos means no limit and is kept as it is, since adding D would wrap it round to a small
        // number. For a need of 10 and D 5 the result is 15, or 9 when W is 8.
        const size_t within = need == std::string::npos ? need : need + static_cast<size_t>(d);
        return w > 0 ? std::min(within, width + 1) : within;
    }
    return w > 0 ? std::min(need, width) : need;
}

}  // namespace

// ---------------------------------------------------------------- parser

size_t GetKeyWord(const std::string& line, size_t start, std::string* name, std::string* format,
                  std::string* separator, int32_t* tool, int32_t& index) {
    GeninfoState& g = gen();
    index = 0;
    if (!name) return start;
    // The search skips plain text before the marker but stops at a line feed, so a marker of a
    // later line is not taken.
    const size_t found = line.find_first_of("$&\n", start);
    const bool marker = found != std::string::npos && line[found] != '\n';
    size_t p = start;
    if (marker) {
        p = found;
    } else {
        while (p < line.size() && is_space_not_feed(line[p])) ++p;
    }
    name->clear();
    // Without a marker, parentheses hold a name that may contain delimiters; it is taken as
    // written, its case kept. If the ')' is missing it runs to the end of the line.
    if (!marker && p < line.size() && line[p] == '(') {
        const size_t close = line.find(')', p + 1);
        const size_t end = close == std::string::npos ? line.size() : close;
        *name = line.substr(p + 1, end - p - 1);
        p = close == std::string::npos ? end : close + 1;
    } else if (p < line.size()) {
        // The first character is taken untested, because a marker is itself a delimiter. It stays
        // in the name: "&Dia/8.3/" gives "&DIA", and callers strip the '&'.
        const size_t begin = p++;
        while (p < line.size() && !ends_name(line[p])) ++p;
        *name = line.substr(begin, p - begin);
        if (marker) string_to_upper(*name);
    }
    int32_t the_tool = g.current_tool;
    // When no tool is asked for, an opening parenthesis is not consumed either and stays for the
    // caller.
    if (tool) {
        parse_tool_and_index(line, p, the_tool, index);
        *tool = the_tool;
    }
    std::string the_format;
    std::string the_separator;
    if (format) {
        // Cleared before each format, so that the unit of an earlier reference that no distance
        // used up is not applied to this one.
        g.unit_letter = '\0';
        bool has_separator = false;
        if (p < line.size() && line[p] == '/' && !parse_format(line, p, the_format, the_separator, has_separator))
            geninfo_error(kSyntax, 14);
        if (the_format.empty()) the_format = "*";
        if (!has_separator) the_separator = " ";
        // Resolved only after the slashes are parsed, so a unit letter or separator written in the
        // template still applies to a format taken from a variable.
        if (the_format.find_first_of("$&") != std::string::npos)
            the_format = format_from_variable(the_format);
        *format = the_format;
        if (separator) *separator = the_separator;
    }
    if (g.debug_mode > 1)
        out(sformat("Get KeyWord  : %s (outil %d, indice %d), format = %s, espaces = '%s'\n", name->c_str(),
                    the_tool, index, the_format.c_str(), the_separator.c_str()));
    return p;
}

// ------------------------------------------------------------- formatter

void split_words(const std::string& text, VariableValue& value) {
    // The value is reset before the text is read, so `text` must not be a string held inside
    // `value`.
    value = VariableValue{};
    value.type = kTypeChar;
    size_t p = 0;
    while ((p = text.find_first_not_of(' ', p)) != std::string::npos) {
        const size_t end = std::min(text.find(' ', p), text.size());
        value.elements.emplace_back().text = text.substr(p, end - p);
        p = end;
    }
    // An empty or blank text is kept as one element, so the list is never empty and elements[0]
    // can be read.
    if (value.elements.empty()) value.elements.emplace_back().text = text;
    value.count = static_cast<int32_t>(value.elements.size());
}

// `room` and `wanted` bound the work: no further element is made once the text has reached either.
// They are not an exact cut, since the piece that crosses the bound is added as a whole.
std::string EvalKeyWord(const std::string& name, const std::string& format, const std::string& separator,
                        int32_t tool, int32_t index, int32_t room, size_t wanted) {
    GeninfoState& g = gen();
    const size_t amp = name.find('&');
    const std::string variable = amp == std::string::npos ? name : name.substr(amp + 1);
    VariableValue v;
    GetVariable(variable, tool, v);
    // An index into a single text picks a word: index 2 of "steel mill 10" gives "mill". Without
    // an index the text stays whole, spaces included.
    if (v.type == kTypeChar && v.elements.size() == 1 && index >= 1) {
        // A copy, because split_words clears `v` before it reads the text.
        const std::string whole = v.elements[0].text;
        split_words(whole, v);
    }
    if (v.count == -1) index = 0;
    // An index past the end takes the last element: 5 of 3 becomes 3.
    if (index > v.count) index = v.count;

    std::string text;
    if (v.type == kTypeNone) {
        // An unknown name is written back as its reference in lower case, so it shows in the
        // result. A name known to be without a value gives an empty text, and so do the two lists
        // named here.
        if (v.count != -1 && variable != "WZ_TPLIST" && variable != "WZ_BALIST") {
            text = "&" + variable;
            string_to_lower(text);
        }
    } else if (v.count > 0) {
        const Widths x = widths_of(format);
        const bool paragraph_layout = (v.type == kTypeChar || v.type == kTypeEnum) && x.d > 0;
        char target = 'm';
        char held = g.default_unit;
        if (v.type == kTypeDist) {
            // The unit found is stored in the run state and becomes the held unit of structured
            // values evaluated later, which do not read DEFAULT_UNIT themselves.
            g.default_unit = first_char_of("DEFAULT_UNIT", g.default_unit);
            held = g.default_unit;
            target = g.unit_letter != '\0' ? g.unit_letter : first_char_of("DISPLAY_UNIT", 'm');
            // A unit letter serves one distance; left in place it would reach the next one
            // evaluated without a format of its own.
            g.unit_letter = '\0';
        } else if (v.type >= kTypeCoord && v.type <= kTypeSurface) {
            // Structured values follow DISPLAY_UNIT only; a unit letter in their format is not
            // used.
            target = first_char_of("DISPLAY_UNIT", 'm');
        }
        auto length = [&](float r) { return to_unit(r, held, target, 25.4); };
        // `need`: the characters of the element's text that can still be
        // used.
        auto element_text = [&](const ValueElement& e, bool last, size_t need) -> std::string {
            switch (v.type) {
                case kTypeInt: return int_text(e.i[0], format);
                case kTypeDist:
                case kTypeReal:
                case kTypeDegrees: {
                    double r = e.r[0];
                    // The single-precision factor is not quite 25.4, and the difference can show
                    // in six decimals. Structured values use the double one through `length`, so
                    // the two are not interchangeable.
                    if (v.type == kTypeDist) r = to_unit(r, held, target, static_cast<double>(25.4f));
                    return format == "*" ? plat::format_fixed(r, 6) : real_text(r, x);
                }
                case kTypeChar:
                case kTypeEnum: {
                    // Negative numbers count as none for texts, and a chunk is never wider than
                    // its field.
                    int32_t w = std::max(x.w, 0), d = std::max(x.d, 0);
                    if (w > 0 && d > w) d = w;
                    std::string s = e.text;
                    // Only as much of the reference is evaluated as the layout below can use,
                    // which spares long expansions.
                    if (s.find_first_of("$&") != std::string::npos)
                        s = expand_text(s, text_needed(need, w, d));
                    if (s.size() > static_cast<size_t>(kElementLimit)) s.resize(static_cast<size_t>(kElementLimit));
                    if (d > 0) return paragraph(s, w, d, separator, last);
                    // Unlike a number, a text is cut to W as well as filled up to it.
                    if (w > 0) s.resize(static_cast<size_t>(w), ' ');
                    return s;
                }
                case kTypeCoord:
                case kTypeStep:
                case kTypeVector: {
                    if (format == "*")
                        return plat::format_fixed(length(e.r[0]), 6) + " " + plat::format_fixed(length(e.r[1]), 6) +
                               " " + plat::format_fixed(length(e.r[2]), 6);
                    return length_text(length(e.r[0]), x, true) + " " + length_text(length(e.r[1]), x, true) + " " +
                           length_text(length(e.r[2]), x, true);
                }
                case kTypePpercage: {
                    // Writes the three minima and then the three maxima, though they are stored in
                    // pairs per axis.
                    static const int kOrder[] = {0, 2, 4, 1, 3, 5};
                    std::string s = int_text(e.i[0], format);
                    for (int k : kOrder) {
                        const double r = length(e.r[static_cast<size_t>(k)]);
                        s += " " + (format == "*" ? plat::format_fixed(r, 6) : length_text(r, x, false));
                    }
                    return s;
                }
                case kTypeSurface: {
                    const double r = length(e.r[0]);
                    if (format == "*")
                        return sformat("%d %s %s %d %d %d", e.i[0], e.text.c_str(), plat::format_fixed(r, 6).c_str(),
                                       e.i[1], e.i[2], e.i[3]);
                    // The three trailing integers take only the width and side of the format, not
                    // its flags or decimals.
                    IntSpec w;
                    w.left = x.w < 0;
                    w.width = x.w < 0 ? -x.w : x.w;
                    return int_text(e.i[0], format) + " " + e.text + " " + real_text(r, x) + " " +
                           format_int(e.i[1], w) + " " + format_int(e.i[2], w) + " " + format_int(e.i[3], w);
                }
                case kTypeTwoInt: {
                    if (format == "*") return sformat("%d %d", e.i[0], e.i[1]);
                    auto one = [&](int32_t n) {
                        IntSpec s;
                        int32_t w = x.w;
                        if (x.w > 0 && n >= std::pow(10.0, x.w - 1)) --w;
                        s.left = w < 0;
                        s.width = w < 0 ? -w : w;
                        if (x.d > 0) s.precision = x.d;
                        return format_int(n, s);
                    };
                    return one(e.i[0]) + " " + one(e.i[1]);
                }
                default: return sformat("(%s) NOT IMPLEMENTED ", value_type_name(v.type));
            }
        };
        // At least 1, so a room of 0 or less still lets the first element be made.
        const size_t limit = static_cast<size_t>(std::max(room, 1));
        const size_t first = index > 0 ? static_cast<size_t>(index) - 1 : 0;
        const size_t end = index > 0 ? first + 1 : v.elements.size();
        try {
            // Elements whose text would come after the characters wanted
            // are not made.
            for (size_t k = first; k < end && k < v.elements.size() && text.size() < limit && text.size() < wanted;
                 ++k) {
                // An element picked by index counts as the last one, so no separator follows it.
                const bool last = k + 1 == v.elements.size() || index > 0;
                const size_t need = wanted == std::string::npos ? wanted : wanted - text.size();
                std::string piece = element_text(v.elements[k], last, need);
                if (piece.size() > static_cast<size_t>(kElementLimit)) piece.resize(static_cast<size_t>(kElementLimit));
                // A paragraph has already placed its separators between and after its chunks;
                // another here would double them.
                if (!paragraph_layout && !last) piece += separator;
                const bool full = text.size() + piece.size() >= limit;
                text += piece;
                if (full) break;
            }
        } catch (const std::bad_alloc&) {
            // Running out of memory while the text grows is reported as an error of the report,
            // like the others here, and does not leave as an exception.
            geninfo_error(kNoMemory, 30);
        }
    }
    if (g.debug_mode > 1)
        out(sformat("Eval KeyWord '%s' (%s) = %s\n", name.c_str(), value_type_name(v.type), text.c_str()));
    return text;
}

}  // namespace mvx::report
