// The expansion service of the report generator, what every command needs
// and nothing of the dispatch: a text evaluated as a template of its own, a
// piece appended to the result, the markers of the escapes, the count of
// the work nested evaluations do and the depth they reach.
//
// A nested evaluation is the dispatcher run on a text, and the rest of the
// service reports through the error and output modules, which use the
// markers themselves: those functions are defined with the dispatcher in
// genlines.cpp. This header is what lets a command evaluate a text without
// seeing the dispatch.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os.hpp"

namespace mvx::report {

// The markers that stand for "\&", "\$" and "\#" inside a line.
inline constexpr char kMarkAmpersand = static_cast<char>(222);
inline constexpr char kMarkDollar = static_cast<char>(223);
inline constexpr char kMarkHash = static_cast<char>(221);

// The text in lower or upper case, in place.
void string_to_lower(std::string& text);
void string_to_upper(std::string& text);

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

// Every evaluation runs against the work zone of the run, gen().zone_text,
// set once where the run starts.
//
// The value of a '$' reference, evaluated as a template, at most `size`
// characters.
void expand_environment_reference(const std::string& reference, std::string& out, int32_t size,
                                  size_t wanted = kWhole);
// The text evaluated as a template (returned as it is at the nesting limit).
std::string expand_text(const std::string& text);
std::string expand_text(const std::string& text, size_t wanted);
// The first line of the text evaluated into `out`; a result of `size` or
// more characters is cut to size - 3 followed by ">>>".
void evaluate_string(const std::string& text, std::string& out, int32_t size, size_t wanted = kWhole);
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
