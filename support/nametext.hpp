// Text rules shared by the modules that handle names, values and lines of
// settings: which trailing characters are blanks, and how path lists are
// read. Not for use outside the support library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/profile.hpp"

namespace mvx::nametext {

// A name in a fixed buffer ends before its trailing blanks: the zero
// character and the codes 1 to 32, and 128 to 255 with `high` (curvetrack
// counts them; some callers ignore the profile).
inline bool is_name_blank(char c, bool high) {
    auto u = static_cast<unsigned char>(c);
    return u <= 32 || (u >= 128 && high);
}

// The length of the first `n` characters at `p` without their trailing
// name blanks.
inline size_t trimmed_name_size(const char* p, size_t n, bool high) {
    while (n > 0 && is_name_blank(p[n - 1], high)) --n;
    return n;
}

// `s` cut of its trailing name blanks, under the program profile.
inline void cut_name_blanks(std::string& s) {
    s.resize(trimmed_name_size(s.data(), s.size(), high_chars_are_blanks()));
}

// Values and lines of settings are cut of the codes 1 to 32 (and 128 to
// 255 in curvetrack) at their ends; the zero character is not one of them.
inline bool is_value_blank(char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 1 && u <= 32) || (u >= 128 && high_chars_are_blanks());
}

inline void cut_value_blanks(std::string& s) {
    size_t n = s.size();
    while (n > 0 && is_value_blank(s[n - 1])) --n;
    s.resize(n);
}

// '/' and '\' alike separate the parts of a name (a '\' comes from
// settings and files written for other hosts).
inline bool is_separator(char c) { return c == '/' || c == '\\'; }

// The one separator rule: every run of '/' and '\' becomes one '/'.
inline std::string fold_separators(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        if (is_separator(path[i])) {
            out.push_back('/');
            while (i < path.size() && is_separator(path[i])) ++i;
        } else {
            out.push_back(path[i++]);
        }
    }
    return out;
}

// The directories of a path list: the words between blanks (codes 0 to
// 32), commas and semicolons.
inline std::vector<std::string> split_path_list(const std::string& list) {
    std::vector<std::string> words;
    std::string word;
    for (char c : list) {
        if (static_cast<unsigned char>(c) <= 32 || c == ',' || c == ';') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// "<dir>/<name>", one trailing separator ('/' or '\') of the directory
// dropped.
inline std::string in_directory(std::string dir, const std::string& name) {
    if (!dir.empty() && is_separator(dir.back())) dir.pop_back();
    return dir + '/' + name;
}

}  // namespace mvx::nametext
