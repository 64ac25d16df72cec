// Numbers of the NC text: the one number formatter and the forms of it the
// post-processor uses (coordinates and lengths, feeds, head angles, block
// numbers), and the advance of the block number.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "ncpost/ppstate.hpp"
#include "support/fixedtext.hpp"

namespace mvx::ncpost {

// A formatted number is a field of at least this width: the sign text in
// the first two characters, the number right-justified in the 19 places
// that end before a final blank.
constexpr int32_t kNumberWidth = 20;

// Characters held in place, up to a fixed room: every block takes a few
// numbers, and none of them may cost an allocation.
template <size_t Room>
class InlineText {
public:
    InlineText() = default;
    InlineText(size_t count, char fill) { assign(count, fill); }
    char& operator[](size_t i) { return b_[i]; }
    const char& operator[](size_t i) const { return b_[i]; }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    char* data() { return b_.data(); }
    const char* data() const { return b_.data(); }
    char* begin() { return b_.data(); }
    char* end() { return b_.data() + n_; }
    std::string_view view() const { return {b_.data(), n_}; }
    void clear() { n_ = 0; }
    // What does not fit the room is cut.
    void append(std::string_view s) {
        const size_t k = std::min(s.size(), Room - n_);
        if (k == 0) return;
        std::memcpy(b_.data() + n_, s.data(), k);
        n_ += k;
    }
    void push_back(char c) {
        if (n_ < Room) b_[n_++] = c;
    }
    void assign(std::string_view s) {
        n_ = 0;
        append(s);
    }
    void assign(size_t count, char fill) {
        n_ = std::min(count, Room);
        std::memset(b_.data(), fill, n_);
    }
    // COUNT characters FILL before the first.
    void insert_front(size_t count, char fill) {
        count = std::min(count, Room - n_);
        std::memmove(b_.data() + count, b_.data(), n_);
        std::memset(b_.data(), fill, count);
        n_ += count;
    }

private:
    std::array<char, Room> b_{};
    size_t n_ = 0;
};

// Room of a number's text: the field, the places it widens by, and the
// letter's columns a block number stands behind.
constexpr size_t kNumberRoom = 40;
// The sign text's columns at the start of a formatted number.
constexpr size_t kSignColumns = 2;

// The text of a formatted number (or of a feed's name, which takes its
// place). A number of 18 or 19 characters reaches the sign text's columns:
// the field is then wider on the left, so that sign and digits both stand
// whole. A number wider than its 19 places is asterisks, as a fixed field
// prints it; `fits` tells it, so that no writer of NC text takes them for
// a number.
struct NumberText {
    InlineText<kNumberRoom> c{static_cast<size_t>(kNumberWidth), ' '};
    bool fits = true;
    // Where the characters of a number written in place stand, so that
    // the blocks take them without looking at each: when body_end is not
    // 0, the text without its blanks is the sign columns' characters that
    // are not blanks, then c[body_first, body_end), which holds no blank;
    // every other place is a blank (kSignColumns <= body_first).
    uint8_t body_first = 0;
    uint8_t body_end = 0;

    NumberText() = default;
    // TEXT in a field of kNumberWidth characters, cut at it.
    explicit NumberText(std::string_view text);
    std::string_view view() const { return c.view(); }
    // The text without its trailing blanks.
    std::string str() const;
    std::string_view trimmed() const;
    int32_t size() const { return static_cast<int32_t>(c.size()); }
};

// VALUE times SCALE with |DECIMALS| decimals, the sign text in columns 1-2
// (" -", " +" with PLUS for a value not below 0, else blanks), blank places
// just left of the point filled with '0' up to LEADING of them; negative
// DECIMALS blank the trailing zeros, DROP_POINT blanks a point left last,
// COMMA writes ',' for the point. VALUE becomes the number as written.
// The sign text never lands on a digit: a number that reaches it widens
// the text.
NumberText format_number(float& value, int32_t decimals, int32_t plus, int32_t scale, int32_t leading,
                         int32_t drop_point, int32_t comma);
NumberText format_number(float& value, const NumberFormat& f);

// Line 5's format; the value becomes the number as written.
NumberText format_coordinate(float& value);
// Line 5's format on a copy of the value.
NumberText format_length(float value);
// Line 30's format of |feed| times the #79 factor; with option #80 and
// NAMES, a feed equal to feed 25, 24 or 23 whose name is given gives the
// name instead.
NumberText format_feed(int32_t feed, bool names = true);
// The option #80 name of FEED (feed 25, 24 or 23 with a name given), or
// empty.
std::string feed_name(int32_t feed);
// Option #69's format (head angles).
NumberText format_integer_value(float value);
// The block number in numbering mode MODE: 1 whole, 2 in tenths.
NumberText format_block_value(int32_t number, int32_t mode);

// BLOCK advances by the increment of line 9; under line 7 mode 2 a number
// above the maximum goes back to the first number of line 8.
void advance_block_number(int32_t& block);
// The block number as a whole number without letter, blanks removed; the
// block number then advances (the value of ~"16").
std::string next_block_number_text();

// The text with its blanks removed (other characters, a carriage return
// of ~D included, stay).
std::string without_blanks(std::string_view text);

}  // namespace mvx::ncpost
