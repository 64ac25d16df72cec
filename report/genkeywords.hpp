// The keywords of the template language and how a line is recognised as a
// command: the list the dispatcher switches on, the PostScript commands
// name their own, and the HTML reading asks whether a line holds one.
#pragma once

#include <cstddef>
#include <string>

namespace mvx::report {

// Index of the keywords, in the order they are tried.
enum Keyword : int {
    kEndDo, kDo, kSetOper, kSet, kElse, kEndIf, kIf, kEndFile, kFile, kStrTab, kCount, kInclude,
    kSetEval, kSwitch, kCase, kNoCase, kEndSwitch, kUnset, kMerge, kStrTime, kExecute, kPostScript,
    kPsData, kNewPage, kPortrait, kLandscape, kGotoLine, kPageFoot, kEndPs, kBmpToJpeg, kJpeg,
    kStrTpNum, kKeywordCount
};
// The keyword's text ("" outside the list).
const char* keyword_name(int index);

// Blanks and tabs stand before a keyword and between it and its arguments.
inline bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

// The keyword a line starts with: its index, -1 for a text line; `at` is
// where it stands.
int find_command(const std::string& line, size_t& at);

}  // namespace mvx::report
