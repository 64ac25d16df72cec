#include "ncpost/ncblock.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ncpost/numfmt.hpp"
#include "ncpost/ppmsg.hpp"
#include "ncpost/substitute.hpp"
#include "platform/fortran.hpp"
#include "support/openc2.hpp"
#include "support/osfuncs.hpp"

namespace mvx::ncpost {

namespace {

constexpr float kMarkerInput = 90000.0f;
constexpr float kOutputLimit = 30000.0f;
constexpr size_t kLineHold = 220;
constexpr size_t kLineCut = 150;
// Texts up to this long are taken a character at a time.
constexpr size_t kFewCharacters = 8;

// TEXT cut at WIDTH characters (a fixed-width field of the block).
std::string field(std::string_view text, size_t width) {
    return std::string(text.substr(0, width < text.size() ? width : text.size()));
}

std::string trimmed(std::string_view text) {
    size_t n = text.find_last_not_of(' ');
    return n == std::string_view::npos ? std::string() : std::string(text.substr(0, n + 1));
}

// The first character at or after P that is not a blank, or E.
const char* past_blanks(const char* p, const char* e) {
    constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
    while (e - p >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, 8);
        if (const uint64_t other = word ^ kEightBlanks) return p + std::countr_zero(other) / 8;
        p += 8;
    }
    while (p != e && *p == ' ') ++p;
    return p;
}

// The characters of an NC line on their way, held in place (a program has
// a line per point); what passes the room is cut.
class LineBuffer {
public:
    void clear() { n_ = 0; }
    size_t size() const { return n_; }
    char* data() { return b_.data(); }
    char* begin() { return b_.data(); }
    char* end() { return b_.data() + n_; }
    std::string_view view() const { return {b_.data(), n_}; }
    void cut(size_t n) { n_ = std::min(n_, n); }
    void append(std::string_view s) {
        const size_t k = std::min(s.size(), b_.size() - n_);
        if (k == 0) return;
        std::memcpy(b_.data() + n_, s.data(), k);
        n_ += k;
    }
    // The characters of a short S (a letter, a code) but its blanks.
    void append_few_without_blanks(std::string_view s) {
        for (const char c : s)
            if (c != ' ' && n_ < b_.size()) b_[n_++] = c;
    }
    // The characters of S but its blanks, until the line holds LIMIT more.
    // The fields of numbers are mostly blanks around a few characters: the
    // blanks around are passed over eight at a time, and within, eight
    // blanks in a row at once and every other character copied and kept
    // only when it is not a blank, with no branch on it.
    void append_without_blanks(std::string_view s, size_t limit) {
        constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
        const char* p = past_blanks(s.data(), s.data() + s.size());
        const char* e = s.data() + s.size();
        while (e != p && e[-1] == ' ') --e;
        char* out = b_.data() + n_;
        const size_t room = std::min(b_.size() - n_, limit);
        if (static_cast<size_t>(e - p) > room) {
            char* const stop = out + room;
            for (; p != e && out != stop; ++p)
                if (*p != ' ') *out++ = *p;
            n_ = static_cast<size_t>(out - b_.data());
            return;
        }
        for (; e - p >= 8; p += 8) {
            uint64_t word = 0;
            std::memcpy(&word, p, 8);
            if (word == kEightBlanks) continue;
            for (size_t i = 0; i < 8; ++i) {
                *out = p[i];
                out += p[i] != ' ';
            }
        }
        for (; p != e; ++p) {
            *out = *p;
            out += *p != ' ';
        }
        n_ = static_cast<size_t>(out - b_.data());
    }

private:
    std::array<char, 1024> b_{};
    size_t n_ = 0;
};

int64_t nearest(double v) { return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5); }

bool is_rapid(int32_t feed) { return feed >= ppmach().rapid_threshold; }

bool option47_set() { return ppadd().has(47) && !ppadd().feed24_code.text().blank(); }

// A number that cannot stand whole in the NC text (asterisks, or a fixed
// column too narrow for it) would give a program that moves the machine
// elsewhere or that the control refuses: the run stops naming the NC file
// and the point.
void stop_number_too_wide() {
    const PpRun& run = pprun();
    fatal_message("Error writing \"" + ppfich().file_path + "\" for \"" + run.point_source + "\" " + run.point_where +
                      " " + std::to_string(run.point_line),
                  1);
}

// The numbered APT record of a move: 80 columns.
std::string numbered_apt_record(const char* keyword, const std::array<float, 3>& v, int32_t block) {
    const fchar<6> key(keyword);  // left-justified in its six columns
    const std::string r = fio::format("(a6,'/',f11.5,',',f11.5,',',f11.5,t73,a2,i6)", key.view(), v[0], v[1], v[2],
                                      ppmach().sequence_label.view(), block);
    if (r.find('*') != std::string::npos) stop_number_too_wide();
    return r;
}

// The text of a number of a block, whole.
std::string_view whole(const NumberText& t) {
    if (!t.fits) stop_number_too_wide();
    return t.view();
}

}  // namespace

void write_numbered_text(int32_t& block, ctext text) {
    if (text.blank()) return;
    const std::string number = without_blanks(block_number(block).view());
    write_nc_line(number + substituted(text), 1);
}

void map_axes(float& x, float& y, float& z) {
    const PpMach& m = ppmach();
    const std::array<float, 3> in{x, y, z};
    std::array<float, 3> out{};
    for (size_t k = 0; k < 3; ++k)
        out[k] = static_cast<float>(m.axis_sign[k]) * in[static_cast<size_t>(m.axis_input[k])];
    x = out[0];
    y = out[1];
    z = out[2];
}

void to_machine_point(float x, float y, float z, float& ox, float& oy, float& oz) {
    PpRun& run = pprun();
    const PpMach& m = ppmach();
    const std::array<float, 3> in{x, y, z};
    std::array<float, 3> p = in;
    std::array<bool, 3> marker{};
    for (size_t k = 0; k < 3; ++k)
        if (in[k] > kMarkerInput) {
            marker[k] = true;
            p[k] = run.current_point[k];
        }
    if (run.to_frame4) run.to_frame4(p[0], p[1], p[2], p[0], p[1], p[2]);
    std::array<bool, 3> out_marker = marker;
    for (size_t k = 0; k < 3; ++k)
        if (marker[k]) p[k] = in[k];
    if (m.mapping) {
        map_axes(p[0], p[1], p[2]);
        for (size_t k = 0; k < 3; ++k) out_marker[k] = marker[static_cast<size_t>(m.axis_input[k])];
    }
    const float factor = run.output_factor * run.zone_scale;
    for (size_t k = 0; k < 3; ++k) {
        if (out_marker[k]) {
            p[k] = kNoValue;  // a marker keeps its meaning: no value for that axis
            continue;
        }
        // A real position beyond the machine's range would be written as
        // the no-value marker, that is as an axis that does not move.
        if (!(std::fabs(p[k]) <= kOutputLimit))
            fatal_message("Error reading \"" + run.point_source + "\" " + run.point_where + " " +
                              std::to_string(run.point_line),
                          1);
        p[k] *= factor;
    }
    ox = p[0];
    oy = p[1];
    oz = p[2];
}

NumberText block_number(int32_t& block) {
    const PpMach& m = ppmach();
    NumBloc& nb = numbloc();
    NumberText text;
    if (nb.first_call) {
        nb.first_call = 0;
        if (m.frequency_mode == 2) return text;
    }
    if (m.numbering_mode == 0) return text;
    const int32_t c = nb.frequency_counter++;
    if (m.frequency_mode != 0 && c % m.frequency != 0 && !(nb.engagement && m.frequency_mode == 2)) return text;
    nb.engagement = 0;
    const NumberText number = format_block_value(block, m.numbering_mode);
    if (m.letter_after) {
        InlineText<kNumberRoom> joined;
        for (char c : number.view())
            if (c != ' ') joined.push_back(c);
        joined.push_back(' ');
        joined.append(m.number_letter.text().trimmed());
        text = NumberText(joined.view());
    } else {
        // The letter takes the first 10 columns; a number that reaches
        // them stands right of them instead of losing its first digits.
        const std::string_view v = number.view();
        const std::string_view letter = m.number_letter.view();
        const size_t first = std::min(static_cast<size_t>(past_blanks(v.data(), v.data() + v.size()) - v.data()), letter.size());
        text.c.assign(letter);
        text.c.append(number.view().substr(first));
        // The digits kept their places behind a letter of the sign
        // columns: the block takes them whole.
        if (first == letter.size() && number.body_first >= first &&
            past_blanks(letter.data() + kSignColumns, letter.data() + letter.size()) == letter.data() + letter.size()) {
            text.body_first = number.body_first;
            text.body_end = number.body_end;
        }
    }
    advance_block_number(block);
    return text;
}

namespace {

// The NC line on its way, one for every line: a program has a line per
// point.
LineBuffer g_nc_line;

// Starts an NC line with the debugging prefix; where its body starts.
size_t start_nc_line() {
    g_nc_line.clear();
    if (ppmach().debug) g_nc_line.append(fio::format("(i6.6,'->')", pprun().point_counter));
    return g_nc_line.size();
}

// Ends the NC line whose body stands from BODY_START on, and writes it.
void finish_nc_line(size_t body_start) {
    const PpMach& m = ppmach();
    const PpAdd& a = ppadd();
    NumBloc& nb = numbloc();
    LineBuffer& line = g_nc_line;
    if (nb.line_end == 0) {
        int32_t type = 0;
        ostype(type);
        nb.line_end = type == 3 ? 1 : 2;
    }
    int64_t length = static_cast<int64_t>(line.size() - body_start);
    if (m.apt && m.numbering_mode == 1) length = 80;
    nb.char_count += m.block_end_len + nb.line_end + length;
    line.append(m.block_end.view().substr(0, static_cast<size_t>(m.block_end_len)));
    if (m.debug) line.append(nb.marker.text().trimmed());
    line.cut(kLineCut);
    if (a.has(57))
        for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (a.has(58))
        for (char& c : line)
            if (c == a.blanked_char) c = ' ';
    if (++nb.echo_counter > nb.echo_period && nb.echo_period < 10000) {
        nb.echo_counter = 0;
        console_line(line.view());
    }
    int32_t status = 0;
    c2write(ppfich().channel, ctext(line.data(), static_cast<int32_t>(line.size())), status);
    nb.marker = fchar<20>();
    if (status != 0) fatal_message("Error writing \"" + ppfich().file_path + "\"", 1);
}

}  // namespace

void write_nc_line(std::string_view text, int32_t blank_removal) {
    const size_t body_start = start_nc_line();
    if (blank_removal == 1) {
        g_nc_line.append_without_blanks(text, kLineHold);
    } else {
        const size_t n = text.find_last_not_of(' ');
        g_nc_line.append(n == std::string_view::npos ? std::string_view() : text.substr(0, std::min(n + 1, kLineHold)));
    }
    finish_nc_line(body_start);
}

void set_echo_period(int32_t period) { numbloc().echo_period = period; }

void debug_marker(std::string_view text) {
    if (ppmach().debug) numbloc().marker = fchar<20>("[*" + std::string(text) + "*]");
}

void write_comment(std::string_view text, int32_t& block) {
    const PpMach& m = ppmach();
    const std::string t = trimmed(text);
    if (m.apt) {
        write_nc_line("PPRINT " + field(t, 40), 0);
        if (t.size() > 40) write_nc_line("PPRINT " + t.substr(40), 0);
        return;
    }
    const std::string open = m.comment_open.str();
    const std::string close = m.comment_close.str();
    // The line holds 80 characters: a long text is cut, never the closing
    // delimiter.
    const size_t room = 80 > open.size() + close.size() + 1 ? 80 - open.size() - close.size() - 1 : 0;
    const std::string line = open + field(t, room) + " " + close;
    if (m.comment_mode == 1) {
        write_nc_line(line, 0);
        return;
    }
    write_nc_line(without_blanks(block_number(block).view()) + line, 0);
}

void write_event_text(int32_t& block, std::string_view text, int32_t numbered) {
    std::string line = substituted(ctext(text));
    if (numbered == 1) line = without_blanks(block_number(block).view()) + line;
    write_nc_line(line, 1);
}

void feed_change_texts(int32_t& block, int32_t feed, int32_t before, int32_t last_feed) {
    const PpMach& m = ppmach();
    const PpAdd& a = ppadd();
    const PpTec& tec = pptec();
    int32_t sw = 0;
    std::array<ctext, 2> texts{};
    if (feed == tec.feed23 && last_feed != tec.feed23 && a.has(63) && a.feed23_on_switch != 0) {
        sw = a.feed23_on_switch;
        texts[0] = ctext(a.feed23_on_text.c.data(), 20);
    } else if (last_feed == tec.feed23 && feed != tec.feed23 && a.has(64) && a.feed23_off_switch != 0) {
        sw = a.feed23_off_switch;
        texts[0] = ctext(a.feed23_off_text.c.data(), 20);
    } else if (is_rapid(feed) && !is_rapid(last_feed) && m.rapid_after_feed != 0) {
        sw = m.rapid_after_feed;
        texts = {m.rapid_after_feed_texts[0], m.rapid_after_feed_texts[1]};
    } else if (!is_rapid(feed) && is_rapid(last_feed) && m.feed_after_rapid != 0) {
        sw = m.feed_after_rapid;
        texts = {m.feed_after_rapid_texts[0], m.feed_after_rapid_texts[1]};
    }
    if (!((sw == 1 && before == 1) || (sw == 2 && before == 0))) return;
    for (const ctext& t : texts) write_numbered_text(block, t);
}

void periodic_insertion() {
    const PpMach& m = ppmach();
    const PpAdd& a = ppadd();
    NumBloc& nb = numbloc();
    PpStats& st = ppstats();
    const bool due = (m.insertion_mode == 1 && nb.insertion_blocks >= m.insertion_n) ||
                     (m.insertion_mode == 2 && st.insertion_length > m.insertion_n);
    if (!due) return;
    write_nc_line(substituted(m.insertion_text), 1);
    if (!a.insertion_text2.text().blank()) write_nc_line(substituted(a.insertion_text2), 1);
    if (!a.insertion_text3.text().blank()) write_nc_line(substituted(a.insertion_text3), 1);
    nb.insertion_blocks = 0;
    st.insertion_length = 0;
}

void write_line_group(const LineGroup& group, int32_t& block, bool numbered_no_blanks, bool plain_no_blanks) {
    for (int32_t i = 0; i < group.count; ++i) {
        const int32_t k = group.first + i;
        if (k < 1 || k > kMachineLines) break;
        const std::string text = substituted(ppmach().lines[static_cast<size_t>(k - 1)]);
        if (group.mode == 2)
            write_nc_line(without_blanks(block_number(block).view()) + text, numbered_no_blanks ? 1 : 0);
        else
            write_nc_line(text, plain_no_blanks ? 1 : 0);
    }
}

void reset_last_point() {
    PpStats& st = ppstats();
    NumBloc& nb = numbloc();
    st.last_input = {kNoValue, kNoValue, kNoValue};
    nb.last_feed = 0;
    // The output of the no-value point is the no-value point.
    st.last = {kNoValue, kNoValue, kNoValue};
    for (size_t k = 0; k < 3; ++k) st.last_int[k] = nearest(static_cast<double>(st.last[k]) * 10000.0);
    st.known = {0, 0, 0};
    nb.first_block = 1;
    nb.first_feed_pending = 1;
    nb.previous_absolute = 1;
}

void last_input_point(float& x, float& y, float& z) {
    const PpStats& st = ppstats();
    x = st.last_input[0];
    y = st.last_input[1];
    z = st.last_input[2];
}

void read_decimal_text(ctext text, float& value, int32_t& ok) {
    std::string t(text.view().substr(0, text.len() < 20 ? static_cast<size_t>(text.len()) : 20));
    if (t.find('.') == std::string::npos) {
        const size_t last = t.find_last_not_of(' ');
        if (last != std::string::npos) t[last] = '.';
    }
    float v = 0.0f;
    ok = fio::read_internal(t, "(bz,f20.0)", v) == fio::kOk ? 1 : 0;
    if (ok) value = v;
}

void add_statistics(float x, float y, float z, int32_t feed) {
    PpStats& st = ppstats();
    const double dx = static_cast<double>(x) - st.last[0];
    const double dy = static_cast<double>(y) - st.last[1];
    const double dz = static_cast<double>(z) - st.last[2];
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (is_rapid(feed)) {
        st.rapid_length += d;
        if (feed != 0) st.rapid_time += d / feed;
        return;
    }
    const double t = feed != 0 ? d / feed : 0.0;
    st.feed_length += d;
    st.feed_time += t;
    st.insertion_length += d;
    st.split_accumulator += ppmach().lt_split_time ? t : d;
}

void reset_statistics() {
    PpStats& st = ppstats();
    st.minimum = {999999.0f, 999999.0f, 999999.0f};
    st.maximum = {-999999.0f, -999999.0f, -999999.0f};
    st.feed_length = st.feed_time = st.rapid_length = st.rapid_time = 0;
    reset_last_point();
}

namespace {

// The axis words of a block: each coordinate's number and whether its word
// is written.
struct AxisWords {
    std::array<const NumberText*, 3> number;
    std::array<bool, 3> written{};
};

// The APT/CL record of a move to VALUE (output units).
void write_apt_record(int32_t& block, const std::array<float, 3>& value, bool rapid, int32_t bfeed) {
    const PpMach& m = ppmach();
    NumBloc& nb = numbloc();
    if (m.event_text_mode > 0 && !nb.event_text.text().blank()) {
        const fchar<20> t = nb.event_text;
        nb.event_text = fchar<20>();
        write_event_text(block, t.view(), 0);
    }
    if (!rapid && bfeed != nb.last_feed) write_nc_line("FEDRAT/" + std::to_string(bfeed), 1);
    if (rapid) write_nc_line("RAPID", 1);
    const char* keyword = nb.first_block && m.vericut ? "FROM" : "GOTO";
    if (m.numbering_mode == 1) {
        write_nc_line(numbered_apt_record(keyword, value, block), 0);
    } else {
        std::string r = std::string(keyword) + "/";
        for (size_t k = 0; k < 3; ++k) {
            float v = value[k];
            if (k) r += " ,";
            r += whole(format_coordinate(v));
        }
        if (nb.first_block && ppadd().has(73))
            for (size_t k = 0; k < 3; ++k) r += "," + fio::format("(f8.5)", ppstats().tool_axis[k]);
        write_nc_line(r, 1);
    }
    advance_block_number(block);
}

// The ISO block of a move with its WORDS, put together without its blanks
// in one buffer that every block reuses.
void write_iso_block(int32_t& block, const AxisWords& words, bool absolute, bool rapid, int32_t bfeed) {
    const PpMach& m = ppmach();
    const PpAdd& a = ppadd();
    const PpTec& tec = pptec();
    NumBloc& nb = numbloc();
    for (size_t k = 0; k < 3; ++k)
        if (words.written[k] && !words.number[k]->fits) stop_number_too_wide();
    // The words are views of the machine definition's texts, which stay.
    std::string_view motion, absinc, event;
    std::string first_point;
    fchar<20> trailing;
    InlineText<kNumberRoom + 10> feed_word;
    if (nb.first_block) first_point = field(substituted(m.first_point_text), 20);
    if ((absolute ? 1 : 0) != nb.previous_absolute)
        absinc = (absolute ? m.absolute_code : m.incremental_code).text().trimmed();
    if (!rapid && a.has(45) && a.feed_repeat == 0) motion = m.feed_code.text().trimmed();
    bool feed_words = true;
    if (bfeed == nb.last_feed)
        feed_words = (rapid && m.rapid_repeat == 1) || (!rapid && a.has(45) && a.feed_repeat != 0);
    if (feed_words) {
        if (rapid && m.first_move_mode != 0) {
            if (!(is_rapid(nb.last_feed) && m.rapid_repeat == 0)) motion = m.rapid_code.text().trimmed();
        } else if (!(!is_rapid(nb.last_feed) && m.feed_word_mode > 1 && !nb.first_block)) {
            motion = (bfeed == tec.feed24 && option47_set() ? a.feed24_code : m.feed_code).text().trimmed();
            if (nb.first_feed_pending && !nb.first_block) {
                first_point = field(substituted(m.first_feed_text), 20);
                nb.first_feed_pending = 0;
            }
            if ((m.feed_word_mode <= 1 || (nb.first_block && m.feed_word_mode != 3)) && !option47_set()) {
                feed_word.assign(m.feed_letter.text().trimmed());
                feed_word.append(whole(format_feed(bfeed)));
            }
        }
    }
    const bool feed_changed = bfeed != nb.last_feed;
    if (feed_changed) feed_change_texts(block, bfeed, 1, nb.last_feed);
    periodic_insertion();
    const bool numbered = m.frequency_mode != 2 || (rapid && nb.last_feed != m.rapid_threshold) || nb.engagement;
    const NumberText number = numbered ? block_number(block) : NumberText();
    const std::string block_text = a.has(40) ? field(substituted(a.block_text), 30) : std::string();
    if (m.event_text_mode == 2 && !nb.event_text.text().blank()) {
        const fchar<20> t = nb.event_text;
        nb.event_text = fchar<20>();
        write_event_text(block, t.view(), 1);
    } else if (m.event_text_mode == 3 && !nb.event_text.text().blank()) {
        trailing = nb.event_text;
        nb.event_text = fchar<20>();
    } else if (m.event_text_mode == 1) {
        event = nb.event_text.text().trimmed();
    }
    motion = motion.substr(0, 20);
    const bool motion_is_rapid = !motion.empty() && motion == m.rapid_code.text().trimmed();

    // The block is put together in the NC line itself.
    LineBuffer& line = g_nc_line;
    const size_t body_start = start_nc_line();
    const auto put = [&](std::string_view piece) {
        if (piece.size() <= kFewCharacters)
            line.append_few_without_blanks(piece);
        else
            line.append_without_blanks(piece, piece.size());
    };
    // A number written in place says where its characters stand.
    const auto put_number = [&](const NumberText& t) {
        if (t.body_end == 0) return put(t.view());
        for (size_t i = 0; i < kSignColumns; ++i)
            if (t.c[i] != ' ') line.append(std::string_view(&t.c[i], 1));
        line.append(t.view().substr(t.body_first, static_cast<size_t>(t.body_end - t.body_first)));
    };
    const auto xyz = [&] {
        for (size_t k = 0; k < 3; ++k)
            if (words.written[k]) {
                put(m.axis_letters[k].view());
                put_number(*words.number[k]);
            }
        put(trailing.view());
    };
    put_number(number);
    if (a.block_text_first != 0) put(block_text);
    put(event);
    if (a.has(48) && motion_is_rapid) {
        put(absinc), put(first_point);
        xyz();
        put(motion), put(feed_word.view());
    } else if (a.has(55) && !motion_is_rapid) {
        put(absinc), put(first_point), put(feed_word.view());
        xyz();
        put(motion);
    } else {
        put(motion), put(absinc), put(first_point);
        xyz();
        put(feed_word.view());
    }
    if (a.block_text_first == 0) put(block_text);
    // Its blanks are gone already; a body longer than a line holds is cut
    // as any other.
    line.cut(body_start + kLineHold);
    finish_nc_line(body_start);
    ++nb.insertion_blocks;
    if (feed_changed) feed_change_texts(block, bfeed, 0, nb.last_feed);
}

}  // namespace

void write_block(int32_t& block, float x, float y, float z, int32_t feed) {
    const PpMach& m = ppmach();
    const PpAdd& a = ppadd();
    const PpTec& tec = pptec();
    PpStats& st = ppstats();
    NumBloc& nb = numbloc();
    PpRun& run = pprun();

    // 1. Output coordinates.
    std::array<float, 3> out{};
    to_machine_point(x, y, z, out[0], out[1], out[2]);
    const bool no_z = a.has(78) && a.zero_z == 1;
    if (no_z) out[2] = 0.0f;

    // 2. Absolute or incremental.
    bool absolute = true;
    if (m.incremental_mode == 1) absolute = feed != tec.feed23;
    else if (m.incremental_mode == 2) absolute = nb.first_block != 0;

    // 3. Unchanged words are left out.
    const bool leave_out = m.modal == 1 || out[0] == kNoValue || out[1] == kNoValue || out[2] == kNoValue;

    // 4. Axis words.
    std::array<float, 3> value{};
    for (size_t k = 0; k < 3; ++k) {
        if (out[k] < kNoValue) run.last_valid[k] = out[k];
        if (absolute) {
            value[k] = out[k];
        } else {
            value[k] = out[k] - static_cast<float>(static_cast<double>(st.last_int[k]) / 10000.0);
            if (std::llabs(nearest(static_cast<double>(st.last[k]) * 10000.0) - st.last_int[k]) > 2) {
                console_line("err incremental coordinates  ");
                value[k] = out[k] - st.last[k];
            }
        }
    }
    // The numbers are made in their places: a copy of a text just written
    // character by character waits for those writes.
    const NumberText nx = format_number(value[0], m.coord);
    const NumberText ny = format_number(value[1], m.coord);
    const NumberText nz = format_number(value[2], m.coord);
    AxisWords words{{&nx, &ny, &nz}};
    std::array<bool, 3> changed{};
    for (size_t k = 0; k < 3; ++k) {
        changed[k] = absolute ? value[k] != st.last[k] : value[k] != 0.0f;
        words.written[k] = changed[k] || !leave_out;
    }
    // 5. No Z word.
    if (no_z) {
        words.written[2] = false;
        changed[2] = false;
    }

    // 6. An insertion point writes its line group instead of the move.
    if (nb.insertion_flag) {
        write_line_group(tec.insertion_group == 1 ? a.code1003_lines : a.code1003_other_lines, block, true, false);
        nb.last_feed = feed;
        return;
    }

    // 7. Nothing moves: nothing is written.
    if (!changed[0] && !changed[1] && !changed[2]) {
        if (m.debug) write_nc_line("idem", 1);
        return;
    }

    // 8. The feed of the block.
    int32_t bfeed = feed;
    if (nb.first_block) {
        bfeed = m.first_move_mode == 0 ? tec.feed25 : (m.first_move_mode == 1 ? tec.feed23 : m.rapid_threshold);
    } else if (m.first_move_mode == 0 && feed == m.rapid_threshold) {
        bfeed = tec.feed25;
    }
    nb.current_feed = bfeed;
    const bool rapid = is_rapid(bfeed);

    // 9. The block.
    if (m.apt)
        write_apt_record(block, value, rapid, bfeed);
    else
        write_iso_block(block, words, absolute, rapid, bfeed);

    // 10. The modal state.
    std::array<float, 3> next{};
    std::array<int64_t, 3> next_int{};
    for (size_t k = 0; k < 3; ++k) {
        if (absolute) {
            next[k] = value[k];
            next_int[k] = nearest(static_cast<double>(value[k]) * 10000.0);
        } else {
            next_int[k] = st.last_int[k] + nearest(static_cast<double>(value[k]) * 10000.0);
            next[k] = static_cast<float>(static_cast<double>(next_int[k]) / 10000.0);
        }
    }
    if (st.known[0] && st.known[1] && st.known[2]) add_statistics(next[0], next[1], next[2], bfeed);
    for (size_t k = 0; k < 3; ++k) {
        if (st.known[k]) {
            if (next[k] < st.minimum[k]) st.minimum[k] = next[k];
            if (next[k] > st.maximum[k]) st.maximum[k] = next[k];
        }
        st.last[k] = next[k];
        st.last_int[k] = next_int[k];
        if (m.apt || words.written[k]) st.known[k] = 1;
    }
    if (no_z) st.known[2] = 1;
    nb.previous_absolute = absolute ? 1 : 0;
    st.last_input = {x, y, z};
    nb.last_feed = bfeed;
    nb.first_block = 0;
}

}  // namespace mvx::ncpost
