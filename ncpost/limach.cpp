/*
 * Loads the machine definition into the shared PpMach and PpAdd records. limach clears them, reads
 * the whole file into memory, then walks it with one line counter K: first the fixed lines through
 * a table of readers, then the '#' option lines through a second table. Each reader leaves K on
 * the last line it used, and that is what keeps the following lines aligned. settle then fills
 * defaults and switches off what the output kind excludes. A malformed value stops the run through
 * line_error, and adjust_machine_units converts lengths afterwards.
 */
#include "ncpost/limach.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "ncpost/ppmsg.hpp"
#include "ncpost/ppstate.hpp"
#include "ncpost/substitute.hpp"
#include "platform/fortran.hpp"
#include "support/charfuns.hpp"
#include "support/errfuns.hpp"
#include "support/expand.hpp"
#include "support/fichfuns.hpp"

namespace mvx::ncpost {

namespace {

constexpr int32_t kUnit = 10;
constexpr int32_t kWordWidth = 60;
// Values stand in columns 1 to 22 and the description after them; cut_line_label relies on the
// same border.
constexpr int32_t kValueColumns = 22;
constexpr int32_t kFixedLines = 33;

// File line on which each fixed line was found, indexed from 1 with entry 0 unused. The two
// numbers differ once an earlier line has brought lines of its own; 0 means not read yet.
struct LimachState {
    std::array<int32_t, kFixedLines + 1> fixed_at{};
};

LimachState& state() {
    static LimachState s;
    return s;
}

using Word = fchar<kWordWidth>;

// The blank-separated words of a text (at most MAX of them).
struct Words {
    std::array<Word, 9> w{};
    int32_t count = 0;
    // K counts from 1. An absent word comes back empty, which the number readers take as 0 and the
    // text fields as blank, so trailing values can be left out.
    std::string text(int32_t k) const { return k <= count ? w[static_cast<size_t>(k - 1)].str() : std::string(); }
};

Words split_words(std::string_view text, int32_t max) {
    Words r;
    // The limit is held to the size of the array, since splitw is given only a bare pointer to
    // fill.
    if (max > static_cast<int32_t>(r.w.size())) max = static_cast<int32_t>(r.w.size());
    splitw(ctext(text), max, r.w.data(), r.count);
    return r;
}

// Unlike line_at this does not test K, so callers must stay within the lines kept, as the option
// scan does.
ftext line_text(int32_t k) { return ppmach().lines[static_cast<size_t>(k - 1)].text(); }

// Line K, blank past the lines kept (counted lines may reach beyond them).
fchar<kMachineLineWidth> line_at(int32_t k) {
    // A large count in the file can push K past the table; such lines then read as blank instead
    // of indexing outside it.
    if (k < 1 || k > kMachineLines) return {};
    return ppmach().lines[static_cast<size_t>(k - 1)];
}

// Columns A to B (1-based) of line K.
std::string columns(int32_t k, int32_t a, int32_t b) {
    return std::string(line_at(k).view().substr(static_cast<size_t>(a - 1), static_cast<size_t>(b - a + 1)));
}

[[noreturn]] void line_error(int32_t k) {
    machine_line_error(k, 1);
    stop_after_error();  // not reached: the error above stops the run
}

// An integer word, blanks ignored; an empty word is 0.
bool read_integer(const std::string& word, int32_t& v) {
    v = 0;
    // Blank is settled before the formatted read. The BN edit descriptor makes inner blanks
    // vanish, so "1 2" reads as 12.
    if (word.find_first_not_of(' ') == std::string::npos) return true;
    return fio::read_internal(word, "(bn,i60)", v) == fio::kOk;
}

// The integer reader for required formats: malformed text stops the run and names file line K, so
// K must still be the line the word came from.
int32_t integer_at(int32_t k, const std::string& word) {
    int32_t v = 0;
    if (!read_integer(word, v)) line_error(k);
    return v;
}

// A real word in free form; an empty word is 0.
float real_at(int32_t k, const std::string& word) {
    float v = 0.0f;
    if (word.find_first_not_of(' ') == std::string::npos) return v;
    // List-directed reading accepts 2, 2.5 and 1e3 alike.
    if (fio::read_list_internal(word, v) != fio::kOk) line_error(k);
    return v;
}

// Stricter than the plain integer switches: only 0, 1 or an empty word passes.
int32_t switch_at(int32_t k, const std::string& word) {
    const int32_t v = integer_at(k, word);
    if (v != 0 && v != 1) line_error(k);
    return v;
}

// Words of the value columns of a fixed line.
Words value_words(int32_t k) { return split_words(columns(k, 1, kValueColumns), 8); }

// The line with its description cut.
std::string cut_text(int32_t k) {
    // Works on a copy, so the stored line keeps its description.
    fchar<kMachineLineWidth> t = line_at(k);
    cut_line_label(t, kMachineLineWidth, ':');
    return std::string(t.view());
}

// A line of switch (columns 1-2) and text (columns 3-22).
void two_field(int32_t k, int32_t& sw, fchar<20>& text) {
    // Split by column, not by word, so the text may hold blanks: "1 G54 X0" gives switch 1 and
    // text "G54 X0".
    sw = integer_at(k, columns(k, 1, 2));
    text = fchar<20>(columns(k, 3, 22));
}

// A line of a count and a mode, followed by its COUNT lines, which the
// reading passes over.
void counted_lines(int32_t& k, LineGroup& group) {
    const Words w = value_words(k);
    group.count = integer_at(k, w.text(1));
    group.mode = integer_at(k, w.text(2));
    group.first = k + 1;
    if (group.count > 0) k += group.count;
}

// A line of a switch and two texts.
void switch_and_texts(int32_t k, int32_t& sw, std::array<fchar<20>, 2>& texts) {
    const Words w = value_words(k);
    sw = integer_at(k, w.text(1));
    texts = {fchar<20>(w.text(2)), fchar<20>(w.text(3))};
}

// The factors do not rise with the form number: form 4 gives 10 and form 5 gives 10000. Unknown
// forms get 1 here, so each caller has to refuse them itself.
int32_t form_scale(int32_t form) {
    switch (form) {
    case 2: return 100;
    case 3: return 1000;
    case 4: return 10;
    case 5: return 10000;
    default: return 1;
    }
}

int32_t leading_at(int32_t k, const std::string& word) {
    // Absent, zero and negative values all become 1; only a value above 9 is an error.
    int32_t v = integer_at(k, word);
    if (v > 9) line_error(k);
    return v < 1 ? 1 : v;
}

int32_t decimals_at(int32_t k, const std::string& word, int32_t limit) {
    // The sign is kept, and the limit applies to both sides: with a limit of 9, values from -9 to
    // 9 pass.
    const int32_t v = integer_at(k, word);
    if (v > limit || v < -limit) line_error(k);
    return v;
}

// A negative margin is a percentage of MAX: -10 with a maximum of 5000 gives 500. Zero or more is
// taken as an absolute amount. The product is formed in 64 bits because it can exceed 32, and the
// division drops any fraction.
int32_t percent_margin(int32_t margin, int32_t max) {
    return margin < 0 ? static_cast<int32_t>((-static_cast<int64_t>(margin) * max) / 100) : margin;
}

// WHAT must already be in capitals, since only TEXT is raised. The cast to unsigned char is needed
// because toupper is undefined for negative characters.
bool contains_upper(std::string_view text, std::string_view what) {
    std::string up(text);
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up.find(what) != std::string::npos;
}

// Reads the file into ppmach().lines.
void read_lines() {
    PpMach& m = ppmach();
    char name[1024] = "$TMP/machine.dat";
    // If the expansion fails, the unexpanded name is kept, so the open and any later message still
    // have a path.
    std::string path = expfic_str(name, sizeof name) == 0 ? std::string(name) : std::string("$TMP/machine.dat");
    int32_t err = 0;
    opensq(kUnit, ctext(path), 1, err);
    if (err != 0) report_open_error("machine.dat", err);
    m.line_count = 0;
    // Reading ends at the end of the file or when the table is full; further lines are not looked
    // at.
    for (int32_t k = 1; k <= kMachineLines; ++k) {
        fchar<kMachineLineWidth>& line = m.lines[static_cast<size_t>(k - 1)];
        const int ios = fio::read(kUnit, "(a75)", fio::Text(line.c.data(), kMachineReadWidth));
        if (ios == fio::kEnd) break;
        if (ios != fio::kOk) {
            fio::close(kUnit);
            read_error_stop(path, "line", k);
        }
        // Set only after a successful read, so at the end of the file it holds the number of the
        // last real line.
        m.line_count = k;
        // The view looks at the stored line itself. Once an identification line has been blanked,
        // the search below finds nothing in it, yet the blank line still counts as a position.
        const std::string_view v = line.view();
        // Version-control identification lines do nothing.
        if (v.find("@(#)") != std::string_view::npos || v.find("%W") != std::string_view::npos) line.text().fill();
        if (contains_upper(v.substr(0, 60), "~U") || contains_upper(v.substr(0, 60), "~C")) m.counter_echo = 1;
    }
    fio::close(kUnit);
}

// One reader per fixed line. Each takes K, the file line it starts on;
// a line followed by lines of its own leaves K on the last of them.

// Line 1: the mode words, then the program-start line.
void read_modes_and_start(int32_t& k) {
    PpMach& m = ppmach();
    // The mode words are looked for anywhere in the first 60 columns, before the description is
    // cut, and in either letter case.
    const std::string head(line_at(k).view().substr(0, 60));
    m.apt = contains_upper(head, "APT") ? 1 : 0;
    m.debug = contains_upper(head, "DEBUG") ? 1 : 0;
    m.vericut = contains_upper(head, "VERICUT") ? 1 : 0;
    // VERICUT implies APT, so later tests for APT cover both kinds of output.
    if (m.vericut) m.apt = 1;
    const std::string cut = cut_text(k);
    // Under APT the start switch is not even parsed, so a bad number there does not stop the run.
    if (!m.apt) {
        m.start_switch = integer_at(k, cut.substr(0, 2));
        m.start_text = fchar<60>(cut.substr(2, 60));
    }
}

// Line 2: the program-end lines.
void read_end_lines(int32_t& k) {
    PpMach& m = ppmach();
    const std::string cut = cut_text(k);
    // N stays the count as written, while end_count is held between 0 and kEndLines. The first
    // text shares this line from column 3; the others take whole lines from column 1.
    const int32_t n = integer_at(k, cut.substr(0, 2));
    m.end_count = n < 0 ? 0 : (n > kEndLines ? kEndLines : n);
    if (n >= 1) m.end_lines[0] = fchar<60>(cut.substr(2, 60));
    // Runs over all N lines even when fewer are stored; stopping at kEndLines would leave K among
    // the end lines and shift every fixed line after them.
    for (int32_t j = 2; j <= n; ++j) {
        ++k;
        if (j <= kEndLines) m.end_lines[static_cast<size_t>(j - 1)] = fchar<60>(cut_text(k).substr(0, 60));
    }
}

// Line 3: comment mode and delimiters.
void read_comment_mode(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    m.comment_mode = integer_at(k, w.text(1));
    // Two words mean that both delimiters are packed in the second: "()" opens with "(" and closes
    // with ")", while a single character leaves the closing one blank. Three words give them
    // separately, and with fewer than two the delimiters are not touched.
    if (w.count == 2) {
        const std::string d = w.text(2);
        m.comment_open = fchar<20>(d.substr(0, 1));
        m.comment_close = fchar<20>(d.size() > 1 ? d.substr(1, 1) : std::string());
    } else if (w.count >= 3) {
        m.comment_open = fchar<20>(w.text(2));
        m.comment_close = fchar<20>(w.text(3));
    }
}

// Line 4: tool-line labels.
void read_tool_labels(int32_t& k) {
    PpMach& m = ppmach();
    const int32_t n = integer_at(k, columns(k, 1, 2));
    m.label_count = n < 0 ? 0 : (n > kToolLabels ? kToolLabels : n);
    // The first label stands on the counting line itself and has no limit of its own, so its limit
    // is 0.
    if (n >= 1) {
        m.labels[0] = fchar<20>(columns(k, 3, 22));
        m.label_limits[0] = 0;
    }
    // Each further label is a line of two words, text and limit. Lines beyond kToolLabels are
    // still parsed and checked, which keeps K aligned, but are not stored.
    for (int32_t j = 2; j <= n; ++j) {
        ++k;
        const Words w = value_words(k);
        if (w.count < 2) line_error(k);
        const int32_t limit = integer_at(k, w.text(2));
        if (j <= kToolLabels) {
            m.labels[static_cast<size_t>(j - 1)] = fchar<20>(w.text(1));
            m.label_limits[static_cast<size_t>(j - 1)] = limit;
        }
    }
}

// Line 5: the coordinate format.
void read_coordinate_format(int32_t& k) {
    const Words w = value_words(k);
    NumberFormat& f = ppmach().coord;
    f.form = integer_at(k, w.text(1));
    // Form 0 is refused here, whereas the feed and angle formats accept it.
    if (f.form < 1 || f.form > 5) line_error(k);
    f.scale = form_scale(f.form);
    f.plus = 0;
    f.comma = 0;
    f.leading = 1;
    // With the form alone, the rest follows from it: form 1 gets 3 decimals, forms 2 to 4 drop the
    // point, and form 5 keeps it with no decimals. Once a second word is given, absent words count
    // as 0 instead of taking these defaults.
    if (w.count <= 1) {
        f.decimals = f.form == 1 ? 3 : 0;
        f.drop_point = (f.form >= 2 && f.form <= 4) ? 1 : 0;
    } else {
        f.decimals = decimals_at(k, w.text(2), 9);
        f.drop_point = switch_at(k, w.text(3));
        f.plus = switch_at(k, w.text(4));
        f.comma = switch_at(k, w.text(5));
        f.leading = leading_at(k, w.text(6));
    }
}

// Line 7: block-number split.
void read_block_split(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    m.block_split_mode = integer_at(k, w.text(1));
    m.block_split_max = integer_at(k, w.text(2));
    // Without a third word the margin is ten percent of the maximum: 900 for a maximum of 9000.
    const int32_t margin = w.count >= 3 ? integer_at(k, w.text(3)) : -10;
    m.block_split_margin = percent_margin(margin, m.block_split_max);
}

// Line 8: block numbering.
void read_numbering(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    m.numbering_mode = integer_at(k, w.text(1));
    // The defaults 1 and "N" depend on the word count, so a 0 that is written out is kept as the
    // first number.
    m.first_number = w.count >= 2 ? integer_at(k, w.text(2)) : 1;
    m.number_letter = fchar<10>(w.count >= 3 ? w.text(3) : std::string("N"));
    m.letter_after = integer_at(k, w.text(4));
}

// Line 12: first move, rapid code and threshold.
void read_rapid(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    // The first three words are required; only the repeat switch may be left out, which turns it
    // off.
    if (w.count < 3) line_error(k);
    m.first_move_mode = integer_at(k, w.text(1));
    m.rapid_code = fchar<20>(w.text(2));
    m.rapid_threshold = integer_at(k, w.text(3));
    m.rapid_repeat = switch_at(k, w.text(4));
}

// Line 13: feed word.
void read_feed_word(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    m.feed_word_mode = integer_at(k, w.text(1));
    m.feed_code = fchar<20>(w.text(2));
    m.first_feed_text = fchar<20>(w.text(3));
}

// Line 17: block end.
void read_block_end(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    m.block_end_switch = integer_at(k, w.text(1));
    // Stored as written; settle later replaces the variables in it and works out its length.
    m.block_end = fchar<20>(w.text(2));
}

// Line 18: size split.
void read_size_split(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    m.size_split_mode = integer_at(k, w.text(1));
    m.size_split_max = integer_at(k, w.text(2));
    const int32_t margin = w.count >= 3 ? integer_at(k, w.text(3)) : -10;
    // The maximum matters only when the split is on, so a line with mode 0 may leave it empty.
    if (m.size_split_mode != 0 && m.size_split_max < 1) line_error(k);
    m.size_split_margin = percent_margin(margin, m.size_split_max);
}

// Line 19: length or time split; journal record 37 option 6 decides.
void read_length_time_split(int32_t& k) {
    PpMach& m = ppmach();
    const InfOption& inf = infoption();
    const Words w = value_words(k);
    m.lt_split_mode = integer_at(k, w.text(1));
    // Parsed before the option is looked at, so a malformed word stops the run even when the split
    // is off.
    const int32_t second = integer_at(k, w.text(2));
    m.lt_split_text = fchar<20>(w.text(3));
    m.lt_split_time = 0;
    const int32_t option6 = inf.option[5];
    // Option 0 turns the split off. Option 1 takes the limit from the journal, and the second word
    // then only says whether it is a time (0) or a length. Any other value makes the second word
    // the limit itself.
    if (option6 == 0) {
        m.lt_split_mode = 0;
    } else if (option6 == 1) {
        if (m.lt_split_mode != 0) {
            // 2147483520 is the largest float below 2^31, so the conversion two lines down stays
            // in range. Writing the test as a negated "less than" also refuses NaN.
            if (inf.split_limit_ok == 0 || !(std::fabs(inf.split_limit) < 2147483520.0f))
                read_error_stop(inf.journal_name, "key", 38);
            m.lt_split_limit = static_cast<int32_t>(inf.split_limit);
            // A journal limit that truncates to 0, such as 0.4, turns the split off here and so
            // does not reach the error test below; a negative limit does.
            if (m.lt_split_limit == 0) m.lt_split_mode = 0;
            m.lt_split_time = second == 0 ? 1 : 0;
        }
    } else {
        m.lt_split_limit = second;
    }
    if (m.lt_split_mode != 0 && m.lt_split_limit < 1) line_error(k);
}

// Line 20: output frequency, at least 1.
void read_frequency(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    m.frequency_mode = integer_at(k, w.text(1));
    m.frequency = integer_at(k, w.text(2));
    if (m.frequency < 1) m.frequency = 1;
}

// Line 21: the first-point line, mode 0 to 2.
void read_first_point(int32_t& k) {
    PpMach& m = ppmach();
    two_field(k, m.first_point_mode, m.first_point_text);
    if (m.first_point_mode < 0 || m.first_point_mode > 2) line_error(k);
}

// Line 22: axis mapping and feed letter.
void read_axis_mapping(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    const int32_t sw = integer_at(k, w.text(1));
    m.axis_word = fchar<60>(w.text(2));
    m.feed_letter = fchar<10>(w.text(3));
    // check_axis_word is called only for a non-zero switch, so the mapping is cleared here for the
    // other case. The word must be stored first, because the check reads it from the record.
    m.mapping = 0;
    if (sw != 0 && check_axis_word() == 0) line_error(k);
}

// Line 24: event split, off unless journal record 37 option 7 allows it.
void read_event_split(int32_t& k) {
    PpMach& m = ppmach();
    two_field(k, m.event_split, m.event_split_text);
    // The line is read in full before this, so a malformed switch stops the run even when the
    // journal forbids the split.
    if (infoption().option[6] == 0) m.event_split = 0;
}

// Line 25: absolute or incremental output and their codes.
void read_incremental(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    m.incremental_mode = integer_at(k, w.text(1));
    m.absolute_code = fchar<10>(w.text(2));
    m.incremental_code = fchar<10>(w.text(3));
}

// Line 28: information and statistics comments, both on when empty.
void read_comment_kinds(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    // The defaults hold only for a wholly empty line: a single "1" turns information on and
    // statistics off, as the absent second word counts as 0.
    if (w.count == 0) {
        m.info_comments = 1;
        m.statistics_comments = 1;
    } else {
        m.info_comments = integer_at(k, w.text(1)) != 0 ? 1 : 0;
        m.statistics_comments = integer_at(k, w.text(2)) != 0 ? 1 : 0;
    }
}

// Line 29: axis letters.
void read_axis_letters(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    m.axis_letter_switch = integer_at(k, w.text(1));
    // Letters are taken for the value 1 only, from words 2 to 4.
    if (m.axis_letter_switch == 1)
        for (int32_t a = 0; a < 3; ++a) m.axis_letters[static_cast<size_t>(a)] = fchar<2>(w.text(a + 2));
}

// Line 30: the feed format; an unknown form is told after the words. Its
// letter, when given, replaces the one of line 22.
void read_feed_format(int32_t& k) {
    PpMach& m = ppmach();
    const Words w = value_words(k);
    const int32_t form = integer_at(k, w.text(1));
    NumberFormat f{form, 1, 0, 1, 0, 0, 0};
    // Form 0 keeps the starting format and ignores the other words, the letter included.
    if (form != 0) {
        f.scale = form_scale(form);
        f.decimals = decimals_at(k, w.text(2), 9);
        f.drop_point = switch_at(k, w.text(3));
        const std::string letter = w.text(4);
        f.plus = switch_at(k, w.text(5));
        f.comma = switch_at(k, w.text(6));
        f.leading = leading_at(k, w.text(7));
        if (form < 0 || form > 5) fatalerr1("limach", "unknown speedform %", form);
        if (!letter.empty()) m.feed_letter = fchar<10>(letter);
    }
    m.feed = f;
}

// Line 32: event texts; their values may pass column 22.
void read_event_texts(int32_t& k) {
    PpMach& m = ppmach();
    // Splits the whole line up to its ':' instead of columns 1 to 22. When the mode is on, exactly
    // three texts must follow it.
    const Words w = split_words(cut_text(k), 8);
    m.event_text_mode = integer_at(k, w.text(1));
    if (m.event_text_mode != 0) {
        if (w.count != 4) line_error(k);
        for (int32_t a = 0; a < 3; ++a) m.event_texts[static_cast<size_t>(a)] = fchar<20>(w.text(a + 2));
    }
}

// Line 33: periodic insertion. Only absolute ISO output reads it (lines 1
// and 25 come before), so other outputs take no error from its words.
void read_insertion(int32_t& k) {
    PpMach& m = ppmach();
    if (m.apt || m.incremental_mode != 0) return;
    const Words w = value_words(k);
    m.insertion_mode = integer_at(k, w.text(1));
    if (m.insertion_mode == 1 || m.insertion_mode == 2) {
        if (w.count != 3) line_error(k);
        m.insertion_n = integer_at(k, w.text(2));
        m.insertion_text = fchar<20>(w.text(3));
    }
}

// A reader gets K on its own line and must leave it on the last line it used, not on the next one.
// The number is the index used in fixed_at.
struct FixedLine {
    int32_t line;
    void (*read)(int32_t& k);
};

// The fixed lines in file order; a new line is one more row.
constexpr std::array<FixedLine, kFixedLines> kFixedLineReaders{{
    {1, read_modes_and_start},
    {2, read_end_lines},
    {3, read_comment_mode},
    {4, read_tool_labels},
    {5, read_coordinate_format},
    {6, [](int32_t& k) { ppmach().modal = integer_at(k, value_words(k).text(1)); }},
    {7, read_block_split},
    {8, read_numbering},
    {9, [](int32_t& k) { ppmach().increment = integer_at(k, value_words(k).text(2)); }},
    {10, [](int32_t& k) { two_field(k, ppmach().tool_switch, ppmach().tool_suffix); }},
    {11, [](int32_t& k) { two_field(k, ppmach().end_line_switch, ppmach().end_line_text); }},
    {12, read_rapid},
    {13, read_feed_word},
    {14, [](int32_t& k) { ppmach().z_origin = integer_at(k, value_words(k).text(1)); }},
    {15, [](int32_t& k) { counted_lines(k, ppmach().start_lines); }},  // file-start lines follow
    {16, [](int32_t& k) { two_field(k, ppmach().extension_switch, ppmach().extension); }},
    {17, read_block_end},
    {18, read_size_split},
    {19, read_length_time_split},
    {20, read_frequency},
    {21, read_first_point},
    {22, read_axis_mapping},
    {23, [](int32_t& k) { counted_lines(k, ppmach().first_file_lines); }},  // first-file lines follow
    {24, read_event_split},
    {25, read_incremental},
    {26, [](int32_t& k) { switch_and_texts(k, ppmach().feed_after_rapid, ppmach().feed_after_rapid_texts); }},
    {27, [](int32_t& k) { switch_and_texts(k, ppmach().rapid_after_feed, ppmach().rapid_after_feed_texts); }},
    {28, read_comment_kinds},
    {29, read_axis_letters},
    {30, read_feed_format},
    {31, [](int32_t& k) { ppmach().head_angle_switch = integer_at(k, value_words(k).text(1)); }},
    {32, read_event_texts},
    {33, read_insertion},
}};

// The rows stand in line order, one per line, as the file does.
static_assert([] {
    // A row out of place fails the build; at run time it would read a line with the wrong reader
    // and record the wrong position.
    for (size_t i = 0; i < kFixedLineReaders.size(); ++i)
        if (kFixedLineReaders[i].line != static_cast<int32_t>(i + 1)) return false;
    return true;
}());

// What one fixed line decides for another, once all are read: incremental
// output (line 25) has no first point (line 21), and without comments
// (line 3) there are no information or statistics comments (line 28).
void tie_fixed_lines() {
    PpMach& m = ppmach();
    if (m.incremental_mode == 2) m.first_point_mode = 0;
    if (m.comment_mode == 0) {
        m.info_comments = 0;
        m.statistics_comments = 0;
    }
}

void read_fixed_lines(int32_t& k) {
    for (const FixedLine& f : kFixedLineReaders) {
        state().fixed_at[static_cast<size_t>(f.line)] = k;
        f.read(k);
        ++k;
    }
    tie_fixed_lines();
}

// The lines of a group that follows option line K; the scan passes over
// them.
LineGroup group_at(int32_t k, const Words& w, bool zero_mode_numbered) {
    // K is not moved here, so the caller can still read further words of the option line and
    // report errors against it. With zero_mode_numbered, a mode of 0 or an absent one becomes 2.
    LineGroup g;
    g.count = integer_at(k, w.text(2));
    g.mode = integer_at(k, w.text(3));
    if (zero_mode_numbered && g.mode == 0) g.mode = 2;
    g.first = k + 1;
    return g;
}

// K moves to the last line of group G.
void skip_group(int32_t& k, const LineGroup& g) {
    if (g.count > 0) k += g.count;
}

fchar<20> text20(const Words& w, int32_t i) { return fchar<20>(w.text(i)); }

// One reader per option with values. Each takes K, the option line, and
// W, its words (the option itself first); an option followed by lines of
// its own leaves K on the last of them.

void read_option40(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    a.block_text = text20(w, 2);
    a.block_text_first = integer_at(k, w.text(3));
}

// #41: the output unit, 1 or 2.
void read_option41(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    a.output_unit = integer_at(k, w.text(2));
    // An absent word reads as 0 and so stops the run: the option has no default unit.
    if (a.output_unit != 1 && a.output_unit != 2) line_error(k);
}

void read_option63(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    a.feed23_on_switch = integer_at(k, w.text(2));
    a.feed23_on_text = fchar<60>(w.text(3));
}

void read_option64(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    a.feed23_off_switch = integer_at(k, w.text(2));
    a.feed23_off_text = fchar<60>(w.text(3));
}

void read_option65(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    a.filter_tolerance = real_at(k, w.text(2));
    a.filter_mode = integer_at(k, w.text(3));
}

// #66: the C-axis range, echoed on the console.
void read_option66(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    a.c_min = real_at(k, w.text(2));
    a.c_max = real_at(k, w.text(3));
    a.c_step = real_at(k, w.text(4));
    fio::write_list(fio::kConsoleOutput, std::string_view("l66"), a.c_min, a.c_max, a.c_step);
}

// #67: the head type and A-axis range, echoed on the console.
void read_option67(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    const float type = real_at(k, w.text(2));
    // The type is read as a real and truncated, so 1.9 becomes 1. This test keeps the conversion
    // in range and refuses NaN; the echo below shows the value as read.
    if (!(std::fabs(type) < 2147483520.0f)) line_error(k);
    a.head_type = static_cast<int32_t>(type);
    a.a_min = real_at(k, w.text(3));
    a.a_max = real_at(k, w.text(4));
    a.a_step = real_at(k, w.text(5));
    fio::write_list(fio::kConsoleOutput, std::string_view("l67"), type, a.a_min, a.a_max, a.a_step);
}

// #69: the angle format; an unknown form is told after the words.
void read_option69(int32_t& k, const Words& w) {
    const int32_t form = integer_at(k, w.text(2));
    // Form 0 leaves the stored angle format as it was and skips the other words.
    if (form == 0) return;
    NumberFormat f{form, form_scale(form), 0, 0, 0, 0, 1};
    f.decimals = decimals_at(k, w.text(3), 9);
    f.drop_point = switch_at(k, w.text(4));
    f.plus = switch_at(k, w.text(5));
    f.comma = switch_at(k, w.text(6));
    f.leading = leading_at(k, w.text(7));
    if (form < 0 || form > 5) fatalerr1("limach", "unknown speedform %", form);
    ppadd().angle = f;
}

// #70: mode 0 to 2.
void read_option70(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    a.code1001_feed = integer_at(k, w.text(2));
    if (a.code1001_feed < 0 || a.code1001_feed > 2) line_error(k);
}

void read_option71(int32_t&, const Words& w) {
    PpAdd& a = ppadd();
    // The array counts from 0, so w[1] is the second word. Only its first character is used, and
    // an absent word gives a blank.
    a.tp_separators[0] = w.count >= 2 ? w.w[1].c[0] : ' ';
    a.tp_separators[1] = w.count >= 3 ? w.w[2].c[0] : ' ';
}

void read_option77(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    a.tool_lines = group_at(k, w, false);
    // Read before the group is skipped, so an error names the option line and not the last line of
    // the group.
    a.tool_lines_switch = integer_at(k, w.text(4));
    skip_group(k, a.tool_lines);
}

void read_option81(int32_t& k, const Words& w) {
    // A factor left out becomes 0, not 1, so all three should be given.
    for (int32_t i = 0; i < 3; ++i) ppadd().point_factors[static_cast<size_t>(i)] = real_at(k, w.text(i + 2));
}

void read_option83(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    a.header_template_name = fchar<60>(w.text(2));
    a.header_mode = integer_at(k, w.text(3));
    a.header_blank_removal = integer_at(k, w.text(4));
}

// #84: a count of lines that follow, without a mode.
void read_option84(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    // The group's mode is not set here. The lines are skipped like those of other groups, so a '#'
    // at their start is not taken for an option.
    a.template_parameters.count = integer_at(k, w.text(2));
    a.template_parameters.first = k + 1;
    skip_group(k, a.template_parameters);
}

void read_option85(int32_t& k, const Words& w) {
    PpAdd& a = ppadd();
    a.trailer_template_name = fchar<60>(w.text(2));
    a.trailer_mode = integer_at(k, w.text(3));
    a.trailer_blank_removal = integer_at(k, w.text(4));
}

using OptionReader = void (*)(int32_t& k, const Words& w);

// Ties an option number to its reader. The presence flag is set by read_option for each row, with
// or without a reader.
struct OptionLine {
    int32_t option;
    OptionReader read;  // null: being present is all the option says
};

// Every option a definition may give; a new option is one more row.
constexpr std::array kOptionReaders{
    OptionLine{34, [](int32_t&, const Words& w) { ppadd().insertion_text2 = text20(w, 2); }},
    OptionLine{35, [](int32_t&, const Words& w) { ppadd().insertion_text3 = text20(w, 2); }},
    OptionLine{40, read_option40},
    OptionLine{41, read_option41},
    OptionLine{42, [](int32_t& k, const Words& w) { ppadd().split_attempt_limit = integer_at(k, w.text(2)); }},
    OptionLine{43, [](int32_t& k, const Words& w) { ppadd().lt_split_margin = integer_at(k, w.text(2)); }},
    OptionLine{44, nullptr},
    OptionLine{45, [](int32_t& k, const Words& w) { ppadd().feed_repeat = integer_at(k, w.text(2)); }},
    OptionLine{46, [](int32_t&, const Words& w) { ppadd().engagement_line = text20(w, 2); }},
    OptionLine{47, [](int32_t&, const Words& w) { ppadd().feed24_code = text20(w, 2); }},
    OptionLine{48, nullptr},
    OptionLine{49, nullptr},
    OptionLine{50, [](int32_t&, const Words& w) { ppadd().file_prefix = fchar<5>(w.text(2)); }},
    OptionLine{51, [](int32_t&, const Words& w) { ppadd().before_first_text = text20(w, 2); }},
    OptionLine{52, [](int32_t& k, const Words& w) { skip_group(k, ppadd().before_first_lines = group_at(k, w, true)); }},
    OptionLine{53, [](int32_t&, const Words& w) { ppadd().after_first_text = text20(w, 2); }},
    OptionLine{54, [](int32_t& k, const Words& w) { skip_group(k, ppadd().after_first_lines = group_at(k, w, true)); }},
    OptionLine{55, nullptr},
    OptionLine{56, [](int32_t& k, const Words& w) { skip_group(k, ppadd().close_lines = group_at(k, w, false)); }},
    OptionLine{57, nullptr},
    OptionLine{58, [](int32_t&, const Words& w) { ppadd().blanked_char = w.count >= 2 ? w.w[1].c[0] : ' '; }},
    OptionLine{59, nullptr},
    OptionLine{60, [](int32_t& k, const Words& w) { ppadd().tilde3_code = integer_at(k, w.text(2)); }},
    OptionLine{61, nullptr},
    OptionLine{62, [](int32_t& k, const Words& w) { skip_group(k, ppadd().program_start_lines = group_at(k, w, false)); }},
    OptionLine{63, read_option63},
    OptionLine{64, read_option64},
    OptionLine{65, read_option65},
    OptionLine{66, read_option66},
    OptionLine{67, read_option67},
    OptionLine{69, read_option69},
    OptionLine{70, read_option70},
    OptionLine{71, read_option71},
    OptionLine{72, [](int32_t&, const Words& w) { ppadd().tilde4_texts = {text20(w, 2), text20(w, 3)}; }},
    OptionLine{73, nullptr},
    OptionLine{74, [](int32_t&, const Words& w) { ppadd().tilde5_texts = {text20(w, 2), text20(w, 3)}; }},
    OptionLine{75, [](int32_t& k, const Words& w) { skip_group(k, ppadd().code1003_lines = group_at(k, w, false)); }},
    OptionLine{76, [](int32_t& k, const Words& w) { skip_group(k, ppadd().code1003_other_lines = group_at(k, w, false)); }},
    OptionLine{77, read_option77},
    OptionLine{78, [](int32_t& k, const Words& w) { ppadd().zero_z = integer_at(k, w.text(2)); }},
    OptionLine{79, [](int32_t& k, const Words& w) { ppadd().feed_factor = real_at(k, w.text(2)); }},
    OptionLine{80,
               [](int32_t&, const Words& w) { ppadd().feed_names = {text20(w, 2), text20(w, 3), text20(w, 4)}; }},
    OptionLine{81, read_option81},
    OptionLine{82, nullptr},
    OptionLine{83, read_option83},
    OptionLine{84, read_option84},
    OptionLine{85, read_option85},
};

// One row an option, in rising order.
static_assert([] {
    // Strictly rising numbers also exclude duplicates, of which option_line would only ever find
    // the first.
    for (size_t i = 1; i < kOptionReaders.size(); ++i)
        if (kOptionReaders[i - 1].option >= kOptionReaders[i].option) return false;
    return true;
}());

// Null means the number is not in the table, such as 68. Only numbers found here are used as an
// index into the presence flags.
const OptionLine* option_line(int32_t n) {
    for (const OptionLine& o : kOptionReaders)
        if (o.option == n) return &o;
    return nullptr;
}

void read_option(int32_t& k) {
    const std::string cut = cut_text(k);
    int32_t n = 0;
    // The number is taken from the three columns after the '#': "#41 2" gives 41, while "#412"
    // gives 412, which is unknown. A bare '#' reads as 0. Malformed and unknown numbers both end
    // in the line error.
    const OptionLine* o = read_integer(cut.substr(1, 3), n) ? option_line(n) : nullptr;
    if (o == nullptr) line_error(k);
    // Seven words are the option itself and up to six values, as many as the angle format of #69
    // needs.
    const Words w = split_words(cut, 7);
    // An option given twice is accepted; the later line runs its reader again over the same
    // fields.
    ppadd().present[static_cast<size_t>(n)] = 1;
    if (o->read != nullptr) o->read(k, w);
}

void settle() {
    PpMach& m = ppmach();
    if (m.extension_switch == 0) m.extension = fchar<20>(".blc");
    if (m.block_end_switch != 0) {
        fchar<20> t;
        // The variables are replaced once, into a separate buffer. The length is taken from the
        // result, since the replacement can change it, and leaves out trailing blanks.
        substitute_text(m.block_end, t);
        m.block_end = t;
        m.block_end_len = t.text().trimmed_length();
    } else {
        m.block_end_len = 0;
    }
    if (m.absolute_code.text().blank()) m.absolute_code = fchar<10>("G90");
    if (m.incremental_code.text().blank()) m.incremental_code = fchar<10>("G91");
    if (m.feed_letter.text().blank()) m.feed_letter = fchar<10>("F");
    // Overrides what the fixed lines set, so it must follow them. Clearing the count is enough to
    // disable the first-file lines; their mode and position stay as read.
    if (m.apt) {
        m.start_switch = 0;
        m.first_point_mode = 0;
        m.frequency_mode = 0;
        m.lt_split_mode = 0;
        m.first_file_lines.count = 0;
        m.rapid_repeat = 0;
        m.sequence_label = fchar<2>(m.vericut ? "" : "PT");
    }
    // A first-point line needs a start point or an untilted axis.
    if (!m.apt && infoption().option[0] == 0 && pprun().tilted != 0 &&
        (m.first_point_mode == 1 || m.first_point_mode == 2)) {
        // Only a warning: the console texts explain it, the first-point line is dropped and the
        // run goes on.
        machine_line_error(fixed_line_position(21), 0);
        console_line(pp_text(107));
        console_line(pp_text(108));
        console_line("");
        m.first_point_mode = 0;
    }
}

}  // namespace

void cut_line_label(ftext line, int32_t length, char character) {
    // The shorter of the two lengths bounds the scan, so LENGTH may exceed the text.
    const int32_t n = length < line.len() ? length : line.len();
    for (int32_t i = 0; i < n; ++i) {
        if (line[i] != character) continue;
        // Blanking never starts before column 23: a ':' in column 10 leaves columns 1 to 22 whole,
        // one in column 40 cuts from column 40. Only the first match counts.
        for (int32_t j = i < 22 ? 22 : i; j < n; ++j) line[j] = ' ';
        return;
    }
}

int32_t fixed_line_position(int32_t n) {
    // Gives 0 for a number outside the fixed lines and for a line not reached yet.
    return n >= 1 && n <= kFixedLines ? state().fixed_at[static_cast<size_t>(n)] : 0;
}

// 0 tells the caller that the definition does not choose a unit; otherwise the value is 1 or 2, as
// the reader of #41 allows no other.
int32_t output_unit_option() { return ppadd().has(41) ? ppadd().output_unit : 0; }

// Turns a word such as "-YXZ" into inputs {1,0,2} and signs {-1,1,1}: the first output axis takes
// Y reversed, the second X, the third Z. Blanks and letter case do not matter. Returns 1 for a
// usable word and 0 otherwise.
int32_t check_axis_word() {
    PpMach& m = ppmach();
    std::string word;
    for (char c : m.axis_word.view())
        if (c != ' ') word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    // The record is set to the plain order first, so a refused word leaves no half-built mapping
    // behind.
    m.mapping = 0;
    m.axis_input = {0, 1, 2};
    m.axis_sign = {1, 1, 1};
    if (word.empty() || word == "XYZ") return 1;
    std::array<int32_t, 3> input{-1, -1, -1};
    std::array<int32_t, 3> sign{1, 1, 1};
    std::array<bool, 3> used{};
    int32_t axis = 0;
    int32_t next_sign = 1;
    for (char c : word) {
        if (c == '-') {
            // The sign is held until the next letter takes it, and then goes back to plus.
            next_sign = -1;
        } else if (c == '+') {
        } else if (c == 'X' || c == 'Y' || c == 'Z') {
            const int32_t in = c - 'X';
            // The count is tested before the letter is stored, as a fourth one would index past
            // the arrays. A repeated letter, as in "XXY", is refused.
            if (axis >= 3 || used[static_cast<size_t>(in)]) return 0;
            used[static_cast<size_t>(in)] = true;
            input[static_cast<size_t>(axis)] = in;
            sign[static_cast<size_t>(axis)] = next_sign;
            next_sign = 1;
            ++axis;
        } else {
            return 0;
        }
    }
    // Too few letters, as in "XY", would leave an axis without input.
    if (axis != 3) return 0;
    m.axis_input = input;
    m.axis_sign = sign;
    m.mapping = 1;
    return 1;
}

// The journal options, the tilt flag and the message texts must be loaded before this call: the
// fixed lines and settle consult them, and the resets here clear only the machine, option and
// position records.
void limach() {
    reset_ppmach();
    reset_ppadd();
    state() = LimachState{};
    read_lines();
    int32_t k = 1;
    read_fixed_lines(k);
    const int32_t count = ppmach().line_count;
    // K may already be past the end if the fixed lines used up the file. Lines not starting with
    // '#' are passed over as free text.
    for (; k <= count; ++k)
        if (line_text(k)[0] == '#') read_option(k);
    settle();
}

// Call it after limach and once per definition: with unit code 1 each call multiplies the stored
// lengths by 1000 again. Code 2, like any other value, leaves the lengths unscaled.
void adjust_machine_units(int32_t unit_code) {
    PpMach& m = ppmach();
    PpAdd& a = ppadd();
    const int32_t factor = unit_code == 1 ? 1000 : 1;
    auto times = [&](int32_t v) {
        // Multiplied in 64 bits and held at the 32-bit limits, so 3000000 becomes 2147483647
        // instead of wrapping round.
        const int64_t r = static_cast<int64_t>(v) * factor;
        return static_cast<int32_t>(r > INT32_MAX ? INT32_MAX : (r < INT32_MIN ? INT32_MIN : r));
    };
    // Only mode 2 holds a length here; the count of mode 1 is left alone.
    if (m.insertion_mode == 2) m.insertion_n = times(m.insertion_n);
    // A time limit is not a length and stays as it is. This must come before the margin, which is
    // a percentage of the converted limit: -10 with a limit of 500 gives 500000 and then 50000.
    if (m.lt_split_time == 0) m.lt_split_limit = times(m.lt_split_limit);
    if (a.lt_split_margin < 0)
        a.lt_split_margin = static_cast<int32_t>((-static_cast<int64_t>(a.lt_split_margin) * m.lt_split_limit) / 100);
    else
        a.lt_split_margin = times(a.lt_split_margin);
}

}  // namespace mvx::ncpost
