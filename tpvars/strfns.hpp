// String helpers of the tool-path variable layer. "None" is an empty
// optional; positions count from 0.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mvx::tpvars {

// Texts longer than this are refused by SubString and what builds on it.
inline constexpr size_t kMaxSubStringText = 1024;

// The characters from the smaller to the larger position, both included;
// -1 stands for the text's length. None for an empty or too long text or
// a position outside 0 to the length.
std::optional<std::string> SubString(std::string_view text, int from, int to);
// The n-th occurrence for n >= 1, the last for n <= 0; -1 when none.
int FindNthChar(std::string_view text, char c, int n);
std::optional<std::string> TextUpTo(std::string_view text, char c, int n);
std::optional<std::string> TextFrom(std::string_view text, char c, int n);
std::optional<std::string> TextBefore(std::string_view text, char c, int n);
std::optional<std::string> TextAfter(std::string_view text, char c, int n);
// Fills `size` bytes of `buffer` with NUL and copies at most size - 1
// characters of `text` (nothing when it is null).
void CopyBounded(char* buffer, const char* text, size_t size);
// Every occurrence of `old_text`, left to right past each replacement;
// an empty `old_text` leaves the text as it is.
std::string ReplaceAll(std::string_view text, std::string_view old_text, std::string_view new_text);
char LastChar(std::string_view text);
// Replaces the last character and returns it; 0 (nothing changed) for an
// empty text.
char SetLastChar(std::string& text, char c);
std::string& UpperCase(std::string& text);
int CompareNoCase(std::string_view a, std::string_view b);
// Position of the first occurrence, case ignored, or npos; the answer is
// also kept (LastFindNoCase).
size_t FindNoCase(std::string_view text, std::string_view sought);
size_t LastFindNoCase();
// The text after the first '=' or, without one, after the first ':',
// leading white space skipped; none when there is neither.
std::optional<std::string> ValueAfterSeparator(std::string_view text);
int IsAllDigits(std::string_view text);
int IsAllHex(std::string_view text);

// Tests: the kept answer of FindNoCase back to npos.
void reset_strfns();

}  // namespace mvx::tpvars
