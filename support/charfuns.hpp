// Character and text helpers of the numerical modules: trimmed length,
// upper case, left shift and justification, blank removal, number tests,
// integer and real texts, word splitting and tool-path file names. Every
// argument is by reference; texts are fixed-length texts. Single characters
// compare by their unsigned code (128-255 rank above the blank).
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

// An array of fixed texts of one declared length stored one after another
// (a CHARACTER*L array): element i (0-based) starts at base + i * elem_len.
struct ftext_array {
    char* base;
    int32_t elem_len;
    ftext operator[](int32_t i) const { return ftext(base + static_cast<int64_t>(i) * elem_len, elem_len); }
};

// Position of the last character that is not a blank; 0 when all blanks.
int32_t lentrim(ctext s);
// 'a'-'z' become 'A'-'Z'; any other character is unchanged.
char upchar(const char& c);
// upchar applied to characters 1 to lentrim(s).
void upcase(ftext s);
// Removes the n characters at positions k to k+n-1 (1-based) and moves the
// rest left, blank-filling the end; nothing when n <= 0 or k beyond the text.
// Only positions inside the text are ever written (k < 1 acts as 1).
void lshift(ftext s, const int32_t& k, const int32_t& n);
// Removes the leading blanks; an all-blank text is left as it is.
void ljust(ftext s);
// Keeps the characters above code 32, in order, at most 200 of them,
// blank-padded; n := their number.
void noblank(ftext s, int32_t& n);
// c is '0'-'9'.
bool isdig(const char& c);
// s (its first 80 characters) is an optionally signed integer, or with
// realok not 0 also a real with a decimal point and a D or E exponent.
bool isnumb(ctext s, const int32_t& realok);
// '0' + the number of characters of n in decimal, sign included; '9' when
// it needs 9 or more.
char ndigit(const int32_t& n);
// n in decimal, left-justified in 10 characters; ten '*' when the digits
// and sign need more than 10.
fchar<10> itoch(const int32_t& n);
// x with n decimals (rtotext into 30 characters), left-justified.
fchar<30> rtoch(const float& x, const int32_t& n);
// The value of s read as hexadecimal digits, without any check of them.
int32_t hextoi(ctext s);
// Splits s into at most n words (separators: codes 32 and below) into
// words[0..n-1]; count := the number found; the elements after the last
// word are blanked.
void splitw(ctext s, const int32_t& n, ftext_array words, int32_t& count);
template <size_t L>
void splitw(ctext s, const int32_t& n, fchar<L>* words, int32_t& count) {
    static_assert(sizeof(fchar<L>) == L, "fchar elements must lie one after another");
    splitw(s, n, ftext_array{words[0].c.data(), static_cast<int32_t>(L)}, count);
}
// text := tool-path number n as text: n itself up to 10000, else its main
// number, sep and its sub number, with every blank removed.
void tpnumch(const int32_t& n, ctext sep, ftext text);

}  // namespace mvx
