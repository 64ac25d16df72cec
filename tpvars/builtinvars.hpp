// The built-in variables of a tool path: id, name and value type. The
// variable table of the layer starts from these rows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace mvx::tpvars {

// Value type codes of the built-in variables.
enum VarType : int32_t {
    // The rows of kBuiltinVariables spell these codes as plain numbers, so a value changed here
    // has to be changed in the table as well.
    kTypeDist = 1,    // a length
    kTypeReal = 2,
    kTypeDegrees = 3, // an angle in degrees
    kTypeInt = 4,
    kTypeChar = 5,
    kTypeEnum = 6,
    // Id 67 is the one row with this code, and id 70 the one row with the next.
    kTypeCoord = 101, // triples of reals: entry points
    kTypeStep = 102,  // triples of reals: levels
};

// One row of the table. The name views a string literal, so a copied row stays valid; type holds a
// VarType code as a plain integer.
struct BuiltinVariable {
    int32_t id;
    std::string_view name;
    int32_t type;
};

// Both ends are inclusive: 80 - 2 + 1 = 79, the array size below. A row added at the end needs the
// last id and the array size raised together.
inline constexpr int32_t kFirstBuiltinId = 2;
inline constexpr int32_t kLastBuiltinId = 80;

// The rows stand in id order without gaps, because BuiltinVariableById computes the index as id -
// 2 and does not compare ids. Id 48 is at index 46, for instance; a row left out would shift the
// later ids to wrong variables.
inline constexpr std::array<BuiltinVariable, 79> kBuiltinVariables = {{
    {2, "TP_NUM", 4},
    {3, "TP_COMMENT", 5},
    {4, "TP_TYPE", 6},
    {5, "TP_BRAD", 1},
    {6, "TP_CRAD", 1},
    {7, "TP_RADS", 1},
    {8, "TP_DIMS", 1},
    {9, "TP_CDIAM", 1},
    {10, "TP_CDESC", 5},
    {11, "TP_CSHAPE", 6},
    {12, "TP_CPPNUM", 4},
    {13, "TP_RCBRAD", 1},
    {14, "TP_RCCRAD", 1},
    {15, "TP_RCRADS", 1},
    {16, "TP_RCDIMS", 1},
    {17, "TP_RCDIAM", 1},
    {18, "TP_RCSHAPE", 6},
    {19, "TP_FRRAPID", 2},
    {20, "TP_FRAPPROACH", 2},
    {21, "TP_FRCUT", 2},
    {22, "TP_SPINDLE", 2},
    {23, "TP_AUTOFLAGS", 4},
    {24, "TP_AUTOSTEPOVER", 6},
    {25, "TP_AUTOPKTW", 6},
    {26, "TP_AUTORAMPW", 6},
    {27, "TP_AUTOZSTEP", 6},
    {28, "TP_AUTODRILLZPLANE", 6},
    {29, "TP_TOL", 1},
    {30, "TP_STOCK", 1},
    {31, "TP_APPROACH", 1},
    {32, "TP_RETRACT", 1},
    {33, "TP_LINK", 1},
    {34, "TP_STEP", 1},
    {35, "TP_EDGE", 1},
    {36, "TP_MAXCUT", 1},
    {37, "TP_MAXPKTW", 1},
    {38, "TP_MINPKTW", 1},
    {39, "TP_MAXPKTD", 1},
    {40, "TP_MINRAMPW", 1},
    {41, "TP_MINSTOCK", 1},
    {42, "TP_PECKPLUNGE", 1},
    {43, "TP_TOTALDEPTH", 1},
    {44, "TP_EXTRAD", 1},
    {45, "TP_DZBLOCK", 1},
    {46, "TP_ZBLOCK", 6},
    {47, "TP_STKTRIM", 6},
    {48, "TP_MANGLE", 3},
    {49, "TP_MAXSLOPE", 3},
    {50, "TP_SLOPELIMIT", 3},
    {51, "TP_MINX", 1},
    {52, "TP_MINY", 1},
    {53, "TP_MAXX", 1},
    {54, "TP_MAXY", 1},
    {55, "TP_ZPLANE", 1},
    {56, "TP_ZSTOP", 6},
    {57, "TP_VIEWNAME", 5},
    {58, "TP_BCRV", 5},
    {59, "TP_BSTOP", 6},
    {60, "TP_CSIDE", 6},
    {61, "TP_MDIR", 6},
    {62, "TP_MPAT", 6},
    {63, "TP_MORDER", 6},
    {64, "TP_ISTARTPT", 4},
    {65, "TP_CSTARTPT", 6},
    {66, "TP_DRIVEDIR", 6},
    {67, "TP_ENTRYPTS", 101},
    {68, "TP_ZSTEPTYPE", 6},
    {69, "TP_DZSTEP", 1},
    {70, "TP_VARZSTEPS", 102},
    {71, "TP_DRVCRV", 5},
    {72, "TP_MCRV", 5},
    {73, "TP_REMTYPE", 6},
    {74, "TP_LITYPE", 6},
    {75, "TP_LIRAD", 1},
    {76, "TP_LIRAMP", 3},
    {77, "TP_STEPVAR", 6},
    {78, "TP_STEPTYPE", 6},
    {79, "TP_STKTYPE", 6},
    {80, "TP_STKTHK", 1},
}};

// The row of a built-in id, or nullptr.
inline const BuiltinVariable* BuiltinVariableById(int32_t id) {
    // Without this test an id of 1 would give -1, which becomes a huge index as size_t.
    if (id < kFirstBuiltinId || id > kLastBuiltinId) return nullptr;
    return &kBuiltinVariables[static_cast<size_t>(id - kFirstBuiltinId)];
}

}  // namespace mvx::tpvars
