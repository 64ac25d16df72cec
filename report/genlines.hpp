// Reading and evaluating the lines of a template: the source, escapes,
// comments and HTML, the recognition and dispatch of commands, and text
// lines with their references. The service the commands use to evaluate a
// text as a template of its own is in genexpand.hpp.
#pragma once

#include <cstdint>
#include <string>

#include "report/genexpand.hpp"

namespace mvx::report {

// Index of the keywords, in the order they are tried.
enum Keyword : int {
    kEndDo, kDo, kSetOper, kSet, kElse, kEndIf, kIf, kEndFile, kFile, kStrTab, kCount, kInclude,
    kSetEval, kSwitch, kCase, kNoCase, kEndSwitch, kUnset, kMerge, kStrTime, kExecute, kPostScript,
    kPsData, kNewPage, kPortrait, kLandscape, kGotoLine, kPageFoot, kEndPs, kBmpToJpeg, kJpeg,
    kStrTpNum, kKeywordCount
};
const char* keyword_name(int index);

// Reads and evaluates every line of the current source.
void evaluate_lines(const std::string& zone_text);

// The next line of the source into the line buffer (pieces of limit - 2
// characters); 1 when a comment was cut off.
int read_template_line(int32_t limit = 4000);
bool template_at_end();
// 1 (text source) when the position lies past the end; for a file, 0 when
// the file could be positioned.
int template_seek(int64_t position);
bool read_template_char(char& c);

// HTML mode and the comment use of the open template file; rewinds it.
void detect_html();
void strip_html(std::string& line);
void check_html(std::string& line);

// The keyword a line starts with: its index, -1 for a text line; `at` is
// where it stands.
int find_command(const std::string& line, size_t& at);
// Evaluates the line buffer; the number of characters added to the result.
int32_t evaluate_line(const std::string& zone_text);
// Runs a command; the number of result characters it added.
int32_t eval_command(int index, size_t at, const std::string& zone_text);

}  // namespace mvx::report
