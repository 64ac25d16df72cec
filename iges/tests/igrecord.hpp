// Records of the fixed 80-column IGES form, built field by field, for the
// tests and the benchmark of the reader.
#pragma once

#include <algorithm>
#include <string>

namespace igtest {

// One record: the text in columns 1-72, the letter in 73, the number in 74-80.
inline std::string rec(const std::string& text, char section, long seq) {
    std::string s = text.substr(0, 72);
    s.resize(72, ' ');
    s.push_back(section);
    std::string n = std::to_string(seq);
    s += std::string(7 - std::min<size_t>(7, n.size()), ' ') + n;
    return s;
}

// An integer right-aligned in 8 columns.
inline std::string field8(long v) {
    std::string n = std::to_string(v);
    return std::string(8 - std::min<size_t>(8, n.size()), ' ') + n;
}

}  // namespace igtest
