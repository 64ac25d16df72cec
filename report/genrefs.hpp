// References in template text: '&NAME' and '$NAME' with an optional tool
// path and element index, "(tool,index)", and a format between slashes
// that sets width, decimals, unit and list separator; the formatter that
// turns a variable's value into text.
#pragma once

#include <cstdint>
#include <string>

#include "report/genstate.hpp"

namespace mvx::report {

// Parses the reference at or after `start` and returns the offset after
// it. Every out but the index may be left out; with no name out nothing
// is read. The index is 0 for all elements, k for element k. The unit
// letter of the format is kept in the run state for the formatter.
size_t GetKeyWord(const std::string& line, size_t start, std::string* name, std::string* format,
                  std::string* separator, int32_t* tool, int32_t& index);

// The text of the value of the name (its marker first) read for the tool
// path; at most one element beyond `room` characters is written. When the
// caller can use only the first `wanted` characters, the text is made only
// as far as they go: the whole text when it is shorter, otherwise a text
// whose first `wanted` characters are those of the whole text (what
// follows them may differ).
std::string EvalKeyWord(const std::string& name, const std::string& format, const std::string& separator,
                        int32_t tool, int32_t index, int32_t room, size_t wanted = std::string::npos);

// A char value of the blank-separated words of the text; the whole text
// as its one element when it has none.
void split_words(const std::string& text, VariableValue& out);

}  // namespace mvx::report
