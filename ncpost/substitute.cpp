#include "ncpost/substitute.hpp"

#include <cctype>
#include <cmath>

#include "ncpost/numfmt.hpp"
#include "ncpost/ppstate.hpp"
#include "platform/fortran.hpp"

namespace mvx::ncpost {

namespace {

constexpr size_t kValueWidth = 20;

// A value of the table stripped as marked.
std::string stripped(const std::string& v, bool remove_blanks) {
    if (remove_blanks) return without_blanks(v);
    size_t n = v.find_last_not_of(' ');
    return n == std::string::npos ? std::string() : v.substr(0, n + 1);
}

// A value of the table, cut at its field and stripped as marked.
std::string value_text(std::string v, bool remove_blanks) {
    if (v.size() > kValueWidth) v.resize(kValueWidth);
    return stripped(v, remove_blanks);
}

// A value holding a formatted number: never cut, since a number cut at the
// field's end is another number.
std::string number_text(const std::string& v, bool remove_blanks) { return stripped(v, remove_blanks); }

float in_output_units(float v) { return v * pprun().output_factor * pprun().zone_scale; }

std::string two_digits(int32_t n) { return fio::format("(i2.2)", n); }

std::string int_text(int32_t n) { return std::to_string(n); }

// The value of a letter variable; false when there is no such letter.
bool letter_value(char letter, std::string& out) {
    const PpMach& m = ppmach();
    const PpTec& tec = pptec();
    const PpFich& f = ppfich();
    NumBloc& nb = numbloc();
    PpRun& run = pprun();
    switch (letter) {
    case 'F': out = value_text(f.file_name, false); return true;
    case 'A': out = value_text(f.tp_text.str() + f.suffix.str(), true); return true;
    case 'P': out = value_text(f.program_name.str(), true); return true;
    case 'O': out = value_text(f.tp_text71.str(), true); return true;
    case 'R':
    case 'W': {
        float r = tec.tool_radius != 0.0f ? tec.tool_radius : tec.corner_radius;
        r = in_output_units(r);
        if (letter == 'W') r *= 2.0f;
        out = number_text(format_length(r).str(), true);
        return true;
    }
    case 'Y': out = number_text(format_length(in_output_units(tec.corner_radius)).str(), true); return true;
    case 'S': out = value_text(f.suffix.str(), true); return true;
    case 'U': out = value_text(two_digits(nb.partial_counter), true); return true;
    case 'C': out = value_text(two_digits(nb.set_counter), true); return true;
    case 'B': out = value_text(int_text(tec.tool_number), true); return true;
    case 'N': out = value_text(int_text(tec.cpp_number), true); return true;
    case 'D': out = "\r"; return true;
    case '~': out = "~"; return true;
    case 'E': out = value_text(fio::format("(i5)", ++nb.e_counter), false); return true;
    case 'G':
        out = value_text(nb.current_feed < m.rapid_threshold ? m.feed_code.str() : m.rapid_code.str(), false);
        return true;
    case 'H':
    case 'I':
    case 'J': {
        const size_t k = static_cast<size_t>(letter - 'H');
        std::string v(1, m.axis_letters[k].c[0]);
        v += format_length(run.last_valid[k]).str();
        out = number_text(v, true);
        return true;
    }
    case 'K': {
        // A name of option #80 is a text of the table; a feed is a number.
        const std::string v = m.feed_letter.str() + format_feed(nb.current_feed).str();
        out = feed_name(nb.current_feed).empty() ? number_text(v, true) : value_text(v, true);
        return true;
    }
    case 'M': out = number_text(format_length(in_output_units(tec.thickness)).str(), true); return true;
    case 'T': out = number_text(format_length(in_output_units(tec.scallop)).str(), true); return true;
    default: return false;
    }
}

// The value of a numbered variable; false when there is no such number.
bool number_value(int32_t number, std::string& out) {
    const PpAdd& a = ppadd();
    const PpTec& tec = pptec();
    switch (number) {
    case 0:
    case 1:
    case 2:
        out = number_text(format_integer_value(pprun().head_angles[static_cast<size_t>(number)]).str(), true);
        return true;
    case 3: out = std::string(1, static_cast<char>(a.tilde3_code & 0xFF)); return true;
    case 4: out = value_text((infoption().option[4] == 1 ? a.tilde4_texts[0] : a.tilde4_texts[1]).str(), false); return true;
    case 5: out = value_text((tec.tilde5_choice == 2 ? a.tilde5_texts[1] : a.tilde5_texts[0]).str(), false); return true;
    case 6: out = number_text(format_length(in_output_units(tec.pass_step)).str(), false); return true;
    case 7: out = value_text(fio::format("(i4)", tec.tilde7_value), false); return true;
    case 8: out = value_text(fio::format("(i4)", tec.tilde8_value), false); return true;
    case 9: out = number_text(format_length(in_output_units(tec.z_step)).str(), false); return true;
    case 10: out = number_text(format_feed(tec.feed23, false).str(), true); return true;
    case 11: out = number_text(format_feed(tec.feed24, false).str(), true); return true;
    case 12: out = number_text(format_feed(tec.feed25, false).str(), true); return true;
    case 13: out = value_text(int_text(tec.cpp_number + numbloc().split_counter), true); return true;
    case 15: out = "0"; return true;  // a counter of the run that nothing sets
    case 16: out = value_text(next_block_number_text(), true); return true;
    default: return false;
    }
}

// A quoted number "ddd" of at most three digits and signs.
bool read_quoted_number(std::string_view s, int32_t& number) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    size_t start = i;
    int32_t n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n = n * 10 + (s[i++] - '0');
    if (i == start) return false;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i != s.size()) return false;
    number = neg ? -n : n;
    return true;
}

// The variables of SOURCE replaced; with FOR_NAME each separator in a
// value becomes '_'.
std::string substitute(ctext source, bool for_name) {
    const std::string_view src = source.trimmed();
    std::string out;
    // A value comes from the run's data: in a file name it names no
    // directory.
    auto append_value = [&](std::string value) {
        if (for_name)
            for (char& ch : value)
                if (ch == '/' || ch == '\\') ch = '_';
        out.append(value);
    };
    size_t i = 0;
    while (i < src.size()) {
        size_t tilde = src.find('~', i);
        if (tilde == std::string_view::npos) {
            out.append(src.substr(i));
            break;
        }
        out.append(src.substr(i, tilde - i));
        if (tilde + 1 >= src.size()) break;  // a '~' at the end names nothing
        const char next = src[tilde + 1];
        std::string value;
        if (next == '"') {
            // Up to five characters after the '~': the opening quote, the
            // number and the closing quote.
            const std::string_view window = src.substr(tilde + 1, 5);
            const size_t close = window.find('"', 1);
            if (close == std::string_view::npos) {
                out.push_back('~');
                i = tilde + 1;  // goes on at the double quote
                continue;
            }
            int32_t number = -1;
            if (read_quoted_number(window.substr(1, close - 1), number) && number_value(number, value)) {
                append_value(value);
                i = tilde + 1 + close + 1;
            } else {
                out.push_back('~');
                i = tilde + 1 + close;  // goes on with the closing quote
            }
            continue;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(next)));
        int32_t number = -1;
        digit_value(letter, number);
        if (letter_value(letter, value) || (number >= 0 && number_value(number, value))) {
            append_value(value);
            i = tilde + 2;
        } else {
            out.push_back('~');
            i = tilde + 1;  // the letter is copied as ordinary text
        }
    }
    return out;
}

}  // namespace

void digit_value(const char& c, int32_t& number) { number = (c >= '0' && c <= '9') ? c - '0' : -1; }

std::string substituted(ctext source) { return substitute(source, false); }

std::string substituted_for_name(ctext source) { return substitute(source, true); }

void substitute_text(ctext source, ftext result) {
    const std::string s = substituted(source);
    result.assign(s);
}

}  // namespace mvx::ncpost
