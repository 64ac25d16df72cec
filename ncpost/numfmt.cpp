#include "ncpost/numfmt.hpp"

#include <algorithm>
#include <cmath>

#include "support/osfuncs.hpp"

namespace mvx::ncpost {

NumberText::NumberText(std::string_view text) {
    c.replace(0, std::min(text.size(), c.size()), text.substr(0, c.size()));
}

std::string NumberText::str() const { return c.substr(0, static_cast<size_t>(fixed_trimmed_length(c.data(), size()))); }

NumberText format_number(float& value, int32_t decimals, int32_t plus, int32_t scale, int32_t leading,
                         int32_t drop_point, int32_t comma) {
    const bool negative = value < 0.0f;
    const char* sign = negative ? " -" : (plus != 0 ? " +" : "  ");
    fchar<kNumberWidth> printed;
    float back = 0.0f;
    const float scaled = std::fabs(value) * static_cast<float>(scale);
    rtotext(scaled, decimals < 0 ? -decimals : decimals, printed, back);
    NumberText t;
    t.c.assign(printed.view());
    // A number too wide for its places is asterisks from the first place on.
    t.fits = t.c[0] != '*';
    // A number that reaches the sign text's columns moves right of them:
    // writing the sign over it would drop its leading digits.
    const size_t first = t.c.find_first_not_of(' ');
    if (t.fits && first < 2) t.c.insert(0, 2 - first, ' ');
    t.c[0] = sign[0];
    t.c[1] = sign[1];

    const int32_t width = t.size();
    int32_t point = -1;
    for (int32_t i = 2; i < width; ++i)
        if (t.c[static_cast<size_t>(i)] == '.') {
            point = i;
            break;
        }
    if (point > 0) {
        // Leading digits: the places just left of the point, never the sign.
        for (int32_t i = point - 1; i >= 2 && i >= point - leading; --i)
            if (t.c[static_cast<size_t>(i)] == ' ') t.c[static_cast<size_t>(i)] = '0';
        if (decimals < 0) {
            int32_t i = fixed_trimmed_length(t.c.data(), width) - 1;
            while (i > point && t.c[static_cast<size_t>(i)] == '0') t.c[static_cast<size_t>(i--)] = ' ';
        }
    }
    value = (negative ? -back : back) / static_cast<float>(scale);
    const int32_t last = fixed_trimmed_length(t.c.data(), width) - 1;
    if (drop_point != 0 && last >= 0 && t.c[static_cast<size_t>(last)] == '.') t.c[static_cast<size_t>(last)] = ' ';
    if (comma != 0)
        for (char& c : t.c)
            if (c == '.') c = ',';
    return t;
}

NumberText format_number(float& value, const NumberFormat& f) {
    return format_number(value, f.decimals, f.plus, f.scale, f.leading, f.drop_point, f.comma);
}

NumberText format_coordinate(float& value) { return format_number(value, ppmach().coord); }

NumberText format_length(float value) { return format_number(value, ppmach().coord); }

std::string feed_name(int32_t feed) {
    if (!ppadd().has(80)) return {};
    const PpTec& tec = pptec();
    const int32_t feeds[3] = {tec.feed25, tec.feed24, tec.feed23};
    for (size_t k = 0; k < 3; ++k) {
        const std::string name = ppadd().feed_names[k].str();
        if (feed == feeds[k] && !name.empty() && name != "-1") return name;
    }
    return {};
}

NumberText format_feed(int32_t feed, bool names) {
    if (names)
        if (const std::string name = feed_name(feed); !name.empty()) return NumberText(name);
    float v = std::fabs(static_cast<float>(feed) * ppadd().feed_factor);
    return format_number(v, ppmach().feed);
}

NumberText format_integer_value(float value) { return format_number(value, ppadd().angle); }

NumberText format_block_value(int32_t number, int32_t mode) {
    // Written from the integer: a real holds whole numbers exactly only up
    // to 2^24, and a long program would carry numbers it never counted.
    // The places are those of the real forms (mode 1: no decimals, point
    // dropped; mode 2: tenths, point kept).
    const int64_t n = number;
    const uint64_t a = static_cast<uint64_t>(n < 0 ? -n : n);
    const std::string digits = mode == 2 ? std::to_string(a / 10) + "." + std::to_string(a % 10) : std::to_string(a) + " ";
    NumberText t;
    t.c.replace(static_cast<size_t>(kNumberWidth - 1) - digits.size(), digits.size(), digits);
    if (n < 0) t.c[1] = '-';
    return t;
}

void advance_block_number(int32_t& block) {
    const PpMach& m = ppmach();
    block += m.increment;
    if (m.block_split_mode == 2 && block > m.block_split_max) block = m.first_number;
}

std::string next_block_number_text() {
    const NumberText t = format_block_value(numbloc().block, 1);
    advance_block_number(numbloc().block);
    return without_blanks(t.view());
}

std::string without_blanks(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ' ') s.push_back(c);
    return s;
}

}  // namespace mvx::ncpost
