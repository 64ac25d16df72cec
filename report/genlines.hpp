// Reading and evaluating the lines of a template: the source, escapes,
// comments and HTML, the recognition and dispatch of commands, text lines
// with their references, and the evaluation of a text as a template of its
// own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os.hpp"

namespace mvx::report {

// The markers that stand for "\&", "\$" and "\#" inside a line.
inline constexpr char kMarkAmpersand = static_cast<char>(222);
inline constexpr char kMarkDollar = static_cast<char>(223);
inline constexpr char kMarkHash = static_cast<char>(221);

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
void string_to_lower(std::string& text);
void string_to_upper(std::string& text);

// The keyword a line starts with: its index, -1 for a text line; `at` is
// where it stands.
int find_command(const std::string& line, size_t& at);
// Evaluates the line buffer; the number of characters added to the result.
int32_t evaluate_line(const std::string& zone_text);
// Runs a command; the number of result characters it added.
int32_t eval_command(int index, size_t at, const std::string& zone_text);

// Appends a piece of result text; at the top level it also goes to the
// console and the temporary file, markers restored. Its length.
int32_t append_result_piece(const std::string& piece);

// The markers back to '#', '&' and '$' when the escape-restore flag is
// set (a nested evaluation keeps them); restore_markers always, for text
// that leaves the report generator.
void restore_escaped_chars(std::string& text);
void restore_markers(std::string& text);
// The text, markers restored, to the FILE output; a failed write is error
// -26 with message 18 and the file's name.
void write_output_line(const std::string& text, plat::File& file);

// What a caller of a nested evaluation can use: `kWhole` for all of its
// text, or only its first n characters. Given n, the text handed back is
// the whole text when it is shorter, otherwise a text whose first n
// characters are those of the whole text: the evaluation stops as soon as
// the rest can no longer change them.
inline constexpr size_t kWhole = std::string::npos;

// The value of a '$' reference, evaluated as a template, at most `size`
// characters.
void expand_environment_reference(const std::string& reference, std::string& out, int32_t size,
                                  const std::string& zone_text, size_t wanted = kWhole);
// The text evaluated as a template (returned as it is at the nesting limit).
std::string expand_text(const std::string& text, const std::string& zone_text);
std::string expand_text(const std::string& text, const std::string& zone_text, size_t wanted);
// The first line of the text evaluated into `out`; a result of `size` or
// more characters is cut to size - 3 followed by ">>>".
void evaluate_string(const std::string& text, std::string& out, int32_t size, const std::string& zone_text,
                     size_t wanted = kWhole);
void grow_result_buffer(int32_t n);

// The deepest nesting of evaluations and included templates a run may
// reach, whatever EXPAND_LEVEL says: each level holds its line and result
// on the process stack.
inline constexpr int kDeepestNesting = 500;

// The work of nested evaluations is counted for each line of the
// template; a line whose evaluations go beyond what it may do ends the run
// with the error "Expansion too large" (so does a nesting deeper than
// kDeepestNesting). Reading a line of a template, and each character a
// line writes, add to what it may do.
void start_expansion_count();
void allow_expansion_work(int64_t units);
void count_expansion_work(int64_t units);
[[noreturn]] void expansion_too_large();

// The nesting depth one higher for the life of the object, however the
// evaluation under it ends; beyond kDeepestNesting it is the error
// "Expansion too large".
class DepthRaised {
public:
    DepthRaised();
    ~DepthRaised();
    DepthRaised(const DepthRaised&) = delete;
    DepthRaised& operator=(const DepthRaised&) = delete;
};

}  // namespace mvx::report
