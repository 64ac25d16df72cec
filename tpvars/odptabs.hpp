// The parameters of a .par file in memory, and their conversion to and
// from the fields of a tool path. Many slots hold codes that differ
// between the file and the tool path; this is the one place where they
// meet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tpvars/toolpath.hpp"

namespace mvx::tpvars {

class ParameterTable {
public:
    ParameterTable();
    virtual ~ParameterTable() = default;
    int32_t count;  // parameters + 1: slot 0 is not used
    int32_t width;  // characters of a text
    std::vector<float> reals;
    std::vector<std::optional<std::string>> texts;
};

enum MapDirection : int { kTableToToolpath = 0, kToolpathToTable = 1 };

// Reading (kTableToToolpath) resets the tool path to the millimetre
// defaults and takes every mapped slot; the number, when asked for, comes
// from slot 2. It gives 1, with the tool path, extra record and number
// unchanged, when a slot read as an integer holds no 32-bit value; else 0.
// Writing (kToolpathToTable) empties the table and fills it (forced values
// last, each announced on standard output); it gives 0.
int MapParameters(ParameterTable& table, int direction, Toolpath& tp, ExtraRecord* extra, const std::string* directory,
                  int32_t* number);

// A curve file's name as stored: relative to `directory` on writing,
// completed (directory, ".crv") on reading when it names no file. A name
// that cannot be split is used unchanged.
std::string CurveFileName(const std::string& name, const std::string* directory, bool writing);

}  // namespace mvx::tpvars
