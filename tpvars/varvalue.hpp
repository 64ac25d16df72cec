// The value of a template or tool-path variable: a type code, a count
// (-1 for a single value) and the elements. The report generator and the
// tool-path variable layer both build and read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tpvars/builtinvars.hpp"

namespace mvx::tpvars {

// Value type codes beyond those of the built-in variables.
inline constexpr int32_t kTypeNone = 0;
inline constexpr int32_t kTypeVector = 103;
inline constexpr int32_t kTypePpercage = 104;
inline constexpr int32_t kTypeSurface = 105;
inline constexpr int32_t kTypeTwoInt = 106;
inline constexpr int32_t kTypeBox = 107;
inline constexpr int32_t kTypeLoopFirst = 201;
inline constexpr int32_t kTypeLoopLast = 205;

// One element; which members hold it depends on the value's type:
//  dist, real, angle: r[0]; int: i[0]; char, enum: text;
//  coord, step, vector: r[0..2]; box: r[0..5];
//  ppercage: r[0..5] (XMIN, XMAX, YMIN, YMAX, ZMIN, ZMAX), i[0] (TYPE);
//  surface: text (NAME), r[0] (ALLOW), i[0..3] (TYPE, STATUS, FORMAT, COLOUR);
//  2_int: i[0..1].
struct ValueElement {
    std::array<float, 6> r{};
    std::array<int32_t, 4> i{};
    std::string text;
};

struct VariableValue {
    int32_t type = kTypeNone;
    int32_t count = 0;  // -1: a single value (one element)
    std::vector<ValueElement> elements;
};

// "dist", "real", "int", "char", "enum", "coord", "step", "vector",
// "ppercage", "surface", "2_int", "loop" (201 to 205), else "unknown".
inline const char* value_type_name(int32_t type) {
    switch (type) {
        case kTypeDist: return "dist";
        case kTypeReal: return "real";
        case kTypeInt: return "int";
        case kTypeChar: return "char";
        case kTypeEnum: return "enum";
        case kTypeCoord: return "coord";
        case kTypeStep: return "step";
        case kTypeVector: return "vector";
        case kTypePpercage: return "ppercage";
        case kTypeSurface: return "surface";
        case kTypeTwoInt: return "2_int";
        default: return type >= kTypeLoopFirst && type <= kTypeLoopLast ? "loop" : "unknown";
    }
}

}  // namespace mvx::tpvars
