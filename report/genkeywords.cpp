#include "report/genkeywords.hpp"

#include <cstring>

namespace mvx::report {

namespace {

const char* const kKeywords[kKeywordCount] = {
    "ENDDO",    "DO",        "SETOPER",  "SET",      "ELSE",    "ENDIF",     "IF",      "ENDFILE",
    "FILE",     "STRTAB",    "COUNT",    "INCLUDE",  "SETEVAL", "SWITCH",    "CASE",    "NOCASE",
    "ENDSWITCH", "UNSET",    "MERGE",    "STRTIME",  "EXECUTE", "POSTSCRIPT", "PSDATA", "NEWPAGE",
    "PORTRAIT", "LANDSCAPE", "GOTOLINE", "PAGEFOOT", "ENDPS",   "BMPTOJPEG", "JPEG",    "STRTPNUM",
};

// Whether the keyword is recognised in the line: at its first occurrence,
// with only blanks and tabs before it and a blank, tab, line feed or the
// end after it. Blanks and tabs hold no keyword, so that occurrence can
// only stand at the line's first other character: the rest of the line is
// never searched.
bool keyword_at(const std::string& line, const char* keyword, size_t& at) {
    size_t p = 0;
    while (p < line.size() && is_blank_or_tab(line[p])) ++p;
    if (line.compare(p, std::strlen(keyword), keyword) != 0) return false;
    size_t after = p + std::strlen(keyword);
    if (after < line.size() && !is_blank_or_tab(line[after]) && line[after] != '\n') return false;
    at = p;
    return true;
}

}  // namespace

const char* keyword_name(int index) { return index >= 0 && index < kKeywordCount ? kKeywords[index] : ""; }

int find_command(const std::string& line, size_t& at) {
    for (int k = 0; k < kKeywordCount; ++k)
        if (keyword_at(line, kKeywords[k], at)) return k;
    return -1;
}

}  // namespace mvx::report
