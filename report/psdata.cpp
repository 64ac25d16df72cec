/*
 * Turns numbered data definitions into items and lets them write themselves into the current
 * PostScript report. eval_PSDATA takes the number and the text after '=', ps_split_args cuts that
 * text into arguments, and ps_create_item builds the matching class and appends it to the table in
 * ps_state(). Later ps_write_text finds an item by its number and calls print with the columns of
 * the reference. String items keep their text as given, real, plot and EVAL items are evaluated at
 * definition, and SET items at each print.
 */
#include "report/psdata.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/decimal.hpp"
#include "platform/os.hpp"
#include "report/gencond.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genoutput.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "report/hpgl.hpp"
#include "report/psout.hpp"
#include "support/expand.hpp"
#include "support/messages.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"

namespace mvx::report {

namespace {

const KeywordEntry kItemTypes[] = {
    {kPsLString, "LSTRING"}, {kPsRString, "RSTRING"}, {kPsCString, "CSTRING"}, {kPsLReal, "LREAL"},
    {kPsRReal, "RREAL"},     {kPsHpglType, "HPGL"},   {kPsLEval, "LEVAL"},     {kPsREval, "REVAL"},
    {kPsCEval, "CEVAL"},     {kPsLSet, "LSET"},       {kPsRSet, "RSET"},       {kPsCSet, "CSET"},
    {kPsUnknownType, nullptr},
};

// strchr also matches the terminating NUL of its set, so a NUL character is ruled out first.
bool is_separator(char c) { return c != '\0' && std::strchr(" ,\"'\t\r\n", c) != nullptr; }

enum class Side { Left, Right, Centre };

// Moves to the edge or the middle that the side asks for, then prints from there. With start 5 and
// end 11 a centred text is placed at column 8.
void print_at(Side side, int start, int end, const std::string& text) {
    switch (side) {
        case Side::Left:
            ps_goto(start);
            ps_left_print(text);
            break;
        case Side::Right:
            ps_goto(end);
            ps_right_print(text);
            break;
        case Side::Centre:
            ps_goto((start + end) / 2);
            ps_center_print(text);
            break;
    }
}

// A real in a field of `width` characters with `decimals` decimals,
// padded on the right (left-justified) or on the left.
std::string real_field(float value, int32_t width, int32_t decimals, bool left) {
    std::string digits = plat::format_fixed(value, decimals, false);
    // A number wider than the field comes back whole; PsLReal prints it as it is, PsRReal turns it
    // into stars.
    if (static_cast<int32_t>(digits.size()) >= width) return digits;
    const size_t pad = static_cast<size_t>(width) - digits.size();
    return left ? digits + std::string(pad, ' ') : std::string(pad, ' ') + digits;
}

}  // namespace

// --------------------------------------------------------------- items

void PsDataItem::print(int, int) {}

void PsLString::print(int start, int end) { print_at(Side::Left, start, end, text_); }
void PsRString::print(int start, int end) { print_at(Side::Right, start, end, text_); }
void PsCString::print(int start, int end) { print_at(Side::Centre, start, end, text_); }

PsRealItem::PsRealItem(int32_t number, int32_t width, int32_t decimals, float value)
    : PsDataItem(number), width_(std::clamp(width, 0, 29)), decimals_(std::max(decimals, 0)), value_(value) {
    // Width 5 with 8 decimals becomes 4 decimals. Decimals equal to the width stay, which is why
    // PsRReal::print bounds its cut at 0.
    if (decimals_ > width_) decimals_ = std::max(width_ - 1, 0);
}

void PsLReal::print(int start, int) {
    const std::string field = real_field(value_, width_, decimals_, true);
    ps_goto(start);
    ps_left_print(field);
}

void PsRReal::print(int, int end) {
    std::string field = real_field(value_, width_, decimals_, false);
    // An overlong number shows as stars across the field. With width 0 that row is empty, and the
    // return below keeps rest[0] off an empty string.
    if (static_cast<int32_t>(field.size()) > width_) field.assign(static_cast<size_t>(width_), '*');
    if (field.empty()) return;
    // The point of every such item stands in one column: the integer part
    // ends right before it, the rest starts there.
    const size_t cut = static_cast<size_t>(std::max(width_ - decimals_ - 1, 0));
    // With width 8, 2 decimals and 3.14159 the field is four blanks and 3.14; cut is 5, so the
    // blanks and the 3 end at column end - 3 and .14 starts there.
    ps_goto(end - decimals_ - 1);
    if (cut > 0) ps_right_print(field.substr(0, cut));
    std::string rest = field.substr(cut);
    // cut is at most width_ - 1, so rest is not empty. Stars get a point too: width 6 with 2
    // decimals prints *** and then .**.
    rest[0] = '.';
    ps_left_print(rest);
}

// has_text_ is false when the evaluation gave an empty text; then not even a column move is
// written, unlike with the SET items.
void PsLEval::print(int start, int end) {
    if (has_text_) print_at(Side::Left, start, end, text_);
}
void PsREval::print(int start, int end) {
    if (has_text_) print_at(Side::Right, start, end, text_);
}
void PsCEval::print(int start, int end) {
    if (has_text_) print_at(Side::Centre, start, end, text_);
}

std::string PsSet::evaluated() const { return evaluate_ ? evaluate_(text_) : std::string(); }

void PsLSet::print(int start, int end) {
    ps_goto(start);
    const std::string text = evaluated();
    if (!text.empty()) ps_left_print(text);
    (void)end;
}
void PsRSet::print(int start, int end) {
    (void)start;
    ps_goto(end);
    const std::string text = evaluated();
    if (!text.empty()) ps_right_print(text);
}
void PsCSet::print(int start, int end) {
    ps_goto((start + end) / 2);
    const std::string text = evaluated();
    if (!text.empty()) ps_center_print(text);
}

// The plot file is opened at each print, not at definition. When it cannot be opened, the frame is
// still begun and ended, so NGBegin and NGEnd stay paired.
void PsHpgl::print(int start, int) {
    ps_goto(start);
    ps_ng_begin(width_, height_);
    std::string path = file_;
    const int32_t status = expfic_string(path, 512);
    std::unique_ptr<plat::File> plot;
    if (status == kOk || status == kUndefined) plot = plat::File::open(path, "rb");
    if (plot) {
        ps_plot_hpgl(*plot, static_cast<float>(width_), static_cast<float>(height_));
        plot->close();
    }
    ps_ng_end();
}

// --------------------------------------------------------------- table

void ps_reset_items(size_t room) {
    PsOutputState& s = ps_state();
    s.items.clear();
    s.items.shrink_to_fit();
    s.items.reserve(room);
    // ps_items_full compares with this count, not with the vector's capacity, which may be larger.
    // A room of 0 makes the empty table count as full, so the next definition grows it first.
    s.item_room = room;
}

bool ps_items_full() {
    const PsOutputState& s = ps_state();
    return s.items.size() >= s.item_room;
}

void ps_grow_items(size_t room) {
    PsOutputState& s = ps_state();
    s.item_room += room;
    s.items.reserve(s.item_room);
}

// Searches in order of definition, so a second item with the same number is stored but not found
// while the first is in the table.
PsDataItem* ps_find_item(int32_t number) {
    for (const auto& item : ps_state().items)
        if (item && item->number() == number) return item.get();
    return nullptr;
}

// ----------------------------------------------------------- arguments

int ps_split_args(const std::string& text, std::vector<std::string>& args) {
    args.clear();
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && is_separator(text[i])) ++i;
    // Each turn takes one piece up to the next separator and drops empty ones. The text lstring
    // "Total due" x with a line end gives LSTRING, Total due and x.
    while (i < n && args.size() < static_cast<size_t>(kPsMaxArgs)) {
        const size_t start = i;
        while (i < n && !is_separator(text[i])) ++i;
        // A piece without a separator after it is not an argument.
        if (i >= n) break;
        if (i > start) args.push_back(text.substr(start, i - start));
        const char c = text[i++];
        // A quote ends the piece before it and opens an argument that runs to the same kind of
        // quote; it may be empty or hold separators.
        if (c != '"' && c != '\'') continue;
        // The piece just stored may have been the tenth, so the limit is checked again.
        if (args.size() >= static_cast<size_t>(kPsMaxArgs)) break;
        const size_t close = text.find(c, i);
        // Without its closing quote the argument is dropped, along with the rest of the text.
        if (close == std::string::npos) break;
        args.push_back(text.substr(i, close - i));
        i = close + 1;
    }
    if (args.empty()) return kPsUnknownType;
    for (char& c : args[0])
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return keywordcode(kItemTypes, args[0].c_str());
}

std::string ps_join_args(const std::vector<std::string>& args, size_t first) {
    if (first >= args.size()) return std::string();
    std::string joined = args[first].substr(0, kPsJoinLimit);
    for (size_t k = first + 1; k < args.size(); ++k) {
        // The first argument is cut at the limit, later ones go in whole or end the joining: after
        // 500 characters one of 10 still fits (500 + 1 + 10 = 511), one of 11 does not.
        if (joined.size() + 1 + args[k].size() > kPsJoinLimit) break;
        joined += ' ';
        joined += args[k];
    }
    return joined;
}

void ps_eval_three_args(const std::vector<std::string>& args, PsEvaluate evaluate, std::string results[3]) {
    // args[0] is the type name, so result k comes from argument k + 1.
    for (size_t k = 0; k < 3; ++k) results[k] = evaluate(k + 1 < args.size() ? args[k + 1] : "");
}

void ps_free_three_args(std::string results[3]) {
    for (size_t k = 0; k < 3; ++k) {
        results[k].clear();
        results[k].shrink_to_fit();
    }
}

int ps_create_item(int32_t number, const std::string& text, PsEvaluate evaluate) {
    std::vector<std::string> args;
    const int type = ps_split_args(text, args);
    const size_t count = args.size();
    std::unique_ptr<PsDataItem> item;
    switch (type) {
        case kPsLString:
        case kPsRString:
        case kPsCString: {
            if (count < 2) return kSyntax;
            std::string joined = ps_join_args(args, 1);
            if (type == kPsLString) item = std::make_unique<PsLString>(number, joined);
            else if (type == kPsRString) item = std::make_unique<PsRString>(number, joined);
            else item = std::make_unique<PsCString>(number, joined);
            break;
        }
        case kPsLReal:
        case kPsRReal:
        case kPsHpglType: {
            // The type name counts too, so 4 means three values: width, decimals and number for a
            // real; width, height and file name for a plot. The check comes before any evaluation.
            if (count < 4) return kSyntax;
            std::string r[3];
            ps_eval_three_args(args, evaluate, r);
            const int32_t a = leading_int(r[0]);
            const int32_t b = leading_int(r[1]);
            if (type == kPsHpglType)
                item = std::make_unique<PsHpgl>(number, a, b, r[2]);
            else if (type == kPsLReal)
                item = std::make_unique<PsLReal>(number, a, b, static_cast<float>(leading_real(r[2])));
            else
                item = std::make_unique<PsRReal>(number, a, b, static_cast<float>(leading_real(r[2])));
            ps_free_three_args(r);
            break;
        }
        case kPsLEval:
        case kPsREval:
        case kPsCEval: {
            if (count < 2) return kSyntax;
            const std::string value = evaluate(ps_join_args(args, 1));
            const bool has = !value.empty();
            if (type == kPsLEval) item = std::make_unique<PsLEval>(number, value, has);
            else if (type == kPsREval) item = std::make_unique<PsREval>(number, value, has);
            else item = std::make_unique<PsCEval>(number, value, has);
            break;
        }
        case kPsLSet:
        case kPsRSet:
        case kPsCSet: {
            if (count < 2) return kSyntax;
            std::string joined = ps_join_args(args, 1);
            if (type == kPsLSet) item = std::make_unique<PsLSet>(number, joined, evaluate);
            else if (type == kPsRSet) item = std::make_unique<PsRSet>(number, joined, evaluate);
            else item = std::make_unique<PsCSet>(number, joined, evaluate);
            break;
        }
        default:
            return kBadType;
    }
    ps_state().items.push_back(std::move(item));
    return kOk;
}

// ------------------------------------------------------------- command

void eval_PSDATA(const std::string& line, size_t arg) {
    GeninfoState& g = gen();
    if (skip_command(7)) return;
    if (g.postscript_mode == 0) geninfo_error(kSyntax, 59);
    int32_t number = 0;
    // The result is not tested: a missing number leaves 0, which is refused below.
    ps_int_parameter(line, arg, number);
    // The equals sign has to come before the line end. The text after it keeps that line end,
    // which ps_split_args needs to complete an unquoted last argument.
    const size_t stop = line.find_first_of("=\n", arg);
    if (stop == std::string::npos || line[stop] != '=') geninfo_error(kSyntax, 62);
    if (number <= 0) geninfo_error(kSyntax, 61);
    int status;
    try {
        if (ps_items_full()) ps_grow_items(kPsItemRoom);
        status = ps_create_item(number, line.substr(stop + 1), &expand_text);
    } catch (const std::bad_alloc&) {
        // status has no value on this path, so the tests below rely on geninfo_error not
        // returning.
        geninfo_error(kNoMemory, 2);
    }
    if (status == kBadType) geninfo_error(kBadType, 63);
    if (status == kSyntax) geninfo_error(kSyntax, 64);
    if (g.debug_mode > 1) console_text(sformat("eval_PSDATA : added Postcript data with index = %d\n", number));
}

}  // namespace mvx::report
