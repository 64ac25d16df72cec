// The commands that create and change user variables: SET, SETEVAL,
// SETOPER, UNSET, MERGE, COUNT, STRTAB, STRTIME and STRTPNUM. Each takes
// the line and the position of its first argument.
#pragma once

#include <string>

namespace mvx::report {

// The target name between `position` and the first '=' (or the end):
// white space and '&' dropped, upper case; '$' dropped unless `keep_dollar`.
// `dollar` tells whether one was met; `after` is the position after the
// '=', or npos without one.
std::string target_name(const std::string& line, size_t position, bool keep_dollar, bool* dollar, size_t& after);

// SET stores the text as it stands, SETEVAL (`evaluate`) evaluated.
void eval_SET(const std::string& line, size_t position, bool evaluate);
void eval_SETOPER(const std::string& line, size_t position);
void eval_UNSET(const std::string& line, size_t position);
void eval_MERGE(const std::string& line, size_t position);
void eval_COUNT(const std::string& line, size_t position);
void eval_STRTAB(const std::string& line, size_t position);
void eval_STRTIME(const std::string& line, size_t position);
void eval_STRTPNUM(const std::string& line, size_t position);

}  // namespace mvx::report
